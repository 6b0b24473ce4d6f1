#pragma once

#include <QString>

// The hook the message functions of unFrmMsg.h go through. Only their implementation and the
// tests' scripted presenter include this header; the program never installs a presenter.

// A message as the functions ask for it. kind 0 is the application's error report.
struct MsgRequest {
    int kind = 0;
    QString texto;
    int tempoSeg = 0;
    int altura = 0;
    QString tipId;
};

// Whatever shows messages. With none installed the functions open a real TfrmMsg modally.
class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    virtual int present(const MsgRequest &req) = 0;
};

// Installs a presenter (nullptr = real windows) and returns the one it replaces.
MessagePresenter *setMessagePresenter(MessagePresenter *p);
MessagePresenter *messagePresenter();
