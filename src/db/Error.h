#pragma once

#include <QString>

#include <stdexcept>

namespace db {

// Every failure of the data-access layer. What the user reads (`what()`, `message()`) says in
// Portuguese what failed and why, naming at most the database's file: never SQL, a table or
// SQLite's own English text. Those go into `detalhe()`, for the activity log and for tests.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message, int sqliteCode = 0, const QString &detalhe = {},
                   const QString &motivo = {})
        : std::runtime_error(message.toStdString()), FCode(sqliteCode), FDetalhe(detalhe),
          FMotivo(motivo) {}

    QString message() const { return QString::fromUtf8(what()); }
    // The failure in full, SQL and the database's message included; the message when there
    // is nothing more.
    QString detalhe() const { return FDetalhe.isEmpty() ? message() : FDetalhe; }
    // Why it failed, without what was being done ("o banco de dados ... está somente para
    // leitura"), for a caller that says what it was doing itself; the message when unknown.
    QString motivo() const { return FMotivo.isEmpty() ? message() : FMotivo; }
    // The SQLite result code, extended where SQLite gives one (SQLITE_CONSTRAINT_UNIQUE,
    // SQLITE_NOTADB, ...; `code & 0xff` is the primary code), or 0.
    int sqliteCode() const { return FCode; }
    // A UNIQUE, NOT NULL, CHECK or foreign key rule refused the change (SQLITE_CONSTRAINT).
    bool violouRestricao() const { return (FCode & 0xff) == 19; }

private:
    int FCode;
    QString FDetalhe;
    QString FMotivo;
};

} // namespace db
