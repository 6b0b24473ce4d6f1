// On Linux a program counts as packaged when a package manager installed it and keeps it up to
// date: a build made for a distribution package (marked when it is compiled, since root, who
// installs and may also run it, can write to /usr), a sandboxing package manager (Flatpak,
// Snap), or a folder the user cannot write to (a system install). Its own folder then cannot,
// or must not, hold data, and the package manager, not the program, updates it.
#include "platform/AppDataSystem.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <unistd.h>

namespace platform::detail {

namespace {

#ifdef TALVO_PACKAGED_INSTALL
constexpr bool kPackagedBuild = true;
#else
constexpr bool kPackagedBuild = false;
#endif

} // namespace

std::u16string executableFolder() {
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(exe).absolutePath().toStdU16String();
}

std::u16string packagedDataFolder(const std::u16string &executableFolder) {
    const bool sandboxed = !qEnvironmentVariable("FLATPAK_ID").isEmpty() ||
                           QFileInfo::exists(QStringLiteral("/.flatpak-info")) ||
                           !qEnvironmentVariable("SNAP").isEmpty();
    const QByteArray exeFolder = QFile::encodeName(QString::fromStdU16String(executableFolder));
    const bool systemInstall = ::access(exeFolder.constData(), W_OK) != 0;
    if (!kPackagedBuild && !sandboxed && !systemInstall)
        return {};

    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.local/share/Talvo");
    return folder.toStdU16String();
}

void openDefaultFileManager() {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::homePath()));
}

} // namespace platform::detail
