#include "platform/Localidade.h"

#include <QLocale>

void definirLocalidadeBrasileira() {
    // The users are Brazilian whatever their system says; the texts of the windows are too,
    // and a form that reads "12,50" one way on one machine and another way elsewhere would
    // put a wrong amount in a payload.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}
