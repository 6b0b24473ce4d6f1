// DataSet against a real SQLite file: fetch, navigation, editing written through, sort, filter.
#include "db/Connection.h"
#include "db/DataSet.h"

#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <functional>

using namespace Qt::StringLiterals;
using db::DataSet;
using State = db::DataSet::State;

namespace {

// A small table with every field kind; ids 1..6.
struct Fixture {
    // Members are destroyed in reverse order, so the data set goes first, then the connection,
    // then the directory. Declared the other way round, the directory would be removed while the
    // database file in it was still open.
    QTemporaryDir dir;
    db::Connection conn;
    DataSet ds{&conn};

    Fixture() {
        // The file does not exist yet; opening in the default mode creates it, which the ReadWrite
        // mode used by onDisk does not.
        conn.setDatabase(dir.filePath(u"t.db"_s));
        conn.open();
        // AUTOINCREMENT is what removeDeletesAtOnceAndIdsAreNotReused relies on, and UNIQUE on
        // nome is what the duplicate tests provoke. The default of 0 on qtd lets a test tell an
        // omitted column from one written as NULL.
        conn.exec(u"CREATE TABLE pessoas (id INTEGER PRIMARY KEY AUTOINCREMENT, nome VARCHAR "
                  "UNIQUE, qtd INTEGER DEFAULT 0, preco REAL, quando DATETIME, ativo BOOLEAN)"_s);
        // Many expected values below come straight from these rows: two share qtd 12, one has qtd
        // NULL, one has neither preco nor quando, one has ativo NULL, and two names carry a quote.
        // Changing a row means checking the sort, filter and locate tests too.
        conn.exec(u"INSERT INTO pessoas (nome, qtd, preco, quando, ativo) VALUES "
                  "('Joana Ana', 12, 10.5, '2026-03-01 10:00:00', 1),"
                  "('Mariana', 3, 2.25, '2025-12-31 23:59:59', 0),"
                  "('D''Ávila', 12, NULL, NULL, 1),"
                  "('ana paula', NULL, 99, '2026-01-15 00:00:00', 0),"
                  "('Bruno 12', 7, 12, '2026-02-01 08:30:00', 1),"
                  "('O''Brien', 1, 0.5, '2026-02-02 00:00:00', NULL)"_s);
        ds.setSql(u"select * from pessoas order by id"_s);
        ds.open();
    }

    // Names of the visible records in their order.
    QStringList names() {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.valueAt(r, ds.fieldIndex(u"nome"_s)).toString();
        return out;
    }

    // What is really in the file, through a second connection.
    QVariant onDisk(const QString &sql) {
        // A separate connection sees committed data, so a value still pending in the data set, or
        // written inside an open transaction, does not show up here.
        db::Connection other;
        other.setDatabase(conn.database());
        // ReadWrite fails on a missing file instead of creating an empty one, so a wrong path
        // cannot pass for an empty database.
        other.open(db::Connection::OpenMode::ReadWrite);
        return other.scalar(sql);
    }
};

} // namespace

// Qt Test runs these private slots in declared order, and a slot with the suffix _data supplies
// the rows for the slot it is named after. Most tests build their own Fixture, so no records carry
// over from one to the next. What the data set shows is checked through ds, and what was really
// written through onDisk.
class TestDataSet : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and data row. The expected texts, such as 10,5 and
    // 01/03/2026, depend on this locale and not on that of the machine.
    void init() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void fetchesEverythingWithKindsAndNulls();
    void navigation();
    void declaredFieldsAndParams();
    void insertPostReadsBackKeyAndDefaults();
    void insertAtCurrentAppendAtEndCancel();
    void manyRowsKeepTheirValuesThroughInsertsAndRemovals();
    void editWritesOnlyThroughPostAndCancelRestores();
    void removeDeletesAtOnceAndIdsAreNotReused();
    void duplicateKeyKeepsInsertStateAndValues();
    void setValueConversions_data();
    void setValueConversions();
    void setValueOutsideEditThrows();
    void locate();
    void sortToggleAndKeepAcrossReopen();
    void filter_data();
    void filter();
    void filterSwitchesAndSurvivesReopen();
    void invalidFilterIsRefusedAndChangesNothing_data();
    void invalidFilterIsRefusedAndChangesNothing();
    void postedRecordFollowsSortAndFilter();
    void emitsSignals();
    void execSqlRunsSeveralStatements();
    void openErrorsSayWhatAndWhere();
    void closingTheConnectionClosesDataSets();
    void missingUpdateKeyIsNamedAndWritesNothing_data();
    void missingUpdateKeyIsNamedAndWritesNothing();
    void transacaoTudoOuNada();
};

