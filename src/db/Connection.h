#pragma once

#include "db/Error.h"

#include <QObject>
#include <QString>
#include <QVariant>

struct sqlite3;

namespace db {

// One SQLite database connection. Text is exchanged as UTF-16. Every connection carries
// Unicode-aware lower(), upper() and a case-insensitive LIKE (so "Ávila" LIKE 'ávila'),
// plus the collation NOCASE_U.
class Connection : public QObject {
    Q_OBJECT
public:
    enum class OpenMode {
        ReadWrite,   // the file must exist
        Create,      // a missing file is created with UTF-8 text
        CreateUTF16, // a missing file is created with UTF-16 text
        ReadOnly,    // the file must exist; nothing is ever written to it
    };

    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    void setDatabase(const QString &path) { FDatabase = path; }
    QString database() const { return FDatabase; }

    // Opens database(); throws Error naming the file when it cannot be opened or is not a
    // database. A file that is not a database is never written to.
    void open(OpenMode mode = OpenMode::CreateUTF16);
    void close();
    bool isOpen() const { return FDb != nullptr; }
    // Open, and every write refused: opened ReadOnly, or SQLite found the file write-protected
    // (a read-only medium) and fell back to reading it.
    bool isReadOnly() const;

    // Runs one or more statements that return no rows.
    void exec(const QString &sql);
    // Runs one statement with positional (?1…) or named (:name) parameters, returning the
    // first column of the first row (an invalid QVariant when there is no row).
    QVariant scalar(const QString &sql, const QVariantList &params = {});

    // Copies the whole open database into the file `path` (created, or replaced if it is a
    // database) with SQLite's online backup: a consistent picture of the database even while
    // another process writes to it. Throws Error naming `path` when the copy fails; what was
    // written of it is then not a usable database.
    void backupTo(const QString &path);

    qint64 lastInsertRowId() const;
    int changes() const;

    sqlite3 *handle() const { return FDb; }

    // Installs lower, upper, like and NOCASE_U on any SQLite connection. With
    // `likeCaseInsensitive` null, LIKE ignores case; otherwise it reads the flag on each call.
    static void registerUnicodeFunctions(sqlite3 *db, const bool *likeCaseInsensitive = nullptr);

signals:
    void aboutToClose();

private:
    QString FDatabase;
    sqlite3 *FDb = nullptr;
};

// Throws Error when `rc` is an error: its message is `paraUsuario` (by default "Não foi
// possível ler ou gravar os dados") and the reason in Portuguese; its detail is `what` (which
// may name the SQL), the database's message and code.
void check(sqlite3 *db, int rc, const QString &what, const QString &paraUsuario = {});

// Why `rc` failed, in Portuguese, as the user can act on it (a full disk, a write-protected
// database, a damaged file, a database in use...), naming the database's file where it matters.
QString motivoParaUsuario(sqlite3 *db, int rc);

// The reason `detail` (SQLite's message for `rc` on `db`) put as the user reads it: for a full
// disk, a write-protected database or a disk error, what happened to which file, with SQLite's
// message after it; any other reason as it is.
QString motivoDaFalha(sqlite3 *db, int rc, const QString &detail);

// One unit of work on `banco`: everything written between its creation and commit() is kept,
// or nothing is, when it goes out of scope without commit() (a refusal, an exception). Outside
// any transaction it begins one that takes the write lock at once (BEGIN IMMEDIATE), so no
// other program on the same file writes between what this one reads and writes; inside one
// (a unit of work called by another) it is a savepoint of that one.
class Transaction {
public:
    explicit Transaction(Connection &banco);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    Connection &FBanco;
    QString FSavepoint; // empty for an outermost transaction
    bool FAberta = true;
};

} // namespace db
