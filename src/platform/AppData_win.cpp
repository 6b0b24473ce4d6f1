// On Windows a program counts as packaged when it runs with a package identity (MSIX, as
// installed from the Microsoft Store); its data then lives in the package's LocalState.
// Plain C++ on the Windows API: the Qt side of the data folder is in AppData.cpp.
#include "platform/AppDataSystem.h"

#include <iterator>
#include <string>

#include <windows.h>

#include <exdisp.h>
#include <shellapi.h>
#include <shlobj.h>

namespace platform::detail {

namespace {

// wchar_t is UTF-16 on Windows, so the two string kinds hold the same code units.
std::wstring wide(const std::u16string &s) {
    return std::wstring(s.begin(), s.end());
}

std::u16string utf16(const wchar_t *s, std::size_t n) {
    return std::u16string(s, s + n);
}

std::u16string environmentVariable(const wchar_t *name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return {};
    std::wstring value(size, L'\0');
    const DWORD n = GetEnvironmentVariableW(name, value.data(), size);
    return n < size ? utf16(value.data(), n) : std::u16string();
}

} // namespace

std::u16string executableFolder() {
    // Long paths: grow the buffer until the whole name fits.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    const std::size_t slash = buffer.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return {};
    return utf16(buffer.data(), slash);
}

std::u16string packagedDataFolder(const std::u16string &) {
    // Looked up at run time: Windows 7 lacks the function (a program importing it would not
    // start there), and not every SDK declares it.
    using FamilyNameFunction = LONG(WINAPI *)(UINT32 *, PWSTR);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto familyName = kernel
                                ? reinterpret_cast<FamilyNameFunction>(reinterpret_cast<void (*)()>(
                                      GetProcAddress(kernel, "GetCurrentPackageFamilyName")))
                                : nullptr;
    if (!familyName)
        return {};
    UINT32 length = 256;
    wchar_t name[256 + 1] = {};
    if (familyName(&length, name) != ERROR_SUCCESS)
        return {};
    const std::u16string family = utf16(name, std::char_traits<wchar_t>::length(name));
    if (family.empty())
        return {};
    return environmentVariable(L"LocalAppData") + u"\\Packages\\" + family + u"\\LocalState\\";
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

bool abrirEnderecoNoShell(const std::u16string &endereco) {
    const std::wstring arquivo = wide(endereco);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW pedido{};
    pedido.cbSize = sizeof pedido;
    // No dialog of the shell's own when nothing handles the address: the caller says so and
    // offers what to do instead.
    pedido.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    pedido.lpVerb = L"open";
    pedido.lpFile = arquivo.c_str();
    pedido.nShow = SW_SHOWNORMAL;
    const bool iniciado = ShellExecuteExW(&pedido) != FALSE;
    if (SUCCEEDED(com))
        CoUninitialize();
    if (!iniciado)
        return false;
    if (!pedido.hProcess)
        return true; // handed to a program already running
    // A handler that cannot do its job ends at once with an error code (Wine's winebrowser
    // finding no browser does in under a tenth of a second); one that works keeps running, or
    // passes the address to a running copy of itself and ends with 0.
    DWORD codigo = STILL_ACTIVE;
    if (WaitForSingleObject(pedido.hProcess, 700) == WAIT_OBJECT_0 &&
        !GetExitCodeProcess(pedido.hProcess, &codigo))
        codigo = STILL_ACTIVE;
    CloseHandle(pedido.hProcess);
    return codigo == STILL_ACTIVE || codigo == 0;
}

} // namespace platform::detail
