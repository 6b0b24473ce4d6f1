#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "ui_unFrmChaves.h"

class QKeyEvent;
namespace db {
class DataSetModel;
class FieldLink;
} // namespace db
class TDBGridUtils;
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
    bool editando() const;
    void ligarDados();
    void sincronizarGrade();
    void selecionarTipo(const QString &tipo);

    db::DataSetModel *FModelo = nullptr;
    QList<db::FieldLink *> FLinks;
    bool FFechando = false;
};

extern QPointer<TfrmChaves> frmChaves;
