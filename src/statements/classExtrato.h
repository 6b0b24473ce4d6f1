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
    QString descricao;   // name and memo as the bank wrote them
    int linha = 0;       // first line of the transaction in the file (1-based), 0 if unknown

    bool credito() const { return centavos > 0; }
};

// A statement read from one file.
struct TExtrato {
    QString arquivo; // the file's name, without its folder, as messages show it
    QList<TLancamento> lancamentos;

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
