#pragma once

#include <QByteArray>
#include <QString>

namespace apipix {

// What an error answer of the API says, in Portuguese, for a person: the HTTP status, and from
// an RFC 7807 problem document its title, detail and violations (each "propriedade: razão").
// Whatever the body holds (no JSON, other JSON, huge texts) the result is a bounded, printable
// text; nothing of it is trusted as markup.
QString mensagemDoProblema(int status, const QByteArray &corpo);

// A text from outside cut to `maximo` characters, control characters turned into spaces.
QString textoSeguro(const QString &texto, int maximo = 300);

} // namespace apipix
