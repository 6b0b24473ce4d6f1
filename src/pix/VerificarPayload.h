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

// The same for the name, of which the payload carries at most 25 characters.
QString AvisoNomeCortado(const QString &NomeBeneficiario);

// Whether a key typed by a person is one a bank can find (pix::lerChave with no type given).
// Empty when it may be used; else what to correct, in Portuguese.
QString RecusaChave(const QString &ChavePix);
