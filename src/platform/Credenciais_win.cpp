/*
 * Keeps each secret as its own file, encrypted by DPAPI for the current Windows user. Writing
 * seals the value, puts it in a temporary file and renames that over the final one; reading loads
 * the file and unseals it; deleting removes it. All three find the file through arquivoDe(), so
 * its name mapping must stay the same or stored secrets become unreachable.
 */
#include "platform/CredenciaisSystem.h"

#include <windows.h>

#include <dpapi.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform::detail {

namespace {

// DPAPI seals each secret with the Windows user's own key; the sealed blob lives in a folder
// of the data folder, under the secret's name written in hexadecimal, so nothing readable is
// on disk.
std::filesystem::path arquivoDe(const std::u16string &nome, const std::u16string &pasta) {
    // Four digits per UTF-16 unit, highest first: "aé" becomes 006100e9. The fixed width keeps
    // different names from sharing a file, and characters that Windows forbids in file names do no
    // harm.
    static const char16_t kHex[] = u"0123456789abcdef";
    std::u16string arquivo;
    for (char16_t c : nome) {
        for (int d = 12; d >= 0; d -= 4)
            arquivo += kHex[(c >> d) & 0xf];
    }
    std::filesystem::path p(std::wstring(pasta.begin(), pasta.end()));
    p /= L"cofre";
    // A failure here is not reported; it shows when a write then cannot open its file.
    std::error_code ec;
    std::filesystem::create_directories(p, ec);
    return p / (std::wstring(arquivo.begin(), arquivo.end()) + L".dpapi");
}

std::u16string numero(unsigned long n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

// Call it straight after the failed DPAPI call, since another system call may overwrite the code
// GetLastError() returns.
std::u16string erroDoSistema(const std::u16string &oque) {
    return u"O cofre de senhas do Windows (DPAPI) falhou ao " + oque + u" (erro " +
           numero(GetLastError()) + u").";
}

const std::u16string kNaoExiste = u"O segredo não está no cofre de senhas do sistema.";

} // namespace

SegredoBruto gravarSegredo(const std::u16string &nome, const std::string &valor,
                           const std::u16string &pasta) {
    SegredoBruto s;
    // DATA_BLOB has only a non-const pointer, hence the cast; CryptProtectData just reads its
    // input.
    DATA_BLOB entrada{static_cast<DWORD>(valor.size()),
                      reinterpret_cast<BYTE *>(const_cast<char *>(valor.data()))};
    DATA_BLOB saida{0, nullptr};
    if (!CryptProtectData(&entrada, L"Talvo", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &saida)) {
        s.erro = erroDoSistema(u"guardar o segredo");
        return s;
    }
    const std::string selado(reinterpret_cast<const char *>(saida.pbData), saida.cbData);
    LocalFree(saida.pbData);
    const std::filesystem::path alvo = arquivoDe(nome, pasta);
    std::filesystem::path temp = alvo;
    // Written beside the target, so the previous secret stays in place until the rename replaces
    // it.
    temp += L".novo";
    {
        // The block closes the stream before the rename, as Windows would refuse to move a file
        // still open here.
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        f.write(selado.data(), std::streamsize(selado.size()));
        if (!f) {
            s.erro = u"Não foi possível gravar o segredo selado.";
            return s;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, alvo, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        s.erro = u"Não foi possível gravar o segredo selado.";
        return s;
    }
    s.ok = true;
    return s;
}

SegredoBruto lerSegredo(const std::u16string &nome, const std::u16string &pasta) {
    SegredoBruto s;
    const std::filesystem::path alvo = arquivoDe(nome, pasta);
    std::ifstream f(alvo, std::ios::binary);
    if (!f) {
        s.naoExiste = true;
        s.erro = kNaoExiste;
        return s;
    }
    std::string selado((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    DATA_BLOB entrada{static_cast<DWORD>(selado.size()), reinterpret_cast<BYTE *>(selado.data())};
    DATA_BLOB saida{0, nullptr};
    if (!CryptUnprotectData(&entrada, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &saida)) {
        s.erro = erroDoSistema(u"abrir o segredo");
        return s;
    }
    s.valor.assign(reinterpret_cast<const char *>(saida.pbData), saida.cbData);
    // The plain text DPAPI allocated is wiped before the memory goes back; `valor` keeps its own
    // copy.
    SecureZeroMemory(saida.pbData, saida.cbData);
    LocalFree(saida.pbData);
    s.ok = true;
    return s;
}

SegredoBruto apagarSegredo(const std::u16string &nome, const std::u16string &pasta) {
    SegredoBruto s;
    std::error_code ec;
    const std::filesystem::path alvo = arquivoDe(nome, pasta);
    if (!std::filesystem::exists(alvo, ec)) {
        s.naoExiste = true;
        s.erro = kNaoExiste;
        return s;
    }
    s.ok = std::filesystem::remove(alvo, ec);
    if (!s.ok)
        s.erro = u"Não foi possível apagar o segredo.";
    return s;
}

} // namespace platform::detail
