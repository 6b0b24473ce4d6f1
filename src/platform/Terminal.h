#pragma once

// The console a command-line program writes to. Plain C++, so that the Windows file compiles
// without a Windows build of Qt.

namespace platform {

// Whether standard output / standard error is an interactive terminal (not a file or a pipe).
bool saidaEhTerminal();
bool errosEhTerminal();

// Readies the console for UTF-8 text and for colour sequences (ANSI/VT). Returns whether
// colour sequences written to standard output will be understood rather than shown.
bool prepararTerminal();

} // namespace platform
