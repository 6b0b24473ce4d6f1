/*
 * Lets the user say which column of a CSV layout holds each piece of a statement. Each combo item
 * carries a zero-based column index as its data, with -1 for none, and that number is what goes in
 * from the initial choice and comes out through colunas(). The radio buttons enable either the
 * single amount combo or the credit and debit pair, and a disabled combo reads as -1, so the
 * enabled state is part of the answer. The OK handler closes the dialog only after its checks
 * pass, and perguntar() reads the controls only after that.
 */
#include "statements/unFrmColunasExtrato.h"

#include "shell/unFrmMsg.h"
#include "widgets/LembrarFoco.h"

#include <QHeaderView>
#include <QTableWidgetItem>

namespace {

// A blank or absent title falls back to the position counted from one: index 2 without a title
// becomes "Coluna 3".
QString nomeDaColuna(const TLayoutCsv &layout, int i) {
    const QString nome = layout.colunas.value(i).trimmed();
    return nome.isEmpty() ? QStringLiteral("Coluna %1").arg(i + 1) : nome;
}

} // namespace

TfrmColunasExtrato::TfrmColunasExtrato(const TLayoutCsv &layout, const QList<QStringList> &amostra,
                                       const TColunasCsv &inicial, bool primeiraVez,
                                       QWidget *parent)
    : QDialog(parent), FColunas(int(layout.colunas.size())) {
    setupUi(this);
    if (!primeiraVez)
        lbExplica->setText(QStringLiteral("Diga em qual coluna está cada informação: a escolha "
                                          "fica guardada para os próximos extratos do mesmo "
                                          "banco."));

    tblAmostra->setColumnCount(FColunas);
    QStringList titulos;
    for (int i = 0; i < FColunas; ++i)
        titulos << nomeDaColuna(layout, i);
    tblAmostra->setHorizontalHeaderLabels(titulos);
    tblAmostra->setRowCount(int(amostra.size()));
    // A sample line shorter than the header gets blank cells, because value() returns an empty
    // string past the end; cells beyond the header are not shown.
    for (int r = 0; r < amostra.size(); ++r)
        for (int c = 0; c < FColunas; ++c)
            tblAmostra->setItem(r, c, new QTableWidgetItem(amostra[r].value(c).trimmed()));
    tblAmostra->resizeColumnsToContents();
    for (int c = 0; c < FColunas; ++c)
        tblAmostra->setColumnWidth(c, std::min(tblAmostra->columnWidth(c), 260));

    // The label counts from one and the data from zero: a first column titled "Data" is listed as
    // "1. Data" and stored as 0.
    for (QComboBox *cmb : {cmbData, cmbValor, cmbCredito, cmbDebito, cmbDescricao, cmbIdBanco}) {
        cmb->addItem(QStringLiteral("(nenhuma)"), -1);
        for (int i = 0; i < FColunas; ++i)
            cmb->addItem(QStringLiteral("%1. %2").arg(i + 1).arg(nomeDaColuna(layout, i)), i);
    }
    preencher(cmbData, inicial.data);
    preencher(cmbValor, inicial.valor);
    preencher(cmbCredito, inicial.credito);
    preencher(cmbDebito, inicial.debito);
    preencher(cmbDescricao, inicial.descricao);
    preencher(cmbIdBanco, inicial.idBanco);
    // With no amount and no credit chosen (both -1), the single amount column is the starting
    // mode.
    const bool separadas = inicial.valor < 0 && inicial.credito >= 0;
    rbCreditoDebito->setChecked(separadas);
    rbValor->setChecked(!separadas);
    // Called by hand because the signal is connected further down, and the enabled state must
    // match the radio buttons from the start.
    rbValorClick();

    connect(rbValor, &QRadioButton::toggled, this, &TfrmColunasExtrato::rbValorClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmColunasExtrato::btnOkClick);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// An index the layout does not have, such as 9 among 7 columns, is not found and falls back to
// item 0, "(nenhuma)".
void TfrmColunasExtrato::preencher(QComboBox *cmb, int escolhida) {
    const int i = cmb->findData(escolhida);
    cmb->setCurrentIndex(i >= 0 ? i : 0);
}

// A choice left in the disabled group stays visible in its combo but does not reach the result.
int TfrmColunasExtrato::coluna(const QComboBox *cmb) {
    return cmb->isEnabled() ? cmb->currentData().toInt() : -1;
}

void TfrmColunasExtrato::rbValorClick() {
    const bool umaColuna = rbValor->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(lbValor), static_cast<QWidget *>(cmbValor)})
        w->setEnabled(umaColuna);
    for (QWidget *w : {static_cast<QWidget *>(lbCredito), static_cast<QWidget *>(cmbCredito),
                       static_cast<QWidget *>(lbDebito), static_cast<QWidget *>(cmbDebito)})
        w->setEnabled(!umaColuna);
}

TColunasCsv TfrmColunasExtrato::colunas() const {
    TColunasCsv c;
    c.data = coluna(cmbData);
    c.valor = coluna(cmbValor);
    c.credito = coluna(cmbCredito);
    c.debito = coluna(cmbDebito);
    c.descricao = coluna(cmbDescricao);
    c.idBanco = coluna(cmbIdBanco);
    return c;
}

// Missing fields are tested first so that each gets its own message; the debit column is not
// demanded here.
void TfrmColunasExtrato::btnOkClick() {
    const TColunasCsv c = colunas();
    QString falta;
    if (c.data < 0)
        falta = QStringLiteral("Escolha a coluna da data.");
    else if (rbValor->isChecked() && c.valor < 0)
        falta = QStringLiteral("Escolha a coluna do valor.");
    else if (!rbValor->isChecked() && c.credito < 0)
        falta = QStringLiteral("Escolha a coluna do crédito.");
    else if (c.descricao < 0)
        falta = QStringLiteral("Escolha a coluna da descrição.");
    else if (!c.valida(FColunas))
        falta = QStringLiteral("Cada coluna só pode ser escolhida para uma informação.");
    if (!falta.isEmpty()) {
        mostrarErro(falta);
        return;
    }
    accept();
}

std::optional<TColunasCsv> TfrmColunasExtrato::perguntar(QWidget *parent, const TLayoutCsv &layout,
                                                         const QList<QStringList> &amostra,
                                                         const TColunasCsv &inicial,
                                                         bool primeiraVez,
                                                         const QString &explicacao) {
    LembrarFoco lembrar;
    TfrmColunasExtrato dlg(layout, amostra, inicial, primeiraVez, parent);
    if (!explicacao.isEmpty())
        dlg.lbExplica->setText(explicacao);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    // The dialog is closed by now but still exists, and closing does not change isEnabled(), so
    // the controls read as they did at OK.
    return dlg.colunas();
}
