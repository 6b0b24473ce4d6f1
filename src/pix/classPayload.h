#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Builds Pix "copia e cola" payloads (static BR Code) and classifies, validates and
// formats Pix keys. Holds no state: every operation is a pure function of its arguments,
// except GerarCodigoUnico(), which reads the clock.
class TPayload {
public:
    // Complete payload, CRC included. Never fails and never validates the key; the key goes
    // in as passed, while name, city, identifier and a zero amount are brought into the form
    // that banks and common BR Code readers accept.
    QString GerarPayload(const QString &ChavePix, const QString &NomeBeneficiario,
                         const QString &CidadeBeneficiario, const QString &Valor,
                         const QString &CodigoTransferencia) const;

    // "TELEFONE", "EMAIL", "CPF", "CNPJ", "ALEATORIA", or empty when the key rule
    // (pix/RegraChave.h) refuses the text.
    QString DetectarTipoPix(const QString &Valor) const;
    bool ValidarCPF(const QString &CPF) const;
    bool ValidarCNPJ(const QString &CNPJ) const;
    // The key as it must be written into the payload; a refused key unchanged.
    QString FormatarParaPix(const QString &Valor) const;
    // The key as shown to people (captions, documents). A text the key rule refuses (a
    // customer's landline on an invoice) is laid out by its digits.
    QString FormatarBonito(const QString &Valor) const;

    // Amount in payload form ("-1234.56"), or "0.00" when the text is not a number. Reads the
    // text in the user's locale with "," as decimal separator; every "." is a thousands mark.
    static QString FormatMoeda(const QString &Texto);
    // Upper-case base 36 of the seconds since 2021-01-01 00:00:00 local time.
    static QString GerarCodigoUnico();
    static QString GerarCodigoUnico(const QDateTime &agora);
    // Length in UTF-16 code units, zero-filled to at least two digits.
    static QString FormatarTamanho(const QString &texto);
    // CRC-16/CCITT-FALSE over the low byte of each UTF-16 code unit, four upper-case hex digits.
    static QString CalcularCRC16(const QString &texto);

    // The key types in the order every type list shows them.
    static QStringList tiposChave();

    // Only A-Z change: a key's other characters must reach the bank as typed.
    static QString minusculasAscii(QString texto);
};
