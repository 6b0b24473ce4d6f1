#pragma once

#include <QString>

// An amount as a Brazilian user types it, read the same way wherever one is typed (the QR
// window, the invoices, the command line), whatever the machine's locale.
//
// Accepted: "12", "12,5", "12,50", " 7,25 ", "10," (a comma with no cents), "R$ 10,50" (the
// currency in front), "1.234,56" (dots grouping thousands), "1.234" and
// "12.50" (a dot before exactly two final digits and no comma is a decimal point typed out of
// habit). Refused, each with its own message: text that is no amount ("abc", "12,5O", "1.5",
// "inf"), a negative amount, more than two decimal places, and more than a payload carries.
// An empty text is no refusal: it means "no amount", the payer types it.
struct ValorLido {
    bool vazio = false;
    // The amount with "," as decimal separator and no thousands marks ("1234,56"), which is
    // how TPayload::GerarPayload reads it in any locale; "0" when nothing was typed.
    QString texto;
    // The amount in cents: exact, unlike a double.
    qint64 centavos = 0;
    // Empty when the amount was read; else what the user should change, in Portuguese.
    QString erro;

    bool ok() const { return erro.isEmpty(); }
    double reais() const { return double(centavos) / 100.0; }
};

ValorLido LerValor(const QString &texto);

// The amount text of LerValor, or an empty text when it is refused or empty.
QString ValorDigitado(const QString &texto);
