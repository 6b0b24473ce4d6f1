/*
 * Holds the whole result of a query in memory and lets the caller walk, sort, filter and edit it.
 * open() fetches the rows into FRows, with their text in FArena, and rebuildView() makes FView,
 * the list of row indexes in visible order; FCur is a position in FView, not in FRows. An edit
 * lives in FBuffer until post() writes it by the key field and reads the row back, or cancel()
 * drops it. Rows keep SQLite's storage forms: storageValue() converts on the way in and
 * typedValue() on the way out. Moving, sorting or filtering posts a pending edit first.
 */
#include "db/DataSet.h"

#include "db/FilterEngine.h"
#include "db/SqlText.h"
#include "db/SqliteSupport.h"

#include <QLocale>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace db {

// Hands out strings from large blocks to spare one allocation per value. Blocks are neither moved
// nor freed before the arena goes, so pointers into them stay good while the vector grows.
struct TextArena {
    std::vector<std::unique_ptr<char16_t[]>> chunks;
    size_t used = 0, capacity = 0;

    // A QString over a copy of the text kept here; valid until the arena goes.
    QString keep(const char16_t *text, size_t n) {
        // Returned before the block is touched: with no text kept yet, chunks is empty and back()
        // would be undefined.
        if (n == 0)
            return QString(u""_s);
        // Sizes count UTF-16 units. A block holds 262144 of them, or exactly n if the text is
        // longer: 300000 units get a block of their own, which is then full, so the next text
        // opens another. What was left of the previous block is not used again.
        if (n > capacity - used) {
            capacity = std::max<size_t>(n, 1 << 18);
            chunks.push_back(std::make_unique<char16_t[]>(capacity));
            used = 0;
        }
        char16_t *p = chunks.back().get() + used;
        std::memcpy(p, text, n * sizeof(char16_t));
        used += n;
        // The QString only points at the block and does not own it, so it and its shared copies
        // must go before the arena does.
        return QString::fromRawData(reinterpret_cast<const QChar *>(p), qsizetype(n));
    }
};

namespace {

// A date-time as the user reads it: the locale's short date, and the time only when there is one.
QString dateTimeText(const QDateTime &dt) {
    QString s = QLocale().toString(dt.date(), QLocale::ShortFormat);
    // Midnight counts as having no time, so a value stored at exactly 00:00:00 shows its date
    // alone.
    if (dt.time() != QTime(0, 0))
        s += u' ' + dt.time().toString(QStringLiteral("HH:mm:ss"));
    return s;
}

// Deep copy, so a value handed out does not point into the arena.
QVariant detached(const QVariant &v) {
    // Copying the QVariant alone would share the same raw pointer. Building the string from
    // pointer and length allocates its own memory. Only text needs this, as only text goes into
    // the arena.
    if (v.typeId() == QMetaType::QString) {
        const QString &s = *static_cast<const QString *>(v.constData());
        return QVariant(QString(s.constData(), s.size()));
    }
    return v;
}

// Like columnValue, with text kept in the arena.
QVariant fetchValue(sqlite3_stmt *stmt, int column, TextArena &arena) {
    if (sqlite3_column_type(stmt, column) != SQLITE_TEXT)
        return columnValue(stmt, column);
    // The text is asked for before its size, since this call may convert the value to UTF-16 and
    // the byte count must be that of the converted form. Half of it is the number of units.
    const auto *p = static_cast<const char16_t *>(sqlite3_column_text16(stmt, column));
    const int bytes = sqlite3_column_bytes16(stmt, column);
    return QVariant(arena.keep(p, size_t(bytes / 2)));
}

using StmtPtr = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)>;

StmtPtr prepare(sqlite3 *db, const QString &sql, const QString &what,
                const QString &paraUsuario = {}) {
    sqlite3_stmt *stmt = nullptr;
    // When preparing fails SQLite leaves stmt null, so the throw from check() has nothing to
    // finalize; after success the returned pointer owns the statement.
    check(db, sqlite3_prepare16_v2(db, sql.utf16(), int(sql.size() * 2), &stmt, nullptr), what,
          paraUsuario);
    return StmtPtr(stmt, sqlite3_finalize);
}

// Field kind from a declared column type, by SQLite's own affinity words plus the
// date-time and Boolean names other engines use.
FieldKind kindFromDecl(const QString &decl, bool *known) {
    // The first match wins, so the order matters: BIGINT is Integer, TIMESTAMP is DateTime, and
    // DECIMAL(10,2) gets down to Float. With an empty or unrecognized type, known ends false and
    // open() looks at the values instead.
    const QString t = decl.toUpper();
    *known = !t.isEmpty();
    if (t.contains(u"BOOL"))
        return FieldKind::Boolean;
    if (t.contains(u"DATE") || t.contains(u"TIME"))
        return FieldKind::DateTime;
    if (t.contains(u"INT"))
        return FieldKind::Integer;
    if (t.contains(u"CHAR") || t.contains(u"CLOB") || t.contains(u"TEXT"))
        return FieldKind::Text;
    if (t.contains(u"BLOB"))
        return FieldKind::Blob;
    if (t.contains(u"MONEY") || t.contains(u"CURRENCY"))
        return FieldKind::Currency;
    if (t.contains(u"REAL") || t.contains(u"FLOA") || t.contains(u"DOUB") || t.contains(u"NUM") ||
        t.contains(u"DEC"))
        return FieldKind::Float;
    *known = false;
    return FieldKind::Text;
}

// Gives setParam() and the names SQLite reports one common form: ":Nome" and "@nome" both become
// "nome", and "?3" becomes "3".
QString bareParamName(QString name) {
    if (!name.isEmpty() &&
        (name[0] == u':' || name[0] == u'@' || name[0] == u'$' || name[0] == u'?'))
        name.remove(0, 1);
    return name.toLower();
}

bool sameStored(const QVariant &a, const QVariant &b) {
    if (a.isValid() != b.isValid())
        return false;
    if (!a.isValid())
        return true;
    // QVariant equality converts between number types, so integer 1 and real 1.0 would pass as
    // equal. Comparing types first makes such a change count and get written.
    if (a.typeId() != b.typeId())
        return false;
    return a == b;
}

// One value of a sort key in SQLite's order: NULL, numbers, text, blobs.
struct SortValue {
    int tag = 0; // 0 null, 1 number, 2 text, 3 blob
    bool isInt = false;
    qint64 i = 0;
    double d = 0;
    // Borrowed, not copied: the QVariant has to stay in place as long as the SortValue is used.
    const QVariant *v = nullptr;
};

