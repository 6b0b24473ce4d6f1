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

namespace {

HANDLE fluxo(bool erros) {
    return GetStdHandle(erros ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
}

} // namespace

bool ehConsole(bool erros) {
    DWORD modo = 0;
    const HANDLE h = fluxo(erros);
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &modo) != 0;
}

bool escreverNoConsole(bool erros, const char16_t *texto, std::size_t n) {
    const HANDLE h = fluxo(erros);
    // wchar_t is UTF-16 on Windows. Large texts go in pieces: a console takes only so much
    // in one call.
    const auto *resto = reinterpret_cast<const wchar_t *>(texto);
    while (n > 0) {
        DWORD pedaco = DWORD(n < 8192 ? n : 8192);
        if (pedaco < n && resto[pedaco - 1] >= 0xD800 && resto[pedaco - 1] <= 0xDBFF)
            --pedaco; // a pair of surrogates stays together
        DWORD escritos = 0;
        if (!WriteConsoleW(h, resto, pedaco, &escritos, nullptr) || escritos == 0)
            return false;
        resto += escritos;
        n -= escritos;
    }
    return true;
}

} // namespace platform
