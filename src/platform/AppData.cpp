#include "platform/AppData.h"

#include "platform/AppDataSystem.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QUrl>

namespace platform {

namespace {

QString withTrailingSlash(QString path) {
    path = QDir::fromNativeSeparators(path);
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

QString executableFolder() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::fromNativeSeparators(QString::fromStdU16String(detail::executableFolder()));
}

QString packagedDataFolder() {
    return QString::fromStdU16String(
        detail::packagedDataFolder(QDir::toNativeSeparators(executableFolder()).toStdU16String()));
}

} // namespace

bool isPackaged() {
    return !packagedDataFolder().isEmpty();
}

AppDataInfo appData() {
    const QString packagedFolder = packagedDataFolder();
    AppDataInfo info{QString(), !packagedFolder.isEmpty()};

    const QString overridden = qEnvironmentVariable("TALVO_DATA_DIR");
    if (!overridden.trimmed().isEmpty())
        info.path = QDir(overridden).absolutePath();
    else if (info.packaged)
        info.path = packagedFolder;
    else
        info.path = executableFolder();

    info.path = withTrailingSlash(info.path);
    QDir().mkpath(info.path);
    return info;
}

void openFolder(const QString &path) {
    if (path.trimmed().isEmpty())
        detail::openDefaultFileManager();
    else
        // The desktop's opener: on Windows the shell's "open" verb on the folder (Explorer, or
        // what the user chose for folders).
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool iniciarArquivo(const QString &path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool abrirEndereco(const QUrl &endereco) {
    if (!endereco.isValid() || endereco.scheme().isEmpty())
        return false;
    return QDesktopServices::openUrl(endereco);
}

bool iniciarInstalador(const QString &path) {
#ifdef Q_OS_WIN
    return QProcess::startDetached(path, {QStringLiteral("/S"), QStringLiteral("/atualizar")});
#else
    return iniciarArquivo(path);
#endif
}

} // namespace platform
