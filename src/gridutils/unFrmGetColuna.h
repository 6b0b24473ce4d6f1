#pragma once

#include <QDialog>

#include "ui_unFrmGetColuna.h"

// Lets the user pick one column name from cmbColunas; "Ok" closes with Accepted,
// "Cancelar" with Rejected. The caller fills the list and reads the choice.
class TfrmGetColuna : public QDialog, public Ui::TfrmGetColuna {
    Q_OBJECT
public:
    explicit TfrmGetColuna(QWidget *parent = nullptr);
};
