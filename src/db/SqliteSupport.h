#pragma once

// Internal helpers of the data-access layer shared by its units.

#include <QStringView>
#include <QVariant>

struct sqlite3_stmt;

namespace db {

// Binds a QVariant: invalid/null → NULL, integers, doubles, bool (0/1), QByteArray → blob,
// QDateTime/QDate → storage text, anything else → its text.
void bindValue(sqlite3_stmt *stmt, int index, const QVariant &value);

// The column as stored: invalid QVariant for NULL, qlonglong, double, QString or QByteArray.
QVariant columnValue(sqlite3_stmt *stmt, int column);

// SQL LIKE over whole code points with '%' and '_' wildcards; `escape` 0 means none.
// With `caseInsensitive` letters are compared by simple Unicode case folding.
bool likeMatch(QStringView pattern, QStringView text, char32_t escape, bool caseInsensitive);

// Compares by simple Unicode case folding, code point order otherwise (<0, 0, >0).
int compareNoCase(QStringView a, QStringView b);

} // namespace db
