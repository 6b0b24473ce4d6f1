#include "platform/Arquivos.h"

#include <QDir>

#include <windows.h>

namespace platform {

bool substituirArquivo(const QString &origem, const QString &destino) {
    const QString de = QDir::toNativeSeparators(origem);
    const QString para = QDir::toNativeSeparators(destino);
    // One call replaces the file (QFile::rename refuses to); WRITE_THROUGH returns only once
    // the move, and the contents it moves, are on disk.
    return MoveFileExW(reinterpret_cast<const wchar_t *>(de.utf16()),
                       reinterpret_cast<const wchar_t *>(para.utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

} // namespace platform