// Opening leaves the data set in Browse on record 1. From there the test compares the kind of each
// field, the typed value and the text built for display, then does the same for NULLs.
void TestDataSet::fetchesEverythingWithKindsAndNulls() {
    Fixture f;
    QCOMPARE(f.ds.recordCount(), 6);
    QCOMPARE(f.ds.recNo(), 1);
    QCOMPARE(f.ds.state(), State::Browse);
    // In column order. The kinds follow the declared SQL types: VARCHAR gives Text, REAL gives
    // Float, and the integer primary key gives AutoInc rather than Integer.
    const QList<db::FieldKind> kinds{db::FieldKind::AutoInc,  db::FieldKind::Text,
                                     db::FieldKind::Integer,  db::FieldKind::Float,
                                     db::FieldKind::DateTime, db::FieldKind::Boolean};
    QCOMPARE(f.ds.fieldCount(), kinds.size());
    for (int i = 0; i < kinds.size(); ++i)
        QCOMPARE(f.ds.fields()[i].kind, kinds[i]);

    QCOMPARE(f.ds.value(u"id"_s), QVariant(1LL));
    // Field names are found regardless of case; the column was created as nome.
    QCOMPARE(f.ds.value(u"NOME"_s), QVariant(u"Joana Ana"_s));
    QCOMPARE(f.ds.value(u"preco"_s), QVariant(10.5));
    QCOMPARE(f.ds.asDateTime(u"quando"_s), QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    QCOMPARE(f.ds.value(u"ativo"_s), QVariant(true));
    QCOMPARE(f.ds.asString(u"preco"_s), u"10,5"_s);
    QCOMPARE(f.ds.asString(u"quando"_s), u"01/03/2026 10:00:00"_s);

    // Record 3 is D'Ávila, with NULL in preco and quando. A NULL reads as an invalid QVariant and
    // as empty text, while an unknown field name is an error.
    f.ds.moveTo(3);
    QVERIFY(f.ds.isNull(u"preco"_s));
    QVERIFY(!f.ds.value(u"quando"_s).isValid());
    QCOMPARE(f.ds.asString(u"preco"_s), QString());
    QVERIFY_THROWS_EXCEPTION(db::Error, f.ds.value(u"nada"_s));

    // Computed columns take the kind of their values.
    DataSet q(&f.conn);
    // An expression has no declared type in SQLite, so max_id can get its Integer kind only from
    // the value fetched, here 6.
    q.setSql(u"select max(id) as max_id, 'x' || nome as rotulo from pessoas"_s);
    q.open();
    QCOMPARE(q.field(u"max_id"_s).kind, db::FieldKind::Integer);
    QCOMPARE(q.asInteger(u"max_id"_s), 6);
}

void TestDataSet::navigation() {
    Fixture f;
    QStringList seen;
    // The usual loop over a data set. eof turns true when next() finds nothing after the last
    // record, and the position stays on that record: six names are collected and recNo is still 6.
    for (f.ds.first(); !f.ds.eof(); f.ds.next())
        seen << f.ds.asString(u"nome"_s);
    QCOMPARE(seen.size(), 6);
    QCOMPARE(f.ds.recNo(), 6);
    f.ds.prior();
    QCOMPARE(f.ds.recNo(), 5);
    // A position out of range is clamped to the nearest record: 99 becomes 6 and -3 becomes 1.
    f.ds.moveTo(99);
    QCOMPARE(f.ds.recNo(), 6);
    f.ds.moveTo(-3);
    QCOMPARE(f.ds.recNo(), 1);
    // After last(), eof is true at once, without a further next().
    f.ds.last();
    QVERIFY(f.ds.eof());

    // An open data set without records is at position 0 with eof true, and reading a field gives
    // an invalid value instead of an error. Navigation throws once the data set is closed.
    DataSet empty(&f.conn);
    empty.setSql(u"select * from pessoas where id < 0"_s);
    empty.open();
    QVERIFY(empty.isEmpty());
    QVERIFY(empty.eof());
    QCOMPARE(empty.recNo(), 0);
    QVERIFY(!empty.value(u"nome"_s).isValid());
    empty.close();
    QCOMPARE(empty.state(), State::Inactive);
    QVERIFY_THROWS_EXCEPTION(db::Error, empty.first());
}

// Declared fields replace the ones derived from the query: they set the order and the number of
// columns, and each must exist in the result. Parameters can be given by name or by number.
void TestDataSet::declaredFieldsAndParams() {
    Fixture f;
    DataSet q(&f.conn);
    // SQLite numbers :qtd as parameter 1, so ?2 is free for the second value. Rows 1 and 3 have
    // qtd 12, but the preco of row 3 is NULL and fails the comparison, which leaves one record.
    q.setSql(u"select * from pessoas where qtd = :qtd and preco > ?2 order by id"_s);
    q.addField(u"preco"_s, db::FieldKind::Currency);
    q.addField(u"nome"_s, db::FieldKind::Text, 100);
    q.addField(u"id"_s, db::FieldKind::AutoInc);
    q.setParam(u":qtd"_s, 12);
    q.setParam(u"2"_s, 1.0);
    q.open();
    QCOMPARE(q.fieldCount(), 3);
    QCOMPARE(q.fields()[0].name, u"preco"_s);
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.asString(u"nome"_s), u"Joana Ana"_s);
    // The query still selects and compares qtd, but a column that is not declared is not a field.
    QVERIFY(!q.hasField(u"qtd"_s));

    // Writes go through declared fields too.
    q.edit();
    // The text is read with the default locale, so the comma is the decimal separator and 11.75
    // reaches the file.
    q.setValue(u"preco"_s, u"11,75"_s);
    q.post();
    QCOMPARE(f.onDisk(u"select preco from pessoas where id = 1"_s), QVariant(11.75));

    DataSet bad(&f.conn);
    bad.setSql(u"select id from pessoas"_s);
    bad.addField(u"inexistente"_s, db::FieldKind::Text);
    // A declared field missing from the result makes open() fail, and the data set stays closed
    // rather than half open.
    QVERIFY_THROWS_EXCEPTION(db::Error, bad.open());
    QVERIFY(!bad.isOpen());
}

