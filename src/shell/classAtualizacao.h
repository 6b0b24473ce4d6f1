#pragma once

#include <QString>

#include "TalvoVersao.h"

// What the update check and the self-update share: the program's own build number, where the
// update server is, whose signature an installer must carry, and reading a small text over HTTP.
//
// Every address and the publisher are settings. Each has a default compiled in (the CMake cache
// variable of the same name) and is overridden at run time by the environment variable of that
// name when it is set and not blank, so that tests and a staging server can point the program
// elsewhere:
//   TALVO_UPDATE_URL             base address of the update server (http:// or https://)
//   TALVO_UPDATE_BUILD_PATH      path of the current-build file on it
//   TALVO_UPDATE_INSTALLER_PATH  path of the installer on it
//   TALVO_UPDATE_PUBLISHER       the publisher whose signature an installer must carry: on Windows
//                                the signer's certificate subject name, elsewhere the minisign
//                                public key (base64)
// A path is resolved against the base address as a link would be, so a full address in a path
// setting stands on its own (the installer may live on another host).
namespace atualizacao {

constexpr int kBuildAtual = TALVO_BUILD;

QString enderecoServidor();
QString caminhoBuildAtual();
QString caminhoInstalador();
QString editor();

QString enderecoBuildAtual();
QString enderecoInstalador();
// The installer's file name as the server names it (setup_talvo.exe, talvo_amd64.deb).
QString nomeArquivoInstalador();

// How long a request may go without any answer or data before it counts as failed: 15000 ms for
// the check, 60000 ms between two pieces of a download. Tests shorten them.
int tempoLimiteConexaoMs();
int tempoLimiteDownloadMs();
void definirTemposLimite(int conexaoMs, int downloadMs);

} // namespace atualizacao

// GET `url` and return its body, decoded as UTF-8 and without surrounding blanks and control
// characters, when the server answers 200; "erro" for any other status, a time-out or any error.
// Waits in a local event loop, so the windows keep painting and answering meanwhile.
QString navegarHTTP(const QString &url);
