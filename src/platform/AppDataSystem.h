#pragma once

// Per-system pieces behind AppData.h, defined in AppData_<system>.cpp. Plain C++ and UTF-16
// text, so that the Windows file compiles without a Windows build of Qt and can be checked
// with a cross compiler on any machine.

#include <string>

namespace platform::detail {

// The data folder of a packaged installation, or an empty string when not packaged.
// `executableFolder` is the folder the running program lies in.
std::u16string packagedDataFolder(const std::u16string &executableFolder);

// The folder that holds the running executable, as the system reports it.
std::u16string executableFolder();

// Shows a file-manager window when no path is given.
void openDefaultFileManager();

#ifdef _WIN32
// Opens a web or mail address with the program the system runs for its scheme: that program's
// registered command line, or the shell's "open" verb where only the shell knows the program
// (never for an address longer than the shell takes). False when no program handles it, or the
// program started for it ended within a moment with a non-zero exit code.
bool abrirEnderecoNoShell(const std::u16string &endereco);
// How long a started program is watched for such an end (700 ms; tests on a loaded machine
// allow more).
void definirEsperaDoPrograma(int ms);
#endif

} // namespace platform::detail
