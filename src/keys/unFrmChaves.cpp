#include "keys/unFrmChaves.h"

#include "db/DataSet.h"
#include "db/DataSetModel.h"
#include "gridutils/classDBGridUtils.h"
#include "pix/RegraChave.h"
#include "pix/classPayload.h"
#include "qrimage/unFrmGerarQR.h"
#include "shell/GuardaHandler.h"
#include "shell/Servicos.h"
#include "shell/classMemoLog.h"
#include "shell/unDtmPrincipal.h"
#include "shell/unFrmMsg.h"
#include "storage/ApagarChave.h"
#include "storage/Repositorios.h"
#include "widgets/AvisoCidade.h"
#include "widgets/DataSetView.h"
#include "widgets/FieldLink.h"
#include "widgets/JanelaAberta.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QStyle>

#include <exception>
#include <stdexcept>

QPointer<TfrmChaves> frmChaves;

namespace {

db::DataSet *qryChaves() {
    return dtmPrincipal ? dtmPrincipal->qryChaves : nullptr;
}

void registrar(TLogColor cor, const QString &texto) {
    servicos::logAdd(cor, texto);
}

} // namespace

TfrmChaves::TfrmChaves(QWidget *owner) : QWidget(owner, Qt::Window) {
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    frmChaves = this;

    cmbTipo->addItems(TPayload::tiposChave());
    cmbTipo->setCurrentIndex(-1);
    avisarCidadeCortada(edtCidade);
    avisarNomeCortado(edtNome);

    // The search box also offers a button, as search boxes do; Enter runs the same search.
    QAction *buscar = edtMasterFiltro->addAction(
        QIcon::fromTheme(QStringLiteral("edit-find"),
                         style()->standardIcon(QStyle::SP_FileDialogContentsView)),
        QLineEdit::TrailingPosition);
    connect(buscar, &QAction::triggered, this, &TfrmChaves::edtMasterFiltroInvokeSearch);
    connect(edtMasterFiltro, &QLineEdit::returnPressed, this,
            &TfrmChaves::edtMasterFiltroInvokeSearch);

    connect(SpeedButton1, &QPushButton::clicked, this, &TfrmChaves::SpeedButton1Click);
    connect(btnInserir, &QPushButton::clicked, this, &TfrmChaves::btnInserirClick);
    connect(btnEditar, &QPushButton::clicked, this, &TfrmChaves::btnEditarClick);
    connect(btnExcluir, &QPushButton::clicked, this, &TfrmChaves::btnExcluirClick);
    connect(btnNovaFatura, &QPushButton::clicked, this, &TfrmChaves::btnNovaFaturaClick);
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmChaves::btnSalvarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TfrmChaves::btnCancelarClick);
    connect(btnGerar, &QPushButton::clicked, this, &TfrmChaves::btnGerarClick);
    connect(dbgDados, &QTableView::doubleClicked, this, &TfrmChaves::dbgDadosDblClick);

    // Keyboard preview: the window sees key presses before its controls do.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);

    FormCreate();

    mostrarJanelaAberta(this, owner);
}

TfrmChaves::~TfrmChaves() {
    // Destroyed with its owner, without a close: its own half-entered key goes with it too.
    comRelatorioDeErro([this] { descartarAlteracaoPropria(); });
}

void TfrmChaves::FormCreate() {
    lbSituacao = new QLabel(cardDados);
    lbSituacao->setObjectName(QStringLiteral("lbSituacao"));
    lbSituacao->setWordWrap(true);
    QFont negrito = lbSituacao->font();
    negrito.setBold(true);
    lbSituacao->setFont(negrito);
    layDados->insertWidget(0, lbSituacao);
    gDbGrid = std::make_unique<TDBGridUtils>();
    ligarDados();
    CardPanel1->setCurrentWidget(cardDados);
}

