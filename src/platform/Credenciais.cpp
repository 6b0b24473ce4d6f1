/*
 * Turns the Qt types of the public secret calls into the plain C++ ones of the per-system
 * functions and converts their answer back, errors included.
 */
#include "platform/Credenciais.h"

#include "platform/AppData.h"
#include "platform/CredenciaisSystem.h"

namespace platform {

namespace {

Segredo converter(const detail::SegredoBruto &b) {
    Segredo s;
    s.ok = b.ok;
    s.naoExiste = b.naoExiste;
    // The explicit size keeps zero bytes, which a binary secret may contain.
    s.valor = QByteArray(b.valor.data(), qsizetype(b.valor.size()));
    s.erro = QString::fromStdU16String(b.erro);
    return s;
}

// Only the Windows store uses this folder; the Linux one ignores the argument.
std::u16string pasta() {
    return appData().path.toStdU16String();
}

} // namespace

Segredo gravarSegredo(const QString &nome, const QByteArray &valor) {
    return converter(detail::gravarSegredo(
        nome.toStdU16String(), std::string(valor.constData(), size_t(valor.size())), pasta()));
}

Segredo lerSegredo(const QString &nome) {
    return converter(detail::lerSegredo(nome.toStdU16String(), pasta()));
}

Segredo apagarSegredo(const QString &nome) {
    return converter(detail::apagarSegredo(nome.toStdU16String(), pasta()));
}

} // namespace platform
