/*
 * Reads nothing: ok stays false and erro says Qt handles the file.
 */
#include "platform/Pkcs12System.h"

namespace platform::detail {

Pkcs12Bruto lerPkcs12(const std::string &, const std::string &) {
    Pkcs12Bruto c;
    c.erro = u"Aqui o PKCS#12 é lido pelo próprio Qt.";
    return c;
}

} // namespace platform::detail
