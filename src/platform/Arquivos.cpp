#include "platform/Arquivos.h"

#include "platform/ArquivosSystem.h"

#include <QDir>

namespace platform {

bool substituirArquivo(const QString &origem, const QString &destino) {
    return detail::substituirArquivo(QDir::toNativeSeparators(origem).toStdU16String(),
                                     QDir::toNativeSeparators(destino).toStdU16String());
}

} // namespace platform
