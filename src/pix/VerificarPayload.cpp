#include "pix/VerificarPayload.h"

#include "pix/RegraChave.h"
#include "pix/classPayload.h"

using namespace Qt::StringLiterals;

namespace {

// Object 54 holds at most 13 characters ("9999999999.99").
constexpr qsizetype kMaxValor = 13;
// Object 26 is at most 99 long and spends 22 on the arrangement name and the key's own
// identifier and length.
constexpr qsizetype kMaxChave = 77;
// Bytes a version 40 symbol holds at level L in byte mode; the payload travels one byte per
// character. Kept here because this layer does not reach the encoder.
constexpr qsizetype kMaxPayload = 2953;

bool soAsciiImprimivel(const QString &texto) {
    for (QChar c : texto) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

} // namespace

QString VerificarPayload(const QString &ChavePix, const QString &Valor, const QString &Payload) {
    const QString valor = TPayload::FormatMoeda(Valor);
    if (valor.startsWith(u'-'))
        return u"O valor não pode ser negativo. Informe um valor positivo ou 0 (zero) para que o "
               u"pagador digite o valor."_s;
    if (valor.size() > kMaxValor)
        return u"O valor é grande demais para um QR Pix: o máximo é 9.999.999.999,99."_s;
    if (!soAsciiImprimivel(ChavePix))
        return u"A chave Pix contém caracteres que os bancos não aceitam (letras acentuadas, "
               u"símbolos especiais ou quebras de linha). Confira a chave."_s;
    if (ChavePix.size() > kMaxChave)
        return u"A chave Pix é longa demais: os bancos aceitam chaves de até %1 caracteres."_s.arg(
            kMaxChave);
    if (Payload.size() > kMaxPayload)
        return u"O código Pix ficou grande demais para caber em um QR Code."_s;
    return QString();
}

QString AvisoNomeBeneficiario(const QString &NomeBeneficiario) {
    // The same reading as the payload's: only what survives as printable ASCII counts.
    const QString decomposto = NomeBeneficiario.normalized(QString::NormalizationForm_KD);
    for (QChar c : decomposto) {
        if (c.unicode() > 0x20 && c.unicode() <= 0x7E)
            return QString();
    }
    return u"O nome do beneficiário está vazio: o código Pix vai com \"n/i\" (não informado) no "
           u"lugar do nome, e o pagador não vê quem recebe."_s;
}

namespace {

// The text as the payload carries it before it is cut: accents off, printable ASCII only.
QString asciiDoPayload(const QString &texto) {
    const QString decomposto = texto.normalized(QString::NormalizationForm_KD);
    QString ascii;
    for (QChar c : decomposto) {
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7E)
            ascii.append(c);
    }
    return ascii;
}

} // namespace

QString AvisoCidadeCortada(const QString &CidadeBeneficiario) {
    const QString ascii = asciiDoPayload(CidadeBeneficiario);
    if (ascii.size() <= 15)
        return QString();
    return u"O código Pix leva só 15 caracteres da cidade: vai \"%1\"."_s.arg(ascii.left(15));
}

QString AvisoNomeCortado(const QString &NomeBeneficiario) {
    const QString ascii = asciiDoPayload(NomeBeneficiario);
    if (ascii.size() <= 25)
        return QString();
    return u"O código Pix leva só 25 caracteres do nome: vai \"%1\"."_s.arg(ascii.left(25));
}

QString RecusaChave(const QString &ChavePix) {
    return pix::lerChave(ChavePix).erro;
}
