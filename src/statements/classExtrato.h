#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <stdexcept>

// One transaction of a bank statement as the readers hand it over: what the bank says was
// credited or debited, and where in the file it was written.
struct TLancamento {
    // The bank's own identifier of the transaction, qualified so that identifiers of
    // different sources never meet: "ofx:<conta>:<FITID>", "csv:<coluna escolhida>" or
    // "sha256:<hash da linha>". Unique within one statement.
    QString idBanco;
    QDate data;
    qint64 centavos = 0; // positive for a credit, negative for a debit
    // An amount finer than the cent (investment and money-market statements), as the bank
    // wrote it with a point for the decimals ("1234.5678"); `centavos` then holds it rounded
    // to the cent. Empty for an amount of whole cents. Such an amount pays no invoice.
    QString valorExato;
    QString descricao; // name and memo as the bank wrote them
    int linha = 0;     // first line of the transaction in the file (1-based), 0 if unknown

    bool credito() const { return centavos > 0; }
};

// A statement read from one file.
struct TExtrato {
    QString arquivo; // the file's name, without its folder, as messages show it
    QList<TLancamento> lancamentos;
    // Balance lines ("Saldo Anterior", "S A L D O") a CSV carries with an amount: not
    // transactions, left out, and counted for the preview to say so.
    int saldosIgnorados = 0;
    // The CSV lines with a date that are not balances, with an amount or not: when there are
    // some and none has an amount, the amount column chosen is the wrong one.
    int linhasComData = 0;

    int creditos() const;
    int debitos() const;

    // Banks do repeat a transaction identifier now and then (and a CSV may hold the same line
    // twice, for two payments alike): the second one of a kind gets "#2" appended, the third
    // "#3", so every transaction keeps an identifier of its own and reading the same file
    // again gives the same identifiers.
    void distinguirRepetidos();
};

// A statement file that cannot be read: the text names the file and, where it is known, the
// line, and says what is wrong, in words the user can act on.
class ErroExtrato : public std::runtime_error {
public:
    ErroExtrato(const QString &arquivo, int linha, const QString &motivo);

    QString arquivo() const { return FArquivo; }
    int linha() const { return FLinha; }
    QString motivo() const { return FMotivo; }
    QString mensagem() const { return QString::fromUtf8(what()); }

private:
    QString FArquivo;
    int FLinha;
    QString FMotivo;
};

// Amounts as the preview shows them: "R$ 1.234,50", "-R$ 50,00".
QString textoCentavos(qint64 centavos);
// A transaction's amount as the preview shows it: to the cent, or with every decimal the
// bank wrote ("R$ 1.234,5678").
QString textoValor(const TLancamento &lancamento);
