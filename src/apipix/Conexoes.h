#pragma once

#include "apipix/ClienteApiPix.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace db {
class Connection;
}
namespace storage {
struct RegistroConexao;
}

namespace apipix {

// A connection as the user sets it up: what the bank gave (addresses, client credentials and
// the client certificate) and which stored keys charge through it. The secrets live here only
// on their way to the system's credential store.
struct NovaConexao {
    QString nome, url, urlToken, clientId;
    QByteArray clientSecret;
    QByteArray certificado;  // the .p12/.pfx file, or a PEM certificate
    QByteArray chavePrivada; // PEM, with a PEM certificate; empty with PKCS#12
    QByteArray senha;        // of the PKCS#12 file or of an encrypted PEM key; may be empty
    QByteArray ca;           // extra CA certificates, PEM; may be empty
    QStringList chaves;      // Pix keys as stored in tbchaves
};

// Why `url` cannot be a connection's address (https:// with a host), or empty.
QString recusaDeEndereco(const QString &url);

// Checks and stores a connection: its record in the database, its secrets in the credential
// store. Nothing is kept when any part fails. The reason in Portuguese, or empty when done.
QString adicionarConexao(db::Connection &banco, const NovaConexao &nova);
// Removes the connection `nome` and its secrets. The reason, or empty when done.
QString removerConexao(db::Connection &banco, const QString &nome);

// The credentials of a stored connection, read from the credential store; nothing and the
// reason in `erro` when the store cannot give them.
std::optional<Credenciais> credenciaisDe(const storage::RegistroConexao &conexao, QString &erro);

// The names the connection's secrets have in the credential store.
QStringList nomesDosSegredos(qlonglong idConexao);

} // namespace apipix