// The new record counts as visible from append() on, before anything is written. post() then
// inserts it and reads the row back, which is how the generated id and the column default reach
// the data set.
void TestDataSet::insertPostReadsBackKeyAndDefaults() {
    Fixture f;
    f.ds.append();
    QCOMPARE(f.ds.state(), State::Insert);
    QCOMPARE(f.ds.recordCount(), 7);
    QCOMPARE(f.ds.recNo(), 7);
    f.ds.setValue(u"nome"_s, u"Zé Novo"_s);
    // A plain date in a DateTime field is stored as midnight, as the text read from the file
    // shows.
    f.ds.setValue(u"quando"_s, QDate(2026, 12, 15));
    QCOMPARE(f.ds.asString(u"nome"_s), u"Zé Novo"_s);
    f.ds.post();
    QCOMPARE(f.ds.state(), State::Browse);
    QCOMPARE(f.ds.value(u"id"_s), QVariant(7LL));
    // An explicit NULL would override the default in SQLite, so a field that was not set has to be
    // left out of the INSERT.
    QCOMPARE(f.ds.value(u"qtd"_s), QVariant(0LL)); // the column default, read back
    QCOMPARE(f.onDisk(u"select nome || '|' || quando || '|' || qtd from pessoas where id = 7"_s),
             QVariant(u"Zé Novo|2026-12-15 00:00:00|0"_s));

    // An insert with nothing set still makes a row.
    f.ds.append();
    // This row has NULL in nome. The UNIQUE constraint does not object, since SQLite treats NULLs
    // as distinct from each other.
    f.ds.post();
    QCOMPARE(f.ds.value(u"id"_s), QVariant(8LL));
    QCOMPARE(f.onDisk(u"select count(*) from pessoas"_s), QVariant(8LL));
}

// insert() puts the new record at the current position and pushes the old one down; cancel() takes
// it out again and makes the old one current.
void TestDataSet::insertAtCurrentAppendAtEndCancel() {
    Fixture f;
    f.ds.moveTo(2);
    f.ds.insert();
    QCOMPARE(f.ds.recNo(), 2);
    QCOMPARE(f.ds.recordCount(), 7);
    f.ds.setValue(u"nome"_s, u"Meio"_s);
    // valueAt counts rows and columns from 0 while recNo counts from 1, so record 2 is row 1, and
    // column 1 is nome.
    QCOMPARE(f.ds.valueAt(1, 1), QVariant(u"Meio"_s));
    f.ds.cancel();
    QCOMPARE(f.ds.state(), State::Browse);
    QCOMPARE(f.ds.recordCount(), 6);
    QCOMPARE(f.ds.recNo(), 2);
    QCOMPARE(f.ds.asString(u"nome"_s), u"Mariana"_s);
    QCOMPARE(f.onDisk(u"select count(*) from pessoas"_s), QVariant(6LL));

    f.ds.insert();
    f.ds.setValue(u"nome"_s, u"Meio"_s);
    f.ds.post();
    QCOMPARE(f.ds.recNo(), 2); // stays where it was inserted when there is no sort key
    QCOMPARE(f.names().at(1), u"Meio"_s);

    // Moving away posts, as a grid click would.
    f.ds.edit();
    f.ds.setValue(u"qtd"_s, 5);
    // next() posts the pending edit before it moves, so the value must be in the file without a
    // call to post().
    f.ds.next();
    QCOMPARE(f.ds.state(), State::Browse);
    QCOMPARE(f.onDisk(u"select qtd from pessoas where nome = 'Meio'"_s), QVariant(5LL));
}

// Rows far beyond one block of stored values: inserting and removing in the middle and at
// the ends keeps every other row's values where they were.
void TestDataSet::manyRowsKeepTheirValuesThroughInsertsAndRemovals() {
    Fixture f;
    // Adds p1 to p3000, each with its number in qtd. The number in the name and the one in qtd
    // must agree, so a row whose values got mixed up with a neighbour's can be detected.
    f.conn.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                "INSERT INTO pessoas (nome, qtd) SELECT 'p' || i, i FROM n"_s);
    // open() on a data set that is already open runs the query again, and the 3000 new rows join
    // the first 6.
    f.ds.open();
    QCOMPARE(f.ds.recordCount(), 3006);
    // This list receives the same changes as the data set. Positions there count from 0, hence the
    // indexes 1499 and 9 for records 1500 and 10.
    QStringList esperado = f.names();

    f.ds.moveTo(1500);
    f.ds.insert();
    f.ds.setValue(u"nome"_s, u"meio"_s);
    f.ds.post();
    esperado.insert(1499, u"meio"_s);
    f.ds.moveTo(10);
    f.ds.remove();
    esperado.removeAt(9);
    f.ds.last();
    f.ds.remove();
    esperado.removeLast();
    f.ds.append();
    f.ds.setValue(u"nome"_s, u"fim"_s);
    f.ds.post();
    esperado.append(u"fim"_s);
    f.ds.first();
    // An insert that is cancelled must leave no trace, so the expected list is not touched here.
    f.ds.insert();
    f.ds.cancel();

    QCOMPARE(f.names(), esperado);
    // The row inserted at 1500 and the one removed at 10 cancel out for this position: record 2000
    // is index 1999, which less the 5 rows of offset is p1994. Dropping the p leaves 1994, the
    // expected qtd.
    f.ds.moveTo(2000);
    QCOMPARE(f.ds.asInteger(u"qtd"_s), f.ds.asString(u"nome"_s).mid(1).toLongLong());
}

// setValue changes the record in memory; the file changes on post(), and cancel() brings back the
// values from before edit().
void TestDataSet::editWritesOnlyThroughPostAndCancelRestores() {
    Fixture f;
    f.ds.moveTo(2);
    f.ds.edit();
    QCOMPARE(f.ds.state(), State::Edit);
    f.ds.setValue(u"nome"_s, u"Mariana Souza"_s);
    QCOMPARE(f.onDisk(u"select nome from pessoas where id = 2"_s), QVariant(u"Mariana"_s));
    f.ds.cancel();
    QCOMPARE(f.ds.asString(u"nome"_s), u"Mariana"_s);

    f.ds.edit();
    f.ds.setValue(u"nome"_s, u"Mariana Souza"_s);
    // An invalid QVariant writes NULL.
    f.ds.setValue(u"preco"_s, QVariant());
    f.ds.post();
    QCOMPARE(f.ds.asString(u"nome"_s), u"Mariana Souza"_s);
    // Joining with || gives NULL as soon as one part is NULL, so ifnull is needed to keep the name
    // in the result.
    QCOMPARE(f.onDisk(u"select nome || '|' || ifnull(preco, 'null') from pessoas where id = 2"_s),
             QVariant(u"Mariana Souza|null"_s));

    // Edit on an empty data set starts a new record, as data-aware editors expect.
    DataSet empty(&f.conn);
    empty.setSql(u"select * from pessoas where id < 0"_s);
    empty.open();
    empty.edit();
    QCOMPARE(empty.state(), State::Insert);
}

