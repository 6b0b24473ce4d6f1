/*
 * Previews the monthly invoices still to be issued and issues them once confirmed. The way in is
 * executar, which refuses while the database is closed or an invoice is being edited, then builds
 * the window for a single date. The constructor lists the plan for that date and keeps the date in
 * FHoje; btnGerarClick issues for the same date and leaves the count in gGeradas. After an
 * accepted window, executar reopens the invoices dataset so that the new records appear, and
 * returns that count.
 */
#include "invoices/unFrmGerarMensais.h"

#include "db/Connection.h"
#include "db/DataSet.h"
#include "invoices/FaturasMensais.h"
#include "shell/Servicos.h"
#include "shell/unDtmPrincipal.h"
#include "shell/unFrmMsg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>

// Must hold something callable whenever executar runs, since calling an empty std::function
// throws.
std::function<QDate()> TfrmGerarMensais::hoje = [] { return QDate::currentDate(); };

namespace {

db::DataSet *faturas() {
    return dtmPrincipal ? dtmPrincipal->qryFaturas : nullptr;
}

// Same test as in the invoices window; the unnamed namespaces keep the two definitions from
// clashing at link time.
bool emEdicao(const db::DataSet *q) {
    return q &&
           (q->state() == db::DataSet::State::Insert || q->state() == db::DataSet::State::Edit);
}

} // namespace

// Needs an open connection, which executar checks first. Reading the plan may throw, and executar
// builds the window inside its try for that reason. Here the parameter hoje hides the static
// member of the same name.
TfrmGerarMensais::TfrmGerarMensais(const QDate &hoje, QWidget *parent)
    : QDialog(parent), FHoje(hoje) {
    setObjectName(QStringLiteral("frmGerarMensais"));
    setWindowTitle(QStringLiteral("Gerar faturas do mês"));
    resize(720, 360);

    const QList<mensal::FaturaDoMes> plano =
        mensal::faturasDoMes(*dtmPrincipal->fdConnection, hoje);
    // Lets executar tell an empty month from one worth showing without asking the database again.
    gPrevistas = int(plano.size());

    auto *lay = new QVBoxLayout(this);
    lbTitulo = new QLabel(QStringLiteral("Faturas de %1 a emitir (%2):")
                              .arg(mensal::textoMes(hoje))
                              .arg(plano.size()),
                          this);
    lbTitulo->setObjectName(QStringLiteral("lbTitulo"));
    lay->addWidget(lbTitulo);

    tblFaturas = new QTableWidget(int(plano.size()), 4, this);
    tblFaturas->setObjectName(QStringLiteral("tblFaturas"));
    tblFaturas->setAccessibleName(QStringLiteral("Faturas a emitir"));
    tblFaturas->setHorizontalHeaderLabels({QStringLiteral("Cliente"), QStringLiteral("Descrição"),
                                           QStringLiteral("Valor"), QStringLiteral("Vencimento")});
    // The table is just a preview: btnGerarClick passes the connection and the date, never the
    // rows, so editing a cell would have no effect on what is issued.
    tblFaturas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblFaturas->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblFaturas->verticalHeader()->hide();
    // Fixed to Brazil so that amounts use a point for thousands and a comma for decimals whatever
    // the system's language.
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    for (int i = 0; i < plano.size(); ++i) {
        const mensal::FaturaDoMes &f = plano[i];
        tblFaturas->setItem(i, 0, new QTableWidgetItem(f.cliente));
        tblFaturas->setItem(i, 1, new QTableWidgetItem(f.descricao));
        auto *valor = new QTableWidgetItem(br.toCurrencyString(f.valor, QStringLiteral("R$")));
        valor->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tblFaturas->setItem(i, 2, valor);
        tblFaturas->setItem(
            i, 3, new QTableWidgetItem(f.vencimento.toString(QStringLiteral("dd/MM/yyyy"))));
    }
    tblFaturas->resizeColumnsToContents();
    tblFaturas->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(tblFaturas);

    auto *botoes = new QDialogButtonBox(this);
    btnGerar = botoes->addButton(QStringLiteral("&Gerar"), QDialogButtonBox::AcceptRole);
    btnGerar->setObjectName(QStringLiteral("btnGerar"));
    btnGerar->setAccessibleName(QStringLiteral("Gerar as faturas do mês"));
    btnGerar->setDefault(true);
    btnCancelar = botoes->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setAccessibleName(QStringLiteral("Cancelar"));
    lay->addWidget(botoes);
    // Connected to the button's own click and not to the box's accepted signal, so the window
    // closes only if the issuing succeeds.
    connect(btnGerar, &QPushButton::clicked, this, &TfrmGerarMensais::btnGerarClick);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(tblFaturas, btnGerar);
    setTabOrder(btnGerar, btnCancelar);
    btnGerar->setFocus();
}

// On failure the message is shown and the window stays open with gGeradas unchanged, leaving the
// person free to try again or cancel.
void TfrmGerarMensais::btnGerarClick() {
    try {
        gGeradas = int(mensal::gerarFaturasDoMes(*dtmPrincipal->fdConnection, FHoje).size());
    } catch (const std::exception &e) {
        mostrarErro(QStringLiteral("Não foi possível gerar as faturas do mês; nenhuma foi "
                                   "gravada.\n") +
                    QString::fromUtf8(e.what()));
        return;
    }
    servicos::logAdd(
        lcSucesso,
        QStringLiteral("Faturas de %1 geradas: %2").arg(mensal::textoMes(FHoje)).arg(gGeradas));
    // Ends exec() with Accepted, the one result after which executar reads gGeradas; the count
    // must be set before this.
    accept();
}

int TfrmGerarMensais::executar(QWidget *parent) {
    // Comes before anything else because the constructor uses the connection without testing it.
    if (!dtmPrincipal || !dtmPrincipal->gAbriuBD) {
        mostrarErro(QStringLiteral("O banco de dados não está aberto."));
        return 0;
    }
    db::DataSet *q = faturas();
    // Reading the invoices again would drop what is being typed.
    if (emEdicao(q)) {
        mostrarErro(QStringLiteral("Salve ou cancele a fatura em edição antes de gerar as "
                                   "faturas do mês."));
        return 0;
    }
    // Read once, so the list, the issuing and the messages share one day even if midnight passes
    // while the window is open.
    const QDate dia = hoje();
    int geradas = 0;
    try {
        TfrmGerarMensais janela(dia, parent);
        // The window was built just to obtain the plan; with nothing in it, it is destroyed
        // without ever being shown.
        if (janela.gPrevistas == 0) {
            mostrarInformacao(
                QStringLiteral("Não há faturas mensais a gerar em %1.").arg(mensal::textoMes(dia)));
            return 0;
        }
        if (janela.exec() != QDialog::Accepted)
            return 0;
        // Taken before the dataset is reopened: if the reopening throws, the error is shown and
        // the number already stored is still returned.
        geradas = janela.gGeradas;
        if (q && q->isOpen()) {
            // Closing loses the position, so the current invoice's id is kept and found again
            // after open(). With no current record the variant stays invalid and no search is
            // made.
            const QVariant atual =
                q->recNo() > 0 ? q->value(QStringLiteral("id_fatura")) : QVariant();
            q->close();
            q->open();
            if (atual.isValid())
                q->locate(QStringLiteral("id_fatura"), atual);
        }
    } catch (const std::exception &e) {
        mostrarErro(QStringLiteral("Não foi possível gerar as faturas do mês.\n") +
                    QString::fromUtf8(e.what()));
    }
    return geradas;
}