void TfrmChaves::ligarDados() {
    db::DataSet *q = qryChaves();
    if (!q)
        return;

    FModelo = new db::DataSetModel(q, this);
    FModelo->setColumns({{QStringLiteral("id_chave"), QStringLiteral("ID"), 60},
                         {QStringLiteral("chave"), QStringLiteral("Chave"), 150},
                         {QStringLiteral("tipo"), QStringLiteral("Tipo"), 80},
                         {QStringLiteral("nome"), QStringLiteral("Nome"), 150},
                         {QStringLiteral("cidade"), QStringLiteral("Cidade"), 100},
                         {QStringLiteral("descricao"), QStringLiteral("Descrição"), 300}});
    // A stored key no bank would find is marked in the list, and says why.
    FModelo->setDataHook(
        [this](const db::DataSet &ds, int row, const QString &campo, int role) -> QVariant {
            if (campo.compare(QStringLiteral("chave"), Qt::CaseInsensitive) != 0 ||
                (role != Qt::DecorationRole && role != Qt::ToolTipRole &&
                 role != Qt::AccessibleDescriptionRole))
                return QVariant();
            // The row being typed is judged when it is saved.
            if (ds.state() == db::DataSet::State::Insert && row == ds.recNo() - 1)
                return QVariant();
            const QString problema = problemaDaLinha(ds, row);
            if (problema.isEmpty())
                return QVariant();
            if (role == Qt::DecorationRole)
                return style()->standardIcon(QStyle::SP_MessageBoxWarning);
            return QStringLiteral("Esta chave não serve para receber Pix: ") + problema +
                   QStringLiteral(" Edite-a para corrigir.");
        });
    db::attachTo(FModelo, dbgDados);
    QHeaderView *titulos = dbgDados->horizontalHeader();
    titulos->setSectionsClickable(true);
    titulos->setSectionResizeMode(QHeaderView::Interactive);
    connect(titulos, &QHeaderView::sectionClicked, this, [this](int coluna) {
        comRelatorioDeErro([&] { TDBGridUtils::TitleClickSort(dbgDados, coluna); });
    });
    // The filter belongs to the data set and outlives this window: a list narrowed on an
    // earlier visit shows what narrows it, so that it can be seen and cleared.
    edtMasterFiltro->setText(TDBGridUtils::textoDoFiltro(q));

    FLinks = {db::FieldLink::bind(edtChavePix, q, QStringLiteral("chave")),
              db::FieldLink::bind(cmbTipo, q, QStringLiteral("tipo")),
              db::FieldLink::bind(edtNome, q, QStringLiteral("nome")),
              db::FieldLink::bind(edtCidade, q, QStringLiteral("cidade")),
              db::FieldLink::bind(edtDescricao, q, QStringLiteral("descricao"))};
    for (db::FieldLink *link : FLinks)
        connect(link, &db::FieldLink::editStarted, this, [this] { FAlteracaoPropria = true; });
    connect(q, &db::DataSet::stateChanged, this, [this, q](db::DataSet::State estado) {
        if (estado != db::DataSet::State::Insert && estado != db::DataSet::State::Edit)
            FAlteracaoPropria = false;
        // Taken as editing starts, before the typed text reaches the row.
        if (estado == db::DataSet::State::Edit) {
            FChaveOriginal = q->asString(QStringLiteral("chave"));
            FIdOriginal = q->value(QStringLiteral("id_chave"));
        }
        mostrarSituacao();
    });
    connect(q, &db::DataSet::currentChanged, this, &TfrmChaves::mostrarSituacao);
    connect(q, &db::DataSet::dataChanged, this, &TfrmChaves::mostrarSituacao);
    mostrarSituacao();
}

void TfrmChaves::mostrarSituacao() {
    // The card opens on the current key and typing there edits it: it says so, plainly.
    const db::DataSet *q = qryChaves();
    QString texto;
    if (q && q->state() == db::DataSet::State::Insert)
        texto = QStringLiteral("Nova chave");
    else if (q && q->state() == db::DataSet::State::Edit)
        texto = QStringLiteral("Editando a chave ") + FChaveOriginal;
    else if (q && q->isOpen() && !q->isEmpty())
        texto = QStringLiteral("Chave ") + q->asString(QStringLiteral("chave")) +
                QStringLiteral(" (o que você digitar aqui altera esta chave; para outra, use "
                               "\"Inserir\")");
    lbSituacao->setText(texto);
}

