#include "invoices/unFrmFaturas.h"

#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/DataSetModel.h"
#include "gridutils/classDBGridUtils.h"
#include "gridutils/unFrmBuscarValor.h"
#include "invoices/AbrirEnvio.h"
#include "invoices/CasosFaturas.h"
#include "invoices/CobrancaBanco.h"
#include "invoices/EnvioFatura.h"
#include "invoices/ExportarFaturas.h"
#include "invoices/FaturasMensais.h"
#include "invoices/RegrasFaturas.h"
#include "invoices/classFatura.h"
#include "invoices/unFraResumoFaturas.h"
#include "invoices/unFrmVerFatura.h"
#include "pix/MontarPayload.h"
#include "pix/ValorDigitado.h"
#include "pix/classCamposPix.h"
#include "pix/classPayload.h"
#include "qrimage/unFrmGerarQR.h"
#include "shell/GuardaHandler.h"
#include "shell/Servicos.h"
#include "shell/unDtmPrincipal.h"
#include "shell/unFrmMsg.h"
#include "storage/Esquema.h"
#include "storage/Repositorios.h"
#include "storage/StatusFatura.h"
#include "widgets/DataSetView.h"
#include "widgets/FieldLink.h"
#include "widgets/JanelaAberta.h"
#include "widgets/PastaDosDialogos.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

using storage::StatusFatura;

QPointer<TfrmFaturas> frmFaturas;

namespace {

QString salvarPlanilhaPorDialogo(QWidget *parent, const QString &titulo, const QString &filtros) {
    QFileDialog dlg(parent, titulo,
                    QDir(dialogos::pastaInicial()).filePath(QStringLiteral("faturas.csv")),
                    filtros);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("csv"));
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg](const QString &filtro) {
        dlg.setDefaultSuffix(filtro.contains(QStringLiteral("xlsx")) ? QStringLiteral("xlsx")
                                                                     : QStringLiteral("csv"));
    });
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    dialogos::lembrar(dlg.selectedFiles().constFirst());
    return dlg.selectedFiles().constFirst();
}

const QString kFatura = QStringLiteral("id_fatura");
const QString kChave = QStringLiteral("id_chave");
const QString kStatus = QStringLiteral("status");
const QString kVencimento = QStringLiteral("data_vencimento");
const QString kEmissao = QStringLiteral("data_emissao");
const QString kValor = QStringLiteral("valor");

const QString kListaVazia = QStringLiteral("Precisa selecionar uma fatura para usar esta opção");

db::DataSet *qryFaturas() {
    return dtmPrincipal ? dtmPrincipal->qryFaturas : nullptr;
}

db::DataSet *qryChaves() {
    return dtmPrincipal ? dtmPrincipal->qryChaves : nullptr;
}

bool emEdicao(const db::DataSet *q) {
    return q &&
           (q->state() == db::DataSet::State::Insert || q->state() == db::DataSet::State::Edit);
}

// The amounts and dates of the list are read by Brazilians, whatever the machine is set to.
const QLocale &brasil() {
    static const QLocale l(QLocale::Portuguese, QLocale::Brazil);
    return l;
}

// The list model: every column but the number and the status (the pop-up menu sets that) can
// be changed in place; the change is stored when the user leaves the row, as the data set
// posts a pending edit before any move.
class ModeloFaturas : public db::DataSetModel {
public:
    using db::DataSetModel::DataSetModel;

    Qt::ItemFlags flags(const QModelIndex &index) const override {
        Qt::ItemFlags f = db::DataSetModel::flags(index);
        const QString campo = fieldName(index.column());
        if (index.isValid() && campo.compare(kFatura, Qt::CaseInsensitive) != 0 &&
            campo.compare(kStatus, Qt::CaseInsensitive) != 0)
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override {
        db::DataSet *ds = dataSet();
        if (role != Qt::EditRole || !ds || !ds->isOpen() || !index.isValid())
            return false;
        // Called from the view's editor, outside any handler of ours: a refused value is
        // reported here and the cell keeps what it had.
        try {
            if (ds->recNo() != index.row() + 1)
                ds->moveTo(index.row() + 1);
            const QString campo = fieldName(index.column());
            // An amount typed in the list obeys the same rule as everywhere else.
            QVariant novo = value;
            if (campo.compare(kValor, Qt::CaseInsensitive) == 0 && !value.isNull()) {
                const bool texto = value.typeId() == QMetaType::QString;
                const QString digitado =
                    texto ? value.toString() : pix::textoValor(value.toDouble());
                const QString recusa = casosFaturas::recusaValor(digitado);
                if (!recusa.isEmpty()) {
                    mostrarErro(recusa);
                    return false;
                }
                novo = LerValor(digitado).reais();
            }
            // Nor may an identifier typed in the list repeat one of another open invoice.
            if (campo.compare(QStringLiteral("identificador"), Qt::CaseInsensitive) == 0 &&
                dtmPrincipal && dtmPrincipal->fdConnection) {
                const QString recusa = casosFaturas::recusaIdentificador(
                    *dtmPrincipal->fdConnection, value.toString(),
                    ds->isNull(kFatura) ? 0 : ds->asInteger(kFatura),
                    ds->isNull(kStatus) ? 0 : int(ds->asInteger(kStatus)));
                if (!recusa.isEmpty()) {
                    mostrarErro(recusa);
                    return false;
                }
            }
            if (ds->state() == db::DataSet::State::Browse)
                ds->edit();
            ds->setValue(campo, novo);
            return true;
        } catch (const std::exception &e) {
            mostrarErro(QString::fromUtf8(e.what()));
            return false;
        }
    }
};

// Draws the list cells: the status as a coloured word and late due dates marked, selected
// status cells included; every other selected cell keeps the grid's selection colours.
class DesenhoFaturas : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        const auto *modelo = qobject_cast<const db::DataSetModel *>(index.model());
        const db::DataSet *ds = modelo ? modelo->dataSet() : nullptr;
        if (!ds || !ds->isOpen() || ds->isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QString campo = modelo->fieldName(index.column());
        const bool ehStatus = campo.compare(kStatus, Qt::CaseInsensitive) == 0;
        if ((option.state & QStyle::State_Selected) && !ehStatus) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        try {
            // Only the status and due-date cells depend on the row's status and due date.
            QVariant status, vencimento;
            if (ehStatus || campo.compare(kVencimento, Qt::CaseInsensitive) == 0) {
                const int fs = ds->fieldIndex(kStatus);
                const int fv = ds->fieldIndex(kVencimento);
                status = fs >= 0 ? ds->valueAt(index.row(), fs) : QVariant();
                vencimento = fv >= 0 ? ds->valueAt(index.row(), fv) : QVariant();
            }
            const TfrmFaturas::Celula c = TfrmFaturas::pintarCelula(
                campo, status, vencimento, index.data(Qt::DisplayRole).toString(),
                option.palette.color(QPalette::Base), option.palette.color(QPalette::Text),
                QDate::currentDate());
            painter->save();
            painter->fillRect(option.rect, c.fundo);
            painter->setPen(c.texto);
            painter->setFont(option.font);
            const bool direita = campo.compare(kValor, Qt::CaseInsensitive) == 0;
            const QRect area = option.rect.adjusted(4, 2, -4, 0);
            painter->drawText(area, (direita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop,
                              c.conteudo);
            painter->restore();
        } catch (const std::exception &) {
            QStyledItemDelegate::paint(painter, option, index);
        }
    }
};

} // namespace

