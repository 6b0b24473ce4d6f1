#pragma once

// Per-system pieces behind AppData.h, defined in AppData_<system>.cpp.

#include <QString>

namespace platform::detail {

// The data folder of a packaged installation, or an empty string when not packaged.
QString packagedDataFolder();

// The folder that holds the running executable.
QString executableFolder();

// Hands `path` (never blank) to the system's file manager.
void openInFileManager(const QString &path);

// Shows a file-manager window when no path is given.
void openDefaultFileManager();

} // namespace platform::detail
