#include "shell/Servicos.h"

#include "pix/classPayload.h"

namespace servicos {
namespace {
TMemoLog *sLog = nullptr;
TPayload *sPayload = nullptr;
TIdiomaCaptions *sCaptions = nullptr;
} // namespace

void registrar(TMemoLog *log, TPayload *payload, TIdiomaCaptions *captions) {
    sLog = log;
    sPayload = payload;
    sCaptions = captions;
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
    if (sLog)
        sLog->LogAdd(cor, texto, true);
}

} // namespace servicos
