#include "platform/Terminal.h"

#include <unistd.h>

namespace platform {

bool saidaEhTerminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

bool errosEhTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

bool prepararTerminal() {
    // Terminals here read UTF-8 and colour sequences as they are.
    return saidaEhTerminal();
}

bool ehConsole(bool) {
    return false;
}

bool escreverNoConsole(bool, const char16_t *, std::size_t) {
    return false;
}

} // namespace platform
