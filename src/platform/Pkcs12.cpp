/*
 * Bridges Qt callers to the system's PKCS#12 reader by copying QByteArray input into std::string
 * and each result field back.
 */
#include "platform/Pkcs12.h"

#include "platform/Pkcs12System.h"

namespace platform {

namespace {

// The explicit size keeps zero bytes, common in DER, from ending the copy early.
QByteArray bytes(const std::string &s) {
    return QByteArray(s.data(), qsizetype(s.size()));
}

} // namespace

ConteudoPkcs12 lerPkcs12(const QByteArray &arquivo, const QByteArray &senha) {
    detail::Pkcs12Bruto b =
        detail::lerPkcs12(std::string(arquivo.constData(), size_t(arquivo.size())),
                          std::string(senha.constData(), size_t(senha.size())));
    ConteudoPkcs12 c;
    c.ok = b.ok;
    c.certificado = bytes(b.certificado);
    for (const std::string &o : b.outros)
        c.outros << bytes(o);
    c.chaveRsa = bytes(b.chaveRsa);
    c.erro = QString::fromStdU16String(b.erro);
    std::fill(b.chaveRsa.begin(), b.chaveRsa.end(), '\0');
    return c;
}

} // namespace platform
