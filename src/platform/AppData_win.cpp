// On Windows a program counts as packaged when it runs with a package identity (MSIX, as
// installed from the Microsoft Store); its data then lives in the package's LocalState.
#include "platform/AppDataSystem.h"

#include <QCoreApplication>
#include <QDir>

#include <windows.h>

#include <appmodel.h>
#include <shellapi.h>

namespace platform::detail {

QString executableFolder() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    wchar_t buffer[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    const QString exe = QString::fromWCharArray(buffer, int(n));
    return QDir::fromNativeSeparators(exe).section(u'/', 0, -2);
}

QString packagedDataFolder() {
    UINT32 length = 256;
    wchar_t name[256 + 1] = {};
    if (GetCurrentPackageFamilyName(&length, name) != ERROR_SUCCESS)
        return QString();
    const QString family = QString::fromWCharArray(name);
    if (family.isEmpty())
        return QString();
    return qEnvironmentVariable("LocalAppData") + QStringLiteral("\\Packages\\") + family +
           QStringLiteral("\\LocalState\\");
}

void openInFileManager(const QString &path) {
    const std::wstring argument = QDir::toNativeSeparators(path).toStdWString();
    ShellExecuteW(nullptr, L"open", L"explorer.exe", argument.c_str(), nullptr, SW_SHOWNORMAL);
}

void openDefaultFileManager() {
    ShellExecuteW(nullptr, L"open", L"explorer.exe", nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace platform::detail
