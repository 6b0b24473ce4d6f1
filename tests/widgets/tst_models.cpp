// DataSetModel and FieldLink on real widgets, offscreen.
#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/DataSetModel.h"
#include "widgets/DataSetView.h"
#include "widgets/FieldLink.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using db::DataSet;
using db::DataSetModel;
using State = db::DataSet::State;

namespace {

// Members are destroyed in reverse order: ds, which holds a pointer to conn, goes first, then
// conn, and last the directory with the database file. Keep this order when adding members.
struct Fixture {
    QTemporaryDir dir;
    db::Connection conn;
    DataSet ds{&conn};

    // Leaves the dataset closed, so each test chooses when to open it. Bia has no obs and no venc,
    // and Caio has no valor, which gives the tests their empty cells.
    Fixture() {
        conn.setDatabase(dir.filePath(u"t.db"_s));
        conn.open();
        conn.exec(u"CREATE TABLE f (id INTEGER PRIMARY KEY AUTOINCREMENT, cliente VARCHAR, "
                  "tipo VARCHAR, obs VARCHAR, venc DATETIME, valor REAL, status INTEGER)"_s);
        conn.exec(u"INSERT INTO f (cliente, tipo, obs, venc, valor, status) VALUES "
                  "('Ana', 'CPF', 'linha 1\nlinha 2', '2026-01-10 00:00:00', 10.5, 0),"
                  "('Bia', 'EMAIL', NULL, NULL, 1234.5, 1),"
                  "('Caio', 'CNPJ', 'x', '2026-03-05 00:00:00', NULL, 2)"_s);
        // The fixed order is what lets tests speak of row 0 as Ana, row 1 as Bia and row 2 as
        // Caio.
        ds.setSql(u"select * from f order by id"_s);
        ds.addField(u"id"_s, db::FieldKind::AutoInc);
        ds.addField(u"cliente"_s, db::FieldKind::Text);
        ds.addField(u"tipo"_s, db::FieldKind::Text);
        ds.addField(u"obs"_s, db::FieldKind::Text);
        ds.addField(u"venc"_s, db::FieldKind::DateTime);
        ds.addField(u"valor"_s, db::FieldKind::Currency);
        ds.addField(u"status"_s, db::FieldKind::Integer);
    }
};

} // namespace

class TestModels : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test. The expected texts depend on this locale: a decimal comma, and dates
    // written day first.
    void init() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void modelFollowsEveryChange();
    void chosenColumnsTitlesAndHook();
    void viewAndCurrentRecordStayInStep();
    void lineEditTypingStartsEditAndFollowsMoves();
    void otherEditors();
};

void TestModels::modelFollowsEveryChange() {
    Fixture f;
    // The model is built on a closed dataset, so opening it must announce the rows. The tester
    // stays attached and fails the test if a later change breaks the item model rules.
    DataSetModel model(&f.ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    f.ds.open();
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 7);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), u"cliente"_s);
    // Display text is formatted for the user, while the edit role further down gives the bare
    // number. A null valor, as in Caio's row, shows as an empty text.
    QCOMPARE(model.index(1, 5).data().toString(), QLocale().toCurrencyString(1234.5));
    QCOMPARE(model.index(0, 4).data().toString(), u"10/01/2026"_s);
    QCOMPARE(model.index(2, 5).data().toString(), QString());
    QCOMPARE(model.index(1, 5).data(Qt::EditRole), QVariant(1234.5));
    QVERIFY(model.index(1, 6).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);

    f.ds.append();
    QCOMPARE(model.rowCount(), 4);
    // Created after append(), so the single signal counted belongs to setValue() alone.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    f.ds.setValue(u"cliente"_s, u"Davi"_s);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(model.index(3, 1).data().toString(), u"Davi"_s);
    f.ds.post();
    // The id exists only once the record is posted: the table numbers it 4, after the three rows
    // of the fixture.
    QCOMPARE(model.index(3, 0).data(), QVariant(u"4"_s));
    // The suffix ":D" sorts descending, which brings Davi from the last row to row 0.
    f.ds.setIndexFieldNames(u"cliente:D"_s);
    QCOMPARE(model.index(0, 1).data().toString(), u"Davi"_s);
    // Only Bia has status 1; Davi was posted without a status and is left out as well.
    f.ds.setFilter(u"status = 1"_s);
    f.ds.setFiltered(true);
    QCOMPARE(model.rowCount(), 1);
    f.ds.setFiltered(false);
    f.ds.first();
    f.ds.remove();
    QCOMPARE(model.rowCount(), 3);
    // A record inserted and then cancelled must leave no row behind in the model.
    f.ds.insert();
    f.ds.cancel();
    QCOMPARE(model.rowCount(), 3);
    f.ds.close();
    QCOMPARE(model.rowCount(), 0);
}

