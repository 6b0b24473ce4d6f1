// TDBGridUtils on a real grid over a real database: title-click sorting, free-text filtering,
// deleting selected rows.
#include "gridutils/classDBGridUtils.h"

#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/DataSetModel.h"
#include "widgets/DataSetView.h"

#include <QApplication>
#include <QLocale>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Invoices shaped like the program's own, shown in a grid with titled columns.
struct Fixture {
    // Members are destroyed in reverse order: grid, model, dataset, connection and then the
    // folder. Each one uses those declared above it, so the order must stay.
    QTemporaryDir dir;
    db::Connection conn;
    db::DataSet ds{&conn};
    db::DataSetModel model{&ds};
    QTableView grid;

    Fixture() {
        conn.setDatabase(dir.filePath(u"talvo.db"_s));
        conn.open();
        conn.exec(u"CREATE TABLE tbfaturas (id_fatura INTEGER PRIMARY KEY AUTOINCREMENT, "
                  "nome_cliente VARCHAR, email VARCHAR, data_vencimento DATETIME, "
                  "status INTEGER DEFAULT 0, valor REAL)"_s);
        // The fourth row has no e-mail or due date, so filters also meet NULLs. The number 12 is
        // spread on purpose-like spots: a valor, a status and part of an e-mail.
        conn.exec(u"INSERT INTO tbfaturas (nome_cliente, email, data_vencimento, status, valor) "
                  "VALUES ('Joana Ana', 'jo@x.com', '2026-01-10 00:00:00', 0, 50),"
                  "('Mariana', 'mari12@x.com', '2026-02-20 00:00:00', 1, 12),"
                  "('D''Ávila', 'dav@x.com', '2026-01-10 00:00:00', 12, 7.5),"
                  "('ÁLVARO 50% off', NULL, NULL, 3, 1234.5),"
                  "('O''Brien', 'ob@x.com', '2026-03-01 00:00:00', 2, 12.5)"_s);
        // Newest first: O'Brien, ÁLVARO, D'Ávila, Mariana, Joana Ana. Expected lists without a
        // title sort follow this order.
        ds.setSql(u"select * from tbfaturas order by id_fatura desc"_s);
        ds.open();
        // Title clicks go by position here: 0 is nome_cliente, 1 is valor, 2 is status. E-mail and
        // due date are in the dataset but not in the grid, and FiltrarDados() still searches them.
        model.setColumns({{u"nome_cliente"_s, u"Cliente"_s, 0},
                          {u"valor"_s, u"Valor"_s, 0},
                          {u"status"_s, u"Status"_s, 0}});
        db::attachTo(&model, &grid);
    }

    // Reads by row index, counted from 0, without moving the current record, so calling it does
    // not disturb checks on recNo(). Only rows that pass the filter are listed, in the current
    // sort order.
    QStringList names() {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.valueAt(r, ds.fieldIndex(u"nome_cliente"_s)).toString();
        return out;
    }
};

} // namespace

class TestDBGridUtils : public QObject {
    Q_OBJECT
private slots:
    // Typed numbers and dates are read in this locale, so "1.234,5" means 1234.5 and 10/01/2026 is
    // the tenth of January.
    void init() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void titleClicksToggleSort();
    void titleClickOnGridThatCannotSort();
    void filtrarDados_data();
    void filtrarDados();
    void filterExpressionShape();
    void blankTextRemovesFilterAndFilterOutlivesReload();
    void noConditionFieldsLetEveryRowThrough();
    void deleteSelectedRecords();
};

