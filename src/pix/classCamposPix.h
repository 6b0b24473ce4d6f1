#pragma once

#include <QString>

// How the fields of a Pix request are brought into payload form before TPayload builds the
// payload. Every place that builds a payload from stored or typed fields uses these, so the
// same data gives the same payload wherever it is shared.
namespace pix {

// The key in payload form for the type the user chose (pix::lerChave), not for what
// detection would say. A key the rule refuses is only cleaned of punctuation:
// TELEFONE loses "(", ")", "-" and blanks and gains "+55" unless it starts with "+"; EMAIL
// and ALEATORIA are lower-cased in the ASCII range (ALEATORIA also trimmed); CPF and CNPJ
// lose ".", "-" and "/". Any other type leaves the key as it is.
QString normalizarChave(const QString &chave, const QString &tipo);

// An amount as TPayload::GerarPayload reads it in any locale: up to 15 significant digits,
// "," as the decimal separator, no thousands marks.
QString textoValor(double valor);

} // namespace pix