// remove() needs no post(): the row is gone from the file when it returns. The record that
// followed becomes current, or the new last one if there was none after it.
void TestDataSet::removeDeletesAtOnceAndIdsAreNotReused() {
    Fixture f;
    f.ds.last();
    f.ds.remove();
    QCOMPARE(f.ds.recordCount(), 5);
    QCOMPARE(f.ds.recNo(), 5);
    QCOMPARE(f.onDisk(u"select count(*) from pessoas where id = 6"_s), QVariant(0LL));
    f.ds.append();
    f.ds.setValue(u"nome"_s, u"Depois"_s);
    f.ds.post();
    // Id 6 was the highest and has just been deleted. A plain integer key would hand out 6 again;
    // AUTOINCREMENT remembers it and gives 7.
    QCOMPARE(f.ds.value(u"id"_s), QVariant(7LL));

    f.ds.first();
    f.ds.edit();
    f.ds.remove(); // drops the pending edit, then deletes
    QCOMPARE(f.onDisk(u"select count(*) from pessoas where id = 1"_s), QVariant(0LL));
    QCOMPARE(f.ds.asString(u"nome"_s), u"Mariana"_s);
}

// A post refused by the database must not cost the user what was typed: state, values and the
// pending record stay, so correcting the one field and posting again is enough.
void TestDataSet::duplicateKeyKeepsInsertStateAndValues() {
    Fixture f;
    f.ds.append();
    f.ds.setValue(u"nome"_s, u"Mariana"_s);
    f.ds.setValue(u"qtd"_s, 4);
    try {
        f.ds.post();
        QFAIL("a second row with the same unique text was accepted");
    } catch (const db::Error &e) {
        // The user reads Portuguese, without the table; the database's words are the detail.
        QVERIFY2(e.detalhe().contains(u"UNIQUE constraint failed: pessoas.nome"_s),
                 qPrintable(e.detalhe()));
        QCOMPARE(e.message(), u"Não foi possível gravar os dados: já existe um registro com esse "
                              "valor"_s);
        // This is the extended result code. The plain SQLITE_CONSTRAINT would not tell a duplicate
        // from a missing required value.
        QCOMPARE(e.sqliteCode(), SQLITE_CONSTRAINT_UNIQUE);
    }
    QCOMPARE(f.ds.state(), State::Insert);
    QCOMPARE(f.ds.asString(u"nome"_s), u"Mariana"_s);
    QCOMPARE(f.ds.value(u"qtd"_s), QVariant(4LL));
    // Six stored rows plus the pending one.
    QCOMPARE(f.ds.recordCount(), 7);
    // Only nome is set again; the qtd of 4 checked below comes from before the failed post.
    f.ds.setValue(u"nome"_s, u"Mariana 2"_s);
    f.ds.post();
    QCOMPARE(f.onDisk(u"select qtd from pessoas where nome = 'Mariana 2'"_s), QVariant(4LL));

    // The same in edit state.
    f.ds.first();
    f.ds.edit();
    f.ds.setValue(u"nome"_s, u"Mariana"_s);
    QVERIFY_THROWS_EXCEPTION(db::Error, f.ds.post());
    QCOMPARE(f.ds.state(), State::Edit);
    QCOMPARE(f.ds.asString(u"nome"_s), u"Mariana"_s);
    // The data set still shows the refused text while the file keeps the old name.
    QCOMPARE(f.onDisk(u"select nome from pessoas where id = 1"_s), QVariant(u"Joana Ana"_s));
}

// Each row gives a field, the value passed to setValue and the value expected back. Text for
// numbers and dates is read in the locale set by init().
void TestDataSet::setValueConversions_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("given");
    QTest::addColumn<QVariant>("stored"); // invalid QVariant: the value is refused
    // The dot groups thousands and the comma marks decimals, so the text means 1234.5.
    QTest::newRow("locale decimal") << u"preco"_s << QVariant(u"1.234,5"_s) << QVariant(1234.5);
    // An invalid stored value means NULL: blanks in a numeric field clear it, and the record can
    // still be posted.
    QTest::newRow("blank number is null") << u"preco"_s << QVariant(u"  "_s) << QVariant();
    QTest::newRow("int text") << u"qtd"_s << QVariant(u" 42 "_s) << QVariant(42LL);
    // A double is taken for an integer field when it has no fraction; 2.5 is among the refused
    // values in the test below.
    QTest::newRow("int from whole double") << u"qtd"_s << QVariant(3.0) << QVariant(3LL);
    QTest::newRow("locale date") << u"quando"_s << QVariant(u"15/12/2026"_s)
                                 << QVariant(QDateTime(QDate(2026, 12, 15), QTime(0, 0)));
    QTest::newRow("locale date time") << u"quando"_s << QVariant(u"15/12/2026 08:05:00"_s)
                                      << QVariant(QDateTime(QDate(2026, 12, 15), QTime(8, 5)));
    QTest::newRow("bool") << u"ativo"_s << QVariant(false) << QVariant(false);
    // Blanks around a number are dropped, as in the row with 42, but in a text field they are
    // data.
    QTest::newRow("text keeps blanks") << u"nome"_s << QVariant(u" x "_s) << QVariant(u" x "_s);
}

