#pragma once

#include <QJsonObject>
#include <QString>

namespace db {
class Connection;
}

namespace apipix {

// What applying one received Pix did.
struct PixAplicado {
    enum class Situacao {
        Paga,           // the invoice was open and the amount matched: now paid
        ValorDiferente, // an invoice's txid with another amount: flagged, not paid
        SemFatura,      // no invoice has its txid
        FaturaFechada,  // the invoice was already paid or cancelled
        JaAplicado,     // this endToEndId was applied before: nothing changed
        Invalido,       // the Pix did not have the API's form: nothing recorded
    };
    Situacao situacao = Situacao::Invalido;
    qlonglong idFatura = 0;
    QString texto; // the log line, or why it was left
};

// Applies a Pix the bank reports as received (an element of GET /pix's "pix"), in one
// transaction: the invoice whose charge or static code carries its txid is marked paid, with
// the Pix's `horario` as the day paid, when its amount is the invoice's; the endToEndId is
// recorded, so the same Pix is never applied twice. Writes the log line. Throws db::Error when
// the database fails (nothing changed then).
PixAplicado aplicarPixRecebido(db::Connection &banco, qlonglong idConexao, const QJsonObject &pix);

// Cents from an API amount ("\d{1,10}\.\d{2}"), or -1 when it is not one.
qint64 centavosDaApi(const QString &valor);
// Cents as the API writes them ("50.00").
QString valorDaApi(qint64 centavos);

} // namespace apipix
