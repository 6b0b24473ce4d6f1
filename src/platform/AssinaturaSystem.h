#pragma once

#include <string>

// Per-system piece behind Assinatura.h on Windows, defined in Assinatura_win.cpp. Plain C++, so
// that the Windows file compiles without a Windows build of Qt; Assinatura.cpp wraps it.
namespace platform::detail {

// Checks the file's Authenticode signature and its chain with WinVerifyTrust. Returns the
// system's status (0 when the signature is valid); `assinante` then holds the display name of
// the signer's certificate.
long verificarAuthenticode(const std::wstring &caminho, std::wstring &assinante);

} // namespace platform::detail
