#include "invoices/AbrirEnvio.h"

#include "invoices/EnvioFatura.h"
#include "shell/Servicos.h"
#include "shell/unFrmMsg.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {

// Hands `link` to the system; the log line is written only when something opened it. When
// nothing did, the person is told so and may take `texto` (whole, never cut for a link) to the
// clipboard, to paste it into the chat or the message by hand.
bool abrir(const QString &link, const QString &erro, const QString &colar, const QString &texto,
           const QString &linhaDoLog) {
    if (TEnvioFatura::AbrirLink(link)) {
        servicos::logAdd(lcSucesso, linhaDoLog);
        return true;
    }
    if (perguntar(erro + u"\n\nDeseja copiar o texto, para colá-lo você mesmo "_s + colar + u'?') ==
        6) {
        QGuiApplication::clipboard()->setText(texto);
        servicos::logAdd(lcSucesso, linhaDoLog + u" (texto copiado)"_s);
    }
    return false;
}

} // namespace

namespace envio {

bool porWhatsapp(const QString &telefone, const QString &texto, const QString &registro) {
    return abrir(TEnvioFatura::LinkWhatsapp(telefone, texto),
                 u"Não foi possível abrir o WhatsApp. Verifique se há um navegador ou o "
                 u"WhatsApp instalado neste computador."_s,
                 u"na conversa do WhatsApp"_s, texto,
                 registro + u" por WhatsApp"_s +
                     (TEnvioFatura::TelefoneWhatsapp(telefone).isEmpty() ? u" (escolha o contato)"_s
                                                                         : QString()));
}

bool porEmail(const QString &email, const QString &assunto, const QString &corpo,
              const QString &registro) {
    return abrir(TEnvioFatura::LinkEmail(email, assunto, corpo),
                 u"Não foi possível abrir o programa de e-mail. Verifique se há um programa "
                 u"de e-mail configurado neste computador."_s,
                 u"numa mensagem de e-mail"_s, corpo,
                 registro + u" por e-mail"_s +
                     (TEnvioFatura::EmailSeguro(email).isEmpty() ? u" (escolha o destinatário)"_s
                                                                 : QString()));
}

} // namespace envio
