#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

#include "ui_unFrmPrincipal.h"

class QFrame;
class QLabel;
class QPushButton;
class TTreeTables;
class TMemoLog;
class TPayload;
class TIdiomaCaptions;
class TfrmChaves;
class TfrmFaturas;
class TfrmGerarQR;
class TfrmLerPix;
class TfrmImportarExtrato;
namespace platform {
class HotKey;
}

// The application's main window: launcher of the work windows, key tree, activity log, and
// owner of the objects the other windows share.
class TfrmPrincipal : public QMainWindow, public Ui::TfrmPrincipal {
    Q_OBJECT
public:
    explicit TfrmPrincipal(QWidget *parent = nullptr);
    ~TfrmPrincipal() override;

    // Pictures of the key tree: 0 for a key node, 1 for a detail node.
    QList<QIcon> imgTree;

    // Owned by the window: gC as its QObject child; the others go after the destructor has
    // withdrawn them from the services, in the order gTree, gLog, gPayLoad (the reverse of
    // their declaration), and before imgTree, which gTree draws with.
    std::unique_ptr<TPayload> gPayLoad;
    std::unique_ptr<TMemoLog> gLog;
    std::unique_ptr<TTreeTables> gTree;
    TIdiomaCaptions *gC = nullptr;

    // Identifier under which F3 is registered; only this identifier starts a new invoice.
    static constexpr int kIdTeclaAtalho = 1;

    void abrirChave();
    void pausarSegundos(double segundos);

    // True when F3 is grabbed system-wide; false when it works only inside the program.
    bool teclaAtalhoGlobal() const;

    // Every keys and QR window is created through these, so that what they ask of the
    // windows above them (the tree refilled, a keys window opened) reaches this window.
    TfrmChaves *novaJanelaChaves(QWidget *dono);
    TfrmGerarQR *novaJanelaQR(QWidget *dono);
    // An invoices window on the current key (a new invoice started with `inserir`).
    TfrmFaturas *novaJanelaFaturas(QWidget *dono, bool inserir);
    TfrmLerPix *novaJanelaLerPix(QWidget *dono);
    // "Importar extrato": asks for a statement file and opens the window on it, owned by
    // `dono`; invoices it marks paid are read again into the standing invoices data set.
    TfrmImportarExtrato *abrirImportarExtrato(QWidget *dono);

    // The file dialogs of "Fazer cópia de segurança…" (where to save, `sugestao` proposed) and
    // "Restaurar cópia…" (which file, starting in the folder `sugestao`); an empty answer is a
    // cancel. Tests put their own answer here.
    using EscolherArquivo = std::function<QString(QWidget *parent, const QString &sugestao)>;
    static EscolherArquivo escolherArquivoCopia;
    static EscolherArquivo escolherArquivoRestauracao;

public slots:
    void FormCreate();
    void Novatabela1Click();
    void Sair1Click();
    void btnIniciarClick();
    void btnChavesClick();
    void btnFaturasClick();
    void btnLerPixClick();
    void ImportarExtrato1Click();
    void GerarMensais1Click();
    void FazerCopia1Click();
    void RestaurarCopia1Click();
    void tratarTeclaAtalho(int id);
    void btnTutoriaisClick();
    void lbAtualizacaoClick();
    void SpeedButton3Click();
    void treeTablesClick();
    void treeTablesDblClick();
    void btnZerarLogClick();
    // Another start of the program on this data folder ended in favour of this copy: the window
    // comes forward (out of the taskbar if minimised) and the log says why.
    void atenderOutraAbertura();
    // A QR window's "Salvar Chave": a keys window owned by it, inserting that key.
    void abrirCadastroChave(TfrmGerarQR *origem, const QString &chave, const QString &tipo,
                            const QString &nome, const QString &cidade);

protected:
    // FormClose: every close, whatever starts it, asks first.
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    // Under the key tree while no key is stored: what to do first, and the button for it.
    QFrame *pnPrimeiraChave = nullptr;
    QLabel *lbPrimeiraChave = nullptr;
    QPushButton *btnPrimeiraChave = nullptr;

private:
    bool selecionarChaveDaArvore();
    void criarPrimeiroPasso();
    void mostrarPrimeiroPasso(int chaves);
    void btnPrimeiraChaveClick();
    // The log said once, in this run, that a key is to be added first.
    bool FPrimeiroPassoDito = false;

    platform::HotKey *FHotKey = nullptr;
    // The invoices window "Faturas (F3)" or F3 opened last; the button replaces it.
    QPointer<TfrmFaturas> FUltimaFaturas;

    // The key the tree selected last and how long ago, so that the events of one double
    // click (click, double click, the release that ends it) write one log line.
    QString FChaveSelecionada;
    QElapsedTimer FDesdeSelecao;
};

extern QPointer<TfrmPrincipal> frmPrincipal;