TfrmFaturas::EscolherArquivo TfrmFaturas::escolherArquivoExportacao = salvarPlanilhaPorDialogo;

TfrmFaturas::TfrmFaturas(QWidget *owner) : QWidget(owner, Qt::Window) {
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    frmFaturas = this;

    // The payload carries only ASCII letters and digits, at most 25: the box takes nothing
    // else, so what it shows is what the customer's bank will show.
    edtIdentificador->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z0-9]{0,%1}").arg(pix::kMaxIdentificador)),
        edtIdentificador));
    // The amount is not filtered key by key: a filter would silently drop a typed "." or "-"
    // and store another amount; it is read whole when saved, with the program's one rule.

    QAction *buscar = edtFiltro->addAction(
        QIcon::fromTheme(QStringLiteral("edit-find"),
                         style()->standardIcon(QStyle::SP_FileDialogContentsView)),
        QLineEdit::TrailingPosition);
    buscar->setToolTip(QStringLiteral("Filtrar"));
    connect(buscar, &QAction::triggered, this, &TfrmFaturas::edtFiltroInvokeSearch);
    connect(edtFiltro, &QLineEdit::returnPressed, this, &TfrmFaturas::edtFiltroInvokeSearch);
    // Emptied (its clear button, or the text deleted), the box no longer narrows the list.
    connect(edtFiltro, &QLineEdit::textChanged, this, [this](const QString &texto) {
        if (texto.trimmed().isEmpty())
            edtFiltroInvokeSearch();
    });

    pmStatus = new QMenu(this);
    pmStatus->setObjectName(QStringLiteral("pmStatus"));
    struct ItemStatus {
        QString nome, rotulo;
        StatusFatura status;
    };
    const QList<ItemStatus> itens{
        {QStringLiteral("Pendente1"), QStringLiteral("Pendente"), StatusFatura::Pendente},
        {QStringLiteral("Pago1"), QStringLiteral("Pago"), StatusFatura::Pago},
        {QStringLiteral("Vencido1"), QStringLiteral("Vencido"), StatusFatura::Vencido},
        {QStringLiteral("Cancelado1"), QStringLiteral("Cancelado"), StatusFatura::Cancelado}};
    for (const ItemStatus &item : itens) {
        QAction *a = pmStatus->addAction(item.rotulo);
        a->setObjectName(item.nome);
        a->setData(storage::codigo(item.status)); // the number the table stores
        connect(a, &QAction::triggered, this, &TfrmFaturas::Pendente1Click);
    }

    pmLembrete = new QMenu(this);
    pmLembrete->setObjectName(QStringLiteral("pmLembrete"));
    QAction *porWhatsapp = pmLembrete->addAction(QStringLiteral("Enviar por &WhatsApp"));
    porWhatsapp->setObjectName(QStringLiteral("LembreteWhatsapp1"));
    connect(porWhatsapp, &QAction::triggered, this, &TfrmFaturas::LembreteWhatsappClick);
    QAction *porEmail = pmLembrete->addAction(QStringLiteral("Enviar por &e-mail"));
    porEmail->setObjectName(QStringLiteral("LembreteEmail1"));
    connect(porEmail, &QAction::triggered, this, &TfrmFaturas::LembreteEmailClick);
    // The button opens its menu on a click, Space or Enter.
    btnLembrete->setMenu(pmLembrete);

    connect(btnFechar, &QPushButton::clicked, this, &TfrmFaturas::btnFecharClick);
    connect(btnInserir, &QPushButton::clicked, this, &TfrmFaturas::btnInserirClick);
    connect(btnEditar, &QPushButton::clicked, this, &TfrmFaturas::btnEditarClick);
    connect(btnExcluir, &QPushButton::clicked, this, &TfrmFaturas::btnExcluirClick);
    connect(btnGerar, &QPushButton::clicked, this, &TfrmFaturas::btnGerarClick);
    connect(btnVerFatura, &QPushButton::clicked, this, &TfrmFaturas::btnVerFaturaClick);
    connect(btnAtualizar, &QPushButton::clicked, this, &TfrmFaturas::btnAtualizarClick);
    connect(btnExportar, &QPushButton::clicked, this, &TfrmFaturas::btnExportarClick);
    connect(btnImportarExtrato, &QPushButton::clicked, this,
            &TfrmFaturas::importarExtratoSolicitado);
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmFaturas::btnSalvarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TfrmFaturas::btnCancelarClick);
    connect(btnHelp2, &QToolButton::clicked, this, &TfrmFaturas::btnHelp2Click);
    connect(btnValor, &QToolButton::clicked, this, &TfrmFaturas::btnValorClick);
    connect(btnDescricao, &QToolButton::clicked, this, &TfrmFaturas::btnDescricaoClick);
    connect(btnCliente, &QToolButton::clicked, this, &TfrmFaturas::btnClienteClick);
    connect(dbgDados, &QTableView::clicked, this, &TfrmFaturas::dbgDadosCellClick);
    connect(dbgDados, &QTableView::doubleClicked, this, &TfrmFaturas::dbgDadosDblClick);
    connect(dbgDados->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TfrmFaturas::dbgDadosTitleClick);
    // The status menu also opens from the keyboard (menu key, Shift+F10) on the current row.
    connect(dbgDados, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        const QModelIndex i = dbgDados->indexAt(p);
        if (i.isValid() && FModelo &&
            FModelo->fieldName(i.column()).compare(kStatus, Qt::CaseInsensitive) == 0)
            abrirStatus(dbgDados->viewport()->mapToGlobal(p));
        else if (dbgDados->currentIndex().isValid())
            abrirStatus(dbgDados->viewport()->mapToGlobal(
                dbgDados->visualRect(dbgDados->currentIndex()).bottomLeft()));
    });
    connect(dblChave, &QComboBox::activated, this, &TfrmFaturas::dblChaveClick);
    // A status box narrows the list as soon as it changes.
    for (QCheckBox *caixa : {ckbPendente, ckbPago, ckbVencido, ckbCancelado})
        connect(caixa, &QCheckBox::toggled, this,
                [this] { comRelatorioDeErro([this] { AtualizarFiltro(); }); });

    // Keyboard preview: the window sees key presses before its controls do.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);

    FormCreate();

    // Built here rather than in the form: it follows the data module's invoices on its own.
    pnResumo = new TfraResumoFaturas;
    splLista = new QSplitter(Qt::Vertical, cardLista);
    splLista->setObjectName(QStringLiteral("splLista"));
    splLista->setChildrenCollapsible(false);
    const int posLista = layLista->indexOf(dbgDados);
    QWidget *antesDaLista = dbgDados->previousInFocusChain();
    layLista->removeWidget(dbgDados);
    splLista->addWidget(dbgDados);
    splLista->addWidget(pnResumo);
    splLista->setStretchFactor(0, 1);
    splLista->setStretchFactor(1, 0);
    splLista->handle(1)->setAccessibleName(QStringLiteral("Divisor entre a lista e o gráfico"));
    layLista->insertWidget(posLista, splLista, 1);
    repartirLista(false);
    // After the band has shown or hidden its chart (and grown or shrunk the window).
    connect(pnResumo->btnGrafico, &QToolButton::toggled, this, &TfrmFaturas::repartirLista);
    // Moved into the splitter, the list keeps its place in the Tab order, the chart's button
    // right after it.
    QWidget::setTabOrder(antesDaLista, dbgDados);
    QWidget::setTabOrder(dbgDados, pnResumo->btnGrafico);
    pnResumo->Atualizar();
    montarMensal();
    montarBanco();

    mostrarJanelaAberta(this, owner);
}

