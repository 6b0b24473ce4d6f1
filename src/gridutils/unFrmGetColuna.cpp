/*
 * Connects the form's two buttons to the dialog's standard accept and reject.
 */
#include "gridutils/unFrmGetColuna.h"

TfrmGetColuna::TfrmGetColuna(QWidget *parent) : QDialog(parent) {
    setupUi(this);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}
