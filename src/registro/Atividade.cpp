/*
 * Relays each log line to whatever is connected to its signal, through one object built on first
 * use.
 */
#include "registro/Atividade.h"

namespace registro {

Atividade &Atividade::instancia() {
    static Atividade log;
    return log;
}

void Atividade::adicionar(TLogColor cor, const QString &texto, bool comHora) {
    emit linhaAdicionada(cor, texto, comHora);
}

} // namespace registro
