#pragma once

#include <QByteArray>
#include <QString>

// Secrets (client secrets, certificate passwords, private keys) kept by the system's credential
// store, never in the program's own files: the Secret Service on Linux (through QtKeychain),
// DPAPI on Windows. Where no store is running the calls fail, saying so; nothing is ever
// written in the clear instead. Every call waits for the store's answer.
namespace platform {

struct Segredo {
    bool ok = false;
    bool naoExiste = false; // reading or deleting a name the store does not hold
    QByteArray valor;       // what was read
    QString erro;           // in Portuguese, when !ok
};

// `nome` identifies the secret within the program's own entries.
Segredo gravarSegredo(const QString &nome, const QByteArray &valor);
Segredo lerSegredo(const QString &nome);
Segredo apagarSegredo(const QString &nome);

} // namespace platform
