#include "platform/ArquivosSystem.h"

#include <windows.h>

namespace platform::detail {

bool substituirArquivo(const std::u16string &origem, const std::u16string &destino) {
    // One call replaces the file (a plain rename refuses to, and removing first would leave a
    // moment without it); WRITE_THROUGH returns only once the move is on disk.
    return MoveFileExW(reinterpret_cast<const wchar_t *>(origem.c_str()),
                       reinterpret_cast<const wchar_t *>(destino.c_str()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

} // namespace platform::detail
