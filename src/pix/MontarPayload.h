#pragma once

#include <QString>

// The one way from the fields a person types or the program stores to a payload that may be
// handed out: the fields are brought into payload form (the key cleaned for its type, the
// amount read as a Brazilian types it, the identifier kept to what a payload carries), the
// payload is built, and what banks refuse is refused. The QR window, the invoices, the reader
// and the command line all go this way, so the same data gives the same code everywhere.
namespace pix {

// A static payload's reference label: ASCII letters and digits, at most this many.
inline constexpr qsizetype kMaxIdentificador = 25;

// The identifier as the payload carries it: only ASCII letters and digits, cut at
// kMaxIdentificador. Blanks, punctuation and accented letters are dropped, not replaced.
QString limparIdentificador(const QString &texto);

// An amount in reais as the program shows it: "R$ 1.234,56", "-R$ 0,50" (thousands dot, two
// decimals, the minus before the currency). From cents it is exact for any sum; a double is
// first rounded to cents, halves away from zero.
QString formatarReais(qint64 centavos);
QString formatarReais(double valor);

struct CamposPix {
    QString chave;         // as typed or stored
    QString tipo;          // the key's type as chosen ("CPF", "TELEFONE", ...)
    QString nome;          // the beneficiary's name
    QString cidade;        // the beneficiary's city
    QString valor;         // the amount as typed; blank means the payer types it
    QString identificador; // as typed or stored
};

struct PayloadPix {
    // The fields as they went into the payload.
    QString chave;
    QString valor;
    QString identificador;
    // The payload; empty when the amount could not be read or banks refuse the code.
    QString payload;
    // What the user must change, in Portuguese: the amount that could not be read, or why
    // banks refuse the code. Empty when the payload may be handed out.
    QString erroValor;
    QString recusa;

    bool ok() const { return erroValor.isEmpty() && recusa.isEmpty(); }
    QString erro() const { return erroValor.isEmpty() ? recusa : erroValor; }
};

// The fields in payload form, without building the payload (erroValor set when the amount
// cannot be read).
PayloadPix limparCampos(const CamposPix &campos);

// The fields cleaned, the payload built and checked.
PayloadPix montarPayload(const CamposPix &campos);

// The same for a stored amount (campos.valor is not read): a double rounded to cents as
// every invoice document rounds it, never refused for its decimals.
PayloadPix montarPayload(const CamposPix &campos, double valor);

} // namespace pix
