#pragma once

// What the bank connection's tests share: the certificates the test run made, and whether this
// system can present a client certificate at all.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

inline QString pastaCertificados() {
    return qEnvironmentVariable("TALVO_CERTS_APIPIX");
}

inline QByteArray lerArquivo(const QString &nome) {
    QFile f(pastaCertificados() + u'/' + nome);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("falta o certificado de teste %s", qPrintable(nome));
    return f.readAll();
}

// Wine 8's CertFindChainInStore is a stub, so Qt's Schannel back-end cannot present a client
// certificate there; on Windows itself it can.
inline bool semTlsMutuo() {
#ifdef Q_OS_WIN
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}
