#include "pix/ValorDigitado.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

QString ValorDigitado(const QString &texto) {
    const QString limpo = texto.trimmed();

    // Whole reais written plainly or grouped by thousands, then ".dd".
    static const QRegularExpression pontoDecimal(uR"(^[+-]?(?:\d+|\d{1,3}(?:\.\d{3})+)\.\d{2}$)"_s);
    if (pontoDecimal.match(limpo).hasMatch()) {
        QString valor = limpo;
        valor[valor.size() - 3] = u',';
        return valor;
    }

    QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    brasil.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = brasil.toDouble(limpo, &ok);
    // "inf" and "nan" are read by the locale but are no amount anyone can pay.
    if (ok && std::isfinite(v))
        return texto;

    // The locale's own grouping check is loose about where the dots stand; a thousands
    // separator is only one with three digits after it.
    static const QRegularExpression milhares(uR"(^[+-]?\d{1,3}(?:\.\d{3})+(?:,\d+)?$)"_s);
    if (milhares.match(limpo).hasMatch())
        return texto;
    return QString();
}
