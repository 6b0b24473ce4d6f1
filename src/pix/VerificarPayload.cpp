#include "pix/VerificarPayload.h"

#include "pix/classPayload.h"

#include <QRegularExpression>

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

QString AvisoCidadeCortada(const QString &CidadeBeneficiario) {
    const QString decomposto = CidadeBeneficiario.normalized(QString::NormalizationForm_KD);
    QString ascii;
    for (QChar c : decomposto) {
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7E)
            ascii.append(c);
    }
    if (ascii.size() <= 15)
        return QString();
    return u"O código Pix leva só 15 caracteres da cidade: vai \"%1\"."_s.arg(ascii.left(15));
}

QString RecusaChave(const QString &ChavePix) {
    const QString chave = ChavePix.trimmed();
    if (chave.isEmpty())
        return u"A chave Pix está vazia. Informe um telefone com DDD, um e-mail, um CPF, um CNPJ "
               u"ou uma chave aleatória."_s;

    const TPayload pix;
    if (chave.contains(u'@')) {
        // One "@", a name before it, and a domain after it with a dot that is neither its first
        // nor its last character: "ana@" and "ana@gmail" reach nobody.
        const qsizetype arroba = chave.indexOf(u'@');
        const QString nome = chave.left(arroba);
        const QString dominio = chave.mid(arroba + 1);
        const qsizetype ponto = dominio.lastIndexOf(u'.');
        const bool valido = !nome.isEmpty() && !dominio.contains(u'@') && ponto > 0 &&
                            ponto < dominio.size() - 1 && !dominio.startsWith(u'.') &&
                            !chave.contains(u' ');
        if (!valido)
            return u"O e-mail \"%1\" não é uma chave Pix válida: falta o nome antes do \"@\" ou "
                   u"um domínio com ponto depois dele (como ana@exemplo.com)."_s.arg(chave);
        return QString();
    }

    // Written with CPF or CNPJ punctuation, the text is meant as one: with wrong check digits
    // it is a mistyped document, not a telephone number.
    static const QRegularExpression formaCpf(uR"(^\d{3}\.\d{3}\.\d{3}-\d{2}$)"_s);
    static const QRegularExpression formaCnpj(uR"(^\d{2}\.\d{3}\.\d{3}/\d{4}-\d{2}$)"_s);
    QString digitos = chave;
    digitos.removeIf([](QChar c) { return c < u'0' || c > u'9'; });
    if (formaCpf.match(chave).hasMatch() && !pix.ValidarCPF(digitos))
        return u"O CPF %1 não é válido: confira os dígitos (os dois últimos não conferem com os "
               u"outros)."_s.arg(chave);
    if (formaCnpj.match(chave).hasMatch() && !pix.ValidarCNPJ(digitos))
        return u"O CNPJ %1 não é válido: confira os dígitos (os dois últimos não conferem com os "
               u"outros)."_s.arg(chave);
    return QString();
}
