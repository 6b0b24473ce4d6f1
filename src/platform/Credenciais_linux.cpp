/*
 * Stores, reads and deletes secrets through QtKeychain jobs kept on the stack. Each public
 * function fills in a job's key, and its data when writing, then hands it to esperar(), which runs
 * it to the end and turns its outcome into a SegredoBruto. The folder argument has no use here.
 */
#include "platform/CredenciaisSystem.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

namespace platform::detail {

namespace {

const QString kServico = QStringLiteral("Talvo");

QString mensagem(QKeychain::Error e, const QString &texto) {
    switch (e) {
    case QKeychain::NoBackendAvailable:
        return QStringLiteral("Não há um cofre de senhas do sistema (Secret Service) em "
                              "funcionamento nesta sessão; o segredo não foi gravado nem lido. "
                              "Abra o chaveiro da sessão (GNOME Keyring ou KWallet) e tente de "
                              "novo.");
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        return QStringLiteral("O cofre de senhas do sistema recusou o acesso ao segredo.");
    default:
        return QStringLiteral("O cofre de senhas do sistema falhou: %1").arg(texto);
    }
}

SegredoBruto esperar(QKeychain::Job &job) {
    // The job belongs to the caller's stack frame, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    // Never the plain-text file QtKeychain can fall back to.
    job.setInsecureFallback(false);
    // Jobs answer asynchronously, so a local event loop holds the caller until finished() arrives.
    // Timers and other non-input events still run meanwhile, so code elsewhere in the program can
    // execute before this returns; clicks and keys wait.
    QEventLoop laco;
    QObject::connect(&job, &QKeychain::Job::finished, &laco, &QEventLoop::quit);
    job.start();
    laco.exec(QEventLoop::ExcludeUserInputEvents);
    SegredoBruto s;
    s.ok = job.error() == QKeychain::NoError;
    s.naoExiste = job.error() == QKeychain::EntryNotFound;
    // A missing entry is a failure as well: `ok` stays false and `naoExiste` tells it apart from a
    // store that failed.
    if (!s.ok)
        s.erro = (s.naoExiste ? QStringLiteral("O segredo não está no cofre de senhas do sistema.")
                              : mensagem(job.error(), job.errorString()))
                     .toStdU16String();
    return s;
}

} // namespace

SegredoBruto gravarSegredo(const std::u16string &nome, const std::string &valor,
                           const std::u16string &) {
    QKeychain::WritePasswordJob job(kServico);
    job.setKey(QString::fromStdU16String(nome));
    job.setBinaryData(QByteArray(valor.data(), qsizetype(valor.size())));
    return esperar(job);
}

SegredoBruto lerSegredo(const std::u16string &nome, const std::u16string &) {
    QKeychain::ReadPasswordJob job(kServico);
    job.setKey(QString::fromStdU16String(nome));
    SegredoBruto s = esperar(job);
    if (s.ok) {
        const QByteArray v = job.binaryData();
        s.valor.assign(v.constData(), size_t(v.size()));
    }
    return s;
}

SegredoBruto apagarSegredo(const std::u16string &nome, const std::u16string &) {
    QKeychain::DeletePasswordJob job(kServico);
    job.setKey(QString::fromStdU16String(nome));
    return esperar(job);
}

} // namespace platform::detail
