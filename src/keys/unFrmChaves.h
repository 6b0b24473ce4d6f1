#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "ui_unFrmChaves.h"

class QKeyEvent;
class QLabel;
namespace db {
class DataSet;
class DataSetModel;
class FieldLink;
} // namespace db
class TDBGridUtils;
class TfrmGerarQR;
class TPayload;

// The user's own Pix keys: a list card and a card for one key, both working on the data
// module's standing key data set, so the current key here is the program's current key.
class TfrmChaves : public QWidget, public Ui::TfrmChaves {
    Q_OBJECT

public:
    // Created owned by the window that opens it (a separate top-level window destroyed with
    // that owner); destroys itself when closed and is shown at once.
    explicit TfrmChaves(QWidget *owner = nullptr);
    ~TfrmChaves() override;

    std::unique_ptr<TDBGridUtils> gDbGrid;

    void detectarPix();

    // "Inserir", then the new row takes these values; it is not saved here (the QR window's
    // "Salvar Chave" opens the window this way).
    void inserirChave(const QString &chave, const QString &tipo, const QString &nome,
                      const QString &cidade);

signals:
    // A key was saved or deleted, or the window closed: whatever shows the keys refills.
    void chavesAlteradas();
    // "Nova Fatura" on a key: the invoices window sits above this one, so the program opens
    // it, owned by this window, with a new invoice for the current key.
    void novaFaturaSolicitada();
    // Passed up from a QR window this one created: see TfrmGerarQR::salvarChavePedida.
    void salvarChavePedida(TfrmGerarQR *origem, const QString &chave, const QString &tipo,
                           const QString &nome, const QString &cidade);

public slots:
    void FormCreate();
    void FormKeyDown(QKeyEvent *event);
    void SpeedButton1Click();
    void edtMasterFiltroInvokeSearch();
    void btnInserirClick();
    void btnEditarClick();
    void btnExcluirClick();
    void btnNovaFaturaClick();
    void dbgDadosDblClick();
    void edtChavePixExit();
    void btnSalvarClick();
    void btnCancelarClick();
    void btnGerarClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormClose();
    void descartarAlteracaoPropria();
    bool editando() const;
    void ligarDados();
    void selecionarTipo(const QString &tipo);
    void mostrarSituacao();
    static int faturasDaChave(const QVariant &idChave);
    // Why the key of row `row` (0-based) would reach no bank; empty when it is a good key.
    static QString problemaDaLinha(const db::DataSet &ds, int row);

    db::DataSetModel *FModelo = nullptr;
    QList<db::FieldLink *> FLinks;
    bool FFechando = false;
    // The pending insert or edit of the key data set was started here (by a button or by the
    // user's typing in this window's fields).
    bool FAlteracaoPropria = false;
    // The stored key of the row being edited, as it was before the edit.
    QString FChaveOriginal;
    QVariant FIdOriginal;

public:
    // Over the key's fields: whether they show the current key, a key being edited or a new one.
    QLabel *lbSituacao = nullptr;
};

extern QPointer<TfrmChaves> frmChaves;
