#pragma once

#include "cli/ComandosCli.h"

// The commands that talk to the bank through its API Pix: banco (adicionar, listar, testar,
// remover), cobrar, recebidos, devolver. Each waits for the bank's answers; a network or TLS
// failure ends with 1 and its message.
namespace cli {

// Whether `comando` is one of these; then `codigo` is its exit code.
bool executarBanco(const QString &comando, const QStringList &resto, Terminal &t, int &codigo);

} // namespace cli
