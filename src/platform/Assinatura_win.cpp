// Authenticode: WinVerifyTrust checks the embedded signature and its chain; the signer's
// certificate must then name the publisher. Not built on the Linux machines that run the tests:
// keep it small and check it on Windows before a release.
#include "platform/Assinatura.h"

#include <QDir>

#include <string>

#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

namespace platform {

QString sufixoAssinatura() {
    return QString();
}

ResultadoAssinatura verificarAssinatura(const QString &arquivo, const QString &editor) {
    if (editor.trimmed().isEmpty())
        return {false, QStringLiteral("o editor do programa não está configurado")};

    const std::wstring caminho = QDir::toNativeSeparators(arquivo).toStdWString();
    WINTRUST_FILE_INFO info = {};
    info.cbStruct = sizeof(info);
    info.pcwszFilePath = caminho.c_str();

    WINTRUST_DATA dados = {};
    dados.cbStruct = sizeof(dados);
    dados.dwUIChoice = WTD_UI_NONE;
    dados.fdwRevocationChecks = WTD_REVOKE_NONE;
    dados.dwUnionChoice = WTD_CHOICE_FILE;
    dados.pFile = &info;
    dados.dwStateAction = WTD_STATEACTION_VERIFY;

    GUID acao = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const HWND semJanela = static_cast<HWND>(INVALID_HANDLE_VALUE);
    const LONG estado = WinVerifyTrust(semJanela, &acao, &dados);

    QString assinante;
    if (estado == ERROR_SUCCESS) {
        CRYPT_PROVIDER_DATA *prov = WTHelperProvDataFromStateData(dados.hWVTStateData);
        CRYPT_PROVIDER_SGNR *sgnr =
            prov ? WTHelperGetProvSignerFromChain(prov, 0, FALSE, 0) : nullptr;
        if (sgnr && sgnr->csCertChain > 0 && sgnr->pasCertChain && sgnr->pasCertChain[0].pCert) {
            wchar_t nome[512] = {};
            if (CertGetNameStringW(sgnr->pasCertChain[0].pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0,
                                   nullptr, nome, 512) > 1)
                assinante = QString::fromWCharArray(nome);
        }
    }
    dados.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(semJanela, &acao, &dados);

    if (estado != ERROR_SUCCESS)
        return {false, QStringLiteral("a assinatura digital do arquivo não é válida (0x%1)")
                           .arg(static_cast<unsigned long>(estado), 8, 16, QLatin1Char('0'))};
    if (assinante != editor.trimmed())
        return {false, QStringLiteral("o arquivo foi assinado por \"%1\", não pelo editor do "
                                      "programa")
                           .arg(assinante)};
    return {true, QString()};
}

} // namespace platform
