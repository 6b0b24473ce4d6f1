/*
 * Shows a frameless, always-on-top start window that takes itself away. The constructor fills in
 * the form, centres it and starts the timer; when that fires, timerTimer stops it and hides the
 * window. Hiding is not closing, so WA_DeleteOnClose does not act then and the object lives on,
 * while Escape closes the window and so deletes it.
 */
#include "app/unFrmSplash.h"
#include "widgets/Centralizar.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include "app/TalvoApplication.h"
#include "shell/classIcones.h"

// Becomes null by itself once the window it points to is deleted.
QPointer<TfrmSplash> frmSplash;

namespace {

QFont fonte(const QString &familia, int pixels) {
    QFont f(familia);
    f.setPixelSize(pixels);
    return f;
}

} // namespace

TfrmSplash::TfrmSplash(QWidget *parent) : QWidget(parent) {
    setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);

    imgLogo->setPixmap(Icones::logo());
    lbTitulo->setFont(fonte(QStringLiteral("Arial Narrow"), 32));
    for (QLabel *l : {lbLinha1, lbLinha2, lbLinha3})
        l->setFont(fonte(QStringLiteral("Tahoma"), 16));
    lbRodape->setFont(fonte(QStringLiteral("Tahoma"), 15));
    lbRodape->setText(textoRodape());
    btnFechar->setVisible(false);

    centralizarNaTela(this);

    timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("timer"));
    timer->setInterval(kTempoMs);
    connect(timer, &QTimer::timeout, this, &TfrmSplash::timerTimer);
    timer->start();
}

QString TfrmSplash::textoRodape() {
    return QStringLiteral("Talvo V%1 - Build %2 - ").arg(TALVO_VERSAO_MAIOR).arg(TALVO_BUILD) +
           TalvoApplication::enderecoSite();
}

void TfrmSplash::timerTimer() {
    // A QTimer repeats unless told otherwise, so it is stopped here.
    timer->stop();
    hide();
}

void TfrmSplash::paintEvent(QPaintEvent *event) {
    QWidget::paintEvent(event);
    QPainter p(this);
    const int largura = 8;
    p.setPen(QPen(QColor(0, 223, 0), largura, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    // The pen is centred on the path: moving each side in by half of 8, that is 4 pixels, keeps
    // the whole border inside the window.
    p.drawRect(
        QRectF(rect()).adjusted(largura / 2.0, largura / 2.0, -largura / 2.0, -largura / 2.0));
}

void TfrmSplash::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