SortValue sortValue(const QVariant &v) {
    SortValue s;
    s.v = &v;
    // The types tested are the storage forms. An invalid value, or one of another type, keeps tag
    // 0 and sorts as NULL.
    switch (v.typeId()) {
    case QMetaType::LongLong:
        s.tag = 1;
        s.isInt = true;
        s.i = v.toLongLong();
        // Filled for integers too, so that an integer can be compared with a real.
        s.d = double(s.i);
        break;
    case QMetaType::Double:
        s.tag = 1;
        s.d = v.toDouble();
        break;
    case QMetaType::QString:
        s.tag = 2;
        break;
    case QMetaType::QByteArray:
        s.tag = 3;
        break;
    default:
        break;
    }
    return s;
}

int compareSort(const SortValue &a, const SortValue &b, bool noCase) {
    // Values of different classes are ordered by class alone, so any number comes before any text:
    // 10 sorts before "2".
    if (a.tag != b.tag)
        return a.tag < b.tag ? -1 : 1;
    switch (a.tag) {
    case 1:
        // Two integers are compared exactly, because a double has 53 bits of precision:
        // 9007199254740992 and 9007199254740993 would look equal as doubles.
        if (a.isInt && b.isInt)
            return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
        return a.d < b.d ? -1 : (a.d > b.d ? 1 : 0);
    case 2: {
        const QString &x = *static_cast<const QString *>(a.v->constData());
        const QString &y = *static_cast<const QString *>(b.v->constData());
        const int c = noCase ? compareNoCase(x, y) : QStringView(x).compare(QStringView(y));
        // Reduced to -1, 0 or 1, so rebuildView() can negate the result for a descending key.
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case 3: {
        const int c = a.v->toByteArray().compare(b.v->toByteArray());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    default:
        return 0;
    }
}

QLocale plainLocale() {
    QLocale l;
    // Keeps the locale's decimal sign but drops the thousands separator: with Portuguese settings
    // 1234.5 becomes "1234,5", not "1.234,5".
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

// A database whose tables lack what the program reads: of another program, or changed by hand.
const QString kFormaInesperada = QStringLiteral("o banco de dados não tem a forma que o programa "
                                                "espera (é de outro programa ou foi alterado)");
const QString kFormaInesperadaFrase = QStringLiteral("O banco de dados não tem a forma que o "
                                                     "programa espera (é de outro programa ou "
                                                     "foi alterado).");

// The update key named by setUpdateTable() may be missing from the query's result; writing
// then would address no column at all.
int requireKeyField(int index, const QStringList &columns, const QString &key, const QString &sql) {
    // The column name is empty when the field comes from an expression rather than a table column.
    // The index is tested first, since -1 cannot be used to look into columns.
    if (index < 0 || columns[index].isEmpty())
        throw Error(kFormaInesperadaFrase, 0,
                    QStringLiteral("Campo chave \"%1\" não encontrado no resultado de \"%2\"")
                        .arg(key, sql.simplified()),
                    kFormaInesperada);
    return index;
}

QDateTime parseUserDateTime(const QString &text) {
    // The storage format is tried first; the user's own formats count only when it does not fit.
    const QDateTime dt = fromStorageDateTime(text);
    return dt.isValid() ? dt : fromUserDateTime(text);
}

} // namespace

DataSet::DataSet(Connection *connection, QObject *parent) : QObject(parent) {
    setConnection(connection);
}

// Defined here, where TextArena is a complete type, because the owning pointer needs that to
// delete it.
DataSet::~DataSet() = default;

void DataSet::setConnection(Connection *connection) {
    // Closes without posting, so an edit in progress is dropped. The old connection is then
    // disconnected, or its closing would later close a set that no longer uses it.
    close();
    if (FConnection)
        disconnect(FConnection, nullptr, this, nullptr);
    FConnection = connection;
    // Rows read from a connection that is gone would be written back nowhere.
    if (connection)
        connect(connection, &Connection::aboutToClose, this, &DataSet::close);
}

void DataSet::setSql(const QString &sql) {
    // The rows belong to the old query, so they go first, with any unposted edit. Parameters
    // already set are kept for the new text.
    close();
    FSql = sql;
}

void DataSet::setParam(const QString &name, const QVariant &value) {
    // Only stored here: a set that is already open keeps its rows, and the new value counts at the
    // next open() or execSql().
    FParams.insert(bareParamName(name), value);
}

void DataSet::addField(const QString &name, FieldKind kind, int size) {
    FDeclared.append(FieldDef{name, kind, size});
}

void DataSet::clearFields() {
    FDeclared.clear();
}

void DataSet::setUpdateTable(const QString &table, const QString &keyField) {
    // Read by open(), which prefers this table to the one it works out itself. With an empty key
    // field, resolveBaseTable() looks for the key.
    FTableOverride = table;
    FKeyOverride = keyField;
}

int DataSet::fieldIndex(const QString &name) const {
    for (int i = 0; i < FFields.size(); ++i) {
        // Names match without regard to case, and of two fields with the same name the first is
        // found.
        if (FFields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

const FieldDef &DataSet::field(const QString &name) const {
    const int i = fieldIndex(name);
    // The reference points into FFields, so it must not be kept across another open().
    if (i < 0)
        throw Error(QStringLiteral("Campo \"%1\" não encontrado").arg(name));
    return FFields[i];
}

void DataSet::requireOpen() const {
    if (FState == State::Inactive)
        throw Error(QStringLiteral("O conjunto de dados não está aberto"));
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void DataSet::open() {
    // Reopening starts from a closed set: an unposted edit is lost, and if anything fails below
    // the set stays closed.
    if (isOpen())
        close();
    if (!FConnection || !FConnection->isOpen())
        throw Error(QStringLiteral("A conexão com o banco de dados não está aberta"));
    sqlite3 *db = FConnection->handle();
    StmtPtr stmt =
        prepare(db, FSql, QStringLiteral("Falha ao preparar \"%1\"").arg(FSql.simplified()));

    const int params = sqlite3_bind_parameter_count(stmt.get());
    // A nameless "?" is looked up by its number, so the second one takes the value set as "2". A
    // parameter that was not set is passed on as an invalid QVariant.
    for (int p = 1; p <= params; ++p) {
        const char *raw = sqlite3_bind_parameter_name(stmt.get(), p);
        const QString key = raw ? bareParamName(QString::fromUtf8(raw)) : QString::number(p);
        bindValue(stmt.get(), p, FParams.value(key));
    }

    // Fields and the table columns behind them
    const int columns = sqlite3_column_count(stmt.get());
    QList<FieldDef> resultFields;
    QStringList origins, tables;
    std::vector<bool> kindKnown;
    for (int c = 0; c < columns; ++c) {
        const QString name = QString::fromUtf8(sqlite3_column_name(stmt.get(), c));
        // For an expression such as count(*) SQLite returns null for the declared type, table and
        // origin. These become empty strings, which mark the field as not writable.
        const char *decl = sqlite3_column_decltype(stmt.get(), c);
        const char *table = sqlite3_column_table_name(stmt.get(), c);
        const char *origin = sqlite3_column_origin_name(stmt.get(), c);
        bool known = false;
        FieldKind kind = kindFromDecl(QString::fromUtf8(decl), &known);
        // Only a column declared AUTOINCREMENT becomes AutoInc; a plain INTEGER PRIMARY KEY stays
        // Integer.
        if (table && origin && kind == FieldKind::Integer) {
            int autoinc = 0, pk = 0;
            if (sqlite3_table_column_metadata(db, sqlite3_column_database_name(stmt.get(), c),
                                              table, origin, nullptr, nullptr, nullptr, &pk,
                                              &autoinc) == SQLITE_OK &&
                autoinc)
                kind = FieldKind::AutoInc;
        }
        resultFields.append(FieldDef{name, kind, 0});
        kindKnown.push_back(known);
        origins << (origin ? QString::fromUtf8(origin) : QString());
        tables << (table ? QString::fromUtf8(table) : QString());
    }

    // columnOf[f] is the result column behind field f. It runs parallel to fields, fieldColumns
    // and fieldTables, so all four must be filled in the same order.
    std::vector<int> columnOf;
    QList<FieldDef> fields;
    QStringList fieldColumns, fieldTables;
    if (FDeclared.isEmpty()) {
        fields = resultFields;
        for (int c = 0; c < columns; ++c)
            columnOf.push_back(c);
        fieldColumns = origins;
        fieldTables = tables;
    } else {
        // Declared fields decide order, kind and selection: result columns nobody declared are
        // left out, and a declared one missing from the result stops the opening.
        for (const FieldDef &d : FDeclared) {
            int found = -1;
            for (int c = 0; c < columns && found < 0; ++c) {
                if (resultFields[c].name.compare(d.name, Qt::CaseInsensitive) == 0)
                    found = c;
            }
            if (found < 0)
                throw Error(kFormaInesperadaFrase, 0,
                            QStringLiteral("Campo \"%1\" não encontrado no resultado de \"%2\"")
                                .arg(d.name, FSql.simplified()),
                            kFormaInesperada);
            fields.append(d);
            columnOf.push_back(found);
            fieldColumns << origins[found];
            fieldTables << tables[found];
        }
        // Declared kinds are final, so the guess from the values further down is skipped.
        kindKnown.assign(size_t(fields.size()), true);
    }

    // Fetch everything
    const size_t nf = size_t(fields.size());
    // Rows and arena are built in locals, so an error while reading or compiling the filter leaves
    // the members of the closed set untouched.
    RowStore rows(nf);
    auto arena = std::make_unique<TextArena>();
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const std::span<QVariant> row = rows.append();
        for (size_t f = 0; f < nf; ++f)
            row[f] = fetchValue(stmt.get(), columnOf[f], *arena);
    }
    // The loop also ends on an error, so this check is what keeps a partly read result from
    // passing as complete.
    check(db, rc, QStringLiteral("Falha ao ler \"%1\"").arg(FSql.simplified()),
          QStringLiteral("Não foi possível ler os dados"));

    // Columns without a declared type (expressions) take the kind of their first value.
    for (size_t f = 0; f < nf; ++f) {
        if (kindKnown[f])
            continue;
        // NULLs are passed over until a value decides: NULL, NULL, 2.5 makes the field Float. A
        // column with nothing but NULLs keeps Text.
        for (size_t r = 0; r < rows.size(); ++r) {
            const QVariant &v = rows[r][f];
            const int t = v.typeId();
            if (!v.isValid())
                continue;
            fields[int(f)].kind = t == QMetaType::LongLong     ? FieldKind::Integer
                                  : t == QMetaType::Double     ? FieldKind::Float
                                  : t == QMetaType::QByteArray ? FieldKind::Blob
                                                               : FieldKind::Text;
            break;
        }
    }

    // Compiled only now because the filter needs the final field kinds, and before the members
    // change because a bad expression throws.
    if (FFiltered && !FFilter.trimmed().isEmpty()) {
        if (!FEngine)
            FEngine = std::make_unique<FilterEngine>();
        FEngine->compile(FFilter, fields, FFilterCaseInsensitive);
    }

    emit aboutToReset();
    FFields = fields;
    FColumns = fieldColumns;
    // Rows and arena are replaced as a pair, since the strings in the rows point into the arena's
    // blocks. The old rows go before the old arena.
    FRows = std::move(rows);
    FArena = std::move(arena);
    FTable.clear();
    FKeyField.clear();
    if (!FTableOverride.isEmpty()) {
        FTable = FTableOverride;
        FKeyField = FKeyOverride;
    } else {
        // Without setUpdateTable(), the set is writable only if its table columns share one table.
        // Expressions are ignored here; columns from two tables leave FTable empty, and post() and
        // remove() then refuse.
        QString common;
        bool single = true;
        for (const QString &t : fieldTables) {
            if (t.isEmpty())
                continue;
            if (common.isEmpty())
                common = t;
            else if (t != common)
                single = false;
        }
        if (single)
            FTable = common;
    }
    // Needs FTable, FFields and FColumns already in place, as it matches the key column against
    // them.
    resolveBaseTable();
    FState = State::Browse;
    FNewRow = -1;
    // Built silently, because the signals below announce the whole new state at once.
    rebuildView(false, false);
    emit dataChanged();
    emit stateChanged(FState);
    emit currentChanged(recNo());
}

void DataSet::resolveBaseTable() {
    if (FTable.isEmpty() || !FKeyField.isEmpty() || !FConnection || !FConnection->isOpen())
        return;
    // The INTEGER PRIMARY KEY of the table, when it is one of our fields.
    StmtPtr stmt = prepare(FConnection->handle(),
                           QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(FTable)),
                           QStringLiteral("Falha ao ler a estrutura de %1").arg(FTable));
    QStringList keys;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
        // In the rows of table_info, column 1 is the name and column 5 the place in the primary
        // key, 0 for columns outside it.
        if (sqlite3_column_int(stmt.get(), 5) > 0)
            keys << QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(stmt.get(), 1)));
    }
    // A row is addressed by one key value, so a table with a composite key, or none, leaves
    // FKeyField empty and the set cannot be written.
    if (keys.size() != 1)
        return;
    for (int f = 0; f < FFields.size(); ++f) {
        // Compares the table's column name, not the field name, so the key is still found when the
        // query gives it an alias.
        if (FColumns[f].compare(keys[0], Qt::CaseInsensitive) == 0)
            FKeyField = FFields[f].name;
    }
}

void DataSet::close() {
    if (FState == State::Inactive)
        return;
    // Sent while the rows still exist. The rows are then emptied before the arena that holds their
    // text.
    emit aboutToReset();
    FRows = RowStore();
    FView.clear();
    FBuffer.clear();
    FAssigned.clear();
    FArena.reset();
    FNewRow = -1;
    FCur = -1;
    FEof = FBof = false;
    FState = State::Inactive;
    emit dataChanged();
    emit stateChanged(FState);
    emit currentChanged(0);
}

int DataSet::execSql() {
    if (!FConnection || !FConnection->isOpen())
        throw Error(QStringLiteral("A conexão com o banco de dados não está aberta"));
    sqlite3 *db = FConnection->handle();
    // Keeps the text alive for the loop, which walks it by raw pointers, one statement per turn.
    const QString sql = FSql;
    const char16_t *text = reinterpret_cast<const char16_t *>(sql.utf16());
    const char16_t *end = text + sql.size();
    int changed = 0;
    while (text < end) {
        sqlite3_stmt *raw = nullptr;
        const void *tail = nullptr;
        const int bytes = int((end - text) * 2);
        check(db, sqlite3_prepare16_v2(db, text, bytes, &raw, &tail),
              QStringLiteral("Falha ao preparar \"%1\" em \"%2\"")
                  .arg(sql.simplified(), FConnection->database()));
        StmtPtr stmt(raw, sqlite3_finalize);
        // Advanced before the test for an empty statement; otherwise a trailing comment would be
        // prepared again and again.
        text = tail ? static_cast<const char16_t *>(tail) : end;
        if (!raw)
            continue; // blanks or a comment
        const int params = sqlite3_bind_parameter_count(raw);
        // Numbers start again at 1 in each statement, so nameless parameters of two statements
        // share the same values.
        for (int p = 1; p <= params; ++p) {
            const char *name = sqlite3_bind_parameter_name(raw, p);
            const QString key = name ? bareParamName(QString::fromUtf8(name)) : QString::number(p);
            bindValue(raw, p, FParams.value(key));
        }
        int rc;
        // Rows are thrown away, but the statement must be stepped to its end to finish its work.
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        }
        check(db, rc,
              QStringLiteral("Falha ao executar \"%1\" em \"%2\"")
                  .arg(sql.simplified(), FConnection->database()));
        changed += sqlite3_changes(db);
    }
    return changed;
}