// The value is compared before and after post(), so neither the conversion on input nor the trip
// through the database may change it.
void TestDataSet::setValueConversions() {
    QFETCH(QString, field);
    QFETCH(QVariant, given);
    QFETCH(QVariant, stored);
    Fixture f;
    f.ds.edit();
    f.ds.setValue(field, given);
    QCOMPARE(f.ds.value(field), stored);
    f.ds.post();
    QCOMPARE(f.ds.value(field), stored);

    // These values cannot be converted, and setValue itself has to throw, before post() is
    // reached. Each round opens its own edit and cancels it, so one refusal does not affect the
    // next.
    for (const auto &[name, bad] :
         {std::pair{u"qtd"_s, QVariant(u"abc"_s)}, std::pair{u"qtd"_s, QVariant(2.5)},
          std::pair{u"preco"_s, QVariant(u"12,,5"_s)},
          std::pair{u"quando"_s, QVariant(u"32/13/2026"_s)}}) {
        f.ds.edit();
        QVERIFY_THROWS_EXCEPTION(db::Error, f.ds.setValue(name, bad));
        f.ds.cancel();
    }
}

// Fields can be changed, and records posted, in Edit or Insert state. Here the data set is in
// Browse, so both calls throw.
void TestDataSet::setValueOutsideEditThrows() {
    Fixture f;
    QVERIFY_THROWS_EXCEPTION(db::Error, f.ds.setValue(u"nome"_s, u"x"_s));
    QVERIFY_THROWS_EXCEPTION(db::Error, f.ds.post());
}

// locate() searches the visible records and makes the first match current. When nothing matches it
// returns false and the position stays.
void TestDataSet::locate() {
    Fixture f;
    QVERIFY(f.ds.locate(u"nome"_s, u"Bruno 12"_s));
    QCOMPARE(f.ds.recNo(), 5);
    QVERIFY(!f.ds.locate(u"nome"_s, u"bruno 12"_s)); // exact by default; no move
    QCOMPARE(f.ds.recNo(), 5);
    QVERIFY(f.ds.locate(u"nome"_s, u"d'ávila"_s, Qt::CaseInsensitive));
    QCOMPARE(f.ds.recNo(), 3);
    // The value searched for is converted to the kind of the field, so the text 6 finds the
    // integer id 6.
    QVERIFY(f.ds.locate(u"id"_s, u"6"_s));
    QCOMPARE(f.ds.recNo(), 6);
    QVERIFY(f.ds.locate(u"qtd"_s, 12)); // first of two in visible order
    QCOMPARE(f.ds.recNo(), 1);
    QVERIFY(f.ds.locate(u"preco"_s, 99));
    QCOMPARE(f.ds.recNo(), 4);
    // Text that is no number cannot match an integer field. That is a search without result, not
    // an error as in setValue.
    QVERIFY(!f.ds.locate(u"qtd"_s, u"abc"_s));
    // An invalid QVariant searches for NULL; record 3 is the one without preco.
    QVERIFY(f.ds.locate(u"preco"_s, QVariant()));
    QCOMPARE(f.ds.recNo(), 3);
    // Locate works in the visible order.
    f.ds.setIndexFieldNames(u"qtd:D"_s);
    QVERIFY(f.ds.locate(u"qtd"_s, 12));
    // Records 1 and 3 of the query both have qtd 12. Sorted downwards they come first, Joana Ana
    // still ahead of D'Ávila.
    QCOMPARE(f.ds.recNo(), 1);
    QCOMPARE(f.ds.asString(u"nome"_s), u"Joana Ana"_s);
}

// The sort is a setting of the data set: it reorders the records already fetched, keeps the
// current one current, and applies again after close() and open().
void TestDataSet::sortToggleAndKeepAcrossReopen() {
    Fixture f;
    f.ds.setIndexFieldNames(u"preco"_s);
    // NULL first, then numbers in order, as SQLite orders them.
    QCOMPARE(f.names(), (QStringList{u"D'Ávila"_s, u"O'Brien"_s, u"Mariana"_s, u"Joana Ana"_s,
                                     u"Bruno 12"_s, u"ana paula"_s}));
    // The suffix :D sorts downwards, which also moves the NULL from the first place to the last.
    f.ds.setIndexFieldNames(u"preco:D"_s);
    QCOMPARE(f.names().first(), u"ana paula"_s);
    QCOMPARE(f.names().last(), u"D'Ávila"_s);
    // Ties keep the query's order.
    f.ds.setIndexFieldNames(u"qtd:D"_s);
    QCOMPARE(f.names().mid(0, 2), (QStringList{u"Joana Ana"_s, u"D'Ávila"_s}));
    // Text is sorted with regard to case, with capitals before small letters, so ana paula comes
    // after O'Brien.
    f.ds.setIndexFieldNames(u"nome"_s);
    QCOMPARE(f.names(), (QStringList{u"Bruno 12"_s, u"D'Ávila"_s, u"Joana Ana"_s, u"Mariana"_s,
                                     u"O'Brien"_s, u"ana paula"_s}));
    // Sorting keeps the current record.
    QVERIFY(f.ds.locate(u"nome"_s, u"Mariana"_s));
    // Mariana has the earliest date, and only the NULL of D'Ávila sorts before it. Its position
    // changes, but it must remain the current record.
    f.ds.setIndexFieldNames(u"quando"_s);
    QCOMPARE(f.ds.asString(u"nome"_s), u"Mariana"_s);
    QCOMPARE(f.names().last(), u"Joana Ana"_s);

    f.ds.close();
    f.ds.open();
    QCOMPARE(f.ds.indexFieldNames(), u"quando"_s);
    QCOMPARE(f.names().last(), u"Joana Ana"_s);
    // An unknown field throws and leaves the previous sort in force, which the next line confirms.
    QVERIFY_THROWS_EXCEPTION(db::Error, f.ds.setIndexFieldNames(u"nada"_s));
    QCOMPARE(f.ds.indexFieldNames(), u"quando"_s);
    // No sort field brings back the order of the query, here by id.
    f.ds.setIndexFieldNames(QString());
    QCOMPARE(f.names().first(), u"Joana Ana"_s);
}

