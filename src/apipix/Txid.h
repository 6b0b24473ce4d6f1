#pragma once

#include <QString>

namespace apipix {

// A txid for the charge of an invoice: the invoice's identifier, cut to its ASCII letters and
// digits (at most 20), followed by random letters up to 32 characters, so it always has the
// 26 to 35 letters and digits the API asks for and two invoices never share one.
QString gerarTxid(const QString &identificador);

// Whether `txid` has the form the API accepts for a charge's txid.
bool txidValido(const QString &txid);

} // namespace apipix
