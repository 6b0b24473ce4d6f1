#include "platform/ArquivosSystem.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform::detail {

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

bool substituirArquivo(const std::u16string &origem, const std::u16string &destino) {
    const QString alvo = QString::fromStdU16String(destino);
    const QByteArray de = QFile::encodeName(QString::fromStdU16String(origem));
    const QByteArray para = QFile::encodeName(alvo);
    // The new contents on disk before the name points at them.
    if (!sincronizar(de, O_RDONLY))
        return false;
    if (::rename(de.constData(), para.constData()) != 0)
        return false;
    // The new name itself on disk; a folder that refuses to be synced has still renamed.
    sincronizar(QFile::encodeName(QFileInfo(alvo).absolutePath()), O_RDONLY | O_DIRECTORY);
    return true;
}

} // namespace platform::detail
