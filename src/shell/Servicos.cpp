/*
 * Holds borrowed pointers to the shared objects and links the activity log to the registered log
 * control. Registering replaces the three pointers and the one signal connection together, and
 * withdrawing is registering nulls. Nothing here follows the objects' lifetime, so they must be
 * withdrawn before they are destroyed.
 */
#include "shell/Servicos.h"

#include "pix/classPayload.h"

#include <QObject>

namespace servicos {
namespace {
TMemoLog *sLog = nullptr;
TPayload *sPayload = nullptr;
TIdiomaCaptions *sCaptions = nullptr;
QMetaObject::Connection sAssinatura;
} // namespace

void registrar(TMemoLog *log, TPayload *payload, TIdiomaCaptions *captions) {
    sLog = log;
    sPayload = payload;
    sCaptions = captions;
    // The log control shows every line of the activity log, whoever wrote it.
    QObject::disconnect(sAssinatura);
    if (log) {
        // The lambda has no receiver object, so Qt does not end this connection when the control
        // dies; the disconnect above does.
        sAssinatura = QObject::connect(
            &registro::Atividade::instancia(), &registro::Atividade::linhaAdicionada,
            [log](TLogColor cor, const QString &texto, bool comHora) {
                if (log->gMemo)
                    log->LogAdd(cor, texto, comHora);
            });
    }
}

void retirar() {
    registrar(nullptr, nullptr, nullptr);
}

TMemoLog *gLog() {
    return sLog;
}

TPayload &gPayLoad() {
    static TPayload local;
    return sPayload ? *sPayload : local;
}

TIdiomaCaptions *gC() {
    return sCaptions;
}

void logAdd(TLogColor cor, const QString &texto) {
    registro::logAdd(cor, texto);
}

} // namespace servicos