// ---------------------------------------------------------------------------------------------
// Visible order: sort and filter

void DataSet::rebuildView(bool keepCurrent, bool emitSignals) {
    // Remembers the row itself, not its position, because sorting and filtering change positions.
    const int keepRow = (keepCurrent && FCur >= 0 && FCur < int(FView.size())) ? FView[FCur] : -1;
    const int oldPos = FCur;

    // Starts with each row in the order the query returned it, which is the visible order when
    // there is no sort key.
    std::vector<int> view(FRows.size());
    for (size_t i = 0; i < view.size(); ++i)
        view[i] = int(i);

    if (!FIndexFieldNames.trimmed().isEmpty()) {
        struct Key {
            int field;
            bool desc;
            bool noCase;
        };
        std::vector<Key> keys;
        // Keys are split by ";" with options after ":", where D means descending and N ignoring
        // case. "Nome:DN;Valor" sorts by Nome downwards without regard to case, then by Valor
        // upwards.
        for (const QString &part : FIndexFieldNames.split(u';', Qt::SkipEmptyParts)) {
            const QStringList bits = part.trimmed().split(u':');
            const int f = fieldIndex(bits[0].trimmed());
            if (f < 0)
                continue; // checked when the key was set
            const QString opts = bits.size() > 1 ? bits[1].toUpper() : QString();
            keys.push_back(Key{f, opts.contains(u'D'), opts.contains(u'N')});
        }
        // Each value is classified once per key instead of at each comparison. The entries point
        // into FRows, which must not change until the sort is done.
        std::vector<std::vector<SortValue>> values(keys.size());
        for (size_t k = 0; k < keys.size(); ++k) {
            values[k].reserve(FRows.size());
            for (size_t r = 0; r < FRows.size(); ++r)
                values[k].push_back(sortValue(FRows[r][size_t(keys[k].field)]));
        }
        // Stable, so rows with equal keys keep the order of the query. Here a and b are row
        // indexes, which is how values is addressed.
        std::stable_sort(view.begin(), view.end(), [&](int a, int b) {
            for (size_t k = 0; k < keys.size(); ++k) {
                int c = compareSort(values[k][size_t(a)], values[k][size_t(b)], keys[k].noCase);
                if (keys[k].desc)
                    c = -c;
                if (c != 0)
                    return c < 0;
            }
            return false;
        });
    }

    if (FFiltered && !FFilter.trimmed().isEmpty() && FEngine && FEngine->isCompiled()) {
        // The mask has one entry per row of FRows, so it is read by row index whatever the sort
        // made of the order. The row being inserted stays visible even if it does not match.
        std::vector<char> mask;
        FEngine->evaluate(FRows, mask);
        view.erase(std::remove_if(view.begin(), view.end(),
                                  [&](int r) { return !mask[size_t(r)] && r != FNewRow; }),
                   view.end());
    }

    if (emitSignals)
        emit aboutToReset();
    FView = std::move(view);
    int pos = FView.empty() ? -1 : 0;
    // The cursor follows its row to the new place. If the filter dropped it, the old position is
    // kept within bounds: position 4 in a view now 3 rows long becomes 2.
    if (keepRow >= 0) {
        auto it = std::find(FView.begin(), FView.end(), keepRow);
        if (it != FView.end())
            pos = int(it - FView.begin());
        else if (!FView.empty())
            pos = std::clamp(oldPos, 0, int(FView.size()) - 1);
    }
    FCur = pos;
    // Both flags are true together only for an empty view; otherwise the cursor stands on a row.
    FEof = FBof = FView.empty();
    if (emitSignals) {
        emit dataChanged();
        emit currentChanged(recNo());
    }
}

