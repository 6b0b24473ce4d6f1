#pragma once

#include "ui_unFrmConexaoBanco.h"

#include <QDialog>

namespace db {
class Connection;
}
namespace apipix {
class ServicoApiPix;
}

// The bank connections (API Pix): the ones set up, tested or removed, and a new one from what
// the bank gave (addresses, client credentials, the client certificate). The secrets typed
// here go to the system's credential store and leave the fields once saved.
class TfrmConexaoBanco : public QDialog, public Ui::TfrmConexaoBanco {
    Q_OBJECT

public:
    TfrmConexaoBanco(db::Connection &banco, apipix::ServicoApiPix &servico,
                     QWidget *parent = nullptr);
    ~TfrmConexaoBanco() override;

    static void executar(db::Connection &banco, apipix::ServicoApiPix &servico, QWidget *parent);

public slots:
    void btnAdicionarClick();
    void btnTestarClick();
    void btnRemoverClick();
    void carregar();

private:
    void escolherArquivo(QLineEdit *campo, const QString &titulo, const QString &filtro);
    void limparSegredos();

    db::Connection &FBanco;
    apipix::ServicoApiPix &FServico;
};
