#include "pix/VerificarPayload.h"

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
