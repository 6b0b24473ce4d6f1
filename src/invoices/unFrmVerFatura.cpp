#include "invoices/unFrmVerFatura.h"

#include <QKeyEvent>

QPointer<TfrmVerFatura> frmVerFatura;

TfrmVerFatura::TfrmVerFatura(QWidget *owner) : QWidget(owner, Qt::Window) {
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    frmVerFatura = this;
}

TfrmVerFatura::~TfrmVerFatura() = default;

void TfrmVerFatura::btnCopiarTextoClick() {}
void TfrmVerFatura::btnCopiarPixClick() {}
void TfrmVerFatura::btnCopiarWhatsappClick() {}
void TfrmVerFatura::btnCopiarImagemClick() {}
void TfrmVerFatura::btnSalvarImagemClick() {}
void TfrmVerFatura::btnVerImagemClick() {}
void TfrmVerFatura::btnFecharClick() {
    close();
}
void TfrmVerFatura::FormKeyDown(QKeyEvent *event) {
    event->ignore();
}
void TfrmVerFatura::keyPressEvent(QKeyEvent *event) {
    QWidget::keyPressEvent(event);
}
bool TfrmVerFatura::eventFilter(QObject *watched, QEvent *event) {
    return QWidget::eventFilter(watched, event);
}
