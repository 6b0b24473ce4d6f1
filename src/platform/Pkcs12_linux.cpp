#include "platform/Pkcs12.h"

namespace platform {

ConteudoPkcs12 lerPkcs12(const QByteArray &, const QByteArray &) {
    ConteudoPkcs12 c;
    c.erro = QStringLiteral("Aqui o PKCS#12 é lido pelo próprio Qt.");
    return c;
}

} // namespace platform