// Each row gives a filter expression, the case flag and the names that must remain, in the order
// of the query.
void TestDataSet::filter_data() {
    QTest::addColumn<QString>("expression");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("integer") << u"qtd = 12"_s << false << QStringList{u"Joana Ana"_s, u"D'Ávila"_s};
    QTest::newRow("like") << u"nome LIKE '%ana%'"_s << false
                          << QStringList{u"Joana Ana"_s, u"Mariana"_s, u"ana paula"_s};
    // The blank in the pattern counts: Joana Ana has one before Ana, while ana paula starts with
    // the word and Mariana contains it without a blank.
    QTest::newRow("blank kept") << u"nome LIKE '% ana%'"_s << true << QStringList{u"Joana Ana"_s};
    QTest::newRow("unicode") << u"nome LIKE '%ÁVILA%'"_s << true << QStringList{u"D'Ávila"_s};
    QTest::newRow("quoted quote") << u"nome = 'O''Brien'"_s << false << QStringList{u"O'Brien"_s};
    QTest::newRow("equals is exact") << u"nome = 'mariana'"_s << false << QStringList{};
    QTest::newRow("equals ignores case")
        << u"nome = 'mariana'"_s << true << QStringList{u"Mariana"_s};
    QTest::newRow("lower") << u"lower(nome) = 'd''ávila'"_s << false << QStringList{u"D'Ávila"_s};
    // Among the rows with ativo 1, Bruno 12 has no letter a and gets in through qtd 7. Mariana
    // matches the name but has ativo 0.
    QTest::newRow("and or") << u"(nome LIKE '%a%' OR qtd = 7) AND (ativo = 1)"_s << false
                            << QStringList{u"Joana Ana"_s, u"D'Ávila"_s, u"Bruno 12"_s};
    QTest::newRow("float") << u"preco = 12"_s << false << QStringList{u"Bruno 12"_s};
    // Dates are compared as stored text. Joana Ana, at 2026-03-01 10:00:00, is out because the
    // longer text sorts after 2026-03-01.
    QTest::newRow("date text") << u"quando >= '2026-02-01' AND quando < '2026-03-01'"_s << false
                               << QStringList{u"Bruno 12"_s, u"O'Brien"_s};
    QTest::newRow("null") << u"preco IS NULL"_s << false << QStringList{u"D'Ávila"_s};
    QTest::newRow("empty expression passes all")
        << u"  "_s << false << QStringList{u"Joana Ana"_s, u"Mariana"_s,  u"D'Ávila"_s,
                                           u"ana paula"_s, u"Bruno 12"_s, u"O'Brien"_s};
}

void TestDataSet::filter() {
    QFETCH(QString, expression);
    QFETCH(bool, caseInsensitive);
    QFETCH(QStringList, expected);
    Fixture f;
    f.ds.setFilterCaseInsensitive(caseInsensitive);
    f.ds.setFilter(expression);
    f.ds.setFiltered(true);
    QCOMPARE(f.names(), expected);
    // The first match becomes current, or position 0 if nothing passes.
    QCOMPARE(f.ds.recNo(), expected.isEmpty() ? 0 : 1);
}

// The expression and the switch are separate. setFilter stores the text and applies it at once if
// the filter is on, and setFiltered(false) shows everything again without forgetting the text.
void TestDataSet::filterSwitchesAndSurvivesReopen() {
    Fixture f;
    f.ds.setFilter(u"qtd = 12"_s);
    QCOMPARE(f.ds.recordCount(), 6); // not switched on yet
    f.ds.setFiltered(true);
    QCOMPARE(f.ds.recordCount(), 2);
    f.ds.setIndexFieldNames(u"nome"_s);
    QCOMPARE(f.names(), (QStringList{u"D'Ávila"_s, u"Joana Ana"_s}));
    f.ds.close();
    f.ds.open();
    QCOMPARE(f.names(), (QStringList{u"D'Ávila"_s, u"Joana Ana"_s}));
    f.ds.setFilter(u"qtd = 3"_s);
    QCOMPARE(f.names(), (QStringList{u"Mariana"_s}));
    f.ds.setFiltered(false);
    QCOMPARE(f.ds.recordCount(), 6);
    QCOMPARE(f.ds.filter(), u"qtd = 3"_s);
}

// Incomplete expressions and unknown columns have to be refused, and so does text that closes a
// parenthesis early or appends a statement: a filter is one condition and nothing more.
void TestDataSet::invalidFilterIsRefusedAndChangesNothing_data() {
    QTest::addColumn<QString>("expression");
    QTest::newRow("syntax") << u"nome LIKE"_s;
    QTest::newRow("unknown column") << u"nada = 1"_s;
    QTest::newRow("second statement") << u"1); DROP TABLE pessoas; --"_s;
    QTest::newRow("closing early") << u"1) --"_s;
    QTest::newRow("unterminated quote") << u"nome = 'O'Brien'"_s;
}