void DataSet::setIndexFieldNames(const QString &key) {
    // Names can be checked only while open, when the fields are known. It is done before anything
    // changes, so an unknown name leaves the old order and a pending edit alone.
    for (const QString &part : key.split(u';', Qt::SkipEmptyParts)) {
        const QString name = part.trimmed().section(u':', 0, 0).trimmed();
        if (isOpen() && !hasField(name))
            throw Error(QStringLiteral("Campo \"%1\" não encontrado").arg(name));
    }
    if (isOpen())
        checkBrowseMode();
    FIndexFieldNames = key;
    if (isOpen())
        rebuildView(true);
}

void DataSet::setFilter(const QString &expression) {
    if (expression == FFilter)
        return;
    // The pending edit is posted and the expression compiled before FFilter changes, so an error
    // in either keeps the old filter text.
    if (isOpen()) {
        checkBrowseMode();
        if (FFiltered)
            compileFilter(expression);
    }
    FFilter = expression;
    if (isOpen() && FFiltered)
        rebuildView(false);
}

void DataSet::setFiltered(bool on) {
    if (on == FFiltered)
        return;
    if (isOpen()) {
        checkBrowseMode();
        // Compiled before the flag is set: a faulty expression throws and FFiltered stays false.
        if (on)
            compileFilter(FFilter);
    }
    FFiltered = on;
    if (isOpen())
        rebuildView(false);
}

