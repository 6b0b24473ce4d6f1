// The package manager replaces a running program safely here: nothing to tell it.
#include "platform/ProgramaAbertoSystem.h"

namespace platform::detail {

MarcaDeExecucao criarMarcaDeExecucao(const std::u16string &, const std::u16string &) {
    return {};
}

void liberarMarcaDeExecucao(const MarcaDeExecucao &) {}

} // namespace platform::detail
