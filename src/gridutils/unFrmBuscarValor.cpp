/*
 * Runs a dialog that picks one row from a table. ativarBusca builds and opens the query, lays out
 * the grid and copies the current row into gValores; after that, signals from qryBusca repeat the
 * copy whenever the row or the data changes. The search text becomes a filter on the open data
 * set, not a new query. The dialog ends with 1 for a choice and 2 for a cancel, and gValores is
 * not cleared on cancel, so the caller must look at the result of exec first.
 */
#include "gridutils/unFrmBuscarValor.h"
#include "storage/Esquema.h"
#include "widgets/Centralizar.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QStyle>

#include <algorithm>
#include <stdexcept>

#include "db/DataSet.h"
#include "db/DataSetModel.h"
#include "db/SqlText.h"
#include "widgets/DataSetView.h"

// Repeated names are kept, but value finds only the first of them.
void TListaPares::add(const QString &nome, const QString &valor) {
    m_pares.append({nome, valor});
}

// An empty result can mean a missing name or an empty value; contains tells the two apart.
QString TListaPares::value(const QString &nome) const {
    for (const auto &par : m_pares) {
        if (par.first.compare(nome, Qt::CaseInsensitive) == 0)
            return par.second;
    }
    return {};
}

bool TListaPares::contains(const QString &nome) const {
    for (const auto &par : m_pares) {
        if (par.first.compare(nome, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QStringList TListaPares::names() const {
    QStringList nomes;
    for (const auto &par : m_pares)
        nomes << par.first;
    return nomes;
}

namespace {

// Table and column names are spliced into the statement; they come from the program's own
// callers, and anything that is not a plain name is refused rather than run.
void exigirNomeSimples(const QString &nome) {
    // The first character is mandatory, so an empty name fails, as do "a.b", "nome cliente" and
    // "2via".
    static const QRegularExpression simples(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!simples.match(nome).hasMatch())
        throw std::invalid_argument(
            QStringLiteral("Nome de tabela ou coluna inválido: \"%1\"").arg(nome).toStdString());
}

} // namespace

TfrmBuscarValor::TfrmBuscarValor(QWidget *parent) : QDialog(parent) {
    setupUi(this);

    // Created without a connection; ativarBusca supplies it before opening. The dialog is the
    // parent of both data objects and deletes them.
    qryBusca = new db::DataSet(nullptr, this);
    qryBusca->setObjectName(QStringLiteral("qryBusca"));
    dsBusca = new db::DataSetModel(qryBusca, this);
    dsBusca->setObjectName(QStringLiteral("dsBusca"));

    dbgBusca->verticalHeader()->setVisible(true);
    dbgBusca->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    dbgBusca->horizontalHeader()->setHighlightSections(false);

    auto *buscar = edtBusca->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                       QLineEdit::TrailingPosition);
    buscar->setObjectName(QStringLiteral("actBuscar"));
    buscar->setToolTip(QStringLiteral("Filtrar"));
    connect(buscar, &QAction::triggered, this, &TfrmBuscarValor::aplicarFiltro);

    connect(btnOk, &QPushButton::clicked, this, &TfrmBuscarValor::btnOkClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TfrmBuscarValor::btnCancelarClick);
    connect(dbgBusca, &QTableView::doubleClicked, this, &TfrmBuscarValor::dbgBuscaDblClick);
    // Both signals are needed: the values may change because another row became current or because
    // the data under the same row changed.
    connect(qryBusca, &db::DataSet::currentChanged, this, &TfrmBuscarValor::guardarValores);
    connect(qryBusca, &db::DataSet::dataChanged, this, &TfrmBuscarValor::guardarValores);

    // The window sees keys before its controls.
    installEventFilter(this);
    edtBusca->installEventFilter(this);
    dbgBusca->installEventFilter(this);
    // The grid's visible width changes when the window is shown or resized and when a scroll
    // bar comes or goes; the columns follow it.
    dbgBusca->viewport()->installEventFilter(this);
    btnOk->installEventFilter(this);
    btnCancelar->installEventFilter(this);

    resize(472, 441);
    centralizarNaTela(this);
    edtBusca->setFocus();
}

TfrmBuscarValor::~TfrmBuscarValor() = default;

QString TfrmBuscarValor::listarCampos() const {
    return gListaCampos.names().join(QStringLiteral(", "));
}

// Throws std::invalid_argument for a bad name or an empty column list. Columns nome and email of a
// table clientes give "SELECT nome, email FROM clientes ORDER BY id DESC".
QString TfrmBuscarValor::textoConsulta() const {
    exigirNomeSimples(gTabela);
    const QStringList nomes = gListaCampos.names();
    if (nomes.isEmpty())
        throw std::invalid_argument("O seletor de valores precisa de ao menos uma coluna.");
    for (const QString &n : nomes)
        exigirNomeSimples(n);

    // Descending order on the key puts the newest rows first. Two tables name their key
    // differently; any other table used here must have a column called id.
    QString ordem = QStringLiteral("id");
    if (gTabela == storage::tabelaChaves())
        ordem = QStringLiteral("id_chave");
    else if (gTabela == storage::tabelaFaturas())
        ordem = QStringLiteral("id_fatura");

    const QString modelo = gDistinct.trimmed().isEmpty()
                               ? QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 DESC")
                               : QStringLiteral("SELECT DISTINCT %1 FROM %2 ORDER BY %3 DESC");
    return modelo.arg(listarCampos(), gTabela, ordem);
}

// The order matters: the old query is closed before its connection and text change, and the
// columns are set up after opening because they are built from the fields of the result.
void TfrmBuscarValor::ativarBusca() {
    qryBusca->close();
    qryBusca->setConnection(gConexao);
    qryBusca->setSql(textoConsulta());
    qryBusca->open();
    configurarColunas();
    guardarValores();
}

void TfrmBuscarValor::configurarColunas() {
    QList<db::DataSetModel::Column> colunas;
    for (const db::FieldDef &f : qryBusca->fields()) {
        // An empty title arises both for an unlisted field and for one listed without a title, so
        // visibility is decided below by contains, not by the title.
        QString titulo = gListaCampos.value(f.name);
        if (titulo.isEmpty())
            titulo = f.name;
        colunas.append({f.name, titulo, 150});
    }
    dsBusca->setColumns(colunas);
    db::attachTo(dsBusca, dbgBusca);
    // Hiding and widths belong to the view's header, which has sections only once the model is
    // attached.
    for (int c = 0; c < dsBusca->columnCount(); ++c) {
        const bool listada = gListaCampos.contains(dsBusca->fieldName(c));
        dbgBusca->setColumnHidden(c, !listada);
        if (listada)
            dbgBusca->setColumnWidth(c, 150);
    }
    ajustarColunas();
}

void TfrmBuscarValor::ajustarColunas() {
    QList<int> visiveis;
    for (int c = 0; c < dbgBusca->horizontalHeader()->count(); ++c) {
        if (!dbgBusca->isColumnHidden(c))
            visiveis << c;
    }
    // Leaves the widths alone until the grid is visible, and keeps the division below from
    // dividing by zero.
    if (visiveis.isEmpty() || !dbgBusca->isVisible())
        return;
    // In a viewport 600 pixels wide, 4 columns get 150 each and 6 get 100; 40 would get 15, which
    // is raised to the minimum of 20.
    const int largura = std::min(150, int(dbgBusca->viewport()->width() / visiveis.size()));
    for (int c : visiveis)
        dbgBusca->setColumnWidth(c, std::max(largura, 20));
}

// Only listed columns that are in the open query and hold text take part. Searching "ma" over nome
// and email gives two begins-with conditions joined by OR.
QString TfrmBuscarValor::expressaoFiltro(const QString &busca) const {
    const QString texto = busca.trimmed();
    if (texto.isEmpty())
        return {};
    QStringList condicoes;
    for (const QString &nome : gListaCampos.names()) {
        // hasField comes first so that field is asked only for names the query has.
        if (!qryBusca->hasField(nome) || !qryBusca->field(nome).isText())
            continue;
        condicoes << db::likeCondition(nome, texto, db::LikeMatch::StartsWith);
    }
    return condicoes.join(QStringLiteral(" OR "));
}

void TfrmBuscarValor::aplicarFiltro() {
    const QString texto = edtBusca->text().trimmed();
    if (texto.isEmpty()) {
        // Only switches the filter off; the previous expression stays in the data set until the
        // next search replaces it.
        qryBusca->setFiltered(false);
    } else {
        qryBusca->setFilterCaseInsensitive(true);
        qryBusca->setFilter(expressaoFiltro(texto));
        qryBusca->setFiltered(true);
    }
    // Filtering can leave another row current, or none, so the values are read again.
    guardarValores();
}

// Clears before checking, so a closed query or one without a current row (record number 0) leaves
// no values from an earlier row.
void TfrmBuscarValor::guardarValores() {
    gValores.clear();
    if (!qryBusca->isOpen() || qryBusca->recNo() == 0)
        return;
    for (const db::FieldDef &f : qryBusca->fields())
        gValores.add(f.name, qryBusca->asString(f.name));
}

void TfrmBuscarValor::btnOkClick() {
    done(1);
}

void TfrmBuscarValor::btnCancelarClick() {
    done(2);
}

// QDialog's own version would end with 0; this keeps every cancelling route at 2.
void TfrmBuscarValor::reject() {
    done(2);
}

void TfrmBuscarValor::dbgBuscaDblClick() {
    done(1);
}

void TfrmBuscarValor::FormKeyDown(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        done(2);
    }
}

bool TfrmBuscarValor::eventFilter(QObject *watched, QEvent *event) {
    // The resize is only observed: it is not a key press, so the next test passes it on to the
    // base class.
    if (watched == dbgBusca->viewport() && event->type() == QEvent::Resize)
        ajustarColunas();
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *tecla = static_cast<QKeyEvent *>(event);
    if (tecla->key() == Qt::Key_Escape) {
        FormKeyDown(tecla);
        return true;
    }
    const bool enter = tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
    // Consumed here, since QDialog would otherwise take Enter as a click on its default button and
    // could close the window instead of searching.
    if (enter && watched == edtBusca) {
        aplicarFiltro();
        return true;
    }
    if (enter && watched == dbgBusca) {
        done(1);
        return true;
    }
    // Down from the search box goes into the list, on its current row, so that Enter there
    // chooses it.
    if (tecla->key() == Qt::Key_Down && watched == edtBusca) {
        if (qryBusca->isOpen() && !qryBusca->isEmpty()) {
            // Record numbers start at 1 and view rows at 0: record 3 is row 2, and 0 (no current
            // record) becomes row 0.
            const int linha = std::max(qryBusca->recNo(), 1) - 1;
            int coluna = 0;
            // Skips hidden columns so that the current cell is one the user can see.
            while (coluna < dbgBusca->model()->columnCount() && dbgBusca->isColumnHidden(coluna))
                ++coluna;
            dbgBusca->setFocus(Qt::TabFocusReason);
            dbgBusca->setCurrentIndex(dbgBusca->model()->index(linha, coluna));
        }
        // Down is consumed even when the list is empty, so focus then stays in the search box.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
