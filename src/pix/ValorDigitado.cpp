#include "pix/ValorDigitado.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The most a payload's amount object holds: 13 characters, "9999999999.99".
constexpr qint64 kMaxCentavos = 999'999'999'999;

QString mensagemNaoEValor(const QString &texto) {
    return u"O valor \"%1\" não é um valor em reais. Escreva-o na forma brasileira (ex.: 10,50 ou "
           u"1.234,56)."_s.arg(texto.trimmed());
}

} // namespace

ValorLido LerValor(const QString &texto) {
    ValorLido r;
    // "R$ 10" is how an amount is written on every price tag: the currency is no part of it.
    static const QRegularExpression moeda(uR"(^([+-]?)\s*R\$\s*)"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    const QString limpo = texto.trimmed().replace(moeda, u"\\1"_s);
    if (limpo.isEmpty() && !texto.trimmed().isEmpty()) {
        r.erro = mensagemNaoEValor(texto); // "R$" and no amount
        return r;
    }
    if (limpo.isEmpty()) {
        r.vazio = true;
        r.texto = u"0"_s;
        return r;
    }

    // Whole reais, written plainly or grouped by thousands with dots; then the decimals after
    // a comma (none at all in "10,"), or exactly two after a dot when there is no comma.
    static const QRegularExpression forma(
        uR"(^([+-]?)(\d+|\d{1,3}(?:\.\d{3})+)?(?:,(\d*)|\.(\d{2}))?$)"_s);
    const QRegularExpressionMatch m = forma.match(limpo);
    const QString inteira = m.captured(2);
    const QString decimais = m.hasCaptured(3) ? m.captured(3) : m.captured(4);
    if (!m.hasMatch() || (inteira.isEmpty() && decimais.isEmpty())) {
        r.erro = mensagemNaoEValor(texto);
        return r;
    }
    if (m.captured(1) == u"-"_s) {
        r.erro = u"O valor não pode ser negativo. Informe um valor positivo ou 0 (zero) para que "
                 u"o pagador digite o valor."_s;
        return r;
    }
    if (decimais.size() > 2) {
        r.erro = u"O valor \"%1\" tem mais de duas casas decimais: os centavos têm só duas, como "
                 u"em 12,50."_s.arg(limpo);
        return r;
    }

    QString digitos = inteira;
    digitos.remove(u'.');
    while (digitos.size() > 1 && digitos.startsWith(u'0'))
        digitos.remove(0, 1);
    if (digitos.isEmpty())
        digitos = u"0"_s;
    const QString centavosTexto = decimais.leftJustified(2, u'0');
    // Longer than the largest amount cannot be converted without overflow: refuse it first.
    if (digitos.size() > 10) {
        r.erro = u"O valor é grande demais para um QR Pix: o máximo é 9.999.999.999,99."_s;
        return r;
    }
    r.centavos = digitos.toLongLong() * 100 + centavosTexto.toLongLong();
    if (r.centavos > kMaxCentavos) {
        r.erro = u"O valor é grande demais para um QR Pix: o máximo é 9.999.999.999,99."_s;
        return r;
    }
    r.texto = decimais.isEmpty() ? digitos : digitos + u',' + centavosTexto;
    return r;
}

QString ValorDigitado(const QString &texto) {
    const ValorLido v = LerValor(texto);
    return v.ok() && !v.vazio ? v.texto : QString();
}
