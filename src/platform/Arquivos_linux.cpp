#include "platform/Arquivos.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

bool sincronizar(const QByteArray &caminho, int flags) {
    const int fd = ::open(caminho.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

bool substituirArquivo(const QString &origem, const QString &destino) {
    const QByteArray de = QFile::encodeName(origem);
    const QByteArray para = QFile::encodeName(destino);
    // The new contents on disk before the name points at them.
    if (!sincronizar(de, O_RDONLY))
        return false;
    if (::rename(de.constData(), para.constData()) != 0)
        return false;
    // The new name itself on disk; a folder that refuses to be synced has still renamed.
    sincronizar(QFile::encodeName(QFileInfo(destino).absolutePath()), O_RDONLY | O_DIRECTORY);
    return true;
}

} // namespace platform
