#pragma once

#include <QString>

namespace platform {

struct ResultadoAssinatura {
    bool valida = false;
    QString motivo; // why it failed, for the log; empty when valid
};

// The suffix of the detached signature that travels beside a download ("<address><suffix>",
// saved as "<file><suffix>"), or empty where the signature is embedded in the file itself
// (Authenticode on Windows). The update code fetches it when not empty, so it stays the same on
// every system.
QString sufixoAssinatura();

// Checks that `arquivo` was signed by the publisher and has not changed since.
// `editor` is the publisher's identity: on Windows the subject name of the Authenticode signer's
// certificate; elsewhere the publisher's minisign public key (its base64 line, or the whole
// .pub file). A blank identity accepts nothing. Reads the signature from
// `arquivo + sufixoAssinatura()` where there is one. Never throws.
ResultadoAssinatura verificarAssinatura(const QString &arquivo, const QString &editor);

} // namespace platform
