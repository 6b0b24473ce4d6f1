/*
 * Accepts a file on Windows only if its signature verifies and its signer's name equals the
 * configured publisher name, giving a reason for each refusal.
 */
#include "platform/Assinatura.h"

#ifdef _WIN32

#include "platform/AssinaturaSystem.h"

#include <QDir>

// On Windows the signature is embedded in the installer (Authenticode); elsewhere the detached
// minisign check lives in Assinatura_linux.cpp.
namespace platform {

QString sufixoAssinatura() {
    return QString();
}

ResultadoAssinatura verificarAssinatura(const QString &arquivo, const QString &editor) {
    if (editor.trimmed().isEmpty())
        return {false, QStringLiteral("o editor do programa não está configurado")};
    std::wstring assinante;
    const long estado =
        detail::verificarAuthenticode(QDir::toNativeSeparators(arquivo).toStdWString(), assinante);
    // The cast keeps a negative status to eight hex digits: -2146762496 prints as 0x800b0100.
    if (estado != 0)
        return {false, QStringLiteral("a assinatura digital do arquivo não é válida (0x%1)")
                           .arg(static_cast<unsigned long>(estado), 8, 16, QLatin1Char('0'))};
    const QString nome = QString::fromStdWString(assinante);
    // A valid signature whose signer name could not be read leaves `nome` empty, which never
    // equals the non-blank publisher, so it is refused too.
    if (nome != editor.trimmed())
        return {false,
                QStringLiteral("o arquivo foi assinado por \"%1\", não pelo editor do programa")
                    .arg(nome)};
    return {true, QString()};
}

} // namespace platform

#endif
