// The named mutex the installer looks for, and the event through which it asks the program to
// end. Both live in the session's namespace ("Local\"), as the installer runs in the same one.
#include "platform/ProgramaAbertoSystem.h"

#include <windows.h>

namespace platform::detail {

namespace {

std::wstring wide(const std::u16string &s) {
    return std::wstring(s.begin(), s.end());
}

} // namespace

MarcaDeExecucao criarMarcaDeExecucao(const std::u16string &nomeMarca,
                                     const std::u16string &nomePedido) {
    MarcaDeExecucao m;
    // Not owned: only its existence matters, and it goes with the last handle, when the
    // process ends however it ends.
    m.marca = CreateMutexW(nullptr, FALSE, wide(nomeMarca).c_str());
    m.pedido = CreateEventW(nullptr, FALSE, FALSE, wide(nomePedido).c_str());
    return m;
}

void liberarMarcaDeExecucao(const MarcaDeExecucao &m) {
    if (m.pedido)
        CloseHandle(m.pedido);
    if (m.marca)
        CloseHandle(m.marca);
}

} // namespace platform::detail