int TfrmChaves::faturasDaChave(const QVariant &idChave) {
    if (!dtmPrincipal || !dtmPrincipal->fdConnection || !idChave.isValid() || idChave.isNull())
        return 0;
    return storage::RepositorioFaturas(*dtmPrincipal->fdConnection).contarDaChave(idChave);
}

bool TfrmChaves::editando() const {
    const db::DataSet *q = qryChaves();
    return q &&
           (q->state() == db::DataSet::State::Insert || q->state() == db::DataSet::State::Edit);
}

void TfrmChaves::selecionarTipo(const QString &tipo) {
    // Showing a detected type is not the user choosing one: the record is written on purpose
    // by the caller, so a row at rest does not start editing by itself.
    const QSignalBlocker semAviso(cmbTipo);
    cmbTipo->setCurrentIndex(tipo.isEmpty() ? -1 : cmbTipo->findText(tipo, Qt::MatchExactly));
}

QString TfrmChaves::problemaDaLinha(const db::DataSet &ds, int row) {
    return pix::problemaChaveGuardada(
        ds.valueAt(row, ds.fieldIndex(QStringLiteral("chave"))).toString(),
        ds.valueAt(row, ds.fieldIndex(QStringLiteral("tipo"))).toString());
}

void TfrmChaves::detectarPix() {
    // A refused key stays as typed and gets no type: saving refuses it and says why.
    const pix::ChaveLida lida = pix::lerChave(edtChavePix->text());
    if (!lida.ok()) {
        selecionarTipo(QString());
        return;
    }
    const QString &chave = lida.chave;
    const QString &tipo = lida.tipo;
    db::DataSet *q = qryChaves();
    // The fields are data-aware: while a row is being entered the rewritten values belong in
    // the row too, or saving would store what the user typed instead.
    if (q && editando()) {
        q->setValue(QStringLiteral("chave"), chave);
        q->setValue(QStringLiteral("tipo"), tipo);
    }
    if (edtChavePix->text() != chave)
        edtChavePix->setText(chave);
    selecionarTipo(tipo);
}

void TfrmChaves::edtChavePixExit() {
    comRelatorioDeErro([this] { detectarPix(); });
}

void TfrmChaves::FormKeyDown(QKeyEvent *event) {
    event->ignore();
    if (event->key() != Qt::Key_Escape)
        return;
    // Esc must not throw away a key being typed; it closes only a window at rest.
    event->accept();
    if (!editando())
        close();
}

void TfrmChaves::keyPressEvent(QKeyEvent *event) {
    FormKeyDown(event);
    if (!event->isAccepted())
        QWidget::keyPressEvent(event);
}

bool TfrmChaves::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *tecla = static_cast<QKeyEvent *>(event);
        const bool enter = tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
        if (enter && (watched == edtChavePix || watched == edtNome || watched == edtCidade ||
                      watched == edtDescricao)) {
            // Enter in the form saves, as the key field is left first.
            if (watched == edtChavePix)
                edtChavePixExit();
            btnSalvarClick();
            return true;
        }
        FormKeyDown(tecla);
        if (tecla->isAccepted())
            return true;
        tecla->accept();
    } else if (event->type() == QEvent::FocusOut && watched == edtChavePix && !FFechando) {
        // Switching to another window or opening a pop-up is not leaving the field.
        const Qt::FocusReason motivo = static_cast<QFocusEvent *>(event)->reason();
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason)
            edtChavePixExit();
    }
    return QWidget::eventFilter(watched, event);
}

void TfrmChaves::SpeedButton1Click() {
    close();
}

void TfrmChaves::closeEvent(QCloseEvent *event) {
    FFechando = true;
    comRelatorioDeErro([this] { FormClose(); });
    event->accept();
}

void TfrmChaves::FormClose() {
    descartarAlteracaoPropria();
    emit chavesAlteradas();
}

