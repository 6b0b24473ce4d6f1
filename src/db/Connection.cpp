/*
 * Opens, uses and closes one SQLite database, and turns failing result codes into Error
 * exceptions. Each error from SQLite carries a reason in Portuguese for the user and a technical
 * detail with SQLite's own message. FDb is set only at the end of a successful open() and cleared
 * by close(); exec(), scalar() and backupTo() refuse to work without it. Transaction builds on
 * exec() and undoes its writes unless commit() succeeded.
 */
#include "db/Connection.h"

#include "db/SqliteSupport.h"

#include <QFileInfo>
#include <QThread>

#include <memory>

#include <sqlite3.h>

namespace db {

namespace {

// The file the failure is about: the one the user has to free room for or move.
QString arquivoDe(sqlite3 *db) {
    if (db) {
        // SQLite gives an empty name for an in-memory or temporary database, and then no file is
        // named. The leading space lets callers append the result without testing it.
        const char *nome = sqlite3_db_filename(db, "main");
        if (nome && *nome)
            return QStringLiteral(" \"%1\"").arg(
                QFileInfo(QString::fromUtf8(nome)).absoluteFilePath());
    }
    return {};
}

// The reasons told in Portuguese with SQLite's message after them; empty for the others.
QString motivoConhecido(sqlite3 *db, int rc) {
    const QString arquivo = arquivoDe(db);
    // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778 &
    // 0xff gives 10, SQLITE_IOERR, so one case covers the family.
    switch (rc & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("não há espaço livre no disco para gravar o banco de dados") +
               arquivo;
    case SQLITE_READONLY:
        return QStringLiteral("o banco de dados") + arquivo +
               QStringLiteral(" está somente para leitura (disco ou pasta protegidos contra "
                              "gravação) e nada foi gravado nele");
    case SQLITE_IOERR:
        return QStringLiteral("erro de leitura ou gravação no disco do banco de dados") + arquivo;
    default:
        return {};
    }
}

} // namespace

QString motivoDaFalha(sqlite3 *db, int rc, const QString &detail) {
    const QString motivo = motivoConhecido(db, rc);
    return motivo.isEmpty() ? detail : motivo + QStringLiteral(" (") + detail + QLatin1Char(')');
}

QString motivoParaUsuario(sqlite3 *db, int rc) {
    if (const QString motivo = motivoConhecido(db, rc); !motivo.isEmpty())
        return motivo;
    // The full code is matched before the low byte, because SQLITE_CONSTRAINT_UNIQUE (2067) and
    // its relatives all reduce to 19, SQLITE_CONSTRAINT, in the next switch.
    switch (rc) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return QStringLiteral("já existe um registro com esse valor");
    case SQLITE_CONSTRAINT_NOTNULL:
        return QStringLiteral("falta um dado obrigatório");
    default:
        break;
    }
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
        return QStringLiteral("os dados não seguem as regras do banco de dados");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("o banco de dados está em uso por outro programa; tente de novo em "
                              "instantes");
    case SQLITE_CORRUPT:
        return QStringLiteral("o banco de dados") + arquivoDe(db) +
               QStringLiteral(" está danificado");
    case SQLITE_NOTADB:
        return QStringLiteral("o arquivo não é um banco de dados");
    case SQLITE_CANTOPEN:
        return QStringLiteral("o arquivo não pôde ser aberto nem criado (confira se a pasta "
                              "existe e permite gravar)");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("o sistema não permitiu o acesso ao banco de dados");
    case SQLITE_NOMEM:
        return QStringLiteral("falta memória");
    default:
        return QStringLiteral("o banco de dados recusou a operação (código %1)").arg(rc);
    }
}

void check(sqlite3 *db, int rc, const QString &what, const QString &paraUsuario) {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    // The message belongs to the latest call on db, so check() has to run before another call on
    // that connection replaces it.
    const QString detail =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const QString usuario = paraUsuario.isEmpty()
                                ? QStringLiteral("Não foi possível ler ou gravar os dados")
                                : paraUsuario;
    const QString motivo = motivoParaUsuario(db, rc);
    throw Error(usuario + QStringLiteral(": ") + motivo, rc,
                what + QStringLiteral(": ") + motivoDaFalha(db, rc, detail), motivo);
}