// A first click on a title sorts ascending, the next adds ":D" for descending, and a third returns
// to ascending; there is no unsorted step. Clicking another title starts ascending again. By valor
// the ends are 7.5 (D'Ávila) and 1234.5 (ÁLVARO).
void TestDBGridUtils::titleClicksToggleSort() {
    Fixture f;
    f.ds.moveTo(3);
    TDBGridUtils::TitleClickSort(&f.grid, 1); // Valor
    QCOMPARE(f.ds.indexFieldNames(), u"valor"_s);
    QCOMPARE(f.names().first(), u"D'Ávila"_s);
    // After the sort the current record is the first. recNo() counts from 1 and the grid's rows
    // from 0, so both checks speak of the same row.
    QCOMPARE(f.ds.recNo(), 1);
    QCOMPARE(f.grid.currentIndex().row(), 0);
    TDBGridUtils::TitleClickSort(&f.grid, 1);
    QCOMPARE(f.ds.indexFieldNames(), u"valor:D"_s);
    QCOMPARE(f.names().first(), u"ÁLVARO 50% off"_s);
    TDBGridUtils::TitleClickSort(&f.grid, 1);
    QCOMPARE(f.ds.indexFieldNames(), u"valor"_s);
    TDBGridUtils::TitleClickSort(&f.grid, 0); // Cliente
    QCOMPARE(f.ds.indexFieldNames(), u"nome_cliente"_s);
    // D'Ávila comes before ÁLVARO, so Á is not sorted as an A.
    QCOMPARE(f.names().first(), u"D'Ávila"_s);

    // Missing pieces: nothing happens.
    TDBGridUtils::TitleClickSort(nullptr, 0);
    TDBGridUtils::TitleClickSort(&f.grid, -1);
    TDBGridUtils::TitleClickSort(&f.grid, 9);
    QCOMPARE(f.ds.indexFieldNames(), u"nome_cliente"_s);
}

// A model with no dataset behind it raises db::Error naming the column from its header, whereas a
// grid with no model at all is passed over in silence.
void TestDBGridUtils::titleClickOnGridThatCannotSort() {
    QStandardItemModel plain(2, 1);
    plain.setHorizontalHeaderLabels({u"valor"_s});
    QTableView grid;
    grid.setModel(&plain);
    try {
        TDBGridUtils::TitleClickSort(&grid, 0);
        QFAIL("no error");
    } catch (const db::Error &e) {
        QCOMPARE(e.message(), u"O dataset do campo valor não suporta IndexFieldNames."_s);
    }
    QTableView empty;
    TDBGridUtils::TitleClickSort(&empty, 0); // no model: nothing
}

void TestDBGridUtils::filtrarDados_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("text across columns") << u"ana"_s << QStringList{u"Mariana"_s, u"Joana Ana"_s};
    // Numbers are compared for equality: Mariana has valor 12 and D'Ávila has status 12, while
    // 12.5 and 1234.5 stay out.
    QTest::newRow("12: text or number") << u"12"_s << QStringList{u"D'Ávila"_s, u"Mariana"_s};
    QTest::newRow("12,5 in the user's format") << u"12,5"_s << QStringList{u"O'Brien"_s};
    QTest::newRow("1.234,5 grouped") << u"1.234,5"_s << QStringList{u"ÁLVARO 50% off"_s};
    // The leading blank is part of the search, so "Joana Ana" matches and "Mariana" does not.
    QTest::newRow("blank kept") << u" ana"_s << QStringList{u"Joana Ana"_s};
    QTest::newRow("quote") << u"D'Ávila"_s << QStringList{u"D'Ávila"_s};
    QTest::newRow("quote other case") << u"o'BRIEN"_s << QStringList{u"O'Brien"_s};
    QTest::newRow("accent case") << u"álvaro"_s << QStringList{u"ÁLVARO 50% off"_s};
    // Joana Ana's valor of 50 is not found, because "50%" does not count as a number.
    QTest::newRow("percent is literal") << u"50%"_s << QStringList{u"ÁLVARO 50% off"_s};
    // As a wildcard, the underscore would match any name that is not empty.
    QTest::newRow("underscore is literal") << u"_"_s << QStringList{};
    QTest::newRow("date") << u"10/01/2026"_s << QStringList{u"D'Ávila"_s, u"Joana Ana"_s};
    QTest::newRow("injection stays text") << u"x' OR 1=1 OR 'x"_s << QStringList{};
    QTest::newRow("NUL is a character like any") << u"an0o'BRIE\0"_s << QStringList{};
    // Half of an emoji, as a length limit may leave it.
    QTest::newRow("lone surrogate") << u"ana"_s + QChar(0xD83D) << QStringList{};
    QTest::newRow("abc") << u"abc"_s << QStringList{};
}

