/*
 * Runs the main window: clicks, menu actions, the F3 key and signals from the data module become
 * opened windows, refreshed lists and log lines. The key and invoice data sets belong to
 * dtmPrincipal and are shared with other windows, so the order in which a handler closes, reopens
 * and locates them matters. The methods that create a window also connect its signals back here,
 * which lets one window ask for another that it then owns. The watcher for received payments
 * starts once the database is open for writing; an invoice it reports as paid refreshes the list
 * and raises a tray message.
 */
#include "app/unFrmPrincipal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

#include "apipix/ServicoApiPix.h"
#include "apipix/VigiaRecebidos.h"
#include "app/TalvoApplication.h"
#include "app/classTreeTables.h"
#include "bancopix/unFrmConexaoBanco.h"
#include "db/DataSet.h"
#include "db/Error.h"
#include "invoices/CobrancaBanco.h"
#include "invoices/unFrmFaturas.h"
#include "invoices/unFrmGerarMensais.h"
#include "keys/unFrmChaves.h"
#include "pix/classPayload.h"
#include "platform/HotKey.h"
#include "qrimage/unFrmGerarQR.h"
#include "reader/unFrmLerPix.h"
#include "shell/CopiaDeSeguranca.h"
#include "shell/CopiaDiaria.h"
#include "shell/GuardaHandler.h"
#include "shell/Servicos.h"
#include "shell/classIcones.h"
#include "shell/classIdiomaCaptions.h"
#include "shell/classMemoLog.h"
#include "shell/unDtmPrincipal.h"
#include "shell/unFrmMsg.h"
#include "statements/unFrmImportarExtrato.h"
#include "update/unFrmUpdateApps.h"
#include "widgets/LembrarFoco.h"
#include "widgets/Mnemonicos.h"
#include "widgets/PastaDosDialogos.h"

// A QPointer turns null by itself when the window is destroyed, so the delete of
// frmPrincipal.data() at the end of main does nothing if closing the window already freed it.
QPointer<TfrmPrincipal> frmPrincipal;

