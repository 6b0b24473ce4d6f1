#pragma once

// Per-system pieces behind Credenciais.h, defined in Credenciais_<system>.cpp. Plain C++, so
// that the Windows file compiles without a Windows build of Qt.

#include <string>

namespace platform::detail {

struct SegredoBruto {
    bool ok = false;
    bool naoExiste = false;
    std::string valor;
    std::u16string erro;
};

// `pasta` is the data folder (with its final separator), where Windows keeps the sealed blobs.
SegredoBruto gravarSegredo(const std::u16string &nome, const std::string &valor,
                           const std::u16string &pasta);
SegredoBruto lerSegredo(const std::u16string &nome, const std::u16string &pasta);
SegredoBruto apagarSegredo(const std::u16string &nome, const std::u16string &pasta);

} // namespace platform::detail
