// The invoices window's monthly repetition ("Repetir todo mês", "Gerar faturas do mês") and
// the customers of earlier invoices offered while a name is typed.
#include "invoices/unFrmFaturas.h"

#include "db/DataSet.h"
#include "invoices/ClientesAnteriores.h"
#include "invoices/FaturasMensais.h"
#include "invoices/unFrmGerarMensais.h"
#include "shell/GuardaHandler.h"
#include "shell/unDtmPrincipal.h"
#include "shell/unFrmMsg.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QSpinBox>
#include <QStandardItemModel>

#include <exception>

namespace {

// Extra data each item of FClientes carries beside its visible name: atualizarClientes writes
// these roles, usarCliente reads the contact ones and the completer matches on kChaveBusca. They
// start above Qt::UserRole so that they can't collide with the roles Qt uses itself.
constexpr int kEmail = Qt::UserRole + 1;
constexpr int kTelefone = Qt::UserRole + 2;
constexpr int kChaveBusca = Qt::UserRole + 3;

// Finds a typed name inside the customers' names, accents and case aside: both sides are
// compared in the form clientes::chaveBusca gives, and the name put in the box is the
// customer's own.
class CompletarCliente : public QCompleter {
public:
    using QCompleter::QCompleter;
    // QCompleter hands the typed text here before matching it against the completion role. The
    // customers are a flat list, so the answer is a single part: the typed name folded like the
    // stored keys.
    QStringList splitPath(const QString &path) const override {
        return {clientes::chaveBusca(path)};
    }
    // The inherited version would return the data of the completion role, which is the folded
    // search key; the person would then see that key in the box instead of the name.
    QString pathFromIndex(const QModelIndex &index) const override {
        return index.data(Qt::DisplayRole).toString();
    }
};

// Null while the data module does not exist, so callers test the result before using it.
db::DataSet *faturas() {
    return dtmPrincipal ? dtmPrincipal->qryFaturas : nullptr;
}

// Takes null as "not editing", so the result of faturas() can be passed in untested.
bool emEdicao(const db::DataSet *q) {
    return q &&
           (q->state() == db::DataSet::State::Insert || q->state() == db::DataSet::State::Edit);
}

// The day and the end are chosen only for an invoice that repeats; the date or the count only
// for the end that uses it.
void habilitarRepeticao(TfrmFaturas *w) {
    // With the box unticked everything is disabled, whatever end is chosen. The numbers 1 and 2
    // are positions in the list montarMensal gives cmbFimRepetir.
    const bool sim = w->ckbRepetir->isChecked();
    w->spnDiaRepetir->setEnabled(sim);
    w->cmbFimRepetir->setEnabled(sim);
    w->edtRepetirAte->setEnabled(sim && w->cmbFimRepetir->currentIndex() == 1);
    w->spnRepetirMeses->setEnabled(sim && w->cmbFimRepetir->currentIndex() == 2);
}

} // namespace