void TfrmChaves::descartarAlteracaoPropria() {
    // A half-entered key must not outlive the window that started it. Every keys window works
    // on the one standing data set, so a pending row may belong to another keys window (the one
    // a QR window's "Salvar Chave" opened while this one was open): that row is left alone.
    if (FAlteracaoPropria && editando())
        qryChaves()->cancel();
    FAlteracaoPropria = false;
}

void TfrmChaves::edtMasterFiltroInvokeSearch() {
    comRelatorioDeErro([&] {
        if (db::DataSet *q = qryChaves())
            gDbGrid->FiltrarDados(q, edtMasterFiltro->text());
    });
}

void TfrmChaves::btnInserirClick() {
    comRelatorioDeErro([&] {
        registrar(lcInfo, QStringLiteral("Inserir chave..."));
        CardPanel1->setCurrentWidget(cardDados);
        qryChaves()->append();
        FAlteracaoPropria = true;
        edtChavePix->setFocus();
    });
}

void TfrmChaves::btnEditarClick() {
    comRelatorioDeErro([&] {
        db::DataSet *q = qryChaves();
        if (q->isEmpty()) {
            mostrarErro(QStringLiteral("Você precisa selecionar um registro para editar"));
            return;
        }
        registrar(lcInfo, QStringLiteral("Editar chave ") + q->asString(QStringLiteral("chave")));
        CardPanel1->setCurrentWidget(cardDados);
        q->edit();
        FAlteracaoPropria = true;
    });
}

void TfrmChaves::dbgDadosDblClick() {
    btnEditarClick();
}

void TfrmChaves::btnExcluirClick() {
    comRelatorioDeErro([&] {
        db::DataSet *q = qryChaves();
        const QString chave = q->isEmpty() && q->state() != db::DataSet::State::Insert
                                  ? QString()
                                  : q->asString(QStringLiteral("chave"));
        if (perguntar(QStringLiteral("Apagar a chave ") + chave + QStringLiteral("?")) != 6)
            return;
        // The question named the row on screen. A row still being inserted has never reached the
        // database; once it is discarded the current row is another key, which was not asked about.
        const bool eraNova = q->state() == db::DataSet::State::Insert;
        if (editando())
            q->cancel();
        if (eraNova || q->isEmpty())
            return;
        const storage::ResultadoApagarChave r = storage::apagarChave(
            *dtmPrincipal->fdConnection, q->asInteger(QStringLiteral("id_chave")));
        if (!r.apagada) {
            servicos::logAdd(lcErro, r.recusa);
            mostrarErro(r.recusa);
            return;
        }
        q->close();
        q->open();
        servicos::logAdd(lcMaroon, QStringLiteral("Chave ") + chave + QStringLiteral(" apagada"));
        emit chavesAlteradas();
    });
}

void TfrmChaves::btnNovaFaturaClick() {
    comRelatorioDeErro([&] {
        db::DataSet *q = qryChaves();
        if (q->isEmpty()) {
            mostrarErro(QStringLiteral(
                "Para criar uma fatura você precisa ter pelo menos uma chave Pix cadastrada"));
            return;
        }
        emit novaFaturaSolicitada();
    });
}

