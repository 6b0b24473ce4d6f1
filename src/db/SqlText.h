#pragma once

// Building filter and query text from values typed by users. User text must only ever enter
// SQL through these functions, so it stays a literal and cannot change an expression.

#include <QDateTime>
#include <QString>

namespace db {

// 'text' with every single quote doubled. A text holding U+0000 becomes the parenthesised
// concatenation of its pieces and char(0), which SQLite reads as the same value.
QString quoteLiteral(const QString &text);

// "name" with every double quote doubled (for identifiers taken from field lists).
QString quoteIdentifier(const QString &name);

enum class LikeMatch { Contains, StartsWith, Exact };

// A complete condition `<expr> LIKE '<pattern>'` whose pattern matches `text` literally
// (its %, _ and quotes stand for themselves) at the given place. An ESCAPE clause is added
// only when `text` needs one, so plain text gives the plain form "x LIKE '%ana%'".
QString likeCondition(const QString &expr, const QString &text, LikeMatch match);

// The storage form of date-times: "YYYY-MM-DD HH:MM:SS", which sorts by time.
QString toStorageDateTime(const QDateTime &dt);
QDateTime fromStorageDateTime(const QString &text);
// A date or date-time as the user types it in their locale: the short date, alone or with
// hours and minutes (and seconds), or the locale's short or long date-time. Invalid otherwise.
QDateTime fromUserDateTime(const QString &text);

// The text without its accents and other combining marks ("Conceição" → "Conceicao"); the
// same as the SQL function sem_acentos() every connection of this layer has.
QString semAcentos(const QString &texto);

} // namespace db
