#include "platform/ProgramaAberto.h"

#include "platform/ProgramaAbertoSystem.h"

#include <QDir>

#ifdef Q_OS_WIN
#include <QWinEventNotifier>
#endif

namespace platform {

namespace {

// "C:\Users\Ana\AppData\Local\Programs\Talvo" -> "c:/users/ana/appdata/local/programs/talvo":
// a name may hold no backslash after its namespace, and the installer folds case the same way.
QString pastaNoNome(const QString &pasta) {
    QString nome = pasta;
    nome.replace(u'\\', u'/');
    return QDir::cleanPath(nome).toLower();
}

} // namespace

QString ProgramaAberto::nomeDaMarca(const QString &pastaDoPrograma) {
    return QStringLiteral("Local\\Talvo.aberto:") + pastaNoNome(pastaDoPrograma);
}

QString ProgramaAberto::nomeDoPedido(const QString &pastaDoPrograma) {
    return QStringLiteral("Local\\Talvo.encerrar:") + pastaNoNome(pastaDoPrograma);
}

ProgramaAberto::ProgramaAberto(const QString &pastaDoPrograma, QObject *parent) : QObject(parent) {
    const detail::MarcaDeExecucao m =
        detail::criarMarcaDeExecucao(nomeDaMarca(pastaDoPrograma).toStdU16String(),
                                     nomeDoPedido(pastaDoPrograma).toStdU16String());
    FMarca = m.marca;
    FPedido = m.pedido;
#ifdef Q_OS_WIN
    if (FPedido) {
        auto *notificador = new QWinEventNotifier(FPedido, this);
        connect(notificador, &QWinEventNotifier::activated, this,
                &ProgramaAberto::encerramentoPedido);
    }
#endif
}

ProgramaAberto::~ProgramaAberto() {
    // The notifier (a child) stops waiting on the event before its handle closes.
    qDeleteAll(findChildren<QObject *>(Qt::FindDirectChildrenOnly));
    detail::liberarMarcaDeExecucao({FMarca, FPedido});
}

} // namespace platform