namespace {

const QString kSemChaveParaFatura =
    QStringLiteral("Para criar uma fatura você precisa ter pelo menos uma chave Pix cadastrada");

// Sizes are in pixels, not points, so these texts do not follow the system's font DPI as a point
// size would.
QFont fontePixels(const QString &familia, int pixels) {
    QFont f(familia);
    f.setPixelSize(pixels);
    return f;
}

// The standing key list counts as empty while the database is not open.
const QString kPrimeiroPasso =
    QStringLiteral("Nenhuma chave Pix cadastrada ainda. Para começar, cadastre a chave em que "
                   "você recebe: clique em \"Cadastrar chave Pix\" (ou em \"Suas Chaves\").");

bool semChaves() {
    return !dtmPrincipal || !dtmPrincipal->qryChaves || !dtmPrincipal->qryChaves->isOpen() ||
           dtmPrincipal->qryChaves->recordCount() == 0;
}

// The standing invoices data set read again from the database, on the same invoice and with
// its filter and sort, so that every list bound to it shows what another window stored. An
// invoice being inserted or edited is left alone: reading again would throw the user's typing
// away (the import window refuses to confirm meanwhile).
void recarregarFaturas() {
    db::DataSet *q = dtmPrincipal ? dtmPrincipal->qryFaturas : nullptr;
    if (!q || !q->isOpen() || q->state() != db::DataSet::State::Browse)
        return;
    // An empty data set has no current invoice; the QVariant then stays invalid and no search is
    // made after reopening. Otherwise the id is what finds the place again: invoice 42 on row 3 is
    // found by its id even if it now sorts to row 5. If the filter no longer lets it through, the
    // data set stays where locate leaves it.
    const QVariant atual = q->recNo() > 0 ? q->value(QStringLiteral("id_fatura")) : QVariant();
    q->close();
    q->open();
    if (atual.isValid())
        q->locate(QStringLiteral("id_fatura"), atual);
}

const QString kFiltroBanco =
    QStringLiteral("Banco de dados do Talvo (*.db);;Todos os arquivos (*)");

QString salvarPorDialogo(QWidget *parent, const QString &sugestao) {
    LembrarFoco lembrar;
    QFileDialog dlg(parent, QStringLiteral("Fazer cópia de segurança"), sugestao, kFiltroBanco);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets this one: "copia" comes back as "copia.db".
    dlg.setDefaultSuffix(QStringLiteral("db"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    // Only an accepted choice is remembered; a cancelled dialog returns an empty string before
    // this point, which the callers take as "do nothing".
    dialogos::lembrar(dlg.selectedFiles().first());
    return dlg.selectedFiles().first();
}

QString abrirPorDialogo(QWidget *parent, const QString &sugestao) {
    LembrarFoco lembrar;
    QFileDialog dlg(parent, QStringLiteral("Restaurar cópia"), sugestao, kFiltroBanco);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    dialogos::lembrar(dlg.selectedFiles().first());
    return dlg.selectedFiles().first();
}

bool bancoAberto() {
    return dtmPrincipal && dtmPrincipal->fdConnection && dtmPrincipal->fdConnection->isOpen();
}

const QString kBancoFechado =
    QStringLiteral("O banco de dados ainda não foi aberto. Tente de novo em instantes.");

} // namespace

// The file dialogs are reached through these two replaceable members, so another function with the
// same parameters can supply the path. An empty one is allowed: FazerCopia1Click and
// RestaurarCopia1Click then act as if the dialog had been cancelled.
TfrmPrincipal::EscolherArquivo TfrmPrincipal::escolherArquivoCopia = salvarPorDialogo;
TfrmPrincipal::EscolherArquivo TfrmPrincipal::escolherArquivoRestauracao = abrirPorDialogo;

TfrmPrincipal::TfrmPrincipal(QWidget *parent) : QMainWindow(parent) {
    setupUi(this);
    frmPrincipal = this;
    setWindowIcon(Icones::aplicacao());
    setWindowState(Qt::WindowMaximized);

    // Alt and a letter for the menu bar and its menus, their captions shown as written.
    mnemonicos::atribuir(MainMenu1);

    pnUpdate->setVisible(false);
    lbSomenteLeitura->setText(TdtmPrincipal::kAvisoSomenteLeitura);
    lbSomenteLeitura->setVisible(false);

    // Body: light grey behind the key panel and the log.
    splCorpo->setStyleSheet(QStringLiteral("QSplitter { background-color: rgb(238,238,238); }"));
    // With stretch 0 for the key panel and 1 for the log, widening the window gives the extra room
    // to the log and the panel keeps its width.
    splCorpo->setStretchFactor(0, 0);
    splCorpo->setStretchFactor(1, 1);
    splCorpo->setSizes({313, 1000});

    btnIniciar->setIcon(Icones::gerarQR());
    btnChaves->setIcon(Icones::chaves());
    btnFaturas->setIcon(Icones::faturas());
    btnLerPix->setIcon(Icones::lerPix());
    btnTutoriais->setIcon(Icones::tutorial());
    SpeedButton3->setIcon(Icones::recarregar());
    btnZerarLog->setIcon(Icones::apagarLog());

    treeTables->setFont(fontePixels(QStringLiteral("Tahoma"), 15));
    treeTables->setSelectionMode(QAbstractItemView::SingleSelection);
    treeTables->setMouseTracking(true); // hot tracking
    {
        // Keep the selection as visible when the tree loses the focus as when it has it.
        QPalette pal = treeTables->palette();
        pal.setColor(QPalette::Inactive, QPalette::Highlight,
                     pal.color(QPalette::Active, QPalette::Highlight));
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     pal.color(QPalette::Active, QPalette::HighlightedText));
        treeTables->setPalette(pal);
    }

    mmoLog->setFont(fontePixels(QStringLiteral("Tahoma"), 12));
    mmoLog->setStyleSheet(QStringLiteral("QTextEdit { background-color: rgb(238,238,238); }"));
    mmoLog->document()->setDocumentMargin(15);

    connect(Novatabela1, &QAction::triggered, this, &TfrmPrincipal::Novatabela1Click);
    connect(Sair1, &QAction::triggered, this, &TfrmPrincipal::Sair1Click);
    connect(ImportarExtrato1, &QAction::triggered, this, &TfrmPrincipal::ImportarExtrato1Click);
    connect(GerarMensais1, &QAction::triggered, this, &TfrmPrincipal::GerarMensais1Click);
    connect(ConexaoBanco1, &QAction::triggered, this, &TfrmPrincipal::ConexaoBanco1Click);
    connect(FazerCopia1, &QAction::triggered, this, &TfrmPrincipal::FazerCopia1Click);
    connect(RestaurarCopia1, &QAction::triggered, this, &TfrmPrincipal::RestaurarCopia1Click);
    connect(btnIniciar, &QToolButton::clicked, this, &TfrmPrincipal::btnIniciarClick);
    connect(btnChaves, &QToolButton::clicked, this, &TfrmPrincipal::btnChavesClick);
    connect(btnFaturas, &QToolButton::clicked, this, &TfrmPrincipal::btnFaturasClick);
    connect(btnLerPix, &QToolButton::clicked, this, &TfrmPrincipal::btnLerPixClick);
    connect(LerPix1, &QAction::triggered, this, &TfrmPrincipal::btnLerPixClick);
    connect(btnTutoriais, &QToolButton::clicked, this, &TfrmPrincipal::btnTutoriaisClick);
    connect(SpeedButton3, &QToolButton::clicked, this, &TfrmPrincipal::SpeedButton3Click);
    connect(btnZerarLog, &QToolButton::clicked, this, &TfrmPrincipal::btnZerarLogClick);
    connect(treeTables, &QTreeWidget::itemClicked, this, &TfrmPrincipal::treeTablesClick);
    connect(treeTables, &QTreeWidget::itemDoubleClicked, this, &TfrmPrincipal::treeTablesDblClick);
    // The label has no click signal of its own, so eventFilter watches its mouse events and calls
    // lbAtualizacaoClick.
    lbAtualizacao->installEventFilter(this);

    // Comes last because it hands mmoLog and treeTables, made by setupUi, to the log and tree
    // helpers.
    FormCreate();
}

// Withdraws what other code can reach before the objects behind it go. The destructor body runs
// first, then the members such as gLog and gPayLoad are freed, and last the child objects, gC
// among them.
TfrmPrincipal::~TfrmPrincipal() {
    // Cleared only if this window's captions object is still the active one, so that one set by
    // another owner is left in place.
    if (TIdiomaCaptions::ativo() == gC)
        TIdiomaCaptions::setAtivo(nullptr);
    // The window is also its parent and would free it later; deleting it here ends the hot key
    // while the window is still whole, so no activation can reach tratarTeclaAtalho during the
    // rest of the teardown.
    delete FHotKey;
    FHotKey = nullptr;
    servicos::retirar();
}

void TfrmPrincipal::FormCreate() {
    QFont fonteMenu = MainMenu1->font();
    fonteMenu.setPointSize(11);
    MainMenu1->setFont(fonteMenu);
    Opcoes1->setFont(fonteMenu);

    imgTree = {Icones::noChave(), Icones::noDetalhe()};
    // TTreeTables keeps the address of imgTree, not a copy, so the list must live as long as
    // gTree. ExibirBD takes picture 0 for keys and 1 for details, so their order here matters.
    gTree = std::make_unique<TTreeTables>(treeTables, &imgTree);
    // Must come before the callback is set: mostrarPrimeiroPasso uses the panel made here without
    // checking it.
    criarPrimeiroPasso();
    gTree->gAoExibir = [this](int chaves) { mostrarPrimeiroPasso(chaves); };
    gPayLoad = std::make_unique<TPayload>();
    gLog = std::make_unique<TMemoLog>();
    gLog->gMemo = mmoLog;
    gC = new TIdiomaCaptions(this);
    TIdiomaCaptions::setAtivo(gC);
    // Passes plain pointers while this window keeps the ownership; the destructor calls
    // servicos::retirar before they become invalid.
    servicos::registrar(gLog.get(), gPayLoad.get(), gC);
    if (dtmPrincipal) {
        // The data module exists before this window and opens the database later, from its
        // start-up timer, so the connection is in place in time. The notice and the tree are
        // brought up to date at each bdAberto, while iniciarVigiaApiPix returns at once when its
        // service already exists.
        connect(dtmPrincipal, &TdtmPrincipal::bdAberto, this, [this] {
            // Shown as long as the database open is one that takes no writes.
            if (dtmPrincipal)
                lbSomenteLeitura->setText(dtmPrincipal->avisoSomenteLeitura());
            lbSomenteLeitura->setVisible(dtmPrincipal && dtmPrincipal->gSomenteLeitura);
            gTree->ExibirBD();
            iniciarVigiaApiPix();
        });
        // Once revealed, the bar stays until the program ends.
        connect(dtmPrincipal, &TdtmPrincipal::atualizacaoDisponivel, this,
                [this] { pnUpdate->setVisible(true); });
    }

    FHotKey = new platform::HotKey(kIdTeclaAtalho, this);
    connect(FHotKey, &platform::HotKey::activated, this, &TfrmPrincipal::tratarTeclaAtalho);
    if (!FHotKey->isSystemWide())
        gLog->LogAdd(lcCinza,
                     QStringLiteral("A tecla F3 funciona somente com o Talvo em primeiro plano"),
                     true);
}

void TfrmPrincipal::criarPrimeiroPasso() {
    // Under the tree, for a start with no key yet: every other button needs one.
    pnPrimeiraChave = new QFrame(treeTables->parentWidget());
    pnPrimeiraChave->setObjectName(QStringLiteral("pnPrimeiraChave"));
    auto *layout = new QVBoxLayout(pnPrimeiraChave);
    lbPrimeiraChave = new QLabel(kPrimeiroPasso, pnPrimeiraChave);
    lbPrimeiraChave->setObjectName(QStringLiteral("lbPrimeiraChave"));
    lbPrimeiraChave->setWordWrap(true);
    btnPrimeiraChave = new QPushButton(QStringLiteral("Cadastrar chave Pix"), pnPrimeiraChave);
    btnPrimeiraChave->setObjectName(QStringLiteral("btnPrimeiraChave"));
    btnPrimeiraChave->setAccessibleDescription(kPrimeiroPasso);
    lbPrimeiraChave->setBuddy(btnPrimeiraChave);
    layout->addWidget(lbPrimeiraChave);
    layout->addWidget(btnPrimeiraChave);
    // Placed directly below the tree: with the tree at index 1 of the layout, the panel goes in at
    // 2.
    if (auto *pai = qobject_cast<QBoxLayout *>(treeTables->parentWidget()->layout()))
        pai->insertWidget(pai->indexOf(treeTables) + 1, pnPrimeiraChave);
    pnPrimeiraChave->setVisible(false);
    connect(btnPrimeiraChave, &QPushButton::clicked, this, &TfrmPrincipal::btnPrimeiraChaveClick);
}

// A count of -1 means there is no open database, which is not the same as having no keys: the
// panel stays hidden and nothing is logged. With 0 the panel shows, and with 3 it hides again.
void TfrmPrincipal::mostrarPrimeiroPasso(int chaves) {
    pnPrimeiraChave->setVisible(chaves == 0);
    // Each refill comes through here, so the flag keeps the hint to one log line per window, even
    // if the last key is deleted later and the count returns to 0.
    if (chaves == 0 && !FPrimeiroPassoDito && gLog) {
        FPrimeiroPassoDito = true;
        gLog->LogAdd(lcInfo, kPrimeiroPasso, true);
    }
}

void TfrmPrincipal::btnPrimeiraChaveClick() {
    // The new record is started only after btnChavesClick has opened the window and reopened
    // qryChaves; the other way round, the reopening would drop the record being inserted.
    // frmChaves is tested because btnChavesClick guards its own body and may end without a window.
    comRelatorioDeErro([this] {
        btnChavesClick();
        if (frmChaves)
            frmChaves->btnInserirClick();
    });
}

bool TfrmPrincipal::teclaAtalhoGlobal() const {
    return FHotKey && FHotKey->isSystemWide();
}

bool TfrmPrincipal::eventFilter(QObject *watched, QEvent *event) {
    // Acts on the release of the left button and returns true, so the label does not handle that
    // release as well. Other buttons and other events go on to QMainWindow.
    if (watched == lbAtualizacao && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        lbAtualizacaoClick();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Returns true only for a key node. Detail lines have a parent and are refused, since their text
// is a label and a value, not a key.
bool TfrmPrincipal::selecionarChaveDaArvore() {
    const QList<QTreeWidgetItem *> selecionados = treeTables->selectedItems();
    if (selecionados.isEmpty() || selecionados.first()->parent() != nullptr)
        return false;
    const QString chave = selecionados.first()->text(0);
    // One double click can bring several calls for the same key, and only the first should be
    // logged. With an interval of 400 ms, a second call 150 ms later adds no line, while one 600
    // ms later does. Another key is logged whatever the time.
    const bool mesmoGesto = chave == FChaveSelecionada && FDesdeSelecao.isValid() &&
                            FDesdeSelecao.elapsed() <= QApplication::doubleClickInterval();
    if (!mesmoGesto)
        gLog->LogAdd(lcPreto, QStringLiteral("Selecionou a chave ") + chave, true);
    FChaveSelecionada = chave;
    // Restarted at each call, so the interval is measured from the latest click, not from the one
    // that was logged.
    FDesdeSelecao.start();
    // Moves the shared data set to the clicked key, so that a window opened next starts from it.
    // The search minds upper and lower case, to find just the record whose text the tree shows.
    if (dtmPrincipal && dtmPrincipal->qryChaves && dtmPrincipal->qryChaves->isOpen())
        dtmPrincipal->qryChaves->locate(QStringLiteral("chave"), chave, Qt::CaseSensitive);
    return true;
}

void TfrmPrincipal::treeTablesClick() {
    comRelatorioDeErro([this] { selecionarChaveDaArvore(); });
}

void TfrmPrincipal::treeTablesDblClick() {
    comRelatorioDeErro([this] {
        selecionarChaveDaArvore();
        abrirChave();
        // Opening the window takes its time; the release that ends this double click still
        // belongs to it.
        FDesdeSelecao.start();
    });
}

TfrmChaves *TfrmPrincipal::novaJanelaChaves(QWidget *dono) {
    auto *janela = new TfrmChaves(dono); // shows itself
    // frmChaves now points to the newest keys window, also when another window owns it. That one
    // is what abrirChave and btnChavesClick close before they open their own.
    frmChaves = janela;
    connect(janela, &TfrmChaves::chavesAlteradas, this, [this] { gTree->ExibirBD(); });
    connect(janela, &TfrmChaves::salvarChavePedida, this, &TfrmPrincipal::abrirCadastroChave);
    // The invoices window opened from here belongs to the keys window, not to the main window, and
    // so goes when that one goes. It is not kept in FUltimaFaturas, so btnFaturasClick does not
    // close it.
    connect(janela, &TfrmChaves::novaFaturaSolicitada, this, [this, janela] {
        comRelatorioDeErro([this, janela] { novaJanelaFaturas(janela, true); });
    });
    return janela;
}

// While an invoice is being typed, dono and inserir have no effect: the caller gets the existing
// window, with its old owner, and no new record is started. Callers must not take the returned
// window for a new one. Connecting it again would make each of its requests run twice.
TfrmFaturas *TfrmPrincipal::novaJanelaFaturas(QWidget *dono, bool inserir) {
    // The window of an invoice being typed is already connected: it only comes forward.
    if (TfrmFaturas *emCurso = TfrmFaturas::janelaEmEdicao()) {
        TfrmFaturas::mostrarEdicaoEmCurso();
        return emCurso;
    }
    // Shows itself; keeps the current key, which opening it would otherwise move.
    TfrmFaturas *janela = TfrmFaturas::abrirNaChaveAtual(dono, inserir);
    frmFaturas = janela;
    connect(janela, &TfrmFaturas::salvarChavePedida, this, &TfrmPrincipal::abrirCadastroChave);
    connect(janela, &TfrmFaturas::importarExtratoSolicitado, this, [this, janela] {
        comRelatorioDeErro([this, janela] { abrirImportarExtrato(janela); });
    });
    return janela;
}

TfrmImportarExtrato *TfrmPrincipal::abrirImportarExtrato(QWidget *dono) {
    TfrmImportarExtrato *janela = TfrmImportarExtrato::importar(dono);
    // No window means there is nothing to connect; callers must be ready for null.
    if (!janela)
        return nullptr;
    connect(janela, &TfrmImportarExtrato::faturasPagas, this,
            [] { comRelatorioDeErro([] { recarregarFaturas(); }); });
    return janela;
}

// The receiver and slot go along with the call, so the QR window's requests to save a key end in
// abrirCadastroChave, as those of the other windows do.
TfrmGerarQR *TfrmPrincipal::novaJanelaQR(QWidget *dono) {
    return TfrmGerarQR::abrir(dono, this, &TfrmPrincipal::abrirCadastroChave);
}

TfrmLerPix *TfrmPrincipal::novaJanelaLerPix(QWidget *dono) {
    auto *janela = new TfrmLerPix(dono); // shows itself
    frmLerPix = janela;
    connect(janela, &TfrmLerPix::salvarChavePedida, this, &TfrmPrincipal::abrirCadastroChave);
    // Its own "Salvar chave": a keys window owned by it, inserting the key read.
    connect(janela, &TfrmLerPix::salvarChaveLidaPedida, this,
            [this](TfrmLerPix *origem, const QString &chave, const QString &tipo,
                   const QString &nome, const QString &cidade) {
                comRelatorioDeErro(
                    [&] { novaJanelaChaves(origem)->inserirChave(chave, tipo, nome, cidade); });
            });
    return janela;
}

void TfrmPrincipal::abrirCadastroChave(TfrmGerarQR *origem, const QString &chave,
                                       const QString &tipo, const QString &nome,
                                       const QString &cidade) {
    // The lambda holds the slot's arguments by reference, so it has to run before this method
    // returns; it must not be queued for later.
    comRelatorioDeErro([&] {
        // Owned by the QR window that asked: it goes when that window goes.
        novaJanelaChaves(origem)->inserirChave(chave, tipo, nome, cidade);
    });
}

void TfrmPrincipal::abrirChave() {
    // Closing a keys window refills the tree, which clears its selection: read the selected key
    // before that happens.
    const QString chave = gTree->getCaptionAtual();
    // An earlier keys window is closed before the new one is made, because both work on the same
    // qryChaves and a record left in edit there would get in the way.
    if (frmChaves)
        frmChaves->close();
    TfrmChaves *janela = novaJanelaChaves(this);
    // Closing and opening keys windows can move the shared data set, so the key is searched again
    // before editing; otherwise btnEditarClick could open another record. If the key is no longer
    // found, the window stays open without going into edit.
    if (dtmPrincipal->qryChaves->locate(QStringLiteral("chave"), chave, Qt::CaseSensitive))
        janela->btnEditarClick();
    janela->detectarPix();
}

void TfrmPrincipal::btnChavesClick() {
    comRelatorioDeErro([this] {
        if (frmChaves)
            frmChaves->close();
        novaJanelaChaves(this);
        // Other windows may have changed the table through their own queries.
        dtmPrincipal->qryChaves->close();
        dtmPrincipal->qryChaves->open();
        gLog->LogAdd(lcTeal, QStringLiteral("Abriu \"Suas chaves Pix\""), true);
    });
}

void TfrmPrincipal::btnIniciarClick() {
    comRelatorioDeErro([this] {
        TfrmGerarQR *janela = novaJanelaQR(this); // earlier QR windows stay open
        gLog->LogAdd(lcTeal, QStringLiteral("Gerar QR Pix avulso"), true);
        // Set after the window has opened, so the generated identifier replaces whatever the field
        // held by then.
        janela->edtIdentificador->setText(TPayload::GerarCodigoUnico());
    });
}

void TfrmPrincipal::btnFaturasClick() {
    comRelatorioDeErro([this] {
        // semChaves is also true while the database is closed, so the invoices window is not
        // opened before there is data to show.
        if (semChaves()) {
            mostrarErro(kSemChaveParaFatura);
            return;
        }
        // Closes only the window last opened by this button or by F3. If an invoice is still being
        // typed afterwards, novaJanelaFaturas returns that window instead of a new one, and
        // FUltimaFaturas follows it.
        if (FUltimaFaturas)
            FUltimaFaturas->close();
        FUltimaFaturas = novaJanelaFaturas(this, false);
        gLog->LogAdd(lcTeal, QStringLiteral("Abriu \"Faturas\""), true);
    });
}

void TfrmPrincipal::btnLerPixClick() {
    comRelatorioDeErro([this] {
        novaJanelaLerPix(this); // earlier reader windows stay open, to compare codes
        gLog->LogAdd(lcTeal, QStringLiteral("Abriu \"Ler código Pix\""), true);
    });
}

void TfrmPrincipal::ImportarExtrato1Click() {
    comRelatorioDeErro([this] { abrirImportarExtrato(this); });
}

void TfrmPrincipal::GerarMensais1Click() {
    comRelatorioDeErro([this] { TfrmGerarMensais::executar(this); });
}

void TfrmPrincipal::ConexaoBanco1Click() {
    comRelatorioDeErro([this] {
        if (!bancoAberto() || dtmPrincipal->gSomenteLeitura) {
            mostrarErro(kBancoFechado);
            return;
        }
        // Needed before *FApiPix is used on the next line. The service may not exist yet, and the
        // reasons for not creating it, a closed or read-only database, were ruled out just above.
        iniciarVigiaApiPix();
        TfrmConexaoBanco::executar(*dtmPrincipal->fdConnection, *FApiPix, this);
        // A connection just set up is asked at once.
        if (FVigia)
            FVigia->consultarAgora();
    });
}

// Can be called at any time and as often as needed: the service is made once, at the first call
// that finds the database open and writable. Calls before that change nothing.
void TfrmPrincipal::iniciarVigiaApiPix() {
    if (FApiPix || !bancoAberto() || dtmPrincipal->gSomenteLeitura)
        return;
    // The service comes first, since both the invoices windows and the watcher are given it.
    // Ownership stays here; cobrancaBanco gets a plain pointer.
    FApiPix = std::make_unique<apipix::ServicoApiPix>(*dtmPrincipal->fdConnection);
    // The invoices windows charge through the same connections and tokens.
    cobrancaBanco::usarServico(FApiPix.get());
    FVigia = new apipix::VigiaRecebidos(*FApiPix, *dtmPrincipal->fdConnection, this);
    connect(FVigia, &apipix::VigiaRecebidos::faturaPaga, this, &TfrmPrincipal::avisarFaturaPaga);
    // Without a connection the round asks nobody: no network beyond the update check.
    FVigia->iniciar();
}

void TfrmPrincipal::avisarFaturaPaga(qlonglong, const QString &texto) {
    // The list shows the new status, unless a record is being edited there.
    if (dtmPrincipal && dtmPrincipal->qryFaturas && dtmPrincipal->qryFaturas->isOpen() &&
        dtmPrincipal->qryFaturas->state() == db::DataSet::State::Browse) {
        // A failure to read the list again is dropped on purpose here: the invoice has been paid
        // all the same, and the tray message below must still appear.
        try {
            dtmPrincipal->qryFaturas->close();
            dtmPrincipal->qryFaturas->open();
        } catch (const db::Error &) {
        }
    }
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        // Made at the first paid invoice and reused, so several payments share one icon. It must
        // be visible before showMessage, which shows nothing for a hidden icon.
        if (!FBandeja) {
            FBandeja = new QSystemTrayIcon(windowIcon(), this);
            FBandeja->setToolTip(QStringLiteral("Talvo"));
        }
        FBandeja->show();
        FBandeja->showMessage(QStringLiteral("Fatura paga"), texto, QSystemTrayIcon::Information,
                              10000);
    }
}

void TfrmPrincipal::FazerCopia1Click() {
    comRelatorioDeErro([this] {
        if (!bancoAberto()) {
            mostrarErro(kBancoFechado);
            return;
        }
        const QString sugestao =
            QDir(dialogos::pastaInicial()).filePath(copiadiaria::nomeDaCopia(QDate::currentDate()));
        const QString destino =
            escolherArquivoCopia ? escolherArquivoCopia(this, sugestao) : QString();
        if (destino.isEmpty())
            return;
        // This form of the path is only for the log and the message box; the copy itself is
        // written to destino as chosen.
        const QString nome = QDir::toNativeSeparators(QFileInfo(destino).absoluteFilePath());
        // A database error is split in two: the log gets the detail and the user the plain
        // message. Returning here keeps the success lines from following a failed copy.
        try {
            copiaseguranca::gravarCopia(*dtmPrincipal->fdConnection, destino);
        } catch (const db::Error &e) {
            gLog->LogAdd(lcErro, QStringLiteral("A cópia de segurança falhou: ") + e.detalhe(),
                         true);
            mostrarErro(e.message());
            return;
        }
        gLog->LogAdd(lcSucesso, QStringLiteral("Cópia de segurança gravada em ") + nome, true);
        mostrarInformacao(QStringLiteral("Cópia de segurança gravada em \"%1\"").arg(nome));
    });
}

// The steps run in a fixed order: check for open edits, choose the file, prepare it, ask, and only
// then replace the data. Until restaurarCopia is called, each way out leaves the current keys and
// invoices in use.
void TfrmPrincipal::RestaurarCopia1Click() {
    comRelatorioDeErro([this] {
        if (!bancoAberto()) {
            mostrarErro(kBancoFechado);
            return;
        }
        // Reopening the database would throw away a key or an invoice being typed.
        for (db::DataSet *q : {dtmPrincipal->qryChaves, dtmPrincipal->qryFaturas}) {
            if (q->isOpen() && q->state() != db::DataSet::State::Browse) {
                mostrarErro(QStringLiteral("Salve ou cancele a chave ou fatura em edição antes "
                                           "de restaurar uma cópia"));
                return;
            }
        }
        const QString arquivo = escolherArquivoRestauracao
                                    ? escolherArquivoRestauracao(this, dialogos::pastaInicial())
                                    : QString();
        if (arquivo.isEmpty())
            return;
        const QString nome = QDir::toNativeSeparators(QFileInfo(arquivo).absoluteFilePath());

        // The chosen file is prepared before the question is asked, so a file that is refused
        // never gets as far as a confirmation. The result is kept outside the try because both
        // answers need it: one discards it, the other restores from it.
        QString preparado;
        try {
            preparado = dtmPrincipal->prepararRestauracao(arquivo);
        } catch (const db::Error &e) {
            gLog->LogAdd(lcErro, QStringLiteral("Restauração recusada: ") + e.detalhe(), true);
            mostrarErro(e.message());
            return;
        }
        if (perguntar(QStringLiteral("Os dados atuais (chaves e faturas) serão substituídos "
                                     "pelos da cópia \"%1\". Uma cópia dos dados atuais será "
                                     "guardada na pasta \"backups\" da pasta de dados. "
                                     "Restaurar a cópia?")
                          .arg(nome)) != 6) {
            // Any answer other than 6 counts as a refusal, and what prepararRestauracao made has
            // to be given back, since nothing else here would remove it.
            dtmPrincipal->descartarRestauracao(preparado);
            gLog->LogAdd(lcCinza, QStringLiteral("Restauração cancelada"), true);
            return;
        }
        QString guardada;
        try {
            // Returns where the data replaced was stored, which the log and the closing message
            // both tell the user.
            guardada = dtmPrincipal->restaurarCopia(preparado);
        } catch (const db::Error &e) {
            gLog->LogAdd(lcErro, QStringLiteral("A restauração falhou: ") + e.detalhe(), true);
            mostrarErro(e.message());
            return;
        }
        gLog->LogAdd(lcSucesso, QStringLiteral("Cópia restaurada de ") + nome, true);
        gLog->LogAdd(lcCinza,
                     QStringLiteral("Os dados anteriores foram guardados em ") +
                         QDir::toNativeSeparators(guardada),
                     true);
        mostrarInformacao(QStringLiteral("Cópia restaurada. Os dados anteriores foram guardados "
                                         "em \"%1\"")
                              .arg(QDir::toNativeSeparators(guardada)));
    });
}

void TfrmPrincipal::tratarTeclaAtalho(int id) {
    if (id != kIdTeclaAtalho)
        return;
    comRelatorioDeErro([this] {
        if (semChaves()) {
            mostrarErro(kSemChaveParaFatura);
            return;
        }
        // An invoice being typed is brought forward, as it was left: nothing is stored.
        if (TfrmFaturas::mostrarEdicaoEmCurso())
            return;
        // A further window: one already open, from the button or an earlier F3, stays.
        QPointer<TfrmFaturas> janela = novaJanelaFaturas(this, true);
        // Kept so that the next click on the invoices button closes this window; a further F3
        // leaves it open.
        FUltimaFaturas = janela;
        // Lets the new window finish its pending events before it gets the focus. Those events may
        // also close it, which is why janela is a QPointer and is tested again on the next line.
        QCoreApplication::processEvents();
        if (!janela)
            return;
        janela->edtValor->setFocus();
        janela->edtValor->selectAll(); // the amount typed replaces the "0" put there
        // The key may come while another program has the focus.
        janela->raise();
        janela->activateWindow();
    });
}

void TfrmPrincipal::SpeedButton3Click() {
    comRelatorioDeErro([this] {
        // The message does not end the handler: the refill still runs, and through gAoExibir it
        // shows the first-step panel for 0 keys or hides it when there is no database.
        if (semChaves())
            mostrarErro(
                QStringLiteral("Vá na seção \"Suas chaves\" e cadastre uma chave Pix primeiro"));
        gTree->ExibirBD();
    });
}

void TfrmPrincipal::btnZerarLogClick() {
    // A log holding only spaces or blank lines counts as empty and gets the message instead of
    // being cleared.
    if (!mmoLog->toPlainText().trimmed().isEmpty())
        mmoLog->clear();
    else
        mostrarErro(gC->t(QStringLiteral("Não há dados no log")), 1);
}

void TfrmPrincipal::atenderOutraAbertura() {
    comRelatorioDeErro([this] {
        // A window minimized while maximized carries both states at once, so the maximized flag
        // still tells which form to bring back.
        if (isMinimized()) {
            // Back as it was before: the main window usually runs maximized.
            if (windowState() & Qt::WindowMaximized)
                showMaximized();
            else
                showNormal();
        }
        raise();
        activateWindow();
        gLog->LogAdd(lcCinza,
                     QStringLiteral("Outra abertura do Talvo trouxe esta janela para a frente"),
                     true);
    });
}

void TfrmPrincipal::Novatabela1Click() {
    comRelatorioDeErro([] { dtmPrincipal->OpenExplorer(dtmPrincipal->GetAppDataPath()); });
}

void TfrmPrincipal::btnTutoriaisClick() {
    // The events handled below and during the pause could include a second click, which would open
    // the browser twice. The button therefore stays disabled until the pause of about three
    // seconds is over, and the first processEvents lets it be drawn that way.
    btnTutoriais->setEnabled(false);
    QCoreApplication::processEvents();
    mostrarInformacao(QStringLiteral("O tutorial será aberto no navegador. Aguarde"), 1);
    QDesktopServices::openUrl(QUrl(TalvoApplication::enderecoTutorial()));
    pausarSegundos(3);
    btnTutoriais->setEnabled(true);
}

void TfrmPrincipal::lbAtualizacaoClick() {
    mostrarDica(QStringLiteral("20252403"),
                QStringLiteral("Atenção: Se você baixou este sistema pela Microsoft Store, deve "
                               "atualiar por lá mesmo. Se baixou pelo site ") +
                    TalvoApplication::enderecoPaginaProduto() +
                    QStringLiteral(", pode atualizar por aqui mesmo"),
                250);
    // Queued, so the download's waiting loop never runs inside this window's event handling:
    // the user may close the main window while the installer arrives.
    if (frmUpdateApps)
        QMetaObject::invokeMethod(frmUpdateApps, &TfrmUpdateApps::updateNow, Qt::QueuedConnection);
}

// Waits while still handling events, so the window keeps drawing and answering. Because other
// handlers can run meanwhile, a caller must block whatever should not start twice. Zero returns at
// once, and a negative value does too, since its step count is below 1.
void TfrmPrincipal::pausarSegundos(double segundos) {
    if (segundos == 0)
        return;
    auto passo = [] {
        QThread::msleep(100);
        QCoreApplication::processEvents();
    };
    if (segundos == 1) {
        for (int i = 0; i < 10; ++i)
            passo();
    } else if (segundos < 1) {
        // Counts whole steps of 100 ms and drops the rest: 0.35 gives trunc(3.5) = 3 steps, about
        // 300 ms, and 0.05 gives none.
        const int passes = static_cast<int>(std::trunc(segundos * 10));
        for (int i = 0; i < passes; ++i)
            passo();
    } else {
        // From above 1 second on, the clock decides instead of a step count, so slow event
        // handling does not lengthen the wait by its own time at each turn. Fractions are dropped:
        // 2.7 waits 2000 ms.
        const qint64 fim =
            QDateTime::currentMSecsSinceEpoch() + static_cast<qint64>(std::trunc(segundos)) * 1000;
        while (QDateTime::currentMSecsSinceEpoch() <= fim) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
    }
}

void TfrmPrincipal::Sair1Click() {
    if (perguntar(QStringLiteral("Fechar o sistema?")) == 6)
        close();
}

// A close request passes through here whether it comes from the window frame or from close().
// Accepting it also ends the program: main sets WA_DeleteOnClose and connects the window's
// destroyed signal to quit. Ignoring it leaves the window and its work as they were. Ending the
// loop through QCoreApplication::exit, as main does when asked to make way for an installer, does
// not ask this question.
void TfrmPrincipal::closeEvent(QCloseEvent *event) {
    if (perguntar(QStringLiteral("Fechar o Talvo?")) == 6)
        event->accept();
    else
        event->ignore();
}