void DataSet::setFilterCaseInsensitive(bool on) {
    if (on == FFilterCaseInsensitive)
        return;
    FFilterCaseInsensitive = on;
    // Without an active filter only the flag is kept, and the next compilation reads it.
    if (isOpen() && FFiltered && !FFilter.trimmed().isEmpty()) {
        checkBrowseMode();
        compileFilter(FFilter);
        rebuildView(false);
    }
}

void DataSet::compileFilter(const QString &expression) {
    // A blank expression means no filter: rebuildView() tests FFilter in the same way and then
    // does not ask the engine.
    if (expression.trimmed().isEmpty())
        return;
    if (!FEngine)
        FEngine = std::make_unique<FilterEngine>();
    FEngine->compile(expression, FFields, FFilterCaseInsensitive);
}

// ---------------------------------------------------------------------------------------------
// Navigation

void DataSet::setCurrent(int index, bool force) {
    // Out-of-range positions are pulled to the nearest row, and an empty view gives -1. Without
    // force, staying on the same row emits nothing.
    if (FView.empty())
        index = -1;
    else
        index = std::clamp(index, 0, int(FView.size()) - 1);
    const bool moved = index != FCur;
    FCur = index;
    if (moved || force)
        emit currentChanged(recNo());
}

void DataSet::checkBrowseMode() {
    // A refused post throws from here, so the caller's move or sort does not happen and the edit
    // stays open.
    if (FState == State::Insert || FState == State::Edit)
        post();
}

void DataSet::moveTo(int recNo) {
    requireOpen();
    checkBrowseMode();
    FEof = FBof = false;
    // recNo counts from 1 and FCur from 0. In a view of 5 rows, moveTo(99) lands on position 4,
    // the last row.
    setCurrent(recNo - 1);
}

void DataSet::first() {
    requireOpen();
    checkBrowseMode();
    setCurrent(0);
    FBof = true;
    FEof = FView.empty();
}

void DataSet::last() {
    requireOpen();
    checkBrowseMode();
    setCurrent(int(FView.size()) - 1);
    FEof = true;
    FBof = FView.empty();
}

void DataSet::next() {
    requireOpen();
    checkBrowseMode();
    FBof = false;
    // The cursor stays on the last row and only FEof changes. With 3 rows the third next() leaves
    // FCur at 2 and raises FEof, so a loop until the end visits each row once.
    if (FCur + 1 >= int(FView.size())) {
        FEof = true;
        return;
    }
    FEof = false;
    setCurrent(FCur + 1);
}

void DataSet::prior() {
    requireOpen();
    checkBrowseMode();
    FEof = false;
    // The mirror of next(): FBof is raised by trying to go before the first row, not by reaching
    // it.
    if (FCur <= 0) {
        FBof = true;
        return;
    }
    FBof = false;
    setCurrent(FCur - 1);
}

bool DataSet::locate(const QString &fieldName, const QVariant &value, Qt::CaseSensitivity cs) {
    requireOpen();
    const int f = fieldIndex(fieldName);
    if (f < 0)
        throw Error(QStringLiteral("Campo \"%1\" não encontrado").arg(fieldName));
    // Posted before the search, so the loop sees the written values and the order that results
    // from them.
    checkBrowseMode();
    QVariant wanted;
    try {
        // The wanted value takes the form the rows have, so "12" finds 12 in an Integer field and
        // a date finds its stored text.
        wanted = storageValue(FFields[f], value);
    } catch (const Error &) {
        return false; // a value that cannot be of this field's kind matches nothing
    }
    const SortValue w = sortValue(wanted);
    for (size_t pos = 0; pos < FView.size(); ++pos) {
        const QVariant &v = FRows[size_t(FView[pos])][size_t(f)];
        const SortValue s = sortValue(v);
        bool hit;
        // The cs argument matters only between two texts. Otherwise the classes must agree, and a
        // NULL finds the first NULL.
        if (s.tag == 2 && w.tag == 2)
            hit = v.toString().compare(wanted.toString(), cs) == 0;
        else
            hit = compareSort(s, w, false) == 0;
        if (hit) {
            FEof = FBof = false;
            setCurrent(int(pos));
            return true;
        }
    }
    // The cursor has not moved, though a pending edit was already posted.
    return false;
}

// ---------------------------------------------------------------------------------------------
// Values

const QVariant *DataSet::currentRow() const {
    // While editing, the current row is the buffer, so value() shows what was assigned and not yet
    // written. The pointer holds only until the buffer or the rows change.
    if (FState == State::Insert || FState == State::Edit)
        return FBuffer.data();
    if (FCur < 0 || FCur >= int(FView.size()))
        return nullptr;
    return FRows[size_t(FView[size_t(FCur)])].data();
}

