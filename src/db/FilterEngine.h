#pragma once

// Evaluates a data set's filter expression with SQLite itself: the fetched rows are exposed
// to a private in-memory connection as a virtual table whose columns are the fields, and the
// expression becomes the WHERE clause of one prepared statement. No expression is parsed here.

#include "db/Field.h"
#include "db/RowStore.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class FilterEngine {
public:
    using Rows = RowStore;

    FilterEngine();
    ~FilterEngine();
    FilterEngine(const FilterEngine &) = delete;
    FilterEngine &operator=(const FilterEngine &) = delete;

    // Throws Error when the expression is not valid over these fields.
    void compile(const QString &expression, const QList<FieldDef> &fields, bool caseInsensitive);
    bool isCompiled() const { return FStmt != nullptr; }

    // mask[i] = 1 when rows[i] passes.
    void evaluate(const Rows &rows, std::vector<char> &mask);

    // Used by the virtual table.
    const Rows *rows() const { return FRows; }
    const QList<FieldDef> &fields() const { return FFields; }

private:
    sqlite3 *FDb = nullptr;
    sqlite3_stmt *FStmt = nullptr;
    QList<FieldDef> FFields;
    bool FCaseInsensitive = false;
    const Rows *FRows = nullptr;
};

} // namespace db
