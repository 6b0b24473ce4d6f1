#include "platform/InstanciaUnica.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>

namespace platform {

namespace {

constexpr char kRespostaOk[] = "ok\n";
constexpr char kRespostaDesconhecido[] = "?\n";
// A request is one short line; anything longer is not a copy of this program talking.
constexpr qint64 kMaiorPedido = 64;
// A connection that says nothing is let go after this long.
constexpr int kEsperaPeloPedidoMs = 5000;
constexpr int kPausaEntreTentativasMs = 100;

QString pastaCanonica(const QString &pasta) {
    const QFileInfo info(pasta);
    const QString canonica = info.canonicalFilePath();
    const QString caminho =
        canonica.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonica;
#ifdef Q_OS_WIN
    // Windows names "C:\Dados" and "c:\dados" as one folder.
    return caminho.toLower();
#else
    return caminho;
#endif
}

} // namespace

QString InstanciaUnica::arquivoDaTravaPara(const QString &pasta) {
    return QDir(pasta).filePath(QStringLiteral("talvo.lock"));
}

QString InstanciaUnica::nomeDoCanalPara(const QString &pasta) {
    const QByteArray hash =
        QCryptographicHash::hash(pastaCanonica(pasta).toUtf8(), QCryptographicHash::Sha256);
    // A short name: on Unix it becomes a socket file whose whole path has a small limit.
    return QStringLiteral("talvo-") + QString::fromLatin1(hash.toHex().left(32));
}

InstanciaUnica::InstanciaUnica(const QString &pasta, QObject *parent)
    : QObject(parent), FNomeDoCanal(nomeDoCanalPara(pasta)), FTrava(arquivoDaTravaPara(pasta)) {
    // No age makes a lock stale: a copy may run for weeks. Only a lock whose process is gone
    // (killed, or the machine went down) is.
    FTrava.setStaleLockTime(0);
}

InstanciaUnica::~InstanciaUnica() {
    // The channel closes before the lock goes, so that a start that takes the lock next never
    // finds this copy still answering.
    delete FServidor;
    FServidor = nullptr;
}

bool InstanciaUnica::ouvindo() const {
    return FServidor && FServidor->isListening();
}

InstanciaUnica::Resultado InstanciaUnica::iniciar(int esperaMs) {
    QElapsedTimer relogio;
    relogio.start();
    for (;;) {
        // tryLock takes a stale lock over by itself. A lock file it cannot read (a copy killed
        // while writing it) it never judges stale; removing one fails while its holder runs,
        // since the holder keeps the file locked.
        if (FTrava.tryLock(0)) {
            escutar();
            return Resultado::Primeira;
        }
        if (FTrava.error() != QLockFile::LockFailedError)
            return Resultado::SemTrava;
        qint64 pid = 0;
        QString host, aplicacao;
        if (!FTrava.getLockInfo(&pid, &host, &aplicacao) && FTrava.removeStaleLockFile())
            continue;

        const qint64 resta = esperaMs - relogio.elapsed();
        if (resta <= 0)
            return Resultado::SemResposta;
        if (pedirParaMostrar(static_cast<int>(resta)))
            return Resultado::Entregue;
        // Nobody answered. tryLock judges a lock by its process id alone, and an id is reused:
        // under Wine the first process of a session always gets the same one, so a copy killed
        // there leaves a lock naming the next start's own id, which then looks alive for ever.
        // Removing the file succeeds only when no process holds it (a running copy keeps it
        // open and locked, from its start on), so a lock of this machine that can be removed is
        // stale whatever id it names. Another machine's lock (a shared folder) is left alone;
        // host names know no case (Windows writes its own in capitals).
        if (host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0 &&
            FTrava.removeStaleLockFile())
            continue;
        if (relogio.elapsed() >= esperaMs)
            return Resultado::SemResposta;
        QThread::msleep(kPausaEntreTentativasMs);
    }
}

bool InstanciaUnica::escutar() {
    auto *servidor = new QLocalServer(this);
    // Only the same user may reach the channel: another user's process has no business asking
    // this copy for anything.
    servidor->setSocketOptions(QLocalServer::UserAccessOption);
    // A channel left behind by a killed copy would stop listen(); the lock says the name is
    // this copy's now.
    QLocalServer::removeServer(FNomeDoCanal);
    if (!servidor->listen(FNomeDoCanal)) {
        // The copy still runs guarded by the lock; a later start only cannot bring it forward.
        qWarning("Talvo: canal local %s indisponível: %s", qUtf8Printable(FNomeDoCanal),
                 qUtf8Printable(servidor->errorString()));
        delete servidor;
        return false;
    }
    FServidor = servidor;
    connect(FServidor, &QLocalServer::newConnection, this, &InstanciaUnica::novaConexao);
    return true;
}

void InstanciaUnica::novaConexao() {
    while (QLocalSocket *conexao = FServidor->nextPendingConnection()) {
        connect(conexao, &QLocalSocket::disconnected, conexao, &QObject::deleteLater);
        connect(conexao, &QLocalSocket::readyRead, this, [this, conexao] { lerPedido(conexao); });
        QTimer::singleShot(kEsperaPeloPedidoMs, conexao, [conexao] {
            conexao->abort();
            conexao->deleteLater();
        });
    }
}

void InstanciaUnica::lerPedido(QLocalSocket *conexao) {
    if (!conexao->canReadLine()) {
        if (conexao->bytesAvailable() > kMaiorPedido) {
            conexao->abort();
            conexao->deleteLater();
        }
        return;
    }
    const QByteArray pedido = conexao->readLine(kMaiorPedido + 1).trimmed();
    const bool conhecido = pedido == kPedidoMostrar;
    if (conhecido)
        emit pedidoRecebido(QString::fromLatin1(pedido));
    // Answered after the request was carried out: the later start ends only then. The later
    // start closes the channel once it has read the answer: closing it from this side can throw
    // away an answer not yet read (a Windows pipe disconnected by its server drops what is in
    // it), and the later start would then ask again. A start that never closes it is let go by
    // the timer above.
    conexao->write(conhecido ? kRespostaOk : kRespostaDesconhecido);
    conexao->flush();
}

bool InstanciaUnica::pedirParaMostrar(int esperaMs) {
    QElapsedTimer relogio;
    relogio.start();
    const auto resta = [&] { return std::max<int>(0, esperaMs - int(relogio.elapsed())); };

    QLocalSocket canal;
    canal.connectToServer(FNomeDoCanal);
    if (!canal.waitForConnected(resta()))
        return false;
    canal.write(QByteArray(kPedidoMostrar) + '\n');
    if (!canal.waitForBytesWritten(resta()))
        return false;
    QByteArray resposta;
    while (!resposta.contains('\n') && resposta.size() <= kMaiorPedido) {
        if (!canal.waitForReadyRead(resta())) {
            resposta += canal.readAll();
            break;
        }
        resposta += canal.readAll();
    }
    return resposta == kRespostaOk;
}

} // namespace platform
