#pragma once

#include "shell/MessagePresenter.h"

#include <QList>
#include <QQueue>

// While alive, every message function records its request instead of showing a window.
// `perguntar` takes the next queued answer (6 when the queue is empty); the other functions
// leave the queue alone. A tip the user silenced is not recorded, as it would not show.
class ScriptedMessages : public MessagePresenter {
public:
    ScriptedMessages();
    ~ScriptedMessages() override;
    ScriptedMessages(const ScriptedMessages &) = delete;
    ScriptedMessages &operator=(const ScriptedMessages &) = delete;

    QQueue<int> answers;
    const QList<MsgRequest> &requests() const { return m_requests; }
    void clear() { m_requests.clear(); }

    int present(const MsgRequest &req) override;

private:
    MessagePresenter *m_previous = nullptr;
    QList<MsgRequest> m_requests;
};