TfrmFaturas::~TfrmFaturas() = default;

int TfrmFaturas::alturaMinimaLista() const {
    int linha = std::max(dbgDados->verticalHeader()->defaultSectionSize(),
                         dbgDados->verticalHeader()->minimumSectionSize());
    if (dbgDados->model() && dbgDados->model()->rowCount() > 0)
        linha = std::max(linha, dbgDados->rowHeight(0));
    const int cabecalho = dbgDados->horizontalHeader()->isVisible()
                              ? dbgDados->horizontalHeader()->sizeHint().height()
                              : 0;
    // The columns are wider than the window more often than not: room for the scroll bar.
    const int rolagem = dbgDados->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                            ? 0
                            : dbgDados->horizontalScrollBar()->sizeHint().height();
    return cabecalho + kLinhasVisiveis * linha + rolagem + 2 * dbgDados->frameWidth();
}

void TfrmFaturas::repartirLista(bool comGrafico) {
    // Without the chart the divider has nothing to move.
    if (QSplitterHandle *divisor = splLista->handle(1))
        divisor->setEnabled(comGrafico);
    const int total = splLista->height() - splLista->handleWidth();
    if (total <= 0)
        return;
    // The chart takes its full height where the list still keeps several rows; short of that
    // room it gives way, down to its own minimum. Without it, the list takes all but the
    // band's figures back.
    const int minimaBanda = pnResumo->minimumSizeHint().height();
    const int banda = comGrafico ? std::max(minimaBanda, std::min(pnResumo->alturaDesejada(),
                                                                  total - alturaMinimaLista()))
                                 : pnResumo->alturaDesejada();
    splLista->setSizes({std::max(0, total - banda), banda});
}

TfrmFaturas *TfrmFaturas::janelaEmEdicao() {
    if (!emEdicao(qryFaturas()))
        return nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *janela = qobject_cast<TfrmFaturas *>(w);
        if (janela && !janela->FFechando &&
            janela->CardPanel1->currentWidget() == janela->cardEdicao)
            return janela;
    }
    return nullptr;
}

bool TfrmFaturas::mostrarEdicaoEmCurso() {
    TfrmFaturas *janela = janelaEmEdicao();
    if (!janela)
        return false;
    janela->CardPanel1->setCurrentWidget(janela->cardEdicao);
    janela->show();
    janela->raise();
    janela->activateWindow();
    return true;
}

