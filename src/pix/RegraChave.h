#pragma once

#include <QString>

// What a Pix key is, as banks register it. Every place that takes a key (the QR window, the
// keys window, the invoices, the command line, the payload path) reads it here, so a key is
// accepted, rewritten and refused the same way everywhere.
//
// Accepted, and written in the form the bank's directory holds:
// - CPF and CNPJ with check digits that hold, with or without their punctuation: the digits;
// - a Brazilian mobile number, as people write it (with or without +55, 55 or 0055, a trunk 0
//   before the area code, blanks, dots, dashes, parentheses): "+55", an area code that exists,
//   then nine digits starting with 9;
// - an e-mail with a name before its "@" and a domain with a dot after it: trimmed, A-Z
//   lower-cased;
// - a random key, 32 hexadecimal digits with or without the hyphens of 8-4-4-4-12: hyphenated
//   and lower-cased.
// Eleven or fourteen digits whose check digits fail are a telephone only when they form a
// valid mobile number. Anything else is refused with a message that names the rule it broke.
namespace pix {

struct ChaveLida {
    QString chave; // in payload form; the text as given when refused
    QString tipo;  // "TELEFONE", "EMAIL", "CPF", "CNPJ", "ALEATORIA"; empty when refused
    QString erro;  // empty when accepted; else what to correct, in Portuguese

    bool ok() const { return erro.isEmpty(); }
};

// Reads `texto` as a key of type `tipo`, or of the type it shows when `tipo` is empty or none
// of the key types.
ChaveLida lerChave(const QString &texto, const QString &tipo = QString());

// For a key already stored with its type: empty when it reads as a key of that type (or of the
// type it shows, when none is stored); else why no bank would find it.
QString problemaChaveGuardada(const QString &chave, const QString &tipo);

// Whether `ddd` is a Brazilian area code in use.
bool dddExiste(int ddd);

} // namespace pix
