// Unicode text functions on the connection, LIKE matching and the building of literals.
#include "db/Connection.h"
#include "db/SqlText.h"
#include "db/SqliteSupport.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Checks the text rules that searching relies on, at three levels: the matching function called
// directly, the functions and collation a connection offers to SQL, and conditions built from
// typed text and run against a real table. Letters fold case beyond ASCII, but an accent still
// distinguishes, and wildcards in typed text count as plain characters. Each database test opens
// its own temporary file.
class TestSqlText : public QObject {
    Q_OBJECT
private slots:
    void likeMatch_data();
    void likeMatch();
    void connectionFunctions_data();
    void connectionFunctions();
    void likeConditionIsLiteral_data();
    void likeConditionIsLiteral();
    void storageDateTimeSortsByTime();
};

void TestSqlText::likeMatch_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ci");
    QTest::addColumn<bool>("expected");
    QTest::newRow("contains") << u"%ana%"_s << u"Joana Ana"_s << true << true;
    QTest::newRow("blank kept") << u"% ana%"_s << u"Mariana"_s << true << false;
    QTest::newRow("blank kept hit") << u"% ana%"_s << u"Joana Ana"_s << true << true;
    QTest::newRow("accented fold") << u"%ávila%"_s << u"D'ÁVILA"_s << true << true;
    QTest::newRow("accented case-sensitive") << u"%ávila%"_s << u"D'ÁVILA"_s << false << false;
    QTest::newRow("accent is not ignored") << u"avila"_s << u"Ávila"_s << true << false;
    QTest::newRow("cedilla") << u"CONCEIÇÃO"_s << u"conceição"_s << true << true;
    QTest::newRow("one char") << u"J_ão"_s << u"João"_s << true << true;
    // The character lies outside the basic plane and takes two UTF-16 units in a QString, so
    // matching by QChar would fail here.
    QTest::newRow("underscore is one code point") << u"_"_s << u"\U0001F600"_s << true << true;
    QTest::newRow("prefix") << u"mar%"_s << u"Ana Maria"_s << true << false;
    // The first a and b in the text need not be the ones that count; a matcher has to be able to
    // extend a % and try again until the final c fits.
    QTest::newRow("backtracking") << u"%a%b%c"_s << u"aXbYaZbc"_s << true << true;
    QTest::newRow("empty pattern") << u""_s << u""_s << true << true;
    QTest::newRow("empty pattern, text") << u""_s << u"x"_s << true << false;
    // In C++ source the doubled backslash is a single one, so the pattern is 50, a backslash and a
    // percent sign. The escape makes the percent literal, which is why 500 does not match.
    QTest::newRow("escaped percent") << u"50\\%"_s << u"50%"_s << true << true;
    QTest::newRow("escaped percent literal") << u"50\\%"_s << u"500"_s << true << false;
}

void TestSqlText::likeMatch() {
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, ci);
    QFETCH(bool, expected);
    QCOMPARE(db::likeMatch(pattern, text, U'\\', ci), expected);
}

// SQLite's own lower, upper and LIKE fold ASCII letters only. The accented rows pass because the
// connection brings Unicode versions.
void TestSqlText::connectionFunctions_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("lower") << u"SELECT lower('ÁVILA ÇÃO')"_s << QVariant(u"ávila ção"_s);
    QTest::newRow("upper") << u"SELECT upper('joão')"_s << QVariant(u"JOÃO"_s);
    QTest::newRow("like folds accents' case")
        << u"SELECT 'D''Ávila' LIKE '%ávila'"_s << QVariant(1LL);
    QTest::newRow("like with escape")
        << u"SELECT 'a_b' LIKE 'a\\_b' ESCAPE '\\'"_s << QVariant(1LL);
    // Comparing with NULL gives NULL, which arrives as an invalid QVariant, not as 0.
    QTest::newRow("like null") << u"SELECT NULL LIKE 'a'"_s << QVariant();
    QTest::newRow("like number") << u"SELECT 123 LIKE '%2%'"_s << QVariant(1LL);
    // The = operator takes its rule from the collation, so this row covers comparison apart from
    // LIKE.
    QTest::newRow("nocase collation")
        << u"SELECT 'ÉRICA' = 'érica' COLLATE NOCASE_U"_s << QVariant(1LL);
}

