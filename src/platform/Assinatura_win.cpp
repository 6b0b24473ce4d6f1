// Authenticode: WinVerifyTrust checks the embedded signature and its chain, and the signer's
// certificate gives the name that Assinatura.cpp compares with the publisher. Compiled here only
// by the MinGW check: keep it small and try it on Windows before a release.
#include "platform/AssinaturaSystem.h"

#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

namespace platform::detail {

long verificarAuthenticode(const std::wstring &caminho, std::wstring &assinante) {
    assinante.clear();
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

    if (estado == ERROR_SUCCESS) {
        CRYPT_PROVIDER_DATA *prov = WTHelperProvDataFromStateData(dados.hWVTStateData);
        CRYPT_PROVIDER_SGNR *sgnr =
            prov ? WTHelperGetProvSignerFromChain(prov, 0, FALSE, 0) : nullptr;
        if (sgnr && sgnr->csCertChain > 0 && sgnr->pasCertChain && sgnr->pasCertChain[0].pCert) {
            wchar_t nome[512] = {};
            if (CertGetNameStringW(sgnr->pasCertChain[0].pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0,
                                   nullptr, nome, 512) > 1)
                assinante = nome;
        }
    }
    dados.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(semJanela, &acao, &dados);
    return estado;
}

} // namespace platform::detail
