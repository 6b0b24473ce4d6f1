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

namespace {

// Wine's shell (8.0) overruns a buffer of its own and ends the program when its "open" verb
// gets an address of about 990 characters or more (measured: every address up to 985 opened;
// the crashes began between 989 and 996 characters, depending on them). Longer addresses never
// reach the shell.
constexpr std::size_t kMaiorNoShell = 900;

// A text value of the registry, environment variables expanded; empty when missing.
std::wstring valorDoRegistro(HKEY raiz, const std::wstring &chave, const wchar_t *nome) {
    DWORD bytes = 0;
    // A REG_EXPAND_SZ value comes back expanded, as REG_SZ.
    const DWORD tipos = RRF_RT_REG_SZ;
    if (RegGetValueW(raiz, chave.c_str(), nome, tipos, nullptr, nullptr, &bytes) != ERROR_SUCCESS ||
        bytes < sizeof(wchar_t))
        return {};
    std::wstring valor(bytes / sizeof(wchar_t), L'\0');
    if (RegGetValueW(raiz, chave.c_str(), nome, tipos, nullptr, valor.data(), &bytes) !=
        ERROR_SUCCESS)
        return {};
    valor.resize(std::char_traits<wchar_t>::length(valor.c_str()));
    return valor;
}

// The command line the system runs to open an address of `esquema`: the program the user chose
// for it, else the scheme's own class. Empty when only the shell knows how (a Store app, a
// handler the shell calls in-process), or the command does not say where the address goes.
std::wstring comandoDoEsquema(const std::wstring &esquema) {
    std::wstring classes[2] = {
        valorDoRegistro(HKEY_CURRENT_USER,
                        L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\" +
                            esquema + L"\\UserChoice",
                        L"ProgId"),
        esquema};
    for (const std::wstring &classe : classes) {
        if (classe.empty())
            continue;
        const std::wstring chave = classe + L"\\shell\\open\\command";
        if (!valorDoRegistro(HKEY_CLASSES_ROOT, chave, L"DelegateExecute").empty())
            return {};
        const std::wstring comando = valorDoRegistro(HKEY_CLASSES_ROOT, chave, nullptr);
        if (!comando.empty())
            return comando.find(L"%1") != std::wstring::npos ? comando : std::wstring();
    }
    return {};
}

// An address that may stand in a command line as one argument: printable ASCII without blanks,
// quotes or the characters a command line or an environment reference would act on. The
// program's own links are percent-encoded and always are.
bool enderecoSeguroNaLinhaDeComando(const std::wstring &endereco) {
    for (wchar_t c : endereco) {
        if (c <= L' ' || c > L'~' || c == L'"' || c == L'^' || c == L'<' || c == L'>' ||
            c == L'|' || c == L'`')
            return false;
    }
    return !endereco.empty();
}

// A handler that cannot do its job ends at once with an error code (Wine's winebrowser finding
// no browser does in under a tenth of a second); one that works keeps running, or passes the
// address to a running copy of itself and ends with 0.
int gEsperaDoProgramaMs = 700;

bool abriu(HANDLE processo) {
    DWORD codigo = STILL_ACTIVE;
    if (WaitForSingleObject(processo, DWORD(gEsperaDoProgramaMs)) == WAIT_OBJECT_0 &&
        !GetExitCodeProcess(processo, &codigo))
        codigo = STILL_ACTIVE;
    CloseHandle(processo);
    return codigo == STILL_ACTIVE || codigo == 0;
}

// Runs the handler's command line itself, as the shell would, with the address for "%1".
bool abrirPeloComando(std::wstring comando, const std::wstring &endereco) {
    for (std::size_t i = comando.find(L"%1"); i != std::wstring::npos;
         i = comando.find(L"%1", i + endereco.size()))
        comando.replace(i, 2, endereco);
    STARTUPINFOW inicio{};
    inicio.cb = sizeof inicio;
    PROCESS_INFORMATION processo{};
    if (!CreateProcessW(nullptr, comando.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &inicio, &processo))
        return false;
    CloseHandle(processo.hThread);
    return abriu(processo.hProcess);
}

bool abrirPeloShell(const std::wstring &endereco) {
    if (endereco.size() > kMaiorNoShell)
        return false;
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW pedido{};
    pedido.cbSize = sizeof pedido;
    // No dialog of the shell's own when nothing handles the address: the caller says so and
    // offers what to do instead.
    pedido.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    pedido.lpVerb = L"open";
    pedido.lpFile = endereco.c_str();
    pedido.nShow = SW_SHOWNORMAL;
    const bool iniciado = ShellExecuteExW(&pedido) != FALSE;
    if (SUCCEEDED(com))
        CoUninitialize();
    if (!iniciado)
        return false;
    if (!pedido.hProcess)
        return true; // handed to a program already running
    return abriu(pedido.hProcess);
}

} // namespace

void definirEsperaDoPrograma(int ms) {
    gEsperaDoProgramaMs = ms;
}

bool abrirEnderecoNoShell(const std::u16string &endereco) {
    const std::wstring texto = wide(endereco);
    const std::size_t doisPontos = texto.find(L':');
    if (doisPontos == std::wstring::npos || doisPontos == 0)
        return false;
    // The handler's own command where there is one: it takes an address of any length the
    // program makes, where the shell may not.
    if (enderecoSeguroNaLinhaDeComando(texto)) {
        const std::wstring comando = comandoDoEsquema(texto.substr(0, doisPontos));
        if (!comando.empty())
            return abrirPeloComando(comando, texto);
    }
    return abrirPeloShell(texto);
}

} // namespace platform::detail
