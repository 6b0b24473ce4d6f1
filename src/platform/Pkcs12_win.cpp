#include "platform/Pkcs12.h"

#include <windows.h>

#include <ncrypt.h>
#include <wincrypt.h>

namespace platform {

namespace {

QByteArray comprimento(qsizetype n) {
    if (n < 0x80)
        return QByteArray(1, char(n));
    QByteArray b;
    while (n > 0) {
        b.prepend(char(n & 0xff));
        n >>= 8;
    }
    return char(0x80 | b.size()) + b;
}

QByteArray elemento(char tag, const QByteArray &conteudo) {
    return tag + comprimento(conteudo.size()) + conteudo;
}

// A DER INTEGER from the little-endian bytes CryptoAPI writes.
QByteArray inteiro(const BYTE *p, DWORD n) {
    QByteArray b;
    for (DWORD i = 0; i < n; ++i)
        b.prepend(char(p[i]));
    while (b.size() > 1 && b.at(0) == 0)
        b.remove(0, 1);
    if (b.isEmpty())
        b = QByteArray(1, 0);
    if (static_cast<unsigned char>(b.at(0)) & 0x80)
        b.prepend(char(0));
    return elemento(0x02, b);
}

} // namespace

ConteudoPkcs12 lerPkcs12(const QByteArray &arquivo, const QByteArray &senha) {
    ConteudoPkcs12 c;
    CRYPT_DATA_BLOB blob{static_cast<DWORD>(arquivo.size()),
                         reinterpret_cast<BYTE *>(const_cast<char *>(arquivo.constData()))};
    const std::wstring senhaW = QString::fromUtf8(senha).toStdWString();
    // Exportable, so the key can be handed to Qt, which builds its own credentials from it.
    HCERTSTORE loja =
        PFXImportCertStore(&blob, senhaW.c_str(), CRYPT_EXPORTABLE | CRYPT_USER_KEYSET);
    if (!loja) {
        c.erro = QStringLiteral("O Windows não abriu o PKCS#12 (erro %1).").arg(GetLastError());
        return c;
    }
    PCCERT_CONTEXT cert = nullptr;
    QString passo;
    while ((cert = CertEnumCertificatesInStore(loja, cert)) != nullptr) {
        const QByteArray der(reinterpret_cast<const char *>(cert->pbCertEncoded),
                             static_cast<qsizetype>(cert->cbCertEncoded));
        HCRYPTPROV_OR_NCRYPT_KEY_HANDLE prov = 0;
        DWORD espec = 0;
        BOOL liberar = FALSE;
        const bool temChave = c.certificado.isEmpty() &&
                              CryptAcquireCertificatePrivateKey(cert, CRYPT_ACQUIRE_SILENT_FLAG,
                                                                nullptr, &prov, &espec, &liberar);
        if (!temChave)
            passo = QStringLiteral("sem chave (erro %1)").arg(GetLastError());
        if (temChave && espec != CERT_NCRYPT_KEY_SPEC) {
            HCRYPTKEY chave = 0;
            DWORD n = 0;
            // The key may sit under the other slot than the certificate's property says.
            const bool achou = CryptGetUserKey(prov, espec, &chave) ||
                               CryptGetUserKey(prov, AT_KEYEXCHANGE, &chave) ||
                               CryptGetUserKey(prov, AT_SIGNATURE, &chave);
            if (achou && CryptExportKey(chave, 0, PRIVATEKEYBLOB, 0, nullptr, &n)) {
                QByteArray bruto(qsizetype(n), 0);
                BYTE *p = reinterpret_cast<BYTE *>(bruto.data());
                if (CryptExportKey(chave, 0, PRIVATEKEYBLOB, 0, p, &n) &&
                    n >= sizeof(BLOBHEADER) + sizeof(RSAPUBKEY)) {
                    const auto *rsa = reinterpret_cast<const RSAPUBKEY *>(p + sizeof(BLOBHEADER));
                    const DWORD b8 = rsa->bitlen / 8, b16 = rsa->bitlen / 16;
                    const BYTE *q = p + sizeof(BLOBHEADER) + sizeof(RSAPUBKEY);
                    if (n >= sizeof(BLOBHEADER) + sizeof(RSAPUBKEY) + 2 * b8 + 5 * b16) {
                        const BYTE *mod = q, *p1 = mod + b8, *p2 = p1 + b16, *e1 = p2 + b16,
                                   *e2 = e1 + b16, *co = e2 + b16, *d = co + b16;
                        const DWORD pubexp = rsa->pubexp;
                        const QByteArray corpo =
                            inteiro(reinterpret_cast<const BYTE *>("\0"), 1) + inteiro(mod, b8) +
                            inteiro(reinterpret_cast<const BYTE *>(&pubexp), 4) + inteiro(d, b8) +
                            inteiro(p1, b16) + inteiro(p2, b16) + inteiro(e1, b16) +
                            inteiro(e2, b16) + inteiro(co, b16);
                        c.chaveRsa = elemento(0x30, corpo);
                        c.certificado = der;
                    }
                }
                SecureZeroMemory(bruto.data(), size_t(bruto.size()));
            } else {
                passo = QStringLiteral("chave não exportável (erro %1)").arg(GetLastError());
            }
            if (chave)
                CryptDestroyKey(chave);
            if (liberar)
                CryptReleaseContext(prov, 0);
            if (!c.certificado.isEmpty())
                continue;
        } else if (liberar && prov) {
            if (espec == CERT_NCRYPT_KEY_SPEC)
                NCryptFreeObject(prov);
            else
                CryptReleaseContext(prov, 0);
        }
        c.outros << der;
    }
    CertCloseStore(loja, 0);
    c.ok = !c.certificado.isEmpty();
    if (!c.ok)
        c.erro = QStringLiteral("O PKCS#12 não traz um certificado com chave privada RSA que o "
                                "Windows consiga ler (%1).")
                     .arg(passo);
    return c;
}

} // namespace platform
