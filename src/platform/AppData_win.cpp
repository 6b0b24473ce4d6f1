// On Windows a program counts as packaged when it runs with a package identity (MSIX, as
// installed from the Microsoft Store); its data then lives in the package's LocalState.
#include "platform/AppDataSystem.h"

#include <QCoreApplication>
#include <QDir>

#include <iterator>

#include <windows.h>

#include <appmodel.h>
#include <exdisp.h>
#include <shellapi.h>
#include <shlobj.h>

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

// Brings the most recent open file-browser window forward; failing that (none open, no
// handle, any error of the shell's automation), opens a new one.
void openDefaultFileManager() {
    bool shown = false;
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellWindows *windows = nullptr;
    if (SUCCEEDED(
            CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&windows)))) {
        long count = 0;
        if (SUCCEEDED(windows->get_Count(&count)) && count > 0) {
            VARIANT index;
            VariantInit(&index);
            index.vt = VT_I4;
            index.lVal = count - 1;
            IDispatch *item = nullptr;
            if (SUCCEEDED(windows->Item(index, &item)) && item) {
                IWebBrowserApp *browser = nullptr;
                if (SUCCEEDED(item->QueryInterface(IID_PPV_ARGS(&browser)))) {
                    SHANDLE_PTR handle = 0;
                    if (SUCCEEDED(browser->get_HWND(&handle)) && handle) {
                        SetForegroundWindow(reinterpret_cast<HWND>(handle));
                        shown = true;
                    }
                    browser->Release();
                }
                item->Release();
            }
        }
        windows->Release();
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    if (!shown)
        ShellExecuteW(nullptr, L"open", L"explorer.exe", nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace platform::detail
