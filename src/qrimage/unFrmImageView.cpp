#include "qrimage/unFrmImageView.h"
#include "widgets/Centralizar.h"
#include "widgets/EscFecha.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

QPointer<TfrmImageView> frmImageView;

TfrmImageView::TfrmImageView(QWidget *parent) : QWidget(parent) {
    setupUi(this);
    // Owned by its opener but a window of its own, gone as soon as it is closed.
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);

    QFont formFont(QStringLiteral("Segoe UI"));
    setFont(formFont);

    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    // The bottom bar keeps the ordinary window colours so the button stays readable.
    // Roles must be set one by one: a palette without explicit roles would inherit the black.
    QPalette bar = QGuiApplication::palette();
    for (auto role :
         {QPalette::Window, QPalette::WindowText, QPalette::Button, QPalette::ButtonText})
        bar.setColor(role, bar.color(role));
    Panel3->setPalette(bar);
    QPalette silver = Shape2->palette();
    silver.setColor(QPalette::Window, QColor(192, 192, 192));
    Shape2->setPalette(silver);

    QFont buttonFont(QStringLiteral("Tahoma"));
    buttonFont.setPixelSize(15);
    SpeedButton1->setFont(buttonFont);

    popImage = new QMenu(this);
    popImage->setObjectName(QStringLiteral("popImage"));
    popImage->addAction(Copiarimagem1);

    connect(Copiarimagem1, &QAction::triggered, this, &TfrmImageView::Copiarimagem1Click);
    connect(SpeedButton1, &QPushButton::clicked, this, &TfrmImageView::SpeedButton1Click);
    connect(Image1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { popImage->popup(Image1->mapToGlobal(pos)); });

    // The window sees keys before its controls do.
    Image1->installEventFilter(this);
    SpeedButton1->installEventFilter(this);

    resize(732, 641);
    centralizarNaTela(this);

    frmImageView = this;
}

void TfrmImageView::CopiarImagemParaClipboard(const PictureBox *Img) {
    if (Img == nullptr || !Img->hasPicture())
        return;
    QGuiApplication::clipboard()->setImage(Img->picture());
}

void TfrmImageView::Copiarimagem1Click() {
    CopiarImagemParaClipboard(Image1);
}

void TfrmImageView::SpeedButton1Click() {
    close();
}

void TfrmImageView::FormKeyDown(QKeyEvent *event) {
    widgets::escFecha(this, event);
}

void TfrmImageView::keyPressEvent(QKeyEvent *event) {
    FormKeyDown(event);
    if (!event->isAccepted())
        QWidget::keyPressEvent(event);
}

bool TfrmImageView::eventFilter(QObject *watched, QEvent *event) {
    if (widgets::teclaParaOForm(event, [this](QKeyEvent *tecla) { FormKeyDown(tecla); }))
        return true;
    return QWidget::eventFilter(watched, event);
}