TfrmFaturas *TfrmFaturas::abrirNaChaveAtual(QWidget *owner, bool inserir) {
    // An invoice being typed is brought forward rather than a second one started.
    if (TfrmFaturas *emCurso = janelaEmEdicao()) {
        mostrarEdicaoEmCurso();
        return emCurso;
    }
    db::DataSet *k = qryChaves();
    const int registro = k && k->isOpen() ? k->recNo() : 0;
    auto *janela = new TfrmFaturas(owner);
    if (registro > 0 && k->isOpen() && registro <= k->recordCount() && k->recNo() != registro &&
        !emEdicao(k))
        k->moveTo(registro);
    if (inserir)
        janela->btnInserir->click();
    return janela;
}

void TfrmFaturas::FormCreate() {
    gDbGrid = std::make_unique<TDBGridUtils>();
    gPayLoad = std::make_unique<TPayload>();
    ligarDados();
    CardPanel1->setCurrentWidget(cardLista);
}

void TfrmFaturas::ligarDados() {
    db::DataSet *q = qryFaturas();
    if (!q)
        return;

    FModelo = new ModeloFaturas(q, this);
    FModelo->setColumns({{kFatura, QStringLiteral("ID"), 60},
                         {QStringLiteral("identificador"), QStringLiteral("Identificador"), 85},
                         {kEmissao, QStringLiteral("Emissão"), 100},
                         {kValor, QStringLiteral("Valor"), 0},
                         {kStatus, QStringLiteral("Status"), 80},
                         {QStringLiteral("nome_cliente"), QStringLiteral("Cliente"), 120},
                         {QStringLiteral("email"), QStringLiteral("Email"), 150},
                         {QStringLiteral("telefone"), QStringLiteral("Telefone"), 150},
                         {QStringLiteral("descricao_fatura"), QStringLiteral("Descrição"), 300},
                         {kVencimento, QStringLiteral("Vencimento"), 90}});
    FModelo->setDataHook(
        [](const db::DataSet &ds, int row, const QString &campo, int role) -> QVariant {
            if (role != Qt::DisplayRole && role != Qt::TextAlignmentRole)
                return QVariant();
            const bool valor = campo.compare(kValor, Qt::CaseInsensitive) == 0;
            if (role == Qt::TextAlignmentRole)
                return valor ? QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter))
                             : QVariant();
            const QVariant v = ds.valueAt(row, ds.fieldIndex(campo));
            if (valor)
                return textoMoeda(v);
            if (campo.compare(kStatus, Qt::CaseInsensitive) == 0)
                return listaFaturas::palavraStatus(v, ds.valueAt(row, ds.fieldIndex(kVencimento)),
                                                   QDate::currentDate());
            if (campo.compare(kEmissao, Qt::CaseInsensitive) == 0 ||
                campo.compare(kVencimento, Qt::CaseInsensitive) == 0)
                return textoData(v);
            return QVariant();
        });
    db::attachTo(FModelo, dbgDados);
    dbgDados->setItemDelegate(new DesenhoFaturas(dbgDados));
    QHeaderView *titulos = dbgDados->horizontalHeader();
    titulos->setSectionsClickable(true);
    titulos->setSectionResizeMode(QHeaderView::Interactive);
    // A hundred thousand rows of one height: the view must not measure them one by one.
    dbgDados->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    FLinks = {db::FieldLink::bind(edtIdentificador, q, QStringLiteral("identificador")),
              db::FieldLink::bind(mmoDescricao, q, QStringLiteral("descricao_fatura")),
              db::FieldLink::bind(edtNomeCliente, q, QStringLiteral("nome_cliente")),
              db::FieldLink::bind(edtEmail, q, QStringLiteral("email")),
              db::FieldLink::bind(edtTelefone, q, QStringLiteral("telefone"))};

    if (db::DataSet *k = qryChaves()) {
        FModeloChaves = new db::DataSetModel(k, this);
        FModeloChaves->setColumns({{QStringLiteral("chave"), QStringLiteral("Chave"), 0}});
        dblChave->setModel(FModeloChaves);
        connect(k, &db::DataSet::currentChanged, this, &TfrmFaturas::mostrarChaveAtual);
        connect(k, &db::DataSet::dataChanged, this, &TfrmFaturas::mostrarChaveAtual);
    }
    connect(q, &db::DataSet::currentChanged, this, &TfrmFaturas::mostrarChaveDaFatura);
    connect(q, &db::DataSet::stateChanged, this, [this](db::DataSet::State s) {
        // Another window may end the insert or edit this card shows (the data set is shared);
        // the card follows the data set back to browsing.
        if (s != db::DataSet::State::Insert && s != db::DataSet::State::Edit)
            CardPanel1->setCurrentWidget(cardLista);
    });
    mostrarChaveDaFatura();
    mostrarChaveAtual();
}

bool TfrmFaturas::editando() const {
    return emEdicao(qryFaturas());
}

bool TfrmFaturas::listaVazia() const {
    const db::DataSet *q = qryFaturas();
    return !q || !q->isOpen() || q->isEmpty();
}

void TfrmFaturas::mostrarChaveDaFatura() {
    db::DataSet *q = qryFaturas();
    db::DataSet *k = qryChaves();
    // A window on its way out (discarding its insert on close) no longer steers the key.
    if (FFechando || !q || !k || !q->isOpen() || !k->isOpen() || q->recNo() == 0 ||
        q->state() == db::DataSet::State::Insert)
        return;
    // A key being typed in the keys window must not be stored behind the user's back.
    if (emEdicao(k))
        return;
    const QVariant id = q->value(kChave);
    if (id.isValid() && k->value(kChave) != id)
        k->locate(kChave, id);
}

