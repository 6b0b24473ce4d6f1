#pragma once

// Per-system pieces behind Arquivos.h, defined in Arquivos_<system>.cpp. Plain C++ and UTF-16
// text, so that the Windows file compiles without a Windows build of Qt.

#include <string>

namespace platform::detail {

// `origem` flushed to disk and renamed over `destino` in one step; false when it failed.
bool substituirArquivo(const std::u16string &origem, const std::u16string &destino);

} // namespace platform::detail