// Adds the monthly controls to a form whose own widgets and layouts must already exist, since the
// new ones are placed and tab-ordered relative to them. Call it once: each call would create
// another set of controls and connections.
void TfrmFaturas::montarMensal() {
    btnGerarMensais = new QPushButton(QStringLiteral("Gerar faturas do mês"), pnFerramentas);
    btnGerarMensais->setObjectName(QStringLiteral("btnGerarMensais"));
    btnGerarMensais->setAccessibleName(QStringLiteral("Gerar faturas do mês"));
    btnGerarMensais->setToolTip(
        QStringLiteral("Emite as faturas marcadas para repetir todo mês, uma vez por mês"));
    btnGerarMensais->setFlat(true);
    btnGerarMensais->setFocusPolicy(Qt::StrongFocus);
    btnGerarMensais->setCursor(Qt::PointingHandCursor);
    // Goes right after btnImportarExtrato. If that button were not in this layout, indexOf would
    // give -1 and the new button would land at position 0.
    layFerramentas->insertWidget(layFerramentas->indexOf(btnImportarExtrato) + 1, btnGerarMensais);
    connect(btnGerarMensais, &QPushButton::clicked, this, &TfrmFaturas::btnGerarMensaisClick);
    QWidget::setTabOrder(btnImportarExtrato, btnGerarMensais);
    QWidget::setTabOrder(btnGerarMensais, ckbPendente);

    // Made without a parent; insertLayout further down hands the row to layEdicao, which then owns
    // it.
    auto *linha = new QHBoxLayout();
    linha->setObjectName(QStringLiteral("layRepetir"));
    ckbRepetir = new QCheckBox(QStringLiteral("&Repetir todo mês"), cardEdicao);
    ckbRepetir->setObjectName(QStringLiteral("ckbRepetir"));
    ckbRepetir->setAccessibleName(QStringLiteral("Repetir todo mês"));
    auto *lbDia = new QLabel(QStringLiteral("no &dia"), cardEdicao);
    spnDiaRepetir = new QSpinBox(cardEdicao);
    spnDiaRepetir->setObjectName(QStringLiteral("spnDiaRepetir"));
    spnDiaRepetir->setAccessibleName(QStringLiteral("Dia do vencimento em cada mês"));
    spnDiaRepetir->setRange(1, 31);
    spnDiaRepetir->setToolTip(
        QStringLiteral("Nos meses mais curtos, o vencimento é o último dia do mês"));
    // The label's mnemonic (Alt+D) moves the focus to the day box because of this buddy link.
    lbDia->setBuddy(spnDiaRepetir);
    cmbFimRepetir = new QComboBox(cardEdicao);
    cmbFimRepetir->setObjectName(QStringLiteral("cmbFimRepetir"));
    cmbFimRepetir->setAccessibleName(QStringLiteral("Até quando repetir"));
    // The order is a contract: habilitarRepeticao, mostrarRepeticao and repeticaoDigitada all
    // treat 0 as no end, 1 as the date and 2 as the count. Moving an entry means changing the
    // three of them.
    cmbFimRepetir->addItems({QStringLiteral("sem data final"), QStringLiteral("até a data"),
                             QStringLiteral("por N meses")});
    edtRepetirAte = new QDateEdit(cardEdicao);
    edtRepetirAte->setObjectName(QStringLiteral("edtRepetirAte"));
    edtRepetirAte->setAccessibleName(QStringLiteral("Repetir até a data"));
    edtRepetirAte->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    edtRepetirAte->setCalendarPopup(true);
    // Windows's style sizes a date box that opens a calendar as it would a drop-down list, a
    // few pixels narrower than the text field it then draws: the last digit of the year was
    // cut. The box gets room for its whole date.
    edtRepetirAte->setMinimumWidth(
        edtRepetirAte->sizeHint().width() +
        edtRepetirAte->fontMetrics().horizontalAdvance(QStringLiteral("00")));
    spnRepetirMeses = new QSpinBox(cardEdicao);
    spnRepetirMeses->setObjectName(QStringLiteral("spnRepetirMeses"));
    spnRepetirMeses->setAccessibleName(QStringLiteral("Meses ao todo, contando este"));
    // The count includes the invoice being edited, so 2 is the smallest number that repeats
    // anything.
    spnRepetirMeses->setRange(2, 600);
    spnRepetirMeses->setSuffix(QStringLiteral(" meses"));
    spnRepetirMeses->setToolTip(QStringLiteral("Quantas faturas ao todo, contando esta"));
    for (QWidget *w : std::initializer_list<QWidget *>{
             ckbRepetir, lbDia, spnDiaRepetir, cmbFimRepetir, edtRepetirAte, spnRepetirMeses})
        linha->addWidget(w);
    linha->addStretch(1);
    // Inserted at the index of layBotoes, which pushes the buttons down and leaves the repetition
    // row just above them.
    layEdicao->insertLayout(layEdicao->indexOf(layBotoes), linha);

    connect(ckbRepetir, &QCheckBox::toggled, this, [this](bool sim) {
        // A new repetition starts on the invoice's own due day.
        if (sim && !ckbRepetir->property("lido").toBool())
            spnDiaRepetir->setValue(edtVencimento->date().day());
        habilitarRepeticao(this);
    });
    // Fires only when the index really changes, which is why mostrarRepeticao also calls
    // habilitarRepeticao itself.
    connect(cmbFimRepetir, &QComboBox::currentIndexChanged, this,
            [this] { habilitarRepeticao(this); });
    QWidget::setTabOrder(cmbStatus, ckbRepetir);
    QWidget::setTabOrder(ckbRepetir, spnDiaRepetir);
    QWidget::setTabOrder(spnDiaRepetir, cmbFimRepetir);
    QWidget::setTabOrder(cmbFimRepetir, edtRepetirAte);
    QWidget::setTabOrder(edtRepetirAte, spnRepetirMeses);
    QWidget::setTabOrder(spnRepetirMeses, btnSalvar);

    // Starts empty; atualizarClientes fills it whenever the dataset enters Insert or Edit.
    FClientes = new QStandardItemModel(this);
    cmpCliente = new CompletarCliente(FClientes, this);
    cmpCliente->setObjectName(QStringLiteral("cmpCliente"));
    // Matching runs on the folded key and anywhere inside it, so a surname finds the customer as
    // well as the first name does.
    cmpCliente->setCompletionRole(kChaveBusca);
    cmpCliente->setFilterMode(Qt::MatchContains);
    cmpCliente->setCaseSensitivity(Qt::CaseSensitive); // both sides are already folded
    cmpCliente->setCompletionMode(QCompleter::PopupCompletion);
    cmpCliente->setMaxVisibleItems(8);
    cmpCliente->popup()->setAccessibleName(QStringLiteral("Clientes de faturas anteriores"));
    edtNomeCliente->setCompleter(cmpCliente);
    // The overload with the index is needed, as the text alone would not carry the e-mail and
    // phone kept in the item's roles.
    connect(cmpCliente, qOverload<const QModelIndex &>(&QCompleter::activated), this,
            &TfrmFaturas::usarCliente);

    for (QWidget *w :
         std::initializer_list<QWidget *>{btnGerarMensais, ckbRepetir, spnDiaRepetir, cmbFimRepetir,
                                          edtRepetirAte, spnRepetirMeses})
        w->installEventFilter(this);

    // Entering Insert or Edit reloads the repetition and the customers, so each edit starts from
    // what is stored. Both read the database, hence the error-reporting wrapper. Without a dataset
    // at this point nothing is connected.
    if (db::DataSet *q = faturas())
        connect(q, &db::DataSet::stateChanged, this, [this](db::DataSet::State s) {
            if (s == db::DataSet::State::Insert || s == db::DataSet::State::Edit)
                comRelatorioDeErro([this] {
                    mostrarRepeticao();
                    atualizarClientes();
                });
        });
    // Gives the controls consistent values and enabled states before the first edit; it must come
    // after all of them are created.
    mostrarRepeticao();
}

