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

} // namespace platform
