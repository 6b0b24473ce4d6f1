#pragma once

#include <QString>

// Whether a payload may be handed to a person (shown, copied, printed, drawn as a QR code).
// TPayload builds whatever it is given; banks refuse some of what it builds, and a refused
// code must never reach a customer looking like a good one.
//
// ChavePix and Valor are the key and the amount text exactly as passed to
// TPayload::GerarPayload; Payload is what it returned. The result is empty when the payload
// may be handed out, else a message in Portuguese for the user saying what to change.
QString VerificarPayload(const QString &ChavePix, const QString &Valor, const QString &Payload);

// A warning, not a refusal: the name is blank once brought into payload form (empty, blanks,
// or only characters a payload cannot carry), so the payload says "n/i" where the payer's bank
// shows who receives. Empty when the name goes in.
QString AvisoNomeBeneficiario(const QString &NomeBeneficiario);

// The payload carries at most 15 characters of the city (after accents are taken off). Empty
// when the whole city goes in; else a note naming what goes in, for the field where it is typed.
QString AvisoCidadeCortada(const QString &CidadeBeneficiario);

// Whether a key typed by a person is one a bank can find, checked before it is rewritten into
// payload form (which would turn a mistyped CPF into a telephone number). Empty when it may be
// used; else what to correct, in Portuguese. Refused: an empty key; a text written as a CPF
// ("123.456.789-09") or a CNPJ ("12.345.678/0001-95") whose check digits do not hold; an e-mail
// without a name before its "@" or without a domain with a dot after it.
QString RecusaChave(const QString &ChavePix);