void TfrmFaturas::mostrarChaveAtual() {
    db::DataSet *k = qryChaves();
    const QSignalBlocker semAviso(dblChave);
    dblChave->setCurrentIndex(k && k->isOpen() ? k->recNo() - 1 : -1);
}

void TfrmFaturas::dblChaveClick(int index) {
    comRelatorioDeErro([this, index] {
        db::DataSet *k = qryChaves();
        if (k && k->isOpen() && index >= 0 && index < k->recordCount())
            k->moveTo(index + 1);
        mostrarChaveAtual();
    });
}

// -------------------------------------------------------------------------------------------
// Identifier and filter

QString TfrmFaturas::gerarUniqueFatura(db::Connection *Conexao) {
    if (!Conexao)
        throw std::runtime_error("Sem conexão com o banco de dados");
    return mensal::proximoIdentificador(*Conexao);
}

QString TfrmFaturas::expressaoFiltro(const QString &busca, const QList<int> &status,
                                     const QDate &hoje) {
    return listaFaturas::expressaoFiltro(busca, status, hoje);
}

void TfrmFaturas::AtualizarFiltro() {
    db::DataSet *q = qryFaturas();
    if (!q)
        return;
    QList<int> status;
    const QList<std::pair<QCheckBox *, StatusFatura>> caixas{
        {ckbPendente, StatusFatura::Pendente},
        {ckbPago, StatusFatura::Pago},
        {ckbVencido, StatusFatura::Vencido},
        {ckbCancelado, StatusFatura::Cancelado}};
    for (const auto &[caixa, situacao] : caixas) {
        if (caixa->isChecked())
            status << storage::codigo(situacao);
    }
    const QString expressao = expressaoFiltro(edtFiltro->text(), status, QDate::currentDate());

    q->setFilterCaseInsensitive(true);
    // One pass over the rows: switching off before clearing, or setting before switching on.
    if (expressao.isEmpty()) {
        q->setFiltered(false);
        q->setFilter(QString());
    } else {
        q->setFilter(expressao);
        q->setFiltered(true);
    }
}

void TfrmFaturas::edtFiltroInvokeSearch() {
    comRelatorioDeErro([this] { AtualizarFiltro(); });
}

void TfrmFaturas::btnAtualizarClick() {
    comRelatorioDeErro([this] {
        db::DataSet *q = qryFaturas();
        q->close();
        q->open();
        AtualizarFiltro();
    });
}

// -------------------------------------------------------------------------------------------
// Drawing

QString TfrmFaturas::textoData(const QVariant &valor) {
    return listaFaturas::textoData(valor);
}

QString TfrmFaturas::textoMoeda(const QVariant &valor) {
    return listaFaturas::textoMoeda(valor);
}

QString TfrmFaturas::palavraStatus(const QVariant &status) {
    return listaFaturas::palavraStatus(status);
}

TfrmFaturas::Celula TfrmFaturas::pintarCelula(const QString &campo, const QVariant &status,
                                              const QVariant &vencimento, const QString &exibido,
                                              const QColor &fundoJanela, const QColor &textoJanela,
                                              const QDate &hoje) {
    return listaFaturas::pintarCelula(campo, status, vencimento, exibido, fundoJanela, textoJanela,
                                      hoje);
}

// -------------------------------------------------------------------------------------------
// Keys and closing

void TfrmFaturas::FormKeyDown(QKeyEvent *event) {
    event->ignore();
    if (event->key() != Qt::Key_Escape)
        return;
    event->accept();
    comRelatorioDeErro([this] {
        if (editando()) {
            qryFaturas()->cancel();
            CardPanel1->setCurrentWidget(cardLista);
        } else {
            close();
        }
    });
}

void TfrmFaturas::keyPressEvent(QKeyEvent *event) {
    FormKeyDown(event);
    if (!event->isAccepted())
        QWidget::keyPressEvent(event);
}

bool TfrmFaturas::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *tecla = static_cast<QKeyEvent *>(event);
        FormKeyDown(tecla);
        if (tecla->isAccepted())
            return true;
        tecla->accept();
        const bool enter = tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
        if (watched == edtValor) {
            // Every character typed stays: the amount is read whole, by the one amount rule,
            // when the invoice is saved, and what it cannot read is refused with a message.
            if (enter) {
                btnValorClick();
                return true;
            }
        } else if (watched == dbgDados && enter) {
            // Enter on a row opens it, as a double click does (a cell being edited keeps its
            // own Enter: its editor has the key).
            btnVerFaturaClick();
            return true;
        } else if (watched == edtNomeCliente && enter) {
            btnClienteClick();
            return true;
        } else if (enter && salvaComEnter(watched)) {
            btnSalvarClick();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (watched == edtValor) {
            edtValorDblClick();
            return true;
        }
        if (watched == edtNomeCliente) {
            edtNomeClienteDblClick();
            return true;
        }
        if (watched == mmoDescricao->viewport()) {
            mmoDescricaoDblClick();
            return true;
        }
        break;
    case QEvent::FocusOut:
        if (!FFechando) {
            // Switching to another window or opening a pop-up is not leaving the box.
            const Qt::FocusReason motivo = static_cast<QFocusEvent *>(event)->reason();
            if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason) {
                if (watched == edtEmail)
                    edtEmailExit();
                else if (watched == edtTelefone)
                    edtTelefoneExit();
            }
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool TfrmFaturas::salvaComEnter(QObject *watched) const {
    // Enter on the card saves it, as on a form; the boxes with a picker of their own keep their
    // Enter, the description takes line breaks, and a button does what it says.
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || CardPanel1->currentWidget() != cardEdicao || !cardEdicao->isAncestorOf(w))
        return false;
    if (qobject_cast<QAbstractButton *>(w) && !qobject_cast<QCheckBox *>(w))
        return false;
    return w != edtValor && w != edtNomeCliente && w != mmoDescricao &&
           !mmoDescricao->isAncestorOf(w);
}

