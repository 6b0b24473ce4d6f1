#pragma once

#include <QString>

class QUrl;

namespace platform {

struct AppDataInfo {
    QString path;  // absolute, '/' separators, always ending in '/'
    bool packaged; // installed through a package manager that also updates it
};

// The folder where the program keeps its own files, created (with its parents) if missing.
// A packaged installation uses the per-user application-data folder, any other the folder of
// the executable. The environment variable TALVO_DATA_DIR, when set and not empty, names the
// folder instead (tests give each case its own folder this way); `packaged` is still reported.
// Evaluated anew on every call. A folder that cannot be created is not reported here: callers
// meet the failure when they use a file in it.
AppDataInfo appData();

// True when this installation is managed by a package system (Flatpak, Snap, a system folder
// the user cannot write to; on Windows, an MSIX/Store package).
bool isPackaged();

// Shows `path` in the desktop's file manager. A blank path shows the user's home folder on
// Linux; on Windows it brings the latest file-browser window forward (or opens one).
// Reports nothing.
void openFolder(const QString &path);

// Starts a file with the program the system associates with it ("open"), in a normal window:
// on Windows an installer runs, on Linux a package goes to the software installer. False when
// the system refused. Goes through QDesktopServices, whose handler for "file" catches it in tests.
bool iniciarArquivo(const QString &path);

// The longest address abrirEndereco hands to the system, in characters: mail programs and
// browsers cut addresses near 2048.
inline constexpr qsizetype kMaiorEndereco = 2000;

// Opens a web or mail address (https:, mailto:) with the program the system associates with
// it, as the address is, without decoding or encoding it again. False when the system refused,
// when nothing handles the address or its handler gave up at once (with the opener of
// instalarAbridorDeEnderecos), when the address is longer than kMaiorEndereco (never handed
// on), or when it is no address. Goes through QDesktopServices, whose handler for the scheme
// catches it in tests.
bool abrirEndereco(const QUrl &endereco);

// On Windows, puts an opener of the program's own in place of Qt's for http:, https: and
// mailto: addresses. It runs the handler's registered command line itself where there is one:
// Qt hands web addresses to the shell's "open" verb, and Wine's shell ends the program on one
// of about a thousand characters (an invoice sent by WhatsApp). And it tells abrirEndereco when
// no program handles an address or the one that does ends at once with an error (Wine's
// browser bridge with no browser behind it, a mail program that is not set up) instead of
// taking that as opened. Called once at start-up; a handler registered later for one of these
// schemes (a test's) takes its place. Does nothing elsewhere.
void instalarAbridorDeEnderecos();

// Starts a downloaded installer that is to replace the running program. On Windows it runs
// silently ("/S /atualizar": it waits for this copy to close, replaces it and starts it again);
// elsewhere the system opens it as any file. Returns false if it could not be started.
bool iniciarInstalador(const QString &path);

} // namespace platform
