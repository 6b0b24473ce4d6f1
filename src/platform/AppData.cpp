#include "platform/AppData.h"

#include "platform/AppDataSystem.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace platform {

namespace {

QString withTrailingSlash(QString path) {
    path = QDir::fromNativeSeparators(path);
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

} // namespace

bool isPackaged() {
    return !detail::packagedDataFolder().isEmpty();
}

AppDataInfo appData() {
    const QString packagedFolder = detail::packagedDataFolder();
    AppDataInfo info{QString(), !packagedFolder.isEmpty()};

    const QString overridden = qEnvironmentVariable("TALVO_DATA_DIR");
    if (!overridden.trimmed().isEmpty())
        info.path = QDir(overridden).absolutePath();
    else if (info.packaged)
        info.path = packagedFolder;
    else
        info.path = detail::executableFolder();

    info.path = withTrailingSlash(info.path);
    QDir().mkpath(info.path);
    return info;
}

void openFolder(const QString &path) {
    if (path.trimmed().isEmpty())
        detail::openDefaultFileManager();
    else
        detail::openInFileManager(path);
}

bool iniciarArquivo(const QString &path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace platform