void TfrmFaturas::btnFecharClick() {
    close();
}

void TfrmFaturas::closeEvent(QCloseEvent *event) {
    FFechando = true;
    comRelatorioDeErro([this] { FormClose(); });
    event->accept();
}

void TfrmFaturas::FormClose() {
    // An invoice half entered must not outlive the window that shows it.
    if (editando())
        qryFaturas()->cancel();
}

// -------------------------------------------------------------------------------------------
// Insert, edit, save, cancel, delete

void TfrmFaturas::btnInserirClick() {
    comRelatorioDeErro([this] {
        db::DataSet *q = qryFaturas();
        // Starting another would store the one being typed, which the user never saved.
        if (mostrarEdicaoEmCurso())
            return;
        CardPanel1->setCurrentWidget(cardEdicao);
        q->insert();
        CardPanel1->setCurrentWidget(cardEdicao);
        q->setValue(QStringLiteral("identificador"), gerarUniqueFatura(dtmPrincipal->fdConnection));
        mostrarChaveAtual();
        edtValor->setText(QStringLiteral("0"));
        edtEmissao->setDate(QDate::currentDate());
        edtVencimento->setDate(QDate::currentDate().addDays(1));
        cmbStatus->setCurrentIndex(0);
        servicos::logAdd(lcInfo, QStringLiteral("Inserir fatura..."));
    });
}

void TfrmFaturas::mostrarValor(double valor) {
    QLocale l = brasil();
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    edtValor->setText(l.toString(valor, 'g', 15));
}

void TfrmFaturas::btnEditarClick() {
    comRelatorioDeErro([this] {
        db::DataSet *q = qryFaturas();
        if (listaVazia()) {
            mostrarErro(QStringLiteral("Não há faturas para editar. Que tal clicar no botão "
                                       "\"Inserir\", que está logo ao lado esquerdo deste "
                                       "botão!?"));
            return;
        }
        if (mostrarEdicaoEmCurso())
            return;
        CardPanel1->setCurrentWidget(cardEdicao);
        q->edit();
        CardPanel1->setCurrentWidget(cardEdicao);
        mostrarValor(q->asFloat(kValor));
        const QDateTime emissao = q->asDateTime(kEmissao);
        const QDateTime vencimento = q->asDateTime(kVencimento);
        edtEmissao->setDate(emissao.isValid() ? emissao.date() : QDate::currentDate());
        edtVencimento->setDate(vencimento.isValid() ? vencimento.date() : QDate::currentDate());
        const qlonglong status = q->isNull(kStatus) ? -1 : q->asInteger(kStatus);
        cmbStatus->setCurrentIndex(status >= 0 && status < cmbStatus->count() ? int(status) : -1);
        servicos::logAdd(lcInfo, QStringLiteral("Editar fatura..."));
    });
}

void TfrmFaturas::btnSalvarClick() {
    salvar();
}

qlonglong TfrmFaturas::salvar() {
    db::DataSet *q = qryFaturas();
    casosFaturas::FaturaSalva salva;
    std::optional<cobrancaBanco::Cobrada> antes;
    try {
        if (!emEdicao(q))
            throw std::runtime_error("Não há fatura sendo inserida ou editada.");
        const casosFaturas::FaturaDigitada digitada = faturaDigitada();
        antes = cobrancaBanco::cobrada(*dtmPrincipal->fdConnection, digitada.idFatura);
        salva = casosFaturas::salvarFatura(*dtmPrincipal->fdConnection, digitada);
    } catch (const std::exception &e) {
        salva.recusa = QString::fromUtf8(e.what());
    }
    if (!salva.ok()) {
        mostrarErro(QStringLiteral("Houve um erro ao salvar.\n") + salva.recusa);
        return 0;
    }
    // The invoice is stored: what follows can no longer lose it, and a failure here must not
    // be reported as a failed save.
    if (antes)
        comRelatorioDeErro([&] { cobrancaBanco::acompanhar(this, salva.idFatura, *antes); });
    try {
        q->cancel();
        q->close();
        q->open();
        q->locate(kFatura, salva.idFatura);
        mostrarFatura(int(salva.idFatura));
        CardPanel1->setCurrentWidget(cardLista);
        servicos::logAdd(lcSucesso, QStringLiteral("Fatura ") + salva.identificador +
                                        QStringLiteral(" salva!"));
    } catch (const std::exception &e) {
        CardPanel1->setCurrentWidget(cardLista);
        mostrarErro(QStringLiteral("A fatura foi salva, mas houve um erro ao mostrá-la.\n") +
                    QString::fromUtf8(e.what()));
    }
    return salva.idFatura;
}

casosFaturas::FaturaDigitada TfrmFaturas::faturaDigitada() const {
    const db::DataSet *q = qryFaturas();
    const db::DataSet *k = qryChaves();
    casosFaturas::FaturaDigitada f;
    f.idFatura = q->state() == db::DataSet::State::Edit ? q->asInteger(kFatura) : 0;
    f.idChave = k && k->isOpen() && k->recNo() > 0 ? k->asInteger(kChave) : 0;
    f.nomeCliente = edtNomeCliente->text();
    f.email = edtEmail->text();
    f.telefone = edtTelefone->text();
    f.descricao = mmoDescricao->toPlainText();
    f.identificador = edtIdentificador->text();
    f.valor = edtValor->text();
    f.emissao = edtEmissao->date();
    f.vencimento = edtVencimento->date();
    f.status = cmbStatus->currentIndex() < 0 ? 0 : cmbStatus->currentIndex();
    f.repetir = repeticaoDigitada();
    f.cpfCnpj = documentoDigitado();
    return f;
}

