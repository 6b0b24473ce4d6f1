/*
 * Carries values between QVariant and SQLite and gives a connection Unicode-aware text functions.
 * bindValue() and columnValue() are the two directions of the value conversion. LIKE runs through
 * sqlLike(), which turns the pattern into tokens, caches them with the statement and matches each
 * text against them. LIKE and the NOCASE_U collation share fold(), so both treat letter case
 * alike, and registerUnicodeFunctions() installs the whole set on a connection.
 */
#include "db/SqliteSupport.h"

#include "db/Connection.h"
#include "db/SqlText.h"

#include <QDateTime>
#include <QStringDecoder>

#include <sqlite3.h>

#include <memory>
#include <string>

namespace db {

// SQLite numbers parameters from 1. Types without a case of their own are stored as their
// QVariant::toString() text.
void bindValue(sqlite3_stmt *stmt, int index, const QVariant &value) {
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        sqlite3_bind_int64(stmt, index, value.toLongLong());
        return;
    case QMetaType::Bool:
        sqlite3_bind_int64(stmt, index, value.toBool() ? 1 : 0);
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, value.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // The bytes are a local copy that dies on return, so SQLITE_TRANSIENT makes SQLite take
        // its own. The text cases below need it for the same reason.
        sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                            SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDateTime: {
        const QString s = toStorageDateTime(value.toDateTime());
        sqlite3_bind_text16(stmt, index, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
        return;
    }
    // A plain date is stored in date-time form, normally with 00:00:00, so both kinds compare and
    // sort together as text.
    case QMetaType::QDate: {
        const QString s = toStorageDateTime(value.toDate().startOfDay());
        sqlite3_bind_text16(stmt, index, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QString s = value.toString();
        sqlite3_bind_text16(stmt, index, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
        return;
    }
    }
}

QVariant columnValue(sqlite3_stmt *stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        // Integers of any width, stored booleans included, come back as qlonglong, the one integer
        // type that rowsColumn() of the filter engine accepts.
        return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
        // The text is fetched before its length, since that call may convert the value and the
        // byte count must be that of the UTF-16 form. QString copies it, as SQLite's buffer lasts
        // only until the next step or conversion.
        const void *p = sqlite3_column_text16(stmt, column);
        const int bytes = sqlite3_column_bytes16(stmt, column);
        return QVariant(QString(static_cast<const QChar *>(p), bytes / 2));
    }
    case SQLITE_BLOB: {
        const void *p = sqlite3_column_blob(stmt, column);
        const int bytes = sqlite3_column_bytes(stmt, column);
        return QVariant(QByteArray(static_cast<const char *>(p), bytes));
    }
    default:
        // NULL becomes an invalid QVariant, which bindValue() writes back as NULL.
        return QVariant();
    }
}

namespace {

// Reads one code point at i and advances i.
inline char32_t nextCodePoint(QStringView s, qsizetype &i) {
    // The caller ensures i < s.size(). A surrogate pair such as D83D DE00 gives U+1F600 and moves
    // i by 2; a lone surrogate is returned as it stands and moves it by 1.
    const char16_t c = s[i].unicode();
    ++i;
    if (QChar::isHighSurrogate(c) && i < s.size() && QChar::isLowSurrogate(s[i].unicode())) {
        const char32_t cp = QChar::surrogateToUcs4(c, s[i].unicode());
        ++i;
        return cp;
    }
    return c;
}

// Folds one code point to one code point, so lengths stay equal: "É" matches "é", but "ß" does not
// match "ss". The ASCII branch spares the Unicode lookup, turning A (65) into a (97).
inline char32_t fold(char32_t c, bool caseInsensitive) {
    if (!caseInsensitive)
        return c;
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

// Pattern tokens: code points, with the two wildcards moved out of the code point range.
constexpr char32_t kAny = 0x110000; // %
constexpr char32_t kOne = 0x110001; // _

// An escape of 0 means none. With a backslash as escape, 50\%% becomes 5, 0, a literal % and kAny.
void tokenize(QStringView pattern, char32_t escape, bool ci, std::u32string &out) {
    out.clear();
    qsizetype i = 0;
    while (i < pattern.size()) {
        char32_t c = nextCodePoint(pattern, i);
        // The escape is compared before folding, so its case matters. As the last character of the
        // pattern it stands for itself.
        if (escape && c == escape && i < pattern.size()) {
            out.push_back(fold(nextCodePoint(pattern, i), ci));
        } else if (c == U'%') {
            // A run of % matches the same texts as a single one, so only one token is kept.
            if (out.empty() || out.back() != kAny)
                out.push_back(kAny);
        } else if (c == U'_') {
            out.push_back(kOne);
        } else {
            out.push_back(fold(c, ci));
        }
    }
}

bool matchTokens(const std::u32string &p, QStringView text, bool ci, std::u32string &t) {
    // t is the caller's buffer, cleared but not freed, so repeated calls can reuse its capacity.
    t.clear();
    qsizetype i = 0;
    while (i < text.size())
        t.push_back(fold(nextCodePoint(text, i), ci));

    // Greedy match that backtracks only to the last '%': enough for '%' and '_'.
    size_t ti = 0, pi = 0, starP = std::u32string::npos, starT = 0;
    const size_t tn = t.size(), pn = p.size();
    while (ti < tn) {
        if (pi < pn && (p[pi] == kOne || p[pi] == t[ti])) {
            ++pi;
            ++ti;
        } else if (pi < pn && p[pi] == kAny) {
            // The % first matches nothing; the position is remembered so that it can be widened
            // later.
            starP = pi++;
            starT = ti;
        } else if (starP != std::u32string::npos) {
            // On a mismatch the last % takes one more character and matching resumes after it. For
            // %ab against "aab", the b fails at the second a, the % then takes the first a, and
            // "ab" matches.
            pi = starP + 1;
            ti = ++starT;
        } else {
            return false;
        }
    }
    // The text is used up, so what is left of the pattern may only be %, which matches nothing.
    while (pi < pn && p[pi] == kAny)
        ++pi;
    return pi == pn;
}

// source, escape and ci form the key under which the tokens stay valid.
struct CompiledPattern {
    QString source;
    char32_t escape = 0;
    bool ci = true;
    std::u32string tokens;
};

// The view borrows SQLite's buffer, so it must not outlive the function call that received the
// value. Text is requested before its size so that the size is that of the UTF-16 form.
QStringView valueText16(sqlite3_value *v) {
    const void *p = sqlite3_value_text16(v);
    const int bytes = sqlite3_value_bytes16(v);
    return QStringView(static_cast<const QChar *>(p), bytes / 2);
}

// SQLite evaluates X LIKE Y as like(Y, X), so argv[0] is the pattern and argv[1] the text. The
// flag is read on each call, and a null flag means case is ignored.
void sqlLike(sqlite3_context *ctx, int argc, sqlite3_value **argv) {
    const auto *flag = static_cast<const bool *>(sqlite3_user_data(ctx));
    const bool ci = flag ? *flag : true;
    for (int k = 0; k < argc; ++k) {
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL)
            return; // NULL result
    }
    char32_t escape = 0;
    if (argc == 3) {
        const QStringView e = valueText16(argv[2]);
        qsizetype i = 0;
        // Reads one code point and then requires that nothing remains, so a surrogate pair counts
        // as a single character.
        if (e.isEmpty() || (escape = nextCodePoint(e, i), i != e.size())) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
    }
    const QStringView pattern = valueText16(argv[0]);
    auto *cached = static_cast<CompiledPattern *>(sqlite3_get_auxdata(ctx, 0));
    std::unique_ptr<CompiledPattern> fresh;
    // SQLite may keep the auxiliary data across rows when the pattern is constant. The case flag
    // can change between runs, so the key is checked before the tokens are reused.
    if (!cached || cached->escape != escape || cached->ci != ci || cached->source != pattern) {
        fresh = std::make_unique<CompiledPattern>();
        fresh->source = pattern.toString();
        fresh->escape = escape;
        fresh->ci = ci;
        tokenize(pattern, escape, ci, fresh->tokens);
        cached = fresh.get();
    }
    // Keeps its capacity from row to row, so a scan does not allocate for each text; thread_local
    // keeps threads apart.
    thread_local std::u32string scratch;
    const bool hit = matchTokens(cached->tokens, valueText16(argv[1]), ci, scratch);
    sqlite3_result_int(ctx, hit ? 1 : 0);
    // Last, since SQLite may free the pattern at once.
    if (fresh)
        sqlite3_set_auxdata(ctx, 0, fresh.release(),
                            [](void *p) { delete static_cast<CompiledPattern *>(p); });
}

void sqlCase(sqlite3_context *ctx, sqlite3_value *arg, bool upper) {
    // Returning without setting a result yields NULL.
    if (sqlite3_value_type(arg) == SQLITE_NULL)
        return;
    const QStringView s = valueText16(arg);
    // Case mapping can change the length, as "ß" becomes "SS" in upper case, so the size passed on
    // is that of the result.
    const QString r = upper ? s.toString().toUpper() : s.toString().toLower();
    sqlite3_result_text16(ctx, r.utf16(), int(r.size() * 2), SQLITE_TRANSIENT);
}

int collateNoCase(void *, int n1, const void *p1, int n2, const void *p2) {
    // SQLite gives lengths in bytes and no terminator, so each is halved to UTF-16 units.
    return compareNoCase(QStringView(static_cast<const QChar *>(p1), n1 / 2),
                         QStringView(static_cast<const QChar *>(p2), n2 / 2));
}

} // namespace

// Applies the same rules as the SQL LIKE, but tokenizes the pattern on each call.
bool likeMatch(QStringView pattern, QStringView text, char32_t escape, bool caseInsensitive) {
    std::u32string tokens, scratch;
    tokenize(pattern, escape, caseInsensitive, tokens);
    return matchTokens(tokens, text, caseInsensitive, scratch);
}

// Orders by folded code point, not by language: "é" (U+00E9) sorts after "z" (U+007A). When one
// text is a prefix of the other the shorter comes first, so "Ana" precedes "Anabela", while "ana"
// and "ANA" give 0.
int compareNoCase(QStringView a, QStringView b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = fold(nextCodePoint(a, i), true);
        const char32_t y = fold(nextCodePoint(b, j), true);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

// likeCaseInsensitive is kept as a pointer and read during queries, so it must outlive the
// connection's use of LIKE. The const_cast only suits SQLite's void * parameter; sqlLike() does
// not write through it.
void Connection::registerUnicodeFunctions(sqlite3 *db, const bool *likeCaseInsensitive) {
    void *flag = const_cast<bool *>(likeCaseInsensitive);
    // UTF-16 in native byte order is QString's own form, so the callbacks can view arguments
    // directly.
    const int enc = SQLITE_UTF16 | SQLITE_DETERMINISTIC;
    // The two-argument form serves plain LIKE and the three-argument form LIKE with ESCAPE; both
    // replace SQLite's built-in function.
    sqlite3_create_function_v2(db, "like", 2, enc, flag, sqlLike, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "like", 3, enc, flag, sqlLike, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(
        db, "lower", 1, enc, nullptr,
        [](sqlite3_context *c, int, sqlite3_value **v) { sqlCase(c, v[0], false); }, nullptr,
        nullptr, nullptr);
    sqlite3_create_function_v2(
        db, "upper", 1, enc, nullptr,
        [](sqlite3_context *c, int, sqlite3_value **v) { sqlCase(c, v[0], true); }, nullptr,
        nullptr, nullptr);
    // Searches people type without accents ("conceicao" for "Conceição").
    sqlite3_create_function_v2(
        db, "sem_acentos", 1, enc, nullptr,
        [](sqlite3_context *c, int, sqlite3_value **v) {
            if (sqlite3_value_type(v[0]) == SQLITE_NULL)
                return;
            const QString r = semAcentos(valueText16(v[0]).toString());
            sqlite3_result_text16(c, r.utf16(), int(r.size() * 2), SQLITE_TRANSIENT);
        },
        nullptr, nullptr, nullptr);
    // Used only where SQL names it, as the filter engine does for text columns; other comparisons
    // keep their own collation.
    sqlite3_create_collation_v2(db, "NOCASE_U", SQLITE_UTF16, nullptr, collateNoCase, nullptr);
}

} // namespace db
