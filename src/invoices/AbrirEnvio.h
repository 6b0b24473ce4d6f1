#pragma once

#include <QString>

// Sending from the invoice windows: the link opened with the system's opener and the log line
// when it opened; when nothing opened it, a clear message that offers to copy the text to the
// clipboard instead. `registro` is the start of the log line ("Fatura 7ps pronta para envio");
// the channel is added to it.
namespace envio {

bool porWhatsapp(const QString &telefone, const QString &texto, const QString &registro);
bool porEmail(const QString &email, const QString &assunto, const QString &corpo,
              const QString &registro);

} // namespace envio
