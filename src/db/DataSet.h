#pragma once

#include "db/Connection.h"
#include "db/Field.h"
#include "db/RowStore.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <memory>
#include <vector>

namespace db {

class FilterEngine;
struct TextArena;

// A query whose whole result is fetched on open(), with a current record, browse/insert/edit
// states written through to one base table, a client-side sort key and a filter.
//
// Rows are numbered 1..recordCount() in the visible order (after filter and sort); recNo()
// is 0 when there is no current record. Values come back typed by field kind: QString for
// Text, qlonglong for Integer/AutoInc, double for Float/Currency, QDateTime for DateTime,
// bool for Boolean, QByteArray for Blob; NULL is an invalid QVariant.
//
// Fields are taken from the result, or declared with addField() before open() (then only the
// declared ones exist, in declared order). Writes go to the table the result's columns come
// from (or setUpdateTable()), keyed by its INTEGER PRIMARY KEY, which must be a field.
//
// The sort key ("field", "field:D", several joined with ';') and the filter (an SQL
// expression over the field names, evaluated by SQLite; LIKE, lower and upper are
// Unicode-aware) belong to the data set and survive close()/open().
//
// Errors throw db::Error. A failed post() leaves the state and the values entered untouched.
class DataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Insert, Edit };
    Q_ENUM(State)

    explicit DataSet(Connection *connection = nullptr, QObject *parent = nullptr);
    ~DataSet() override;

    void setConnection(Connection *connection);
    Connection *connection() const { return FConnection.data(); }

    void setSql(const QString &sql); // closes the data set
    QString sql() const { return FSql; }
    // `name` with or without its ':' / '@' / '$'; positional parameters are "1", "2", ...
    void setParam(const QString &name, const QVariant &value);

    // Declared fields (before open). Without any, fields come from the result.
    void addField(const QString &name, FieldKind kind, int size = 0);
    void clearFields();
    // Where post()/remove() write, when the result does not say it by itself.
    void setUpdateTable(const QString &table, const QString &keyField);

    void open();
    void close();
    bool isOpen() const { return FState != State::Inactive; }
    bool active() const { return isOpen(); }
    // Runs sql() as statements without rows (several allowed); returns the rows changed.
    int execSql();

    // Fields
    const QList<FieldDef> &fields() const { return FFields; }
    int fieldCount() const { return int(FFields.size()); }
    int fieldIndex(const QString &name) const; // -1 when absent (case-insensitive, like SQL)
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    const FieldDef &field(const QString &name) const; // throws for an unknown name

    // Navigation over visible records
    int recordCount() const { return int(FView.size()); }
    bool isEmpty() const { return FView.empty(); }
    int recNo() const { return FCur < 0 ? 0 : FCur + 1; }
    void moveTo(int recNo); // posts a pending edit first, like any move
    void first();
    void last();
    void next(); // at the last record sets eof()
    void prior();
    bool eof() const { return FEof || FView.empty(); }
    bool bof() const { return FBof || FView.empty(); }
    // Moves to the first visible record whose field equals value; false (and no move) if none.
    bool locate(const QString &field, const QVariant &value,
                Qt::CaseSensitivity cs = Qt::CaseSensitive);

    // Values of the current record (the edit buffer while inserting or editing)
    QVariant value(const QString &field) const;
    QString asString(const QString &field) const; // "" for NULL
    qlonglong asInteger(const QString &field) const;
    double asFloat(const QString &field) const;
    QDateTime asDateTime(const QString &field) const;
    bool isNull(const QString &field) const;
    // Only in Insert or Edit state. Text given for a numeric or date field is converted
    // (user's locale first); a value that does not convert throws.
    void setValue(const QString &field, const QVariant &value);

    // Any visible record, 0-based row and field index (for models)
    QVariant valueAt(int row, int column) const;
    QString textAt(int row, int column) const; // display text in the user's locale

    // States
    State state() const { return FState; }
    void insert(); // new record before the current one
    void append(); // new record at the end
    void edit();   // on an empty data set, same as insert()
    void post();
    void cancel();
    void remove(); // deletes the current record from the table at once

    // Sort key
    void setIndexFieldNames(const QString &key);
    QString indexFieldNames() const { return FIndexFieldNames; }

    // Filter
    void setFilter(const QString &expression);
    QString filter() const { return FFilter; }
    void setFiltered(bool on);
    bool filtered() const { return FFiltered; }
    void setFilterCaseInsensitive(bool on);
    bool filterCaseInsensitive() const { return FFilterCaseInsensitive; }

signals:
    void aboutToReset();            // the visible rows are about to be replaced
    void dataChanged();             // the visible rows were replaced (open, close, sort...)
    void recordChanged(int recNo);  // values of one visible record changed in place
    void currentChanged(int recNo); // the current record moved (0: none)
    void stateChanged(db::DataSet::State state);

private:
    friend class FilterEngine;
    using Row = std::vector<QVariant>;

    void requireOpen() const;
    void checkBrowseMode(); // posts pending changes before a move
    void setState(State s);
    void rebuildView(bool keepCurrent, bool emitSignals = true);
    void compileFilter(const QString &expression); // refuses a bad expression before it is kept
    void setCurrent(int index, bool force = false);
    const QVariant *currentRow() const; // its values, or null when there is none
    QVariant storageValue(const FieldDef &f, const QVariant &v) const;
    QVariant typedValue(const FieldDef &f, const QVariant &stored) const;
    void resolveBaseTable();
    Row readRow(qlonglong key);
    void startNewRecord(bool atEnd);

    QPointer<Connection> FConnection;
    QString FSql;
    QHash<QString, QVariant> FParams;
    QList<FieldDef> FDeclared;
    QList<FieldDef> FFields;
    QStringList FColumns; // base-table column behind each field ("" when computed)
    QString FTable;       // base table for writes
    QString FKeyField;    // its INTEGER PRIMARY KEY
    QString FTableOverride, FKeyOverride;

    // Fetched text lives in one arena per open (far fewer allocations than a QString each);
    // anything handed out of the data set is a deep copy, so nothing outlives the arena.
    std::unique_ptr<TextArena> FArena;
    RowStore FRows;         // in query order (new records where inserted)
    std::vector<int> FView; // visible order: indices into FRows
    int FCur = -1;          // index into FView
    bool FEof = false, FBof = false;

    State FState = State::Inactive;
    Row FBuffer;                 // values being inserted or edited
    std::vector<bool> FAssigned; // which buffer values were set while inserting
    int FNewRow = -1;            // index into FRows of the record being inserted

    QString FIndexFieldNames;
    QString FFilter;
    bool FFiltered = false;
    bool FFilterCaseInsensitive = false;
    std::unique_ptr<FilterEngine> FEngine;
};

} // namespace db
