#include "invoices/AbrirEnvio.h"

#include "invoices/EnvioFatura.h"
#include "shell/Servicos.h"
#include "shell/unFrmMsg.h"

using namespace Qt::StringLiterals;

namespace envio {

bool porWhatsapp(const QString &telefone, const QString &texto, const QString &registro) {
    if (!TEnvioFatura::AbrirLink(TEnvioFatura::LinkWhatsapp(telefone, texto))) {
        mostrarErro(u"Não foi possível abrir o WhatsApp. Verifique se há um navegador ou o "
                    u"WhatsApp instalado neste computador."_s);
        return false;
    }
    servicos::logAdd(lcSucesso, registro + u" por WhatsApp"_s +
                                    (TEnvioFatura::TelefoneWhatsapp(telefone).isEmpty()
                                         ? u" (escolha o contato)"_s
                                         : QString()));
    return true;
}

bool porEmail(const QString &email, const QString &assunto, const QString &corpo,
              const QString &registro) {
    if (!TEnvioFatura::AbrirLink(TEnvioFatura::LinkEmail(email, assunto, corpo))) {
        mostrarErro(u"Não foi possível abrir o programa de e-mail. Verifique se há um programa "
                    u"de e-mail configurado neste computador."_s);
        return false;
    }
    servicos::logAdd(lcSucesso, registro + u" por e-mail"_s +
                                    (TEnvioFatura::EmailSeguro(email).isEmpty()
                                         ? u" (escolha o destinatário)"_s
                                         : QString()));
    return true;
}

} // namespace envio
