/*
 * Filters fetched rows by letting an in-memory SQLite database scan them as a virtual table.
 * compile() declares the table from the field list and prepares a SELECT around the expression;
 * evaluate() then steps that statement and turns the rowids it returns into a mask. The rows*
 * callbacks reach the engine through the pointer given at module registration and read the rows
 * through FRows, which is set only while evaluate() is stepping. compile() must succeed before
 * evaluate() can mark a row.
 */
#include "db/FilterEngine.h"

#include "db/Connection.h"
#include "db/SqlText.h"

#include <sqlite3.h>

namespace db {

namespace {

// SQLite handles only the base part, so base must stay the first member for the casts back to
// RowsTable to hold. The same goes for RowsCursor.
struct RowsTable {
    sqlite3_vtab base;
    FilterEngine *engine;
};

struct RowsCursor {
    sqlite3_vtab_cursor base;
    FilterEngine *engine;
    sqlite3_int64 row;
};

// The declared type gives the column its affinity in comparisons: an INTEGER column compared with
// '30' matches the number 30. Date-times stay TEXT, as they are stored.
QString declaredType(FieldKind kind) {
    switch (kind) {
    case FieldKind::Integer:
    case FieldKind::AutoInc:
    case FieldKind::Boolean:
        return QStringLiteral("INTEGER");
    case FieldKind::Float:
    case FieldKind::Currency:
        return QStringLiteral("REAL");
    case FieldKind::Blob:
        return QStringLiteral("BLOB");
    case FieldKind::Text:
    case FieldKind::DateTime:
        break;
    }
    return QStringLiteral("TEXT");
}

// Runs during CREATE VIRTUAL TABLE and reads the engine's fields at that moment, so they must be
// set beforehand. SQLite takes the columns from the declaration and ignores the table name x.
int rowsConnect(sqlite3 *db, void *aux, int, const char *const *, sqlite3_vtab **out, char **) {
    auto *engine = static_cast<FilterEngine *>(aux);
    QStringList columns;
    for (const FieldDef &f : engine->fields())
        columns << quoteIdentifier(f.name) + u' ' + declaredType(f.kind);
    const QString schema =
        QStringLiteral("CREATE TABLE x(") + columns.join(QStringLiteral(", ")) + u')';
    const int rc = sqlite3_declare_vtab(db, schema.toUtf8().constData());
    if (rc != SQLITE_OK)
        return rc;
    auto *table = new RowsTable{};
    table->engine = engine;
    *out = &table->base;
    return SQLITE_OK;
}

// Claims no constraint, so SQLite tests the whole WHERE clause itself on a full scan.
int rowsBestIndex(sqlite3_vtab *, sqlite3_index_info *info) {
    info->estimatedCost = 1e6;
    return SQLITE_OK;
}

// Frees only the wrapper; the engine is borrowed. It serves as both xDisconnect and xDestroy, as
// there is no stored data to remove.
int rowsDisconnect(sqlite3_vtab *vtab) {
    delete reinterpret_cast<RowsTable *>(vtab);
    return SQLITE_OK;
}

int rowsOpen(sqlite3_vtab *vtab, sqlite3_vtab_cursor **out) {
    auto *cursor = new RowsCursor{};
    cursor->engine = reinterpret_cast<RowsTable *>(vtab)->engine;
    *out = &cursor->base;
    return SQLITE_OK;
}

int rowsClose(sqlite3_vtab_cursor *cur) {
    delete reinterpret_cast<RowsCursor *>(cur);
    return SQLITE_OK;
}

int rowsFilter(sqlite3_vtab_cursor *cur, int, const char *, int, sqlite3_value **) {
    reinterpret_cast<RowsCursor *>(cur)->row = 0;
    return SQLITE_OK;
}

int rowsNext(sqlite3_vtab_cursor *cur) {
    ++reinterpret_cast<RowsCursor *>(cur)->row;
    return SQLITE_OK;
}

int rowsEof(sqlite3_vtab_cursor *cur) {
    auto *c = reinterpret_cast<RowsCursor *>(cur);
    const auto *rows = c->engine->rows();
    // Without rows the table reads as empty, which keeps rowsColumn() from dereferencing a null
    // pointer.
    return !rows || c->row >= sqlite3_int64(rows->size());
}

int rowsColumn(sqlite3_vtab_cursor *cur, sqlite3_context *ctx, int column) {
    auto *c = reinterpret_cast<RowsCursor *>(cur);
    const QVariant &v = (*c->engine->rows())[size_t(c->row)][size_t(column)];
    // Covers the four types that columnValue() produces. Other types, invalid values included,
    // read as NULL.
    switch (v.typeId()) {
    case QMetaType::LongLong:
        sqlite3_result_int64(ctx, v.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_result_double(ctx, v.toDouble());
        break;
    case QMetaType::QString: {
        // The rows outlive the statement step that reads this, so no copy is needed.
        const QString &s = *static_cast<const QString *>(v.constData());
        // The length is in bytes, two for each UTF-16 unit: a text of 5 units passes 10.
        sqlite3_result_text16(ctx, s.utf16(), int(s.size() * 2), SQLITE_STATIC);
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray &b = *static_cast<const QByteArray *>(v.constData());
        sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_STATIC);
        break;
    }
    default:
        sqlite3_result_null(ctx);
        break;
    }
    return SQLITE_OK;
}

// The rowid is the 0-based row index, which evaluate() uses directly as the mask position.
int rowsRowid(sqlite3_vtab_cursor *cur, sqlite3_int64 *rowid) {
    *rowid = reinterpret_cast<RowsCursor *>(cur)->row;
    return SQLITE_OK;
}

sqlite3_module makeModule() {
    // Members left null are optional methods; without xUpdate the table cannot be written through
    // SQL.
    sqlite3_module m{};
    m.iVersion = 1;
    m.xCreate = rowsConnect;
    m.xConnect = rowsConnect;
    m.xBestIndex = rowsBestIndex;
    m.xDisconnect = rowsDisconnect;
    m.xDestroy = rowsDisconnect;
    m.xOpen = rowsOpen;
    m.xClose = rowsClose;
    m.xFilter = rowsFilter;
    m.xNext = rowsNext;
    m.xEof = rowsEof;
    m.xColumn = rowsColumn;
    m.xRowid = rowsRowid;
    return m;
}

// SQLite keeps a pointer to the module instead of copying it, so it needs static lifetime.
const sqlite3_module kRowsModule = makeModule();

} // namespace

FilterEngine::FilterEngine() {
    if (sqlite3_open_v2(":memory:", &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        throw Error(QStringLiteral("Não foi possível filtrar a lista: falta memória."), 0,
                    QStringLiteral("Não foi possível preparar o filtro: %1")
                        .arg(QString::fromUtf8(sqlite3_errmsg(FDb))));
    // Same text encoding as the rows, so values pass through without conversion.
    sqlite3_exec(FDb, "PRAGMA encoding = 'UTF-16'", nullptr, nullptr, nullptr);
    // The address is passed, not the value, so LIKE follows the flag that compile() sets without
    // being registered again.
    Connection::registerUnicodeFunctions(FDb, &FCaseInsensitive);
    sqlite3_create_module(FDb, "talvo_rows", &kRowsModule, this);
}

FilterEngine::~FilterEngine() {
    // The statement goes first, since it belongs to the connection. Finalizing a null statement
    // does nothing.
    sqlite3_finalize(FStmt);
    sqlite3_close_v2(FDb);
}

// When this throws on a bad expression FStmt is null, so isCompiled() is false and evaluate()
// passes no row.
void FilterEngine::compile(const QString &expression, const QList<FieldDef> &fields,
                           bool caseInsensitive) {
    sqlite3_finalize(FStmt);
    FStmt = nullptr;
    // Set before the table is created, because rowsConnect() builds its columns from them.
    // Dropping the old table makes SQLite ask for the new layout.
    FFields = fields;
    FCaseInsensitive = caseInsensitive;
    sqlite3_exec(FDb, "DROP TABLE IF EXISTS temp.r", nullptr, nullptr, nullptr);
    check(FDb,
          sqlite3_exec(FDb, "CREATE VIRTUAL TABLE temp.r USING talvo_rows", nullptr, nullptr,
                       nullptr),
          QStringLiteral("Não foi possível preparar o filtro"),
          QStringLiteral("Não foi possível filtrar a lista"));

    // Text compares without regard to case when asked, in = and < as well as in LIKE.
    const QString collate = caseInsensitive ? QStringLiteral(" COLLATE NOCASE_U") : QString();
    // Each column is selected again under its own name, so the expression can use plain field
    // names while text carries the collation: "nome" COLLATE NOCASE_U AS "nome".
    QStringList columns;
    for (const FieldDef &f : fields)
        columns << quoteIdentifier(f.name) + (f.isText() ? collate : QString()) +
                       QStringLiteral(" AS ") + quoteIdentifier(f.name);
    // The parentheses keep an OR inside the condition, and the newline stops a trailing -- comment
    // from swallowing the closing one.
    const QString sql =
        QStringLiteral("SELECT rowid FROM (SELECT rowid, ") + columns.join(QStringLiteral(", ")) +
        QStringLiteral(" FROM temp.r) WHERE (") + expression + QStringLiteral("\n)");
    // Prepared from UTF-8 of our own making: SQLite's own conversion of UTF-16 replaces a lone
    // surrogate, and the end of the statement it reports then no longer lines up with our text.
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = nullptr;
    int rc = sqlite3_prepare_v2(FDb, utf8.constData(), int(utf8.size()), &FStmt, &tail);
    if (rc == SQLITE_OK && tail) {
        // Anything after the statement means the expression closed it early.
        const qsizetype resto = utf8.constData() + utf8.size() - tail;
        // With the expression "a = 1); SELECT (2" the first statement compiles, and the tail "
        // SELECT (2" plus the closing parenthesis turns it into an error.
        if (!QByteArray(tail, resto).trimmed().isEmpty())
            rc = SQLITE_ERROR;
    }
    if (rc != SQLITE_OK) {
        // A failed prepare leaves FStmt null, so a statement here means that the tail test failed
        // and SQLite has no message for it.
        const QString detail = FStmt ? QStringLiteral("texto após o fim da expressão")
                                     : QString::fromUtf8(sqlite3_errmsg(FDb));
        sqlite3_finalize(FStmt);
        FStmt = nullptr;
        throw Error(
            QStringLiteral("Não foi possível filtrar a lista: o filtro é inválido."), rc,
            QStringLiteral("Expressão de filtro inválida \"%1\": %2").arg(expression, detail));
    }
    // A filter is a condition on one row; anything more (a second statement, a write) is refused.
    if (!sqlite3_stmt_readonly(FStmt)) {
        sqlite3_finalize(FStmt);
        FStmt = nullptr;
        throw Error(QStringLiteral("Não foi possível filtrar a lista: o filtro é inválido."), 0,
                    QStringLiteral("Expressão de filtro inválida \"%1\"").arg(expression));
    }
}

void FilterEngine::evaluate(const Rows &rows, std::vector<char> &mask) {
    // Rows start as rejected and only returned rowids are set: if rows 0 and 2 of 4 pass, the mask
    // is 1, 0, 1, 0.
    mask.assign(rows.size(), 0);
    if (!FStmt)
        return;
    FRows = &rows;
    int rc;
    while ((rc = sqlite3_step(FStmt)) == SQLITE_ROW) {
        const sqlite3_int64 id = sqlite3_column_int64(FStmt, 0);
        if (id >= 0 && size_t(id) < mask.size())
            mask[size_t(id)] = 1;
    }
    // Reset closes the cursor while FRows is still set. It keeps the error of a failed step, so
    // the message below still describes it.
    sqlite3_reset(FStmt);
    FRows = nullptr;
    if (rc != SQLITE_DONE)
        throw Error(
            QStringLiteral("Não foi possível filtrar a lista: ") + motivoParaUsuario(FDb, rc), rc,
            QStringLiteral("Falha ao aplicar o filtro: %1")
                .arg(QString::fromUtf8(sqlite3_errmsg(FDb))));
}

} // namespace db