void TestDataSet::invalidFilterIsRefusedAndChangesNothing() {
    QFETCH(QString, expression);
    Fixture f;
    f.ds.setFilter(u"qtd = 12"_s);
    f.ds.setFiltered(true);
    // A refused expression leaves the old one in force: same text, same two records.
    QVERIFY_THROWS_EXCEPTION(db::Error, f.ds.setFilter(expression));
    QCOMPARE(f.ds.filter(), u"qtd = 12"_s);
    QCOMPARE(f.ds.recordCount(), 2);

    f.ds.setFiltered(false);
    f.ds.setFilter(expression); // accepted while off, checked when switched on
    QVERIFY_THROWS_EXCEPTION(db::Error, f.ds.setFiltered(true));
    // After the failure the switch is still off, so the six records stay visible.
    QVERIFY(!f.ds.filtered());
    QCOMPARE(f.ds.recordCount(), 6);
    // The table itself must be intact, which matters for the row containing DROP TABLE.
    QCOMPARE(f.onDisk(u"select count(*) from pessoas"_s), QVariant(6LL));
}

// After post() a record is placed where the sort puts it and stays current, provided it still
// passes the filter.
void TestDataSet::postedRecordFollowsSortAndFilter() {
    Fixture f;
    f.ds.setIndexFieldNames(u"nome"_s);
    f.ds.setFilter(u"nome LIKE 'a%' OR nome LIKE 'z%'"_s);
    f.ds.setFiltered(true);
    QCOMPARE(f.names(), (QStringList{u"ana paula"_s}));
    // The new name aaron sorts before ana paula and matches a%, so it ends up first.
    f.ds.insert();
    f.ds.setValue(u"nome"_s, u"aaron"_s);
    f.ds.post();
    QCOMPARE(f.names(), (QStringList{u"aaron"_s, u"ana paula"_s}));
    QCOMPARE(f.ds.asString(u"nome"_s), u"aaron"_s);
    // A record edited out of the filter disappears.
    f.ds.edit();
    f.ds.setValue(u"nome"_s, u"Xavier"_s);
    f.ds.post();
    // Xavier matches neither pattern. The row remains in the table but leaves the view, and the
    // neighbour becomes current as record 1.
    QCOMPARE(f.names(), (QStringList{u"ana paula"_s}));
    QCOMPARE(f.ds.recNo(), 1);
}

// The spies are created after the fixture has opened the data set, so signals from opening are not
// counted. takeFirst() empties a spy as it is read, which lets each step check just its own
// signal.
void TestDataSet::emitsSignals() {
    Fixture f;
    QSignalSpy current(&f.ds, &DataSet::currentChanged);
    QSignalSpy state(&f.ds, &DataSet::stateChanged);
    QSignalSpy reset(&f.ds, &DataSet::dataChanged);
    QSignalSpy before(&f.ds, &DataSet::aboutToReset);
    QSignalSpy record(&f.ds, &DataSet::recordChanged);
    f.ds.moveTo(3);
    QCOMPARE(current.size(), 1);
    QCOMPARE(current.takeFirst().at(0).toInt(), 3);
    // Moving to the record that is already current emits nothing.
    f.ds.moveTo(3);
    QCOMPARE(current.size(), 0);
    f.ds.edit();
    QCOMPARE(state.takeFirst().at(0).value<State>(), State::Edit);
    f.ds.setValue(u"qtd"_s, 1);
    QCOMPARE(record.takeFirst().at(0).toInt(), 3);
    f.ds.post();
    QCOMPARE(state.takeFirst().at(0).value<State>(), State::Browse);
    f.ds.setIndexFieldNames(u"nome"_s);
    f.ds.close();
    // Closing reports position 0, the same value recNo has without records.
    QCOMPARE(current.last().at(0).toInt(), 0);
    // A view that starts a model reset on aboutToReset and ends it on dataChanged needs the two in
    // pairs.
    QCOMPARE(before.size(), reset.size());
    QVERIFY(reset.size() >= 2);
}

void TestDataSet::execSqlRunsSeveralStatements() {
    Fixture f;
    DataSet q(&f.conn);
    q.setSql(u"UPDATE pessoas SET qtd = :q WHERE id = 1; DELETE FROM pessoas WHERE id = 2;"_s);
    q.setParam(u"q"_s, 77);
    // The result is the sum over both statements: one row updated and one deleted.
    QCOMPARE(q.execSql(), 2);
    QCOMPARE(f.onDisk(u"select group_concat(qtd) from pessoas where id <= 2"_s), QVariant(u"77"_s));
    q.setSql(u"INSERT INTO nada VALUES (1)"_s);
    try {
        q.execSql();
        QFAIL("no error");
    } catch (const db::Error &e) {
        QVERIFY(e.detalhe().contains(u"no such table: nada"_s));
        // Table name and file path belong to the detail; the message shown to the user must not
        // contain the table name.
        QVERIFY(e.detalhe().contains(f.conn.database()));
        QVERIFY2(!e.message().contains(u"nada"_s), qPrintable(e.message()));
    }
}

// A failed open leaves the connection closed and the disk as it was, and the message names the
// path. The same connection is used for three bad paths in turn, so it must be usable after a
// failure.
void TestDataSet::openErrorsSayWhatAndWhere() {
    QTemporaryDir dir;
    // A file that is not a database is refused and left as it was.
    const QString path = dir.filePath(u"talvo.db"_s);
    QByteArray junk("isto não é um banco de dados, apenas texto qualquer\n");
    junk = junk.repeated(200);
    {
        // The inner block closes the file, and so writes out its buffer, before the connection
        // tries to open it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(junk);
    }
    db::Connection c;
    c.setDatabase(path);
    try {
        c.open();
        QFAIL("a text file was opened as a database");
    } catch (const db::Error &e) {
        QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        QVERIFY2(e.message().contains(u"o arquivo não é um banco de dados"_s),
                 qPrintable(e.message()));
        QVERIFY(e.detalhe().contains(u"not a database"_s));
    }
    QVERIFY(!c.isOpen());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), junk);

    // A folder that does not exist.
    c.setDatabase(dir.filePath(u"falta/talvo.db"_s));
    try {
        c.open();
        QFAIL("opened in a missing folder");
    } catch (const db::Error &e) {
        QVERIFY(e.message().contains(u"falta/talvo.db"_s));
    }
    // ReadWrite does not create.
    c.setDatabase(dir.filePath(u"novo.db"_s));
    QVERIFY_THROWS_EXCEPTION(db::Error, c.open(db::Connection::OpenMode::ReadWrite));
    QVERIFY(!QFile::exists(dir.filePath(u"novo.db"_s)));
}

