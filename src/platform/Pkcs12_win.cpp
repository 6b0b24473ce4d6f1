/*
 * Imports a PKCS#12 file into a temporary Windows certificate store and turns its RSA key into
 * PKCS#1 DER. A first pass over the store picks the first certificate whose key can be exported
 * and collects the others; the key blob's little-endian numbers are re-encoded by the small DER
 * helpers. A second pass deletes the key containers the import created, so it must come after
 * every key has been read.
 */
#include "platform/Pkcs12System.h"

#include <windows.h>

#include <ncrypt.h>
#include <wincrypt.h>

namespace platform::detail {

namespace {

// DER length: one byte below 128, otherwise a byte count with the high bit set, then the length in
// big-endian order. 300 (0x012C) becomes 82 01 2C.
std::string comprimento(size_t n) {
    if (n < 0x80)
        return std::string(1, char(n));
    std::string b;
    while (n > 0) {
        b.insert(b.begin(), char(n & 0xff));
        n >>= 8;
    }
    return std::string(1, char(0x80 | b.size())) + b;
}

std::string elemento(char tag, const std::string &conteudo) {
    return std::string(1, tag) + comprimento(conteudo.size()) + conteudo;
}

// A DER INTEGER from the little-endian bytes CryptoAPI writes.
std::string inteiro(const BYTE *p, DWORD n) {
    // Inserting at the front reverses the order: 01 00 01 00 becomes 00 01 00 01, then 01 00 01
    // once trimmed.
    std::string b;
    for (DWORD i = 0; i < n; ++i)
        b.insert(b.begin(), char(p[i]));
    while (b.size() > 1 && b[0] == 0)
        b.erase(0, 1);
    if (b.empty())
        b = std::string(1, '\0');
    // DER integers are signed, so a leading byte of 0x80 or more needs a zero before it to stay
    // positive.
    if (static_cast<unsigned char>(b[0]) & 0x80)
        b.insert(b.begin(), '\0');
    return elemento(0x02, b);
}

std::u16string numero(unsigned long n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

} // namespace

Pkcs12Bruto lerPkcs12(const std::string &arquivo, const std::string &senha) {
    Pkcs12Bruto c;
    CRYPT_DATA_BLOB blob{static_cast<DWORD>(arquivo.size()),
                         reinterpret_cast<BYTE *>(const_cast<char *>(arquivo.data()))};
    // The first call only measures. With an explicit input length no terminator is counted; the
    // wstring supplies its own for c_str().
    std::wstring senhaW(
        size_t(MultiByteToWideChar(CP_UTF8, 0, senha.data(), int(senha.size()), nullptr, 0)),
        L'\0');
    MultiByteToWideChar(CP_UTF8, 0, senha.data(), int(senha.size()), senhaW.data(),
                        int(senhaW.size()));
    // Exportable, so the key can be handed to Qt, which builds its own credentials from it.
    HCERTSTORE loja =
        PFXImportCertStore(&blob, senhaW.c_str(), CRYPT_EXPORTABLE | CRYPT_USER_KEYSET);
    if (!loja) {
        c.erro = u"O Windows não abriu o PKCS#12 (erro " + numero(GetLastError()) + u").";
        return c;
    }
    PCCERT_CONTEXT cert = nullptr;
    std::u16string passo;
    // Each call frees the context passed in, so a continue leaks nothing and the loop ends with
    // cert null.
    while ((cert = CertEnumCertificatesInStore(loja, cert)) != nullptr) {
        const std::string der(reinterpret_cast<const char *>(cert->pbCertEncoded),
                              cert->cbCertEncoded);
        HCRYPTPROV_OR_NCRYPT_KEY_HANDLE prov = 0;
        DWORD espec = 0;
        BOOL liberar = FALSE;
        // Once a certificate with its key has been found, the remaining ones skip the key lookup
        // and go to outros.
        const bool temChave = c.certificado.empty() &&
                              CryptAcquireCertificatePrivateKey(cert, CRYPT_ACQUIRE_SILENT_FLAG,
                                                                nullptr, &prov, &espec, &liberar);
        if (!temChave)
            passo = u"sem chave, erro " + numero(GetLastError());
        if (temChave && espec != CERT_NCRYPT_KEY_SPEC) {
            HCRYPTKEY chave = 0;
            DWORD n = 0;
            // The key may sit under the other slot than the certificate's property says.
            const bool achou = CryptGetUserKey(prov, espec, &chave) ||
                               CryptGetUserKey(prov, AT_KEYEXCHANGE, &chave) ||
                               CryptGetUserKey(prov, AT_SIGNATURE, &chave);
            // A null buffer makes this call return only the blob's size in n.
            if (achou && CryptExportKey(chave, 0, PRIVATEKEYBLOB, 0, nullptr, &n)) {
                std::string bruto(size_t(n), '\0');
                BYTE *p = reinterpret_cast<BYTE *>(bruto.data());
                if (CryptExportKey(chave, 0, PRIVATEKEYBLOB, 0, p, &n) &&
                    n >= sizeof(BLOBHEADER) + sizeof(RSAPUBKEY)) {
                    const auto *rsa = reinterpret_cast<const RSAPUBKEY *>(p + sizeof(BLOBHEADER));
                    // For a 2048-bit key b8 is 256 and b16 is 128, so 1152 bytes must follow the
                    // two headers.
                    const DWORD b8 = rsa->bitlen / 8, b16 = rsa->bitlen / 16;
                    const BYTE *q = p + sizeof(BLOBHEADER) + sizeof(RSAPUBKEY);
                    if (n >= sizeof(BLOBHEADER) + sizeof(RSAPUBKEY) + 2 * b8 + 5 * b16) {
                        // Blob order: modulus, two primes, two exponents, coefficient, private
                        // exponent.
                        const BYTE *mod = q, *p1 = mod + b8, *p2 = p1 + b16, *e1 = p2 + b16,
                                   *e2 = e1 + b16, *co = e2 + b16, *d = co + b16;
                        const DWORD pubexp = rsa->pubexp;
                        // PKCS#1 wants version 0 first and the private exponent right after the
                        // public one, so d moves forward from the blob's end.
                        const std::string corpo =
                            inteiro(reinterpret_cast<const BYTE *>("\0"), 1) + inteiro(mod, b8) +
                            inteiro(reinterpret_cast<const BYTE *>(&pubexp), 4) + inteiro(d, b8) +
                            inteiro(p1, b16) + inteiro(p2, b16) + inteiro(e1, b16) +
                            inteiro(e2, b16) + inteiro(co, b16);
                        c.chaveRsa = elemento(0x30, corpo);
                        // Set together with chaveRsa, so a non-empty certificado means the key was
                        // read too.
                        c.certificado = der;
                    }
                }
                SecureZeroMemory(bruto.data(), bruto.size());
            } else {
                passo = u"chave não exportável, erro " + numero(GetLastError());
            }
            if (chave)
                CryptDestroyKey(chave);
            if (liberar)
                CryptReleaseContext(prov, 0);
            // The chosen certificate stays out of outros; one whose key could not be exported
            // falls through and is listed there.
            if (!c.certificado.empty())
                continue;
        } else if (liberar && prov) {
            if (espec == CERT_NCRYPT_KEY_SPEC)
                NCryptFreeObject(prov);
            else
                CryptReleaseContext(prov, 0);
        }
        c.outros.push_back(der);
    }
    // The import left the key in a container of the user's profile; the program keeps its own
    // copy in the credential store, so the container goes.
    cert = nullptr;
    while ((cert = CertEnumCertificatesInStore(loja, cert)) != nullptr) {
        DWORD n = 0;
        if (!CertGetCertificateContextProperty(cert, CERT_KEY_PROV_INFO_PROP_ID, nullptr, &n))
            continue;
        // The structure's name pointers point into this same buffer, so info must outlive prov.
        std::string info(size_t(n), '\0');
        if (!CertGetCertificateContextProperty(cert, CERT_KEY_PROV_INFO_PROP_ID, info.data(), &n))
            continue;
        const auto *prov = reinterpret_cast<const CRYPT_KEY_PROV_INFO *>(info.data());
        if (prov->dwProvType == 0)
            continue;
        HCRYPTPROV apagado = 0;
        // With CRYPT_DELETEKEYSET no usable handle comes back, so there is nothing to release.
        CryptAcquireContextW(&apagado, prov->pwszContainerName, prov->pwszProvName,
                             prov->dwProvType,
                             CRYPT_DELETEKEYSET | (prov->dwFlags & CRYPT_MACHINE_KEYSET));
    }
    CertCloseStore(loja, 0);
    c.ok = !c.certificado.empty();
    // passo holds the last recorded reason, not one for each certificate.
    if (!c.ok)
        c.erro = u"O PKCS#12 não traz um certificado com chave privada RSA que o Windows "
                 u"consiga ler (" +
                 passo + u").";
    return c;
}

} // namespace platform::detail
