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
