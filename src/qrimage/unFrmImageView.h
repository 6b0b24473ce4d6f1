#pragma once

#include <QPointer>
#include <QWidget>

#include "ui_unFrmImageView.h"

class QKeyEvent;
class QMenu;

// Shows one picture large on a black background; the opener fills Image1 and shows the window.
class TfrmImageView : public QWidget, public Ui::TfrmImageView {
    Q_OBJECT
public:
    explicit TfrmImageView(QWidget *parent = nullptr);

    QMenu *popImage = nullptr;

    // Puts a full-resolution copy of Img's picture on the clipboard; without a picture the
    // clipboard is left as it is.
    static void CopiarImagemParaClipboard(const PictureBox *Img);

public slots:
    void Copiarimagem1Click();
    void SpeedButton1Click();
    void FormKeyDown(QKeyEvent *event);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The viewer created last; null once it is closed.
extern QPointer<TfrmImageView> frmImageView;
