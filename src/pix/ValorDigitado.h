#pragma once

#include <QString>

// An amount as a Brazilian user types it, brought into the form the amount fields keep:
// "12,5", " 7,25 " and "1.234,56" (dots as thousands separators) come back as typed; "12.50"
// (a dot before exactly two final digits, no comma) is a decimal point typed out of habit and
// comes back as "12,50". Anything that is no amount (text, "1.5", "inf") gives an empty text.
// Brazilian whatever the locale: the text is read the way its writer meant it.
QString ValorDigitado(const QString &texto);
