#pragma once

#include "statements/classConciliacao.h"
#include "statements/classExtrato.h"
#include "statements/classLeitorCsv.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "ui_unFrmImportarExtrato.h"

// "Importar extrato": the credits of a bank statement beside the open invoices they may pay.
// Matched credits come checked, those to check come unchecked (with the choice of invoice
// when there are several), the rest cannot be checked; "Confirmar" marks the invoices of the
// checked credits paid, all at once, and remembers the transactions so that importing the
// same statement again pays nothing twice.
class TfrmImportarExtrato : public QWidget, public Ui::TfrmImportarExtrato {
    Q_OBJECT
public:
    // A statement as read, with what a CSV needs to be read again with other columns.
    struct Leitura {
        QString caminho;
        TExtrato extrato;
        bool csv = false;
        QString textoCsv;
        TLayoutCsv layout;
        TColunasCsv colunas;
    };

    // Where the statement comes from; tests put their own chooser here.
    using EscolherArquivo = std::function<QString(QWidget *parent)>;
    static EscolherArquivo escolherArquivoExtrato;

    // Asks for a file and opens the window on it, owned by `dono`. Null when the user gave
    // up, the file could not be read (the message names the file and the line) or it holds
    // no credit; nothing is changed in any of these cases.
    static TfrmImportarExtrato *importar(QWidget *dono);
    static TfrmImportarExtrato *importarArquivo(QWidget *dono, const QString &caminho);

    // Reads an OFX or CSV statement; a CSV layout seen for the first time asks for its
    // columns (remembered once the file reads well). Nothing when the user cancels. Throws
    // ErroExtrato, or std::runtime_error when the choice of columns cannot be saved.
    static std::optional<Leitura> ler(QWidget *parent, const QString &caminho);

    TfrmImportarExtrato(QWidget *dono, Leitura leitura, TConciliacao conciliacao);
    ~TfrmImportarExtrato() override;

    const TConciliacao &conciliacao() const { return FConciliacao; }
    // The item shown on a row of the list, and the invoice chosen for it (-1: none yet).
    const TItemConciliacao &itemDaLinha(int linha) const;
    int escolhaDaLinha(int linha) const;

    // The words of the list.
    static QString palavraSituacao(TSituacao situacao);

signals:
    // Invoices were marked paid: whoever shows invoices reads them again.
    void faturasPagas(int quantas);

public slots:
    void btnConfirmarClick();
    void btnFecharClick();
    void btnColunasClick();
    void cmbFaturaChange(int indice);
    void tblLancamentosRowChange();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void mostrar();
    void mostrarLinha(int linha);
    void mostrarEscolhas();
    void reconciliar();
    void confirmar();

    Leitura FLeitura;
    TConciliacao FConciliacao;
    QList<int> FOrdem;   // the item shown on each row
    QList<int> FEscolha; // per item: index into its candidates, -1 for none
};

extern QPointer<TfrmImportarExtrato> frmImportarExtrato;