Connection::Connection(QObject *parent) : QObject(parent) {}

Connection::~Connection() {
    close();
}

void Connection::open(OpenMode mode) {
    close();
    const QString where = QStringLiteral("Não foi possível abrir o banco de dados \"%1\"")
                              .arg(QFileInfo(FDatabase).absoluteFilePath());
    // SQLite would take an empty name as a request for a private temporary database, whose data
    // vanishes at close.
    if (FDatabase.isEmpty())
        throw Error(QStringLiteral("Nenhum banco de dados foi indicado para a conexão"));

    // A connection belongs to the thread that opened it, so SQLite need not lock it per call.
    int flags = (mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                SQLITE_OPEN_NOMUTEX;
    if (mode == OpenMode::Create || mode == OpenMode::CreateUTF16)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(FDatabase.toUtf8().constData(), &db, flags, nullptr);
    // A failed open usually still hands back a handle, which holds the message and must be closed,
    // so both texts are taken before closing it.
    if (rc != SQLITE_OK) {
        const QString detail = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        const QString motivo = motivoParaUsuario(db, rc);
        sqlite3_close_v2(db);
        throw Error(where + QStringLiteral(": ") + motivo, rc,
                    where + QStringLiteral(": ") + detail, motivo);
    }
    // From here on codes arrive in full, which motivoParaUsuario() needs to tell a duplicate value
    // from a missing one.
    sqlite3_extended_result_codes(db, 1);
    // Locking is ordinary, so another process may hold the file for a moment: wait for it
    // rather than fail at once.
    sqlite3_busy_timeout(db, 10000);

    try {
        // Reading the schema is what proves the file is a database; it writes nothing.
        check(db, sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr),
              where, where);
        // The text encoding only takes effect on a database without content yet; an existing
        // file keeps its own.
        if (mode == OpenMode::CreateUTF16)
            check(db, sqlite3_exec(db, "PRAGMA encoding = 'UTF-16'", nullptr, nullptr, nullptr),
                  where, where);
    } catch (...) {
        // FDb is not set yet, so close() would not find this handle; it is released here before
        // the error goes on.
        sqlite3_close_v2(db);
        throw;
    }
    registerUnicodeFunctions(db);
    FDb = db;
}

bool Connection::isReadOnly() const {
    return FDb && sqlite3_db_readonly(FDb, "main") == 1;
}

void Connection::close() {
    if (!FDb)
        return;
    // Sent while FDb is still valid; a DataSet on this connection closes itself in answer.
    emit aboutToClose();
    // This variant accepts statements not yet finalized: SQLite keeps the handle alive until the
    // last of them is gone.
    sqlite3_close_v2(FDb);
    FDb = nullptr;
}

void Connection::exec(const QString &sql) {
    if (!FDb)
        throw Error(QStringLiteral("A conexão com o banco de dados não está aberta"));
    char *message = nullptr;
    const int rc = sqlite3_exec(FDb, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // The text is copied before sqlite3_free(), and the buffer is freed before the throw,
        // which would otherwise leak it.
        const QString detail = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        throw Error(QStringLiteral("Não foi possível ler ou gravar os dados: ") +
                        motivoParaUsuario(FDb, rc),
                    rc,
                    QStringLiteral("Falha ao executar \"%1\" em \"%2\": %3")
                        .arg(sql.simplified(), FDatabase, motivoDaFalha(FDb, rc, detail)));
    }
}

QVariant Connection::scalar(const QString &sql, const QVariantList &params) {
    if (!FDb)
        throw Error(QStringLiteral("A conexão com o banco de dados não está aberta"));
    sqlite3_stmt *stmt = nullptr;
    // The length is in bytes, two per UTF-16 unit. No tail pointer is asked for, so text after the
    // first statement is ignored.
    check(FDb, sqlite3_prepare16_v2(FDb, sql.utf16(), int(sql.size() * 2), &stmt, nullptr),
          QStringLiteral("Falha ao preparar \"%1\"").arg(sql.simplified()));
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> guard(stmt, sqlite3_finalize);
    // Values go in by position and SQLite counts from 1: params.at(0) fills parameter 1.
    // Parameters beyond the list stay NULL.
    for (int i = 0; i < params.size(); ++i)
        bindValue(stmt, i + 1, params.at(i));
    QVariant result;
    const int rc = sqlite3_step(stmt);
    check(FDb, rc, QStringLiteral("Falha ao executar \"%1\"").arg(sql.simplified()));
    if (rc == SQLITE_ROW)
        result = columnValue(stmt, 0);
    return result;
}