// Puts a stored repetition on the screen. Only an invoice in Edit with an id can have one to read;
// in any other state m stays as constructed.
void TfrmFaturas::mostrarRepeticao() {
    db::DataSet *q = faturas();
    mensal::Marcacao m;
    if (q && q->state() == db::DataSet::State::Edit && !q->isNull(QStringLiteral("id_fatura")))
        m = mensal::lerRecorrencia(*dtmPrincipal->fdConnection,
                                   q->asInteger(QStringLiteral("id_fatura")));
    // While the stored repetition is shown, ticking the box keeps its day.
    ckbRepetir->setProperty("lido", true);
    // toggled runs inside setChecked, so the mark has to be set just before and cleared just
    // after; a later tick by the person then takes the due day again.
    ckbRepetir->setChecked(m.marcada);
    ckbRepetir->setProperty("lido", false);
    spnDiaRepetir->setValue(m.marcada ? m.regra.dia : QDate::currentDate().day());
    // A valid date wins over a count. With no date and 6 months the index becomes 2 and the count
    // box shows 6, while the date box gets a proposal one year from today.
    cmbFimRepetir->setCurrentIndex(m.regra.ate.isValid() ? 1 : m.regra.meses > 0 ? 2 : 0);
    edtRepetirAte->setDate(m.regra.ate.isValid() ? m.regra.ate : QDate::currentDate().addYears(1));
    spnRepetirMeses->setValue(m.regra.meses > 0 ? m.regra.meses : 12);
    // Called directly because the signals stay silent when the tick and the index already had
    // these values.
    habilitarRepeticao(this);
}

// Turns the controls back into a rule, or nothing when the box is unticked, whatever the other
// fields hold. Only the chosen end is copied: day 10 with "por N meses" and 12 gives dia 10 and
// meses 12, with ate left as constructed.
std::optional<mensal::Recorrencia> TfrmFaturas::repeticaoDigitada() const {
    if (!ckbRepetir->isChecked())
        return std::nullopt;
    mensal::Recorrencia r;
    r.dia = spnDiaRepetir->value();
    if (cmbFimRepetir->currentIndex() == 1)
        r.ate = edtRepetirAte->date();
    else if (cmbFimRepetir->currentIndex() == 2)
        r.meses = spnRepetirMeses->value();
    return r;
}

void TfrmFaturas::atualizarClientes() {
    // Emptied first, or each new edit would add the same customers again.
    FClientes->clear();
    for (const clientes::ClienteAnterior &c :
         clientes::clientesAnteriores(*dtmPrincipal->fdConnection)) {
        auto *item = new QStandardItem(c.nome);
        item->setData(clientes::chaveBusca(c.nome), kChaveBusca);
        item->setData(c.email, kEmail);
        item->setData(c.telefone, kTelefone);
        QStringList dica{c.email, c.telefone};
        // Drops a missing contact so that the separator shows only between two values; a customer
        // with just a phone gets the phone alone.
        dica.removeAll(QString());
        item->setToolTip(dica.join(QStringLiteral(" · ")));
        FClientes->appendRow(item);
    }
}

// Copies the chosen customer into the dataset's current record. All three fields are written, so
// an empty stored e-mail or phone replaces what was typed. Nothing happens outside an edit or for
// an invalid index, which QCompleter can send when no match stands behind the choice.
void TfrmFaturas::usarCliente(const QModelIndex &index) {
    comRelatorioDeErro([index] {
        db::DataSet *q = faturas();
        if (!emEdicao(q) || !index.isValid())
            return;
        q->setValue(QStringLiteral("nome_cliente"), index.data(Qt::DisplayRole).toString());
        q->setValue(QStringLiteral("email"), index.data(kEmail).toString());
        q->setValue(QStringLiteral("telefone"), index.data(kTelefone).toString());
    });
}

void TfrmFaturas::btnGerarMensaisClick() {
    comRelatorioDeErro([this] { TfrmGerarMensais::executar(this); });
}
