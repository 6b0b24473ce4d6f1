#pragma once

#include <QPointer>
#include <QWidget>

#include "ui_unFrmSplash.h"

class QTimer;

// The window shown over the main window during the first seconds of a run.
class TfrmSplash : public QWidget, public Ui::TfrmSplash {
    Q_OBJECT
public:
    static constexpr int kTempoMs = 4000;

    explicit TfrmSplash(QWidget *parent = nullptr);

    QTimer *timer;

    // Footer text: product name, version and build, and our web address.
    static QString textoRodape();

public slots:
    void timerTimer();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

extern QPointer<TfrmSplash> frmSplash;
