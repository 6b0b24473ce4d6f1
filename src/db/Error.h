#pragma once

#include <QString>

#include <stdexcept>

namespace db {

// Every failure of the data-access layer: the text says what failed and where, in the
// user's language, followed by the database's own message when there is one.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message, int sqliteCode = 0)
        : std::runtime_error(message.toStdString()), FCode(sqliteCode) {}

    QString message() const { return QString::fromUtf8(what()); }
    // The SQLite result code, extended where SQLite gives one (SQLITE_CONSTRAINT_UNIQUE,
    // SQLITE_NOTADB, ...; `code & 0xff` is the primary code), or 0.
    int sqliteCode() const { return FCode; }
    // A UNIQUE, NOT NULL, CHECK or foreign key rule refused the change (SQLITE_CONSTRAINT).
    bool violouRestricao() const { return (FCode & 0xff) == 19; }

private:
    int FCode;
};

using DbError = Error;

} // namespace db
