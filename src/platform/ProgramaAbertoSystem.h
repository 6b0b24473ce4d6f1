#pragma once

// Per-system pieces behind ProgramaAberto.h, defined in ProgramaAberto_<system>.cpp. Plain C++,
// so that the Windows file compiles without a Windows build of Qt.

#include <string>

namespace platform::detail {

// Windows: creates (or opens) the named mutex and the named auto-reset event. Either handle is
// null where the system refused it. Elsewhere both are null.
struct MarcaDeExecucao {
    void *marca = nullptr;
    void *pedido = nullptr;
};
MarcaDeExecucao criarMarcaDeExecucao(const std::u16string &nomeMarca,
                                     const std::u16string &nomePedido);
void liberarMarcaDeExecucao(const MarcaDeExecucao &marca);

} // namespace platform::detail