void TfrmFaturas::btnCancelarClick() {
    comRelatorioDeErro([this] {
        if (editando())
            qryFaturas()->cancel();
        CardPanel1->setCurrentWidget(cardLista);
        servicos::logAdd(lcMaroon, QStringLiteral("Inserção/edição cancelada"));
    });
}

void TfrmFaturas::btnExcluirClick() {
    comRelatorioDeErro([this] {
        db::DataSet *q = qryFaturas();
        if (listaVazia()) {
            mostrarErro(QStringLiteral("Não há faturas para excluir"));
            return;
        }
        if (perguntar(QStringLiteral("Apagar as faturas selecionadas?")) != 6)
            return;
        // A row still being inserted never reached the database; once discarded, the current
        // row is another invoice, which the question did not name.
        const bool eraNova = q->state() == db::DataSet::State::Insert;
        if (editando())
            q->cancel();
        if (eraNova || q->isEmpty())
            return;
        q->remove();
        servicos::logAdd(lcMaroon, QStringLiteral("Fatura excluída"));
    });
}

// -------------------------------------------------------------------------------------------
// Status, QR code, viewer

void TfrmFaturas::dbgDadosCellClick(const QModelIndex &index) {
    if (!index.isValid() || !FModelo)
        return;
    if (FModelo->fieldName(index.column()).compare(kStatus, Qt::CaseInsensitive) == 0)
        abrirStatus(QCursor::pos());
}

void TfrmFaturas::abrirStatus(const QPoint &onde) {
    if (listaVazia())
        return;
    pmStatus->popup(onde);
}

void TfrmFaturas::Pendente1Click() {
    const auto *item = qobject_cast<QAction *>(sender());
    if (!item)
        return;
    const int codigo = item->data().toInt();
    comRelatorioDeErro([this, codigo] { usarStatus(codigo); });
}

void TfrmFaturas::usarStatus(int codigo) {
    db::DataSet *q = qryFaturas();
    const std::optional<StatusFatura> status = storage::statusDoCodigo(codigo);
    // An invoice being typed on the card is stored only by "Salvar".
    if (listaVazia() || !status || q->state() == db::DataSet::State::Insert ||
        CardPanel1->currentWidget() == cardEdicao)
        return;
    // A change typed in the list is kept, as leaving its row keeps it.
    if (emEdicao(q))
        q->post();
    const qlonglong id = q->asInteger(kFatura);
    const std::optional<cobrancaBanco::Cobrada> antes =
        cobrancaBanco::cobrada(*dtmPrincipal->fdConnection, id);
    const QString recusa = casosFaturas::mudarStatus(*dtmPrincipal->fdConnection, id, *status);
    if (!recusa.isEmpty()) {
        mostrarErro(recusa);
        return;
    }
    if (antes)
        comRelatorioDeErro([&] { cobrancaBanco::acompanhar(this, id, *antes); });
    q->close();
    q->open();
    q->locate(kFatura, id);
}

void TfrmFaturas::btnGerarClick() {
    comRelatorioDeErro([this] {
        if (listaVazia()) {
            mostrarErro(kListaVazia);
            return;
        }
        const int id = int(qryFaturas()->asInteger(kFatura));
        // Its "Salvar Chave" asks for a keys window, which only the program may open.
        auto *qr = TfrmGerarQR::abrir(this, this, &TfrmFaturas::salvarChavePedida);
        qr->show();
        qr->gerarViaFaturaID(id);
    });
}

void TfrmFaturas::btnVerFaturaClick() {
    comRelatorioDeErro([this] {
        if (listaVazia()) {
            mostrarErro(kListaVazia);
            return;
        }
        gerarFatura();
    });
}

void TfrmFaturas::LembreteWhatsappClick() {
    comRelatorioDeErro([this] { enviarLembrete(true); });
}

void TfrmFaturas::LembreteEmailClick() {
    comRelatorioDeErro([this] { enviarLembrete(false); });
}

void TfrmFaturas::enviarLembrete(bool whatsapp) {
    if (listaVazia()) {
        mostrarErro(kListaVazia);
        return;
    }
    const TFatura::DadosEnvio d = TFatura::LerDadosEnvio(int(qryFaturas()->asInteger(kFatura)));
    if (!TEnvioFatura::Vencida(d.status, d.vencimento, QDate::currentDate())) {
        mostrarAviso(QStringLiteral("A fatura %1 não está vencida. O lembrete é para faturas "
                                    "pendentes com o vencimento já passado.")
                         .arg(d.identificador));
        return;
    }
    const QString texto = TEnvioFatura::TextoLembrete(
        {d.cliente, d.identificador, d.descricao, d.valor, d.vencimento, d.payload, d.recebedor});
    const QString registro = QStringLiteral("Lembrete da fatura ") + d.identificador +
                             QStringLiteral(" pronto para envio");
    if (whatsapp)
        envio::porWhatsapp(d.telefone, texto, registro);
    else
        envio::porEmail(d.email,
                        QStringLiteral("Lembrete: fatura ") + d.identificador +
                            QStringLiteral(" vencida"),
                        texto, registro);
}

