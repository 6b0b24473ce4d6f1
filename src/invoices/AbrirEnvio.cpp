#include "invoices/AbrirEnvio.h"

#include "invoices/EnvioFatura.h"
#include "shell/Servicos.h"
#include "shell/unFrmMsg.h"

using namespace Qt::StringLiterals;

namespace {

// Hands `link` to the system; the log line is written only when something opened it.
bool abrir(const QString &link, const QString &erro, const QString &linhaDoLog) {
    if (!TEnvioFatura::AbrirLink(link)) {
        mostrarErro(erro);
        return false;
    }
    servicos::logAdd(lcSucesso, linhaDoLog);
    return true;
}

} // namespace

namespace envio {

bool porWhatsapp(const QString &telefone, const QString &texto, const QString &registro) {
    return abrir(TEnvioFatura::LinkWhatsapp(telefone, texto),
                 u"Não foi possível abrir o WhatsApp. Verifique se há um navegador ou o "
                 u"WhatsApp instalado neste computador."_s,
                 registro + u" por WhatsApp"_s +
                     (TEnvioFatura::TelefoneWhatsapp(telefone).isEmpty() ? u" (escolha o contato)"_s
                                                                         : QString()));
}

bool porEmail(const QString &email, const QString &assunto, const QString &corpo,
              const QString &registro) {
    return abrir(TEnvioFatura::LinkEmail(email, assunto, corpo),
                 u"Não foi possível abrir o programa de e-mail. Verifique se há um programa "
                 u"de e-mail configurado neste computador."_s,
                 registro + u" por e-mail"_s +
                     (TEnvioFatura::EmailSeguro(email).isEmpty() ? u" (escolha o destinatário)"_s
                                                                 : QString()));
}

} // namespace envio