QVariant DataSet::storageValue(const FieldDef &f, const QVariant &v) const {
    // An invalid or null value is stored as NULL. Blank text becomes NULL for numbers and dates,
    // but stays a text in a Text field.
    if (!v.isValid() || v.isNull())
        return QVariant();
    const int t = v.typeId();
    const bool isString = t == QMetaType::QString;
    const QString text = isString ? v.toString().trimmed() : QString();
    auto fail = [&]() -> QVariant {
        // Does not return; the QVariant return type only lets the call stand in conditional
        // expressions.
        throw Error(QStringLiteral("\"%1\" não é um valor válido para o campo %2")
                        .arg(v.toString(), f.name));
    };
    switch (f.kind) {
    case FieldKind::Text:
        return QVariant(v.toString());
    case FieldKind::Integer:
    case FieldKind::AutoInc: {
        if (isString) {
            if (text.isEmpty())
                return QVariant();
            bool ok = false;
            // Plain digits are tried first, then the locale's form: with Portuguese settings
            // "1.234" fails here and is then read as 1234.
            qlonglong n = text.toLongLong(&ok);
            if (!ok)
                n = QLocale().toLongLong(text, &ok);
            return ok ? QVariant(n) : fail();
        }
        if (t == QMetaType::Double || t == QMetaType::Float) {
            const double d = v.toDouble();
            // A real is taken only if it is finite and whole: 3.0 becomes 3, while 3.5 is refused
            // rather than cut.
            if (!std::isfinite(d) || d != std::trunc(d))
                return fail();
            return QVariant(qlonglong(d));
        }
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        return ok ? QVariant(n) : fail();
    }
    case FieldKind::Float:
    case FieldKind::Currency: {
        bool ok = false;
        double d;
        if (isString) {
            if (text.isEmpty())
                return QVariant();
            // The locale goes first here: with Portuguese settings "1.234" is 1234, not 1.234.
            // "1.5" does not fit that grouping and is read as 1.5 by the second attempt.
            d = QLocale().toDouble(text, &ok);
            if (!ok)
                d = text.toDouble(&ok);
        } else {
            d = v.toDouble(&ok);
        }
        return ok && std::isfinite(d) ? QVariant(d) : fail();
    }
    case FieldKind::DateTime: {
        QDateTime dt;
        // A plain date becomes the start of that day. A type not listed here leaves dt invalid and
        // ends in fail().
        if (t == QMetaType::QDateTime)
            dt = v.toDateTime();
        else if (t == QMetaType::QDate)
            dt = v.toDate().startOfDay();
        else if (isString) {
            if (text.isEmpty())
                return QVariant();
            dt = parseUserDateTime(text);
        }
        return dt.isValid() ? QVariant(toStorageDateTime(dt)) : fail();
    }
    case FieldKind::Boolean:
        // Stored as 1 or 0. By Qt's rule the texts "", "0" and "false", in any case, are false and
        // other text is true.
        return QVariant(qlonglong(v.toBool() ? 1 : 0));
    case FieldKind::Blob:
        return QVariant(v.toByteArray());
    }
    return v;
}

// SQLite allows a value of another type in a column, so one that does not convert is returned as
// stored: "abc" in an Integer field comes back as that text. Callers must therefore check the
// type. Text is copied free of the arena and outlives close().
QVariant DataSet::typedValue(const FieldDef &f, const QVariant &stored) const {
    if (!stored.isValid())
        return QVariant();
    switch (f.kind) {
    case FieldKind::Text:
        return stored.typeId() == QMetaType::QString ? detached(stored)
                                                     : QVariant(stored.toString());
    case FieldKind::Integer:
    case FieldKind::AutoInc: {
        bool ok = false;
        const qlonglong n = stored.toLongLong(&ok);
        return ok ? QVariant(n) : detached(stored);
    }
    case FieldKind::Float:
    case FieldKind::Currency: {
        bool ok = false;
        const double d = stored.toDouble(&ok);
        return ok ? QVariant(d) : detached(stored);
    }
    case FieldKind::DateTime: {
        const QDateTime dt = fromStorageDateTime(stored.toString());
        return dt.isValid() ? QVariant(dt) : detached(stored);
    }
    case FieldKind::Boolean:
        return QVariant(stored.toLongLong() != 0);
    case FieldKind::Blob:
        return QVariant(stored.toByteArray());
    }
    return detached(stored);
}

QVariant DataSet::value(const QString &fieldName) const {
    const int f = fieldIndex(fieldName);
    if (f < 0)
        throw Error(QStringLiteral("Campo \"%1\" não encontrado").arg(fieldName));
    const QVariant *row = currentRow();
    // With no current row the answer is an invalid QVariant, the same as for NULL; only an unknown
    // field name throws.
    return row ? typedValue(FFields[f], row[f]) : QVariant();
}

bool DataSet::isNull(const QString &fieldName) const {
    return !value(fieldName).isValid();
}

QString DataSet::asString(const QString &fieldName) const {
    const FieldDef &f = field(fieldName);
    const QVariant v = value(fieldName);
    if (!v.isValid())
        return QString();
    switch (f.kind) {
    case FieldKind::Float:
    case FieldKind::Currency:
        // The type is tested because typedValue() may have returned an unconvertible value as it
        // was stored. Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives 0.3.
        if (v.typeId() == QMetaType::Double)
            return plainLocale().toString(v.toDouble(), 'g', 15);
        break;
    case FieldKind::DateTime:
        if (v.typeId() == QMetaType::QDateTime)
            return dateTimeText(v.toDateTime());
        break;
    case FieldKind::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        break;
    }
    return v.toString();
}

qlonglong DataSet::asInteger(const QString &fieldName) const {
    // NULL and text that is no number both come out as 0; isNull() tells the first case apart.
    return value(fieldName).toLongLong();
}

double DataSet::asFloat(const QString &fieldName) const {
    return value(fieldName).toDouble();
}

QDateTime DataSet::asDateTime(const QString &fieldName) const {
    const QVariant v = value(fieldName);
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
}

void DataSet::setValue(const QString &fieldName, const QVariant &v) {
    if (FState != State::Insert && FState != State::Edit)
        throw Error(QStringLiteral("O conjunto de dados não está em modo de edição ou inserção"));
    const int f = fieldIndex(fieldName);
    if (f < 0)
        throw Error(QStringLiteral("Campo \"%1\" não encontrado").arg(fieldName));
    // Converted before anything is stored, so a refused value leaves the buffer and FAssigned as
    // they were.
    FBuffer[size_t(f)] = storageValue(FFields[f], v);
    // Set even when the value is NULL: post() then names the column in the INSERT, while an
    // unassigned column gets the table's default.
    FAssigned[size_t(f)] = true;
    emit recordChanged(recNo());
}

