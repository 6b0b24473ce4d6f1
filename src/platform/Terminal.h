#pragma once

// The console a command-line program writes to. Plain C++, so that the Windows file compiles
// without a Windows build of Qt.

#include <cstddef>

namespace platform {

// Whether standard output / standard error is an interactive terminal (not a file or a pipe).
bool saidaEhTerminal();
bool errosEhTerminal();

// Readies the console for UTF-8 text and for colour sequences (ANSI/VT). Returns whether
// colour sequences written to standard output will be understood rather than shown.
bool prepararTerminal();

// Whether standard output (erros: standard error) is a Windows console, which takes text as
// UTF-16 through escreverNoConsole: bytes written to it are read in the console's code page,
// whatever the program asked for. Always false elsewhere, where terminals read UTF-8.
bool ehConsole(bool erros);

// Writes `n` UTF-16 code units to the console of ehConsole (WriteConsoleW). False when the
// stream is no console or the console refused the text.
bool escreverNoConsole(bool erros, const char16_t *texto, std::size_t n);

} // namespace platform
