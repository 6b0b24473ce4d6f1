#pragma once

// Per-system pieces behind Pkcs12.h, defined in Pkcs12_<system>.cpp. Plain C++, so that the
// Windows file compiles without a Windows build of Qt.

#include <string>
#include <vector>

namespace platform::detail {

struct Pkcs12Bruto {
    bool ok = false;
    std::string certificado; // DER
    std::vector<std::string> outros;
    std::string chaveRsa; // PKCS#1 RSAPrivateKey, DER
    std::u16string erro;
};
Pkcs12Bruto lerPkcs12(const std::string &arquivo, const std::string &senha);

} // namespace platform::detail
