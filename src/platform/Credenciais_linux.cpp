#include "platform/Credenciais.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

namespace platform {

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

Segredo esperar(QKeychain::Job &job) {
    job.setAutoDelete(false);
    // Never the plain-text file QtKeychain can fall back to.
    job.setInsecureFallback(false);
    QEventLoop laco;
    QObject::connect(&job, &QKeychain::Job::finished, &laco, &QEventLoop::quit);
    job.start();
    laco.exec(QEventLoop::ExcludeUserInputEvents);
    Segredo s;
    s.ok = job.error() == QKeychain::NoError;
    s.naoExiste = job.error() == QKeychain::EntryNotFound;
    if (!s.ok)
        s.erro = s.naoExiste ? QStringLiteral("O segredo não está no cofre de senhas do sistema.")
                             : mensagem(job.error(), job.errorString());
    return s;
}

} // namespace

Segredo gravarSegredo(const QString &nome, const QByteArray &valor) {
    QKeychain::WritePasswordJob job(kServico);
    job.setKey(nome);
    job.setBinaryData(valor);
    return esperar(job);
}

Segredo lerSegredo(const QString &nome) {
    QKeychain::ReadPasswordJob job(kServico);
    job.setKey(nome);
    Segredo s = esperar(job);
    if (s.ok)
        s.valor = job.binaryData();
    return s;
}

Segredo apagarSegredo(const QString &nome) {
    QKeychain::DeletePasswordJob job(kServico);
    job.setKey(nome);
    return esperar(job);
}

} // namespace platform
