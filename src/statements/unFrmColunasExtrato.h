#pragma once

#include "statements/classLeitorCsv.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <optional>

#include "ui_unFrmColunasExtrato.h"

class QComboBox;

// Asks which column of a bank's CSV layout holds the date, the amount (one signed column, or
// a credit and a debit column), the description and, optionally, the bank's identifier of
// each line. Shows the header and the first lines of the file to choose from.
class TfrmColunasExtrato : public QDialog, public Ui::TfrmColunasExtrato {
    Q_OBJECT
public:
    // `primeiraVez`: the layout has no saved choice yet (the text says so).
    TfrmColunasExtrato(const TLayoutCsv &layout, const QList<QStringList> &amostra,
                       const TColunasCsv &inicial, bool primeiraVez, QWidget *parent = nullptr);

    // The choice as the controls show it (not yet checked).
    TColunasCsv colunas() const;

    // Shows the dialog modally; nothing when the user cancels.
    // `explicacao`, when given, says why the columns are asked again.
    static std::optional<TColunasCsv> perguntar(QWidget *parent, const TLayoutCsv &layout,
                                                const QList<QStringList> &amostra,
                                                const TColunasCsv &inicial, bool primeiraVez,
                                                const QString &explicacao = QString());

public slots:
    void btnOkClick();
    void rbValorClick();

private:
    void preencher(QComboBox *cmb, int escolhida);
    static int coluna(const QComboBox *cmb);

    int FColunas;
};