void TestDBGridUtils::filtrarDados() {
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    Fixture f;
    TDBGridUtils::FiltrarDados(&f.ds, typed);
    // The dataset counts as filtered even when no row passes.
    QVERIFY(f.ds.filtered());
    QCOMPARE(f.names(), expected);
}

void TestDBGridUtils::filterExpressionShape() {
    Fixture f;
    // Numbers only for numeric fields, the auto-increment key never.
    QCOMPARE(TDBGridUtils::expressaoFiltro(f.ds, u"abc"_s),
             u"lower(\"nome_cliente\") LIKE '%abc%' OR lower(\"email\") LIKE '%abc%'"_s);
    const QString twelve = TDBGridUtils::expressaoFiltro(f.ds, u"12"_s);
    QVERIFY(twelve.contains(u"\"status\" = 12"_s));
    QVERIFY(twelve.contains(u"\"valor\" = 12"_s));
    QVERIFY(!twelve.contains(u"id_fatura"_s));
    QVERIFY(!twelve.contains(u"data_vencimento"_s));
    // The comma typed by the user becomes a point, as SQL needs.
    QVERIFY(TDBGridUtils::expressaoFiltro(f.ds, u"12,5"_s).contains(u"\"valor\" = 12.5"_s));
}

void TestDBGridUtils::blankTextRemovesFilterAndFilterOutlivesReload() {
    Fixture f;
    TDBGridUtils::FiltrarDados(&f.ds, u"ana"_s);
    QCOMPARE(f.ds.recordCount(), 2);
    TDBGridUtils::TitleClickSort(&f.grid, 0);
    f.ds.close();
    f.ds.open();
    // Both the filter and the sort survive the reload. The query alone would give Mariana first,
    // as she has the higher id.
    QCOMPARE(f.names(), (QStringList{u"Joana Ana"_s, u"Mariana"_s}));
    TDBGridUtils::FiltrarDados(&f.ds, u"   "_s);
    QVERIFY(!f.ds.filtered());
    QCOMPARE(f.ds.filter(), QString());
    QCOMPARE(f.ds.recordCount(), 5);
}

// With "ana" neither an auto-increment nor a Boolean field yields a condition, so the filter text
// is empty and all five rows stay. Unlike after blank text, filtered() is still true.
void TestDBGridUtils::noConditionFieldsLetEveryRowThrough() {
    Fixture f;
    db::DataSet keys(&f.conn);
    keys.setSql(u"select id_fatura, status from tbfaturas"_s);
    keys.addField(u"id_fatura"_s, db::FieldKind::AutoInc);
    keys.addField(u"status"_s, db::FieldKind::Boolean);
    keys.open();
    TDBGridUtils::FiltrarDados(&keys, u"ana"_s);
    QVERIFY(keys.filtered());
    QCOMPARE(keys.filter(), QString());
    QCOMPARE(keys.recordCount(), 5);
}

void TestDBGridUtils::deleteSelectedRecords() {
    Fixture f;
    // In this mode selectRow() adds to the selection instead of replacing it.
    f.grid.setSelectionMode(QAbstractItemView::MultiSelection);
    f.grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    f.grid.clearSelection();
    // Rows 0, 2 and 4 are O'Brien, D'Ávila and Joana Ana. Gaps matter: once row 0 is gone the rest
    // move up, and a stale index 2 would hit Mariana.
    f.grid.selectRow(0);
    f.grid.selectRow(2);
    f.grid.selectRow(4);
    TDBGridUtils::DeleteSelectedRecords(&f.grid);
    QVERIFY(f.grid.updatesEnabled());
    QCOMPARE(f.names(), (QStringList{u"ÁLVARO 50% off"_s, u"Mariana"_s}));
    // Counts in the table itself, so the rows have left the database and not just the grid.
    QCOMPARE(f.conn.scalar(u"select count(*) from tbfaturas"_s), QVariant(2LL));

    // Without a multiple selection: the current record.
    f.grid.clearSelection();
    // Record 2 of the two left is Mariana.
    f.ds.moveTo(2);
    TDBGridUtils::DeleteSelectedRecords(&f.grid);
    QCOMPARE(f.names(), (QStringList{u"ÁLVARO 50% off"_s}));
}

QTEST_MAIN(TestDBGridUtils)
#include "tst_dbgridutils.moc"
