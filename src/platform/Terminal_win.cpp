// The Windows console shows UTF-8 and colour sequences only when asked to.
#include "platform/Terminal.h"

#include <io.h>
#include <stdio.h>

#include <windows.h>

namespace platform {

bool saidaEhTerminal() {
    return _isatty(_fileno(stdout)) != 0;
}

bool errosEhTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

bool prepararTerminal() {
    SetConsoleOutputCP(CP_UTF8);
    if (!saidaEhTerminal())
        return false;
    HANDLE saida = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD modo = 0;
    if (saida == INVALID_HANDLE_VALUE || !GetConsoleMode(saida, &modo))
        return false;
    if (modo & ENABLE_VIRTUAL_TERMINAL_PROCESSING)
        return true;
    return SetConsoleMode(saida, modo | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

} // namespace platform
