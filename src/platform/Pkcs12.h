#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {

// What a PKCS#12 (.p12/.pfx) file holds, read by the system itself: the certificate with its
// private key, and any other certificates, all DER. Needed where Qt's TLS back-end cannot read
// PKCS#12 (Schannel in this Qt); elsewhere it says so and Qt reads the file.
struct ConteudoPkcs12 {
    bool ok = false;
    QByteArray certificado;
    QList<QByteArray> outros;
    QByteArray chaveRsa; // PKCS#1 RSAPrivateKey, DER
    QString erro;
};
ConteudoPkcs12 lerPkcs12(const QByteArray &arquivo, const QByteArray &senha);

} // namespace platform
