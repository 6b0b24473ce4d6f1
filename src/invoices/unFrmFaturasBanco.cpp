// The invoice card's bank part: the customer's CPF/CNPJ, which a due-date charge needs, and
// "Cobrar pelo banco" for an invoice whose key belongs to a bank connection (API Pix).
#include "invoices/unFrmFaturas.h"

#include "db/Connection.h"
#include "db/DataSet.h"
#include "invoices/CobrancaBanco.h"
#include "invoices/unFrmVerFatura.h"
#include "shell/GuardaHandler.h"
#include "shell/unDtmPrincipal.h"
#include "storage/ApiPix.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

using namespace Qt::StringLiterals;

namespace {

// Null while the data module does not exist, so callers test the result before using it.
db::DataSet *faturasDoBanco() {
    return dtmPrincipal ? dtmPrincipal->qryFaturas : nullptr;
}

// Gives the connection only while it is open; null covers a missing data module, a missing
// connection and a closed one alike, so callers need a single test.
db::Connection *conexaoAberta() {
    return dtmPrincipal && dtmPrincipal->fdConnection && dtmPrincipal->fdConnection->isOpen()
               ? dtmPrincipal->fdConnection
               : nullptr;
}

} // namespace

// Builds the widgets in code and adds them to the layouts of the .ui form, so that form must be
// set up first.
void TfrmFaturas::montarBanco() {
    auto *linha = new QHBoxLayout();
    linha->setObjectName(u"layBanco"_s);
    auto *lbCpfCnpj = new QLabel(u"CPF/CNPJ do c&liente"_s, cardEdicao);
    lbCpfCnpj->setObjectName(u"lbCpfCnpj"_s);
    edtCpfCnpj = new QLineEdit(cardEdicao);
    edtCpfCnpj->setObjectName(u"edtCpfCnpj"_s);
    edtCpfCnpj->setAccessibleName(u"CPF/CNPJ do cliente"_s);
    edtCpfCnpj->setToolTip(u"Opcional. Uma cobrança com vencimento pelo banco precisa do CPF ou "
                           "CNPJ de quem paga"_s);
    edtCpfCnpj->setMaxLength(40);
    lbCpfCnpj->setBuddy(edtCpfCnpj);
    linha->addWidget(lbCpfCnpj);
    linha->addWidget(edtCpfCnpj, 1);
    // Inserting at the index of the button row pushes that row down, which leaves the document
    // line directly above it.
    layEdicao->insertLayout(layEdicao->indexOf(layBotoes), linha);

    btnCobrarBanco = new QPushButton(u"Salvar e co&brar pelo banco"_s, cardEdicao);
    btnCobrarBanco->setObjectName(u"btnCobrarBanco"_s);
    btnCobrarBanco->setAccessibleName(u"Cobrar pelo banco"_s);
    btnCobrarBanco->setToolTip(u"Salva a fatura e cria no banco a cobrança dela (API Pix)"_s);
    btnCobrarBanco->setFocusPolicy(Qt::StrongFocus);
    btnCobrarBanco->setCursor(Qt::PointingHandCursor);
    layBotoes->insertWidget(layBotoes->indexOf(btnSalvar) + 1, btnCobrarBanco);
    connect(btnCobrarBanco, &QPushButton::clicked, this, &TfrmFaturas::btnCobrarBancoClick);

    // Each call links one pair, so the chain runs from the repetition count through the document
    // and Save to the bank button. spnRepetirMeses starts null and must have been created by now.
    QWidget::setTabOrder(spnRepetirMeses, edtCpfCnpj);
    QWidget::setTabOrder(edtCpfCnpj, btnSalvar);
    QWidget::setTabOrder(btnSalvar, btnCobrarBanco);
    edtCpfCnpj->installEventFilter(this);
    btnCobrarBanco->installEventFilter(this);

    // The box is refilled on entering Insert or Edit only; other state changes leave its text
    // alone.
    if (db::DataSet *q = faturasDoBanco())
        connect(q, &db::DataSet::stateChanged, this, [this](db::DataSet::State s) {
            if (s == db::DataSet::State::Insert || s == db::DataSet::State::Edit)
                comRelatorioDeErro([this] { mostrarDocumento(); });
        });
    connect(dblChave, &QComboBox::currentIndexChanged, this,
            [this] { comRelatorioDeErro([this] { mostrarCobravel(); }); });
    // The connections above report later changes only, so the present state is shown once here.
    mostrarDocumento();
}

void TfrmFaturas::mostrarDocumento() {
    QString doc;
    db::DataSet *q = faturasDoBanco();
    db::Connection *banco = conexaoAberta();
    // Only an invoice under edit has a number to look up; during an insert the box starts empty.
    if (banco && q && q->state() == db::DataSet::State::Edit && !q->isNull(u"id_fatura"_s)) {
        try {
            doc = storage::RepositorioApiPix(*banco).documento(q->asInteger(u"id_fatura"_s));
        } catch (const std::exception &) {
            doc.clear(); // no bank tables yet: no document either
        }
    }
    edtCpfCnpj->setText(doc);
    // A document stored is forgotten when the field is emptied; an empty field over none
    // stored leaves the database as it was.
    edtCpfCnpj->setProperty("guardado", !doc.isEmpty());
    mostrarCobravel();
}

void TfrmFaturas::mostrarCobravel() {
    const db::DataSet *k = dtmPrincipal ? dtmPrincipal->qryChaves : nullptr;
    db::Connection *banco = conexaoAberta();
    // With no current key the id stays 0.
    const qlonglong idChave = k && k->isOpen() && k->recNo() > 0 ? k->asInteger(u"id_chave"_s) : 0;
    btnCobrarBanco->setVisible(banco && cobrancaBanco::chaveDeConexao(*banco, idChave));
}

// Three answers: nothing when the box is blank and no document was loaded, an empty text when a
// loaded one was erased, otherwise the text exactly as typed, neither trimmed nor checked here.
std::optional<QString> TfrmFaturas::documentoDigitado() const {
    if (edtCpfCnpj->text().trimmed().isEmpty() && !edtCpfCnpj->property("guardado").toBool())
        return std::nullopt;
    return edtCpfCnpj->text();
}

void TfrmFaturas::btnCobrarBancoClick() {
    const qlonglong id = salvar();
    // A refused save has already told the user why, so it ends quietly and no charge is requested.
    if (id <= 0)
        return;
    // The viewer saving opened shows the bank's answer.
    if (frmVerFatura && frmVerFatura->gIdFatura == id)
        frmVerFatura->btnCobrarBancoClick();
}