void TfrmChaves::btnSalvarClick() {
    db::DataSet *q = qryChaves();
    try {
        // The form can be saved straight after opening, before anything was typed; with no
        // row at all there is nothing to save (edit() would start a blank one).
        if (!editando()) {
            if (q->isEmpty())
                throw std::runtime_error("nenhum registro");
            q->edit();
            FAlteracaoPropria = true;
        }
        // The one key rule: a key it refuses is never stored; one it accepts is stored in the
        // form the bank's directory holds, with its type.
        const pix::ChaveLida lida =
            pix::lerChave(q->asString(QStringLiteral("chave")), cmbTipo->currentText());
        if (!lida.ok()) {
            mostrarErro(lida.erro);
            edtChavePix->setFocus();
            return;
        }
        if (q->asString(QStringLiteral("chave")) != lida.chave)
            q->setValue(QStringLiteral("chave"), lida.chave);
        if (cmbTipo->currentText() != lida.tipo)
            selecionarTipo(lida.tipo);
        // Invoices already sent carry the key in their codes: changing it is asked first.
        if (q->state() == db::DataSet::State::Edit &&
            q->asString(QStringLiteral("chave")) != FChaveOriginal) {
            const int faturas = faturasDaChave(FIdOriginal);
            if (faturas > 0 &&
                perguntar(
                    QStringLiteral("A chave %1 é usada por %2 %3. Trocar a chave "
                                   "muda para onde vão os pagamentos dessas faturas. "
                                   "Salvar a chave %4 no lugar dela?")
                        .arg(FChaveOriginal)
                        .arg(faturas)
                        .arg(faturas == 1 ? QStringLiteral("fatura") : QStringLiteral("faturas"))
                        .arg(q->asString(QStringLiteral("chave")))) != 6)
                return;
        }
        q->setValue(QStringLiteral("tipo"), cmbTipo->currentText());
        q->post();
        registrar(lcSucesso, QStringLiteral("Chave ") + q->asString(QStringLiteral("chave")) +
                                 QStringLiteral(" salva!"));
        emit chavesAlteradas();
        // The list goes back to name order, whatever order it was shown in before.
        q->close();
        q->setIndexFieldNames(QString());
        q->open();
        CardPanel1->setCurrentWidget(cardTabela);
    } catch (const db::Error &e) {
        // A full disk or a write-protected database is no duplicate key: the user is told what
        // to mend, and the typed key stays in the form to save again.
        if (e.violouRestricao())
            mostrarErro(QStringLiteral("Houve um erro ao salvar. Verifique se esta chave já está "
                                       "cadastrada e tente novamente"));
        else
            mostrarErro(QStringLiteral("Houve um erro ao salvar. A chave continua na tela para "
                                       "você tentar de novo.\n") +
                            e.message(),
                        e.detalhe());
    } catch (const std::exception &) {
        mostrarErro(QStringLiteral("Houve um erro ao salvar. Verifique se esta chave já está "
                                   "cadastrada e tente novamente"));
    }
}

void TfrmChaves::btnCancelarClick() {
    comRelatorioDeErro([&] {
        registrar(lcMaroon, QStringLiteral("Inserção/edição cancelada"));
        if (editando())
            qryChaves()->cancel();
        CardPanel1->setCurrentWidget(cardTabela);
    });
}

void TfrmChaves::btnGerarClick() {
    comRelatorioDeErro([&] {
        const QString identificador = TPayload::GerarCodigoUnico();

        QString chave, tipo, nome, cidade;
        if (editando()) {
            // What is on screen, saved or not.
            chave = edtChavePix->text();
            tipo = cmbTipo->currentText();
            nome = edtNome->text();
            cidade = edtCidade->text();
        } else if (const db::DataSet *q = qryChaves()) {
            chave = q->asString(QStringLiteral("chave"));
            tipo = q->asString(QStringLiteral("tipo"));
            nome = q->asString(QStringLiteral("nome"));
            cidade = q->asString(QStringLiteral("cidade"));
        }

        // Its "Salvar Chave" asks for a keys window, which only the program may open.
        auto *qr = TfrmGerarQR::abrir(this, this, &TfrmChaves::salvarChavePedida);
        qr->loadControles();
        qr->gerarViaDados(0, chave, tipo, identificador, nome, cidade);
        qr->detectarPix();
    });
}

void TfrmChaves::inserirChave(const QString &chave, const QString &tipo, const QString &nome,
                              const QString &cidade) {
    btnInserirClick();
    QCoreApplication::processEvents();
    db::DataSet *q = qryChaves();
    if (!q || q->state() != db::DataSet::State::Insert)
        return;
    q->setValue(QStringLiteral("chave"), chave);
    q->setValue(QStringLiteral("tipo"), tipo);
    q->setValue(QStringLiteral("nome"), nome);
    q->setValue(QStringLiteral("cidade"), cidade);
}