void TestSqlText::connectionFunctions() {
    QFETCH(QString, sql);
    QFETCH(QVariant, expected);
    QTemporaryDir dir;
    db::Connection c;
    c.setDatabase(dir.filePath(u"t.db"_s));
    c.open();
    QCOMPARE(c.scalar(sql), expected);
}

// Every row searches the same list, which holds near misses on purpose: 500 off beside 50% off,
// and axb beside a_b. If a wildcard were not escaped, two names would come back instead of one.
void TestSqlText::likeConditionIsLiteral_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("matches");
    QTest::addColumn<QString>("expected");
    const QStringList names{u"O'Brien"_s, u"D'Ávila"_s, u"50% off"_s, u"500 off"_s,
                            u"a_b"_s,     u"axb"_s,     u"c:\\dir"_s, u"Joana Ana"_s,
                            u"Mariana"_s, u"x\0'b\0"_s, u"x\0'bx"_s};
    QTest::newRow("quote") << u"o'b"_s << names << u"O'Brien"_s;
    QTest::newRow("accented quote") << u"d'ávila"_s << names << u"D'Ávila"_s;
    QTest::newRow("percent") << u"50%"_s << names << u"50% off"_s;
    QTest::newRow("underscore") << u"a_b"_s << names << u"a_b"_s;
    QTest::newRow("backslash") << u"c:\\"_s << names << u"c:\\dir"_s;
    QTest::newRow("leading blank") << u" ana"_s << names << u"Joana Ana"_s;
    // The quote is part of the text searched for, no name contains it, and the result is empty. If
    // it ended the literal, the OR would match every row.
    QTest::newRow("injection") << u"x' OR '1'='1"_s << names << QString();
    // SQLite would stop reading the statement at a NUL inside a literal.
    QTest::newRow("NUL") << u"\0'B\0"_s << names << u"x\0'b\0"_s;
    // The percent is literal here too: both names with a NUL and a quote continue with b, so
    // neither matches.
    QTest::newRow("NUL, quote and percent") << u"\0'%"_s << names << QString();
}

void TestSqlText::likeConditionIsLiteral() {
    QFETCH(QString, typed);
    QFETCH(QStringList, matches);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    db::Connection c;
    c.setDatabase(dir.filePath(u"t.db"_s));
    c.open();
    c.exec(u"CREATE TABLE t (nome TEXT)"_s);
    // Bound as a parameter, the name needs no quoting and keeps its NUL characters; only the
    // search condition is built as text.
    for (const QString &n : matches)
        c.scalar(u"INSERT INTO t VALUES (?1)"_s, {n});
    const QString cond = db::likeCondition(u"nome"_s, typed, db::LikeMatch::Contains);
    // Joins the hits with a bar, so an extra match changes the text. Without any hit the result is
    // NULL, which toString() turns into an empty string.
    const QVariant hit = c.scalar(u"SELECT group_concat(nome, '|') FROM t WHERE "_s + cond);
    QCOMPARE(hit.toString(), expected);
}

// Stored dates are compared as text, so the year must come first and the parts have fixed width.
// Written day first, 09/01/2026 would sort after 01/10/2026 although it is the earlier date.
void TestSqlText::storageDateTimeSortsByTime() {
    const QDateTime a(QDate(2026, 1, 9), QTime(23, 59, 59));
    const QDateTime b(QDate(2026, 10, 1), QTime(0, 0, 0));
    QCOMPARE(db::toStorageDateTime(a), u"2026-01-09 23:59:59"_s);
    QVERIFY(db::toStorageDateTime(a) < db::toStorageDateTime(b));
    QCOMPARE(db::fromStorageDateTime(db::toStorageDateTime(b)), b);
    QCOMPARE(db::quoteLiteral(u"D'Ávila"_s), u"'D''Ávila'"_s);
    // Without a wildcard in the typed text no ESCAPE clause is added, and the underscore in the
    // column name is left alone.
    QCOMPARE(db::likeCondition(u"nome_cliente"_s, u"ana"_s, db::LikeMatch::Contains),
             u"nome_cliente LIKE '%ana%'"_s);
}

QTEST_GUILESS_MAIN(TestSqlText)
#include "tst_sqltext.moc"