QVariant DataSet::valueAt(int row, int column) const {
    if (row < 0 || row >= int(FView.size()) || column < 0 || column >= FFields.size())
        return QVariant();
    // The row being edited is shown from the buffer and the others from FRows, so a grid sees the
    // edit before it is posted.
    const QVariant *r = (row == FCur && (FState == State::Insert || FState == State::Edit))
                            ? FBuffer.data()
                            : FRows[size_t(FView[size_t(row)])].data();
    return typedValue(FFields[column], r[column]);
}

QString DataSet::textAt(int row, int column) const {
    const QVariant v = valueAt(row, column);
    if (!v.isValid())
        return QString();
    // Unlike asString(), this is text for display: numbers keep the thousands separator and
    // Currency carries its symbol.
    switch (FFields[column].kind) {
    case FieldKind::Float:
        if (v.typeId() == QMetaType::Double)
            return QLocale().toString(v.toDouble(), 'g', 15);
        break;
    case FieldKind::Currency:
        if (v.typeId() == QMetaType::Double)
            return QLocale().toCurrencyString(v.toDouble());
        break;
    case FieldKind::DateTime:
        if (v.typeId() == QMetaType::QDateTime)
            return dateTimeText(v.toDateTime());
        break;
    case FieldKind::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        break;
    }
    return v.toString();
}

// ---------------------------------------------------------------------------------------------
// Editing

void DataSet::setState(State s) {
    if (s == FState)
        return;
    FState = s;
    emit stateChanged(s);
}

void DataSet::startNewRecord(bool atEnd) {
    const size_t nf = size_t(FFields.size());
    // An empty view has no current row to insert before, so insert() then works like append().
    const bool append = atEnd || FCur < 0;
    const int pos = append ? int(FRows.size()) : FView[size_t(FCur)];
    const int viewPos = append ? int(FView.size()) : FCur;

    emit aboutToReset();
    FRows.insert(size_t(pos));
    // The blank row shifts later ones. With FView {2, 0, 1} and FCur 1, pos is 0 and the entries
    // become {3, 1, 2}; adding 0 at position 1 gives {3, 0, 1, 2}. Renumbering must come first, or
    // the new entry would be shifted too.
    for (int &r : FView) {
        if (r >= pos)
            ++r;
    }
    FView.insert(FView.begin() + viewPos, pos);
    FNewRow = pos;
    FBuffer.assign(nf, QVariant());
    FAssigned.assign(nf, false);
    FCur = viewPos;
    FEof = FBof = false;
    FState = State::Insert;
    emit dataChanged();
    emit stateChanged(FState);
    emit currentChanged(recNo());
}

void DataSet::insert() {
    requireOpen();
    checkBrowseMode();
    startNewRecord(false);
}

void DataSet::append() {
    requireOpen();
    checkBrowseMode();
    startNewRecord(true);
}

void DataSet::edit() {
    requireOpen();
    if (FState == State::Insert || FState == State::Edit)
        return;
    // With nothing to edit, the edit starts a new record instead.
    if (FView.empty()) {
        insert();
        return;
    }
    const std::span<const QVariant> atual = FRows[size_t(FView[size_t(FCur)])];
    // The edit works on a copy while the original stays in FRows: cancel() just drops the copy,
    // and post() compares the two to find what changed.
    FBuffer.assign(atual.begin(), atual.end());
    FAssigned.assign(FBuffer.size(), false);
    setState(State::Edit);
}

DataSet::Row DataSet::readRow(qlonglong key) {
    QStringList cols;
    std::vector<int> fieldsRead;
    for (int f = 0; f < FFields.size(); ++f) {
        if (!FColumns[f].isEmpty()) {
            cols << quoteIdentifier(FColumns[f]);
            fieldsRead.push_back(f);
        }
    }
    // Starts from the buffer, so fields without a table column keep their values, and so does the
    // whole row if the SELECT finds nothing. Reading back picks up defaults and what triggers or
    // SQLite's type conversion changed.
    Row row = FBuffer;
    const int keyField = requireKeyField(fieldIndex(FKeyField), FColumns, FKeyField, FSql);
    row[size_t(keyField)] = QVariant(key);
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?1")
                            .arg(cols.join(QStringLiteral(", ")), quoteIdentifier(FTable),
                                 quoteIdentifier(FColumns[keyField]));
    StmtPtr stmt = prepare(FConnection->handle(), sql, QStringLiteral("Falha ao reler o registro"));
    sqlite3_bind_int64(stmt.get(), 1, key);
    if (sqlite3_step(stmt.get()) == SQLITE_ROW) {
        for (size_t i = 0; i < fieldsRead.size(); ++i)
            row[size_t(fieldsRead[i])] = columnValue(stmt.get(), int(i));
    }
    return row;
}

