/*
 * Finds the program's data folder and hands files, folders and addresses to the system. The folder
 * is computed from the environment and the per-system functions on each call. An address goes
 * through QDesktopServices and, on Windows once the opener is installed, comes back within the
 * same call to its slot, whose answer abrirEndereco reads from the shared g_abridor. Installing
 * needs an existing application object.
 */
#include "platform/AppData.h"

#include "platform/AppDataSystem.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QPointer>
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

// applicationDirPath() needs the application object; before one exists, the system is asked
// directly.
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
    // A value of blanks counts as unset. A relative one is resolved against the current directory,
    // so a later change of that directory would change the result.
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

namespace {

// The handler QDesktopServices calls, at once and on this thread, for the schemes it is
// registered for; it keeps the system's answer, which openUrl itself does not pass back.
class AbridorDoShell : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool chamado = false;
    bool aberto = false;

public slots:
    // Registered by its name as text: a rename here compiles, but breaks the opener at run time
    // unless setUrlHandler gets the new name too.
    void abrir(const QUrl &endereco) {
        chamado = true;
#ifdef Q_OS_WIN
        aberto =
            detail::abrirEnderecoNoShell(endereco.toString(QUrl::FullyEncoded).toStdU16String());
#else
        aberto = false;
        Q_UNUSED(endereco);
#endif
    }
};

// Becomes null by itself when the application deletes the opener, so no dangling pointer is read
// afterwards.
QPointer<AbridorDoShell> g_abridor;

} // namespace

bool abrirEndereco(const QUrl &endereco) {
    if (!endereco.isValid() || endereco.scheme().isEmpty())
        return false;
    // Measured as encoded, since that is the form handed on: a space counts as 3 characters (%20),
    // "é" as 6 (%C3%A9). Exactly 2000 still passes.
    if (endereco.toString(QUrl::FullyEncoded).size() > kMaiorEndereco)
        return false;
    // Cleared first, or an answer left from an earlier address would be taken for this one when
    // another handler has since taken over the scheme.
    if (g_abridor)
        g_abridor->chamado = false;
    const bool aceito = QDesktopServices::openUrl(endereco);
    if (g_abridor && g_abridor->chamado)
        return g_abridor->aberto;
    return aceito;
}

void instalarAbridorDeEnderecos() {
#ifdef Q_OS_WIN
    if (g_abridor || !QCoreApplication::instance())
        return;
    g_abridor = new AbridorDoShell(QCoreApplication::instance());
    for (const char *esquema : {"http", "https", "mailto"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(esquema), g_abridor, "abrir");
#endif
}

bool iniciarInstalador(const QString &path) {
#ifdef Q_OS_WIN
    // Detached, so the installer outlives this process.
    return QProcess::startDetached(path, {QStringLiteral("/S"), QStringLiteral("/atualizar")});
#else
    return iniciarArquivo(path);
#endif
}

} // namespace platform

#include "AppData.moc"