void TestModels::chosenColumnsTitlesAndHook() {
    Fixture f;
    f.ds.open();
    DataSetModel model(&f.ds);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Each entry is field, title and width. The empty title of status falls back on the field
    // name, as the header check below shows.
    model.setColumns({{u"cliente"_s, u"Cliente"_s, 200},
                      {u"valor"_s, u"Valor"_s, 80},
                      {u"status"_s, QString(), 0}});
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), u"Cliente"_s);
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), u"status"_s);
    {
        // The inner scope destroys the view before the model goes on being used on its own.
        QTableView view;
        db::attachTo(&model, &view);
        view.resize(600, 300);
        view.show();
        QCOMPARE(view.columnWidth(0), 200);
        QVERIFY(view.horizontalHeader()->height() > view.fontMetrics().height());
    }
    // Column numbers count within the chosen list, not the dataset: valor is column 1 here but
    // field 5 there. A field left out of the list gives -1.
    QCOMPARE(model.fieldName(1), u"valor"_s);
    QCOMPARE(model.columnOf(u"status"_s), 2);
    QCOMPARE(model.columnOf(u"obs"_s), -1);
    QCOMPARE(model.index(2, 0).data().toString(), u"Caio"_s);

    // The hook is asked per row, field and role. An invalid QVariant means it has no answer and
    // the model uses its own, which is why the status cell turns red yet still displays "2".
    model.setDataHook([](const DataSet &ds, int row, const QString &field, int role) {
        if (role == Qt::ForegroundRole && field == u"status"_s &&
            ds.valueAt(row, ds.fieldIndex(u"status"_s)).toInt() == 2)
            return QVariant(QColor(Qt::red));
        return QVariant();
    });
    QCOMPARE(model.index(2, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QVERIFY(!model.index(0, 2).data(Qt::ForegroundRole).isValid());
    QCOMPARE(model.index(2, 2).data().toString(), u"2"_s);
}

void TestModels::viewAndCurrentRecordStayInStep() {
    Fixture f;
    f.ds.open();
    DataSetModel model(&f.ds);
    model.setColumns({{u"cliente"_s, u"Cliente"_s, 123}, {u"valor"_s, u"Valor"_s, 0}});
    QTableView view;
    db::attachTo(&model, &view);
    view.show();
    QCOMPARE(view.columnWidth(0), 123);
    // Attaching alone already puts the view on the dataset's current record, before anything
    // moves.
    QCOMPARE(view.currentIndex().row(), 0);

    // Record numbers start at 1 and view rows at 0, so record 3 is row 2. The opposite direction
    // follows: selecting row 1 moves the dataset to record 2.
    f.ds.moveTo(3);
    QCOMPARE(view.currentIndex().row(), 2);
    view.setCurrentIndex(model.index(1, 1));
    QCOMPARE(f.ds.recNo(), 2);
    QCOMPARE(f.ds.asString(u"cliente"_s), u"Bia"_s);

    // After a sort the view follows the record, not the row number.
    f.ds.setIndexFieldNames(u"cliente:D"_s);
    QCOMPARE(f.ds.asString(u"cliente"_s), u"Bia"_s);
    QCOMPARE(view.currentIndex().row(), f.ds.recNo() - 1);

    // A click on a row while editing posts the edit first.
    f.ds.edit();
    f.ds.setValue(u"cliente"_s, u"Bianca"_s);
    // Descending order makes row 0 Caio, so the click leaves Bia's record while it is being
    // edited. visualRect() is in viewport coordinates, hence the click goes to the viewport.
    const QRect cell = view.visualRect(model.index(0, 0));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(f.ds.state(), State::Browse);
    QCOMPARE(f.ds.recNo(), 1);
    // Read by id straight from the table, to prove that the edit reached the database and not just
    // the dataset.
    QCOMPARE(f.conn.scalar(u"select cliente from f where id = 2"_s), QVariant(u"Bianca"_s));
}

void TestModels::lineEditTypingStartsEditAndFollowsMoves() {
    Fixture f;
    f.ds.open();
    QLineEdit edit;
    // The editor becomes the link's parent, so the link is deleted with it and needs no owner
    // here.
    auto *link = db::FieldLink::bind(&edit, &f.ds, u"cliente"_s);
    QCOMPARE(link->parent(), &edit);
    QCOMPARE(edit.text(), u"Ana"_s);
    f.ds.next();
    QCOMPARE(edit.text(), u"Bia"_s);

    edit.setFocus();
    // Puts the cursor after "Bia" with nothing selected; otherwise the typed "nca" could replace
    // the name instead of completing it.
    edit.end(false);
    QTest::keyClicks(&edit, u"nca"_s);
    QCOMPARE(f.ds.state(), State::Edit);
    QCOMPARE(f.ds.asString(u"cliente"_s), u"Bianca"_s);
    // Non-ASCII typing goes through too.
    QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, u"ç"_s, Qt::NoModifier);
    QCOMPARE(f.ds.asString(u"cliente"_s), u"Biancaç"_s);
    f.ds.cancel();
    QCOMPARE(edit.text(), u"Bia"_s);

    f.ds.close();
    QCOMPARE(edit.text(), QString());
    QTest::keyClicks(&edit, u"x"_s); // nothing to edit: no error, nothing written
    QCOMPARE(f.ds.state(), State::Inactive);

    // Money typed in the user's format.
    f.ds.open();
    QLineEdit valor;
    db::FieldLink::bind(&valor, &f.ds, u"valor"_s);
    QCOMPARE(valor.text(), u"10,5"_s);
    valor.clear();
    // A half-typed number is written at once, "12," as 12.0, but the text must stay as typed. Were
    // it reformatted to "12", the next keys would give 1275 instead of 12,75.
    QTest::keyClicks(&valor, u"12,"_s);
    QCOMPARE(f.ds.asFloat(u"valor"_s), 12.0);
    QTest::keyClicks(&valor, u"75"_s);
    QCOMPARE(f.ds.asFloat(u"valor"_s), 12.75);
}