void DataSet::post() {
    if (FState != State::Insert && FState != State::Edit)
        throw Error(QStringLiteral("O conjunto de dados não está em modo de edição ou inserção"));
    if (!FConnection || !FConnection->isOpen())
        throw Error(QStringLiteral("A conexão com o banco de dados não está aberta"));
    // Both are settled in open(). A result from several tables, or without a single-column key
    // among its fields, is refused here before any SQL runs.
    if (FTable.isEmpty() || FKeyField.isEmpty())
        throw Error(
            QStringLiteral("Não é possível gravar \"%1\": sem tabela ou chave de atualização")
                .arg(FSql.simplified()));
    sqlite3 *db = FConnection->handle();
    const int keyField = requireKeyField(fieldIndex(FKeyField), FColumns, FKeyField, FSql);
    const QString where = QStringLiteral("Não foi possível gravar em %1").arg(FTable);
    const QString paraUsuario = QStringLiteral("Não foi possível gravar os dados");

    std::vector<int> written;
    if (FState == State::Insert) {
        // Only fields that were assigned and have a table column are named; naming the others
        // would put NULL in place of their defaults.
        for (int f = 0; f < FFields.size(); ++f) {
            if (FAssigned[size_t(f)] && !FColumns[f].isEmpty())
                written.push_back(f);
        }
        QString sql;
        // SQL has no INSERT with an empty column list, so a record with nothing assigned needs
        // this form.
        if (written.empty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(FTable));
        } else {
            QStringList cols, marks;
            for (size_t i = 0; i < written.size(); ++i) {
                cols << quoteIdentifier(FColumns[written[i]]);
                marks << u'?' + QString::number(i + 1);
            }
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoteIdentifier(FTable), cols.join(QStringLiteral(", ")),
                           marks.join(QStringLiteral(", ")));
        }
        StmtPtr stmt = prepare(db, sql, where, paraUsuario);
        for (size_t i = 0; i < written.size(); ++i)
            bindValue(stmt.get(), int(i + 1), FBuffer[size_t(written[i])]);
        // If the insert is refused, the state is still Insert and the buffer is intact, so the
        // caller can correct the value and post again, or cancel.
        check(db, sqlite3_step(stmt.get()), where, paraUsuario);
        // For a table with an INTEGER PRIMARY KEY the rowid is the key. It is read before another
        // insert on this connection can replace it.
        const qlonglong key = sqlite3_last_insert_rowid(db);
        FRows.assign(size_t(FNewRow), readRow(key));
        FNewRow = -1;
    } else {
        const int rowIndex = FView[size_t(FCur)];
        const std::span<const QVariant> old = std::as_const(FRows)[size_t(rowIndex)];
        // Only changed columns are written, so what another program wrote meanwhile to the others
        // is not overwritten.
        for (int f = 0; f < FFields.size(); ++f) {
            if (!FColumns[f].isEmpty() && !sameStored(old[size_t(f)], FBuffer[size_t(f)]))
                written.push_back(f);
        }
        // The key comes from the stored row, not the buffer: if the key itself was edited, the
        // WHERE must still find the old one.
        qlonglong key = old[size_t(keyField)].toLongLong();
        if (!written.empty()) {
            QStringList sets;
            for (size_t i = 0; i < written.size(); ++i)
                sets << quoteIdentifier(FColumns[written[i]]) + QStringLiteral(" = ?") +
                            QString::number(i + 1);
            // The key takes the number after the last value: with two changed fields this is SET a
            // = ?1, b = ?2 WHERE key = ?3.
            const QString sql =
                QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?%4")
                    .arg(quoteIdentifier(FTable), sets.join(QStringLiteral(", ")),
                         quoteIdentifier(FColumns[keyField]), QString::number(written.size() + 1));
            StmtPtr stmt = prepare(db, sql, where, paraUsuario);
            for (size_t i = 0; i < written.size(); ++i)
                bindValue(stmt.get(), int(i + 1), FBuffer[size_t(written[i])]);
            sqlite3_bind_int64(stmt.get(), int(written.size() + 1), key);
            check(db, sqlite3_step(stmt.get()), where, paraUsuario);
            // After a change of key the row is found only under its new value.
            if (FBuffer[size_t(keyField)].isValid())
                key = FBuffer[size_t(keyField)].toLongLong();
            FRows.assign(size_t(rowIndex), readRow(key));
        }
    }
    FBuffer.clear();
    FAssigned.clear();
    // Set before rebuildView() sends its signals; in Edit or Insert state a listener reading the
    // current row would be sent to the buffer just emptied.
    FState = State::Browse;
    rebuildView(true);
    emit stateChanged(FState);
}

void DataSet::cancel() {
    if (FState == State::Edit) {
        // FRows was not touched by the edit, so dropping the buffer restores the old values.
        FBuffer.clear();
        FAssigned.clear();
        setState(State::Browse);
        emit recordChanged(recNo());
        return;
    }
    if (FState != State::Insert)
        return;
    emit aboutToReset();
    const int pos = FNewRow;
    FRows.erase(size_t(pos));
    FView.erase(std::remove(FView.begin(), FView.end(), pos), FView.end());
    // Undoes the shift made by startNewRecord(): {3, 0, 1, 2} with pos 0 loses the 0 and becomes
    // {2, 0, 1}. FCur keeps its position, which is again the row that was current before insert();
    // after append() it is pulled back to the last row.
    for (int &r : FView) {
        if (r > pos)
            --r;
    }
    FNewRow = -1;
    FBuffer.clear();
    FAssigned.clear();
    FState = State::Browse;
    if (FView.empty())
        FCur = -1;
    else
        FCur = std::clamp(FCur, 0, int(FView.size()) - 1);
    emit dataChanged();
    emit stateChanged(FState);
    emit currentChanged(recNo());
}

void DataSet::remove() {
    requireOpen();
    // A new record is not in the database yet, so removing it is the same as cancelling it.
    if (FState == State::Insert) {
        cancel();
        return;
    }
    if (FState == State::Edit)
        cancel();
    if (FView.empty())
        throw Error(QStringLiteral("Não há registro para excluir"));
    if (!FConnection || !FConnection->isOpen())
        throw Error(QStringLiteral("A conexão com o banco de dados não está aberta"));
    if (FTable.isEmpty() || FKeyField.isEmpty())
        throw Error(
            QStringLiteral("Não é possível excluir de \"%1\": sem tabela ou chave de atualização")
                .arg(FSql.simplified()));
    sqlite3 *db = FConnection->handle();
    const int keyField = requireKeyField(fieldIndex(FKeyField), FColumns, FKeyField, FSql);
    const int rowIndex = FView[size_t(FCur)];
    const QString where = QStringLiteral("Não foi possível excluir de %1").arg(FTable);
    const QString paraUsuario = QStringLiteral("Não foi possível excluir o registro");
    StmtPtr stmt = prepare(db,
                           QStringLiteral("DELETE FROM %1 WHERE %2 = ?1")
                               .arg(quoteIdentifier(FTable), quoteIdentifier(FColumns[keyField])),
                           where, paraUsuario);
    bindValue(stmt.get(), 1, FRows[size_t(rowIndex)][size_t(keyField)]);
    // The database goes first: if it refuses, the throw leaves the rows in memory unchanged. A
    // DELETE that finds no row is also a success, so a row already deleted elsewhere just leaves
    // the set.
    check(db, sqlite3_step(stmt.get()), where, paraUsuario);

    emit aboutToReset();
    FRows.erase(size_t(rowIndex));
    FView.erase(FView.begin() + FCur);
    // Indexes after the erased row move down by one, to keep FView in step with FRows.
    for (int &r : FView) {
        if (r > rowIndex)
            --r;
    }
    // The following row takes the place of the deleted one, and deleting the last row steps back:
    // with 5 rows, FCur 2 stays 2 and FCur 4 becomes 3.
    if (FView.empty())
        FCur = -1;
    else
        FCur = std::clamp(FCur, 0, int(FView.size()) - 1);
    FEof = FBof = FView.empty();
    emit dataChanged();
    emit currentChanged(recNo());
}

} // namespace db
