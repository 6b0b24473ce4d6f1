// On Linux a program counts as packaged when a sandboxing package manager runs it (Flatpak,
// Snap) or when it lives in a folder the user cannot write to (a system install), since
// then the package manager, not the program, updates it and its own folder cannot hold data.
#include "platform/AppDataSystem.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <unistd.h>

namespace platform::detail {

QString executableFolder() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // No application object yet: ask the kernel where our executable is.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

QString packagedDataFolder() {
    const bool sandboxed = !qEnvironmentVariable("FLATPAK_ID").isEmpty() ||
                           QFileInfo::exists(QStringLiteral("/.flatpak-info")) ||
                           !qEnvironmentVariable("SNAP").isEmpty();
    const QByteArray exeFolder = QFile::encodeName(executableFolder());
    const bool systemInstall = ::access(exeFolder.constData(), W_OK) != 0;
    if (!sandboxed && !systemInstall)
        return QString();

    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.local/share/Talvo");
    return folder;
}

void openInFileManager(const QString &path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void openDefaultFileManager() {
    openInFileManager(QDir::homePath());
}

} // namespace platform::detail