void TestModels::otherEditors() {
    Fixture f;
    f.ds.open();
    QComboBox tipo;
    tipo.addItems({u"TELEFONE"_s, u"EMAIL"_s, u"CPF"_s, u"CNPJ"_s});
    QPlainTextEdit obs;
    QDateEdit venc;
    // A date editor cannot be empty, so the minimum date stands for null: Bia's missing venc shows
    // as 1 January 2000.
    venc.setMinimumDate(QDate(2000, 1, 1));
    db::FieldLink::bind(&tipo, &f.ds, u"tipo"_s);
    db::FieldLink::bind(&obs, &f.ds, u"obs"_s);
    db::FieldLink::bind(&venc, &f.ds, u"venc"_s);
    QCOMPARE(tipo.currentText(), u"CPF"_s);
    QCOMPARE(obs.toPlainText(), u"linha 1\nlinha 2"_s);
    QCOMPARE(venc.date(), QDate(2026, 1, 10));
    QCOMPARE(f.ds.state(), State::Browse); // showing values does not start an edit

    f.ds.next();
    QCOMPARE(tipo.currentText(), u"EMAIL"_s);
    QCOMPARE(obs.toPlainText(), QString());
    QCOMPARE(venc.date(), QDate(2000, 1, 1));
    QCOMPARE(f.ds.state(), State::Browse);

    // Index 3 is CNPJ. This change opens the edit, and the two that follow join it, so one post()
    // stores all three fields.
    tipo.setCurrentIndex(3); // as a user pick would
    QCOMPARE(f.ds.state(), State::Edit);
    obs.setPlainText(u"nova"_s);
    venc.setDate(QDate(2026, 12, 25));
    f.ds.post();
    // In SQL, joining with a null gives null, so this single comparison fails if any of the three
    // fields was not stored. The date is written with a midnight time.
    QCOMPARE(f.conn.scalar(u"select tipo || '|' || obs || '|' || venc from f where id = 2"_s),
             QVariant(u"CNPJ|nova|2026-12-25 00:00:00"_s));
}

QTEST_MAIN(TestModels)
#include "tst_models.moc"