void TfrmFaturas::btnExportarClick() {
    comRelatorioDeErro([this] {
        db::DataSet *q = qryFaturas();
        if (!q || !q->isOpen())
            return;
        QString filtros = QStringLiteral("Planilha CSV (*.csv)");
        if (TExportarFaturas::XlsxDisponivel())
            filtros += QStringLiteral(";;Planilha do Excel (*.xlsx)");
        const QString arquivo =
            escolherArquivoExportacao
                ? escolherArquivoExportacao(this, QStringLiteral("Exportar faturas"), filtros)
                : QString();
        if (arquivo.isEmpty())
            return;
        // What the list shows now: its filter and its order.
        const QList<TLinhaExportada> linhas = TExportarFaturas::LinhasDoDataSet(*q);
        if (QFileInfo(arquivo).suffix().compare(QStringLiteral("xlsx"), Qt::CaseInsensitive) == 0) {
            if (!TExportarFaturas::XlsxDisponivel()) {
                mostrarErro(QStringLiteral("Esta versão do programa grava planilhas só em CSV. "
                                           "Escolha um arquivo terminado em .csv."));
                return;
            }
            TExportarFaturas::GravarXlsx(linhas, arquivo);
        } else {
            TExportarFaturas::GravarCsv(linhas, arquivo);
        }
        servicos::logAdd(lcSucesso,
                         (linhas.size() == 1
                              ? QStringLiteral("1 fatura exportada para ")
                              : QStringLiteral("%1 faturas exportadas para ").arg(linhas.size())) +
                             QDir::toNativeSeparators(arquivo));
    });
}

void TfrmFaturas::dbgDadosDblClick() {
    btnVerFaturaClick();
}

void TfrmFaturas::dbgDadosTitleClick(int column) {
    comRelatorioDeErro([this, column] { gDbGrid->TitleClickSort(dbgDados, column); });
}

void TfrmFaturas::gerarFatura() {
    mostrarFatura(int(qryFaturas()->asInteger(kFatura)));
}

void TfrmFaturas::mostrarFatura(int id) {
    const QString texto = TFatura::GerarTextoFatura(id, 50, false);
    auto *ver = new TfrmVerFatura(this);
    if (!ver->isWindow())
        ver->setWindowFlag(Qt::Window);
    frmVerFatura = ver;
    ver->gIdFatura = id;
    ver->mmoFatura->setPlainText(texto);
    if (const QScreen *tela = screen()) {
        const QRect r = tela->geometry();
        ver->resize(ver->width(), r.height() - 250);
        ver->move(r.left() + (r.width() - ver->width()) / 2, r.top() + 150);
    }
    ver->show();
}

// -------------------------------------------------------------------------------------------
// Contacts and pickers

void TfrmFaturas::edtEmailExit() {
    comRelatorioDeErro([this] {
        db::DataSet *q = qryFaturas();
        if (!emEdicao(q))
            return;
        const QString bonito = gPayLoad->FormatarBonito(q->asString(QStringLiteral("email")));
        q->setValue(QStringLiteral("email"), bonito);
    });
}

void TfrmFaturas::edtTelefoneExit() {
    comRelatorioDeErro([this] {
        db::DataSet *q = qryFaturas();
        if (!emEdicao(q))
            return;
        const QString bonito = gPayLoad->FormatarBonito(q->asString(QStringLiteral("telefone")));
        q->setValue(QStringLiteral("telefone"), bonito);
    });
}

void TfrmFaturas::btnHelp2Click() {
    mostrarAjuda(QStringLiteral(
        "Esse identificador irá aparecer no extrato da sua conta. Isso ajuda para identificar "
        "de quem é o pagamento e poder fazer a gestão, marcando a fatura como \"Paga\", por "
        "exemplo. O sistema gera automaticamente um código único para a fatura, mas você pode "
        "usar um outro identificador de sua preferência"));
}

void TfrmFaturas::btnValorClick() {
    comRelatorioDeErro([this] { escolherDescricaoEValor(); });
}

void TfrmFaturas::btnDescricaoClick() {
    comRelatorioDeErro([this] { escolherDescricaoEValor(); });
}

void TfrmFaturas::btnClienteClick() {
    comRelatorioDeErro([this] { escolherCliente(); });
}

void TfrmFaturas::edtValorDblClick() {
    btnValorClick();
}

void TfrmFaturas::edtNomeClienteDblClick() {
    btnClienteClick();
}

void TfrmFaturas::mmoDescricaoDblClick() {
    btnDescricaoClick();
}

void TfrmFaturas::escolherDescricaoEValor() {
    auto picker = std::make_unique<TfrmBuscarValor>(this);
    picker->gListaCampos.add(QStringLiteral("descricao_fatura"), QStringLiteral("Descrição"));
    picker->gListaCampos.add(kValor, QStringLiteral("Valor"));
    picker->gConexao = dtmPrincipal ? dtmPrincipal->fdConnection : nullptr;
    picker->gTabela = storage::tabelaFaturas();
    picker->gDistinct = QStringLiteral("descricao_fatura");
    picker->ativarBusca();
    if (picker->exec() != QDialog::Accepted)
        return;
    db::DataSet *q = qryFaturas();
    if (!emEdicao(q))
        return;
    q->setValue(QStringLiteral("descricao_fatura"),
                picker->gValores.value(QStringLiteral("descricao_fatura")));
    q->setValue(kValor, picker->gValores.value(kValor));
    if (q->isNull(kValor))
        edtValor->clear();
    else
        mostrarValor(q->asFloat(kValor));
}

void TfrmFaturas::escolherCliente() {
    auto picker = std::make_unique<TfrmBuscarValor>(this);
    picker->gListaCampos.add(QStringLiteral("nome_cliente"), QStringLiteral("Nome do cliente"));
    picker->gListaCampos.add(QStringLiteral("email"), QStringLiteral("E-mail"));
    picker->gListaCampos.add(QStringLiteral("telefone"), QStringLiteral("Telefone"));
    picker->gConexao = dtmPrincipal ? dtmPrincipal->fdConnection : nullptr;
    picker->gTabela = storage::tabelaFaturas();
    picker->gDistinct = QStringLiteral("nome_cliente");
    picker->ativarBusca();
    if (picker->exec() != QDialog::Accepted)
        return;
    db::DataSet *q = qryFaturas();
    if (!emEdicao(q))
        return;
    for (const QString &campo :
         {QStringLiteral("nome_cliente"), QStringLiteral("email"), QStringLiteral("telefone")})
        q->setValue(campo, picker->gValores.value(campo));
}