void Connection::backupTo(const QString &path) {
    if (!FDb)
        throw Error(QStringLiteral("A conexão com o banco de dados não está aberta"));
    const QString where = QStringLiteral("Não foi possível copiar o banco de dados para \"%1\"")
                              .arg(QFileInfo(path).absoluteFilePath());
    sqlite3 *destino = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &destino,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<sqlite3, int (*)(sqlite3 *)> guard(destino, sqlite3_close_v2);
    if (rc != SQLITE_OK)
        check(destino, rc, where, where);
    sqlite3_extended_result_codes(destino, 1);
    sqlite3_busy_timeout(destino, 10000);

    sqlite3_backup *copia = sqlite3_backup_init(destino, "main", FDb, "main");
    if (!copia)
        check(destino, sqlite3_errcode(destino), where, where);
    // All pages in one step. Another process writing the database holds it for a moment at
    // most: wait and go on, as the connection does for its own statements.
    int passo = SQLITE_OK;
    // At most 100 tries with 100 ms after each refused one, about 10 s of pauses besides what the
    // busy timeout itself waits. The -1 asks for all remaining pages.
    for (int tentativa = 0; tentativa < 100; ++tentativa) {
        passo = sqlite3_backup_step(copia, -1);
        if (passo != SQLITE_BUSY && passo != SQLITE_LOCKED)
            break;
        QThread::msleep(100);
    }
    // This frees the backup object, so it must run before any throw. It does not report a step
    // that ended in SQLITE_BUSY or SQLITE_LOCKED, which is why passo is tested separately.
    const int fim = sqlite3_backup_finish(copia);
    if (passo != SQLITE_DONE)
        throw Error(where + QStringLiteral(": ") + motivoParaUsuario(destino, passo), passo,
                    where + QStringLiteral(": ") +
                        motivoDaFalha(destino, passo, QString::fromUtf8(sqlite3_errstr(passo))));
    check(destino, fim, where, where);
}

qint64 Connection::lastInsertRowId() const {
    return FDb ? sqlite3_last_insert_rowid(FDb) : 0;
}

int Connection::changes() const {
    return FDb ? sqlite3_changes(FDb) : 0;
}

Transaction::Transaction(Connection &banco) : FBanco(banco) {
    if (!banco.handle())
        throw Error(QStringLiteral("A conexão com o banco de dados não está aberta"));
    if (sqlite3_get_autocommit(banco.handle())) {
        banco.exec(QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        // Each nested unit gets its own name (unidade_1, unidade_2), so an inner rollback does not
        // hit an outer savepoint.
        static int contador = 0;
        FSavepoint = QStringLiteral("unidade_%1").arg(++contador);
        banco.exec(QStringLiteral("SAVEPOINT ") + FSavepoint);
    }
}

Transaction::~Transaction() {
    if (!FAberta)
        return;
    // A failed rollback leaves nothing to save: SQLite has already ended the transaction
    // (a full disk, an I/O error) and the caller is reporting why.
    try {
        // ROLLBACK TO undoes the writes but keeps the savepoint on the stack; RELEASE then removes
        // it and the outer transaction goes on.
        if (FSavepoint.isEmpty())
            FBanco.exec(QStringLiteral("ROLLBACK"));
        else
            FBanco.exec(QStringLiteral("ROLLBACK TO %1; RELEASE %1").arg(FSavepoint));
    } catch (const Error &) {
    }
}

void Transaction::commit() {
    if (!FAberta)
        return;
    // If this throws, FAberta stays true and the destructor rolls back. A released savepoint is
    // not durable yet: its writes still depend on the outer COMMIT.
    FBanco.exec(FSavepoint.isEmpty() ? QStringLiteral("COMMIT")
                                     : QStringLiteral("RELEASE ") + FSavepoint);
    FAberta = false;
}

} // namespace db