// Closing the connection closes its data sets and discards the pending edit. Opening the
// connection again does not reopen them: open() has to be called on the data set.
void TestDataSet::closingTheConnectionClosesDataSets() {
    Fixture f;
    f.ds.edit();
    f.ds.setValue(u"nome"_s, u"nunca gravado"_s);
    f.conn.close();
    QCOMPARE(f.ds.state(), State::Inactive);
    QCOMPARE(f.ds.recordCount(), 0);
    QVERIFY_THROWS_EXCEPTION(db::Error, f.ds.open());
    f.conn.open();
    f.ds.open();
    QCOMPARE(f.ds.asString(u"nome"_s), u"Joana Ana"_s);
    {
        // A connection that goes away first leaves the data set closed, not dangling.
        auto *other = new db::Connection;
        other->setDatabase(f.conn.database());
        other->open();
        DataSet q(other);
        q.setSql(u"select * from pessoas"_s);
        q.open();
        delete other;
        QVERIFY(!q.isOpen());
        QCOMPARE(q.connection(), nullptr);
        QVERIFY_THROWS_EXCEPTION(db::Error, q.open());
    }
}

// An update key the result does not carry: every write names it and touches nothing.
void TestDataSet::missingUpdateKeyIsNamedAndWritesNothing_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("key");
    // The table has no column codigo at all; in the next row the key column exists but the query
    // leaves it out.
    QTest::newRow("key named wrong") << u"select * from pessoas order by id"_s << u"codigo"_s;
    QTest::newRow("key not selected") << u"select nome, qtd from pessoas order by id"_s << u"id"_s;
}

void TestDataSet::missingUpdateKeyIsNamedAndWritesNothing() {
    QFETCH(QString, sql);
    QFETCH(QString, key);
    Fixture f;
    DataSet ds(&f.conn);
    ds.setSql(sql);
    ds.setUpdateTable(u"pessoas"_s, key);
    // Opening succeeds in spite of the key, since reading does not need it. The refusal comes with
    // the first write.
    ds.open();
    // True only if the operation throws and the detail carries the key in quotes. An operation
    // that succeeds gives false and fails the check.
    const auto refused = [&](const std::function<void()> &op) {
        try {
            op();
        } catch (const db::Error &e) {
            return e.detalhe().contains(u'"' + key + u'"');
        }
        return false;
    };

    ds.append();
    ds.setValue(u"nome"_s, u"Nova"_s);
    QVERIFY(refused([&] { ds.post(); }));
    QCOMPARE(ds.state(), State::Insert);
    // The refused post left the data set in Insert state, so the record has to be dropped before
    // going on.
    ds.cancel();

    ds.first();
    ds.edit();
    ds.setValue(u"nome"_s, u"Outra"_s);
    QVERIFY(refused([&] { ds.post(); }));
    QCOMPARE(ds.state(), State::Edit);
    ds.cancel();

    QVERIFY(refused([&] { ds.remove(); }));
    QCOMPARE(f.onDisk(u"SELECT count(*) FROM pessoas"_s).toInt(), 6);
    QCOMPARE(f.onDisk(u"SELECT count(*) FROM pessoas WHERE nome IN ('Nova', 'Outra')"_s).toInt(),
             0);
}

// A unit of work keeps all it wrote or none of it: left without commit (a refusal, an
// exception) it takes back its writes; one inside another is part of that one, and taking
// back the inner one keeps what the outer one wrote.
void TestDataSet::transacaoTudoOuNada() {
    Fixture f;
    // Counts through a second connection, so writes not yet committed are left out.
    const auto contar = [&] { return f.onDisk(u"SELECT count(*) FROM pessoas"_s).toInt(); };
    const auto inserir = [&](const QString &nome) {
        f.conn.scalar(u"INSERT INTO pessoas (nome) VALUES (?1)"_s, {nome});
    };
    {
        // Leaving the block without commit() runs the destructor, which rolls the insert back.
        db::Transaction unidade(f.conn);
        inserir(u"Desistida"_s);
    }
    QCOMPARE(contar(), 6);
    try {
        db::Transaction unidade(f.conn);
        inserir(u"Com erro"_s);
        // The exception leaves the block through the destructor of unidade, so the first insert is
        // already undone when the handler runs.
        inserir(u"Com erro"_s); // UNIQUE
        unidade.commit();
        QFAIL("the second insert was accepted");
    } catch (const db::Error &) {
    }
    QCOMPARE(contar(), 6);
    {
        db::Transaction externa(f.conn);
        inserir(u"Externa"_s);
        {
            db::Transaction interna(f.conn);
            inserir(u"Interna desistida"_s);
        }
        {
            db::Transaction interna(f.conn);
            inserir(u"Interna"_s);
            interna.commit();
        }
        // Nothing is in the file before the outer one commits.
        QCOMPARE(contar(), 6);
        // Commits the rows Externa and Interna together: 6 rows become 8. The abandoned inner
        // insert is not among them.
        externa.commit();
    }
    QCOMPARE(contar(), 8);
    QCOMPARE(f.onDisk(u"SELECT group_concat(nome) FROM pessoas WHERE id > 6"_s).toString(),
             u"Externa,Interna"_s);
    // The connection is back out of any transaction.
    QVERIFY(sqlite3_get_autocommit(f.conn.handle()) != 0);
}

QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
