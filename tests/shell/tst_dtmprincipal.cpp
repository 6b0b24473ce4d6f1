// The data module: creating and opening talvo.db, the standing data sets, the start-up timer.
#include "PastaDeDados.h"
#include "shell/unDtmPrincipal.h"
#include "storage/Migracoes.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>

#include <sqlite3.h>

using namespace Qt::StringLiterals;
using State = db::DataSet::State;

namespace {

// Compared with sqlite_master, where SQLite keeps a CREATE statement's text as written. The double
// spaces and the column order are therefore part of the check: a change in the program's SQL, even
// in its spacing, has to be repeated here. Other cases run the same text to prepare a file before
// the module opens it.
const QString kCreateChaves =
    u"CREATE TABLE tbchaves ( id_chave INTEGER PRIMARY KEY AUTOINCREMENT,  chave VARCHAR UNIQUE, "
    " tipo VARCHAR,  nome VARCHAR,  descricao VARCHAR,  cidade VARCHAR )"_s;
// Held to the same exact-text rule. Its 13 columns are also the count and the order that
// standingQueriesOrderAndFields expects from the invoices' data set.
const QString kCreateFaturas =
    u"CREATE TABLE tbfaturas ( id_fatura INTEGER PRIMARY KEY AUTOINCREMENT,  id_unico VARCHAR,  "
    "id_chave INTEGER,  nome_cliente VARCHAR,  email VARCHAR,  telefone VARCHAR,  "
    "descricao_fatura VARCHAR,  detalhes VARCHAR,  identificador VARCHAR,  data_emissao "
    "DATETIME,  data_vencimento DATETIME,  status INTEGER DEFAULT 0,  valor REAL )"_s;

// Every case gets its own data folder.
struct DataFolder {
    // Each test declares its DataFolder before the data module. Locals are destroyed in reverse
    // order, so the module goes first and the folder object outlives it.
    PastaDeDados dir;
    QString db() const { return dir.filePath(u"talvo.db"_s); }
};

// Runs SQL on a file with a plain connection of its own (no functions of ours).
QVariant rawScalar(const QString &path, const QString &sql) {
    // Gives the first column of the first row as text, so numbers come back as strings: a count of
    // 1 compares equal to "1". A statement that can't be prepared, or that yields no row, gives an
    // invalid QVariant.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                    nullptr);
    sqlite3_stmt *stmt = nullptr;
    QVariant out;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    // The text was copied into out first, because SQLite's pointer dies with the statement. The
    // statement goes before the connection, since sqlite3_close refuses while one is still open.
    // After a failed prepare stmt is null, and finalizing null does nothing.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

// sqlite3_exec runs several statements separated by semicolons and stops at the first that fails.
// QVERIFY then marks the running test as failed, but it returns from this helper only, not from
// the test that called it.
void rawExec(const QString &path, const QString &sql) {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                    nullptr);
    QVERIFY(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK);
    sqlite3_close(db);
}

// A file that is missing or can't be opened reads as empty, so a path with no file before and
// after a call compares as unchanged.
QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stands in for the desktop. QDesktopServices finds the handler's slot by its name, "open", so the
// slot has to keep that name and its single QUrl parameter.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

// Each case builds its own folder and its own module, so no rows or open files pass from one to
// the next. Except in the timer case, abrirBD is called directly, without waiting for the start-up
// timer.
class TestDtmPrincipal : public QObject {
    Q_OBJECT
private slots:
    void creationArmsTheTimerOnly();
    void firstStartCreatesSchemaInUtf16();
    void timerRunsInitialOperationsOnce();
    void standingQueriesOrderAndFields();
    void invoiceDefaultsAndIdsNotReused();
    void duplicateKeyFailsAndKeepsInsert();
    void existingOlderFileKeptUntouched();
    void badDatabaseRaisesAndChangesNothing_data();
    void badDatabaseRaisesAndChangesNothing();
    void dataFolderAndExplorer();
};

// No event loop runs in this case, so the 1000 ms timer can't fire between the constructor and the
// checks. What is seen is the constructor's work alone: data sources wired to their data sets, but
// no connection and no file.
void TestDtmPrincipal::creationArmsTheTimerOnly() {
    DataFolder folder;
    TdtmPrincipal dm;
    QCOMPARE(dtmPrincipal, &dm);
    QVERIFY(dm.tmInicio->isActive());
    QCOMPARE(dm.tmInicio->interval(), 1000);
    QVERIFY(!dm.gAbriuBD);
    QVERIFY(!dm.fdConnection->isOpen());
    QVERIFY(!QFile::exists(folder.db()));
    QCOMPARE(dm.dsChaves->dataSet(), dm.qryChaves);
    QCOMPARE(dm.dsFaturas->dataSet(), dm.qryFaturas);
}

void TestDtmPrincipal::firstStartCreatesSchemaInUtf16() {
    DataFolder folder;
    TdtmPrincipal dm;
    dm.abrirBD();
    QVERIFY(dm.gAbriuBD);
    // Asked before the first rawScalar, which opens with the create flag and so is no proof that
    // the module made the file.
    QVERIFY(QFile::exists(folder.db()));
    QCOMPARE(dm.fdConnection->database(), folder.db());
    // SQLite fixes the encoding when the database is created, so the module has to choose UTF-16
    // before its first table is written.
    QCOMPARE(rawScalar(folder.db(), u"PRAGMA encoding"_s).toString(), u"UTF-16le"_s);
    QCOMPARE(rawScalar(folder.db(), u"select sql from sqlite_master where name = 'tbchaves'"_s),
             QVariant(kCreateChaves));
    QCOMPARE(rawScalar(folder.db(), u"select sql from sqlite_master where name = 'tbfaturas'"_s),
             QVariant(kCreateFaturas));
    // The two tables, what is kept beside them (confirmed statements' transactions, payment
    // days, monthly repetitions, bank connections), SQLite's own sequence table for
    // AUTOINCREMENT, and the schema's version.
    QCOMPARE(rawScalar(folder.db(), u"select group_concat(name, ',') from (select name from "
                                    "sqlite_master where type = 'table' order by name)"_s),
             QVariant(u"extrato_importado,sqlite_sequence,tbchaves,tbconexoes_pix,"
                      "tbconexoes_pix_chaves,tbfaturas,tbfaturas_cobranca,tbfaturas_documento,"
                      "tbfaturas_mes_gerado,tbfaturas_pagamento,tbfaturas_recorrencia,"
                      "tbpix_devolucoes,tbpix_recebidos"_s));
    // rawScalar gives the version as text, hence toInt. The comparison is with the program's own
    // constant, so raising the schema version needs no change on this line, while a new table
    // still has to be added to the sorted list above.
    QCOMPARE(rawScalar(folder.db(), u"PRAGMA user_version"_s).toInt(), storage::kVersaoEsquema);
    QVERIFY(dm.qryChaves->isOpen());
    QVERIFY(dm.qryFaturas->isOpen());
    QCOMPARE(dm.qryChaves->recordCount(), 0);
    QCOMPARE(dm.qryFaturas->recordCount(), 0);
}

void TestDtmPrincipal::timerRunsInitialOperationsOnce() {
    DataFolder folder;
    TdtmPrincipal dm;
    // QTRY runs the event loop while it waits, which is what lets the timer fire. The 5 seconds
    // are a ceiling over the timer's one second; the wait ends as soon as gAbriuBD turns true.
    QTRY_VERIFY_WITH_TIMEOUT(dm.gAbriuBD, 5000);
    // A timer still active here would run the initial operations again a second later.
    QVERIFY(!dm.tmInicio->isActive());
    QVERIFY(dm.qryChaves->isOpen());
    // The start also leaves the day's copy of the database.
    QVERIFY(QFile::exists(folder.dir.filePath(
        u"backups/talvo-"_s + QDate::currentDate().toString(Qt::ISODate) + u".db"_s)));
}

void TestDtmPrincipal::standingQueriesOrderAndFields() {
    DataFolder folder;
    rawExec(folder.db(), kCreateChaves);
    // Inserted as Zé, Ana, Marcos, which is neither the order by name nor its reverse, so the
    // sorted list expected below can't come from the order of insertion.
    rawExec(folder.db(), u"INSERT INTO tbchaves (chave, tipo, nome) VALUES ('c1', 'CPF', 'Zé'),"
                         "('c2', 'EMAIL', 'Ana'), ('c3', 'CNPJ', 'Marcos')"_s);
    rawExec(folder.db(), kCreateFaturas);
    rawExec(folder.db(), u"INSERT INTO tbfaturas (nome_cliente, data_vencimento, valor) VALUES "
                         "('a', '2026-01-10 00:00:00', 1.5), ('b', NULL, NULL), ('c', NULL, 3)"_s);
    TdtmPrincipal dm;
    // The testers are attached while the data sets are still closed, so they also watch the
    // model's signals during abrirBD. In QtTest mode a broken model rule is reported as a failure
    // of this test.
    QAbstractItemModelTester chavesTester(dm.dsChaves,
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester faturasTester(dm.dsFaturas,
                                           QAbstractItemModelTester::FailureReportingMode::QtTest);
    dm.abrirBD();
    QCOMPARE(dm.dsChaves->rowCount(), 3);
    QCOMPARE(dm.dsFaturas->columnCount(), 13);

    QStringList names;
    for (dm.qryChaves->first(); !dm.qryChaves->eof(); dm.qryChaves->next())
        names << dm.qryChaves->asString(u"nome"_s);
    QCOMPARE(names, (QStringList{u"Ana"_s, u"Marcos"_s, u"Zé"_s}));
    QCOMPARE(dm.qryChaves->fieldCount(), 6);
    QCOMPARE(dm.qryChaves->field(u"id_chave"_s).kind, db::FieldKind::AutoInc);

    QList<qlonglong> ids;
    for (dm.qryFaturas->first(); !dm.qryFaturas->eof(); dm.qryFaturas->next())
        ids << dm.qryFaturas->asInteger(u"id_fatura"_s);
    // The three invoices got ids 1, 2 and 3 as they were inserted; the standing query lists the
    // newest first.
    QCOMPARE(ids, (QList<qlonglong>{3, 2, 1}));

    const QStringList fieldOrder{
        u"id_fatura"_s,     u"id_unico"_s,     u"id_chave"_s,         u"nome_cliente"_s,
        u"email"_s,         u"telefone"_s,     u"descricao_fatura"_s, u"detalhes"_s,
        u"identificador"_s, u"data_emissao"_s, u"data_vencimento"_s,  u"status"_s,
        u"valor"_s};
    QStringList declared;
    for (const db::FieldDef &f : dm.qryFaturas->fields())
        declared << f.name;
    QCOMPARE(declared, fieldOrder);
    QCOMPARE(dm.qryFaturas->field(u"id_fatura"_s).kind, db::FieldKind::AutoInc);
    QCOMPARE(dm.qryFaturas->field(u"id_chave"_s).kind, db::FieldKind::Integer);
    QCOMPARE(dm.qryFaturas->field(u"data_emissao"_s).kind, db::FieldKind::DateTime);
    QCOMPARE(dm.qryFaturas->field(u"status"_s).kind, db::FieldKind::Integer);
    // The table only says REAL. That the value is money is known from the data set's field, not
    // from the column's type; in the same way detalhes is a VARCHAR without a length, yet its
    // field has a size of 32767.
    QCOMPARE(dm.qryFaturas->field(u"valor"_s).kind, db::FieldKind::Currency);
    QCOMPARE(dm.qryFaturas->field(u"detalhes"_s).size, 32767);
    // With ids in descending order the last row is invoice 1, the only one inserted with a due
    // date. Its stored text, 2026-01-10 00:00:00, must come back as the start of that day in local
    // time.
    dm.qryFaturas->last();
    QCOMPARE(dm.qryFaturas->asDateTime(u"data_vencimento"_s), QDate(2026, 1, 10).startOfDay());
    QCOMPARE(dm.qryFaturas->asFloat(u"valor"_s), 1.5);
}

void TestDtmPrincipal::invoiceDefaultsAndIdsNotReused() {
    DataFolder folder;
    TdtmPrincipal dm;
    dm.abrirBD();
    db::DataSet *q = dm.qryFaturas;
    for (const QString &cliente : {u"um"_s, u"dois"_s}) {
        q->append();
        q->setValue(u"nome_cliente"_s, cliente);
        q->setValue(u"data_emissao"_s, QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5)));
        q->post();
    }
    // The loop never sets status, so the 0 is the table's DEFAULT, and it has to be visible in the
    // data set right after post, without reopening. The cursor is still on the second invoice.
    QCOMPARE(q->value(u"status"_s), QVariant(0LL));
    // Joining the columns in SQL shows the text really stored: the date and time as
    // year-month-day, a space and the time to the second.
    QCOMPARE(rawScalar(folder.db(), u"select status || '|' || data_emissao from tbfaturas "
                                    "where id_fatura = 2"_s),
             QVariant(u"0|2026-12-15 09:30:05"_s));
    // The newest goes; the next one still gets a higher number.
    q->close();
    // Reopening runs the query again and leaves the cursor on the first row, the newest invoice,
    // number 2. That is the one remove deletes.
    q->open();
    QCOMPARE(q->asInteger(u"id_fatura"_s), 2);
    q->remove();
    q->append();
    q->setValue(u"nome_cliente"_s, u"três"_s);
    q->post();
    // Only invoice 1 is left in the table. A plain INTEGER PRIMARY KEY would take the highest id
    // plus one and give 2 again; AUTOINCREMENT remembers that 2 was used and gives 3. Invoices 1
    // and 3 make the two records counted at the end.
    QCOMPARE(q->asInteger(u"id_fatura"_s), 3);
    q->close();
    q->open();
    QCOMPARE(q->asString(u"nome_cliente"_s), u"três"_s);
    QCOMPARE(q->recordCount(), 2);
}

void TestDtmPrincipal::duplicateKeyFailsAndKeepsInsert() {
    DataFolder folder;
    TdtmPrincipal dm;
    dm.abrirBD();
    db::DataSet *q = dm.qryChaves;
    q->append();
    q->setValue(u"chave"_s, u"+5511999990000"_s);
    q->setValue(u"nome"_s, u"Primeira"_s);
    q->post();
    q->append();
    q->setValue(u"chave"_s, u"+5511999990000"_s);
    q->setValue(u"nome"_s, u"Segunda"_s);
    try {
        q->post();
        QFAIL("the same key was stored twice");
    } catch (const db::Error &e) {
        QVERIFY2(e.detalhe().contains(u"UNIQUE constraint failed: tbchaves.chave"_s),
                 qPrintable(e.detalhe()));
        QVERIFY2(!e.message().contains(u"tbchaves"_s), qPrintable(e.message()));
    }
    // A refused post leaves the data set in Insert with the typed values, so the user can correct
    // the key and post again instead of typing everything anew.
    QCOMPARE(q->state(), State::Insert);
    QCOMPARE(q->asString(u"nome"_s), u"Segunda"_s);
    QCOMPARE(rawScalar(folder.db(), u"select count(*) from tbchaves"_s), QVariant(u"1"_s));
}

// SQLite can't change the encoding of a database that already has content, so this file stays
// UTF-8. The extra column shows up as the seventh field, and only the missing invoices table is
// created, with today's text.
void TestDtmPrincipal::existingOlderFileKeptUntouched() {
    DataFolder folder;
    // An older layout: UTF-8, an extra column, no invoices table yet.
    rawExec(folder.db(), u"CREATE TABLE tbchaves (id_chave INTEGER PRIMARY KEY AUTOINCREMENT, "
                         "chave VARCHAR UNIQUE, tipo VARCHAR, nome VARCHAR, descricao VARCHAR, "
                         "cidade VARCHAR, antiga VARCHAR)"_s);
    rawExec(folder.db(),
            u"INSERT INTO tbchaves (chave, nome, antiga) VALUES ('k', 'Kátia', 'v')"_s);
    const QVariant oldSql =
        rawScalar(folder.db(), u"select sql from sqlite_master where name = 'tbchaves'"_s);
    TdtmPrincipal dm;
    dm.abrirBD();
    QVERIFY(dm.gAbriuBD);
    QCOMPARE(rawScalar(folder.db(), u"PRAGMA encoding"_s).toString(), u"UTF-8"_s);
    QCOMPARE(rawScalar(folder.db(), u"select sql from sqlite_master where name = 'tbchaves'"_s),
             oldSql);
    QCOMPARE(dm.qryChaves->recordCount(), 1);
    QCOMPARE(dm.qryChaves->fieldCount(), 7);
    QCOMPARE(dm.qryChaves->asString(u"nome"_s), u"Kátia"_s);
    QCOMPARE(rawScalar(folder.db(), u"select sql from sqlite_master where name = 'tbfaturas'"_s),
             QVariant(kCreateFaturas));
}

// The first column picks the branch that prepares the folder, with old-invoices taken by the final
// else. The second is a piece of SQLite's own wording, which must be in the error's detail and
// must not be in its message.
void TestDtmPrincipal::badDatabaseRaisesAndChangesNothing_data() {
    QTest::addColumn<QString>("setup"); // what is in the data folder before
    QTest::addColumn<QString>("expectedText");
    QTest::newRow("not a database") << u"junk"_s << u"not a database"_s;
    QTest::newRow("folder is a file") << u"folder-file"_s << u"unable to open"_s;
    // Tables and indexes share one set of names in SQLite. No table tbchaves exists here, but
    // creating it still fails because an index has the name.
    QTest::newRow("creation refused")
        << u"index-named-tbchaves"_s << u"already an index named tbchaves"_s;
    // tbfaturas exists, so it isn't created, but it lacks the columns the program uses; id_unico
    // is the one SQLite names in the error.
    QTest::newRow("invoices of another layout") << u"old-invoices"_s << u"id_unico"_s;
}

void TestDtmPrincipal::badDatabaseRaisesAndChangesNothing() {
    QFETCH(QString, setup);
    QFETCH(QString, expectedText);
    DataFolder folder;
    QString dbPath = folder.db();
    if (setup == u"junk"_s) {
        QFile f(dbPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Longer than SQLite's 100-byte header and without its signature, so the file is refused
        // as soon as it is read. The QFile closes at the end of this branch, before the module
        // opens the path.
        f.write(QByteArray("dados do usuário que não são um banco\n").repeated(100));
    } else if (setup == u"folder-file"_s) {
        // The data folder's place is taken by a file, so nothing can be created there.
        const QString blocker = folder.dir.filePath(u"bloqueio"_s);
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        // Set before the module is created, so it looks for its folder below a plain file. dbPath
        // follows, because the message has to name the path that was really tried.
        qputenv("TALVO_DATA_DIR", (blocker + u"/dados"_s).toUtf8());
        dbPath = blocker + u"/dados/talvo.db"_s;
    } else if (setup == u"index-named-tbchaves"_s) {
        rawExec(dbPath, u"CREATE TABLE outra (x); CREATE INDEX tbchaves ON outra (x)"_s);
    } else {
        rawExec(dbPath, kCreateChaves);
        rawExec(dbPath, u"CREATE TABLE tbfaturas (id_fatura INTEGER PRIMARY KEY, nome_cliente)"_s);
    }
    // Taken before the module exists and compared byte for byte at the end, so a creation that
    // failed halfway must leave no trace. With the folder blocked, both readings are empty.
    const QByteArray before = fileBytes(folder.db());

    TdtmPrincipal dm;
    try {
        dm.abrirBD();
        QFAIL("opened");
    } catch (const db::Error &e) {
        // SQLite's words and the tables' names are the detail; the message is Portuguese.
        QVERIFY2(e.detalhe().contains(expectedText), qPrintable(e.detalhe()));
        QVERIFY2(e.message().contains(dbPath), qPrintable(e.message()));
        QVERIFY2(!e.message().contains(expectedText) && !e.message().contains(u"tbchaves"_s),
                 qPrintable(e.message()));
    }
    QVERIFY(!dm.gAbriuBD);
    QVERIFY(!dm.qryChaves->isOpen());
    QVERIFY(!dm.qryFaturas->isOpen());
    QCOMPARE(fileBytes(folder.db()), before);
}

void TestDtmPrincipal::dataFolderAndExplorer() {
    DataFolder folder;
    TdtmPrincipal dm;
    // Set to true first, so that the false seen after GetAppDataPath is that call's own answer and
    // not a value left from construction.
    dm.gMicrosoftStore = true;
    QCOMPARE(dm.GetAppDataPath(), folder.dir.path() + u'/');
    QVERIFY(!dm.gMicrosoftStore); // a writable build folder is not a package

    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(u"file"_s, &recorder, "open");
    dm.OpenExplorer(dm.GetAppDataPath());
    QList<QUrl> expected{QUrl::fromLocalFile(folder.dir.path() + u'/')};
#ifndef Q_OS_WIN
    // A blank folder opens the home folder. On Windows it goes to the shell instead (the open
    // Explorer window brought forward, or a new one), past any URL handler.
    dm.OpenExplorer(u" "_s);
    expected << QUrl::fromLocalFile(QDir::homePath());
#endif
    // Unset before the comparison, because a failed QCOMPARE returns at once and would leave the
    // handler pointing at a recorder that no longer exists.
    QDesktopServices::unsetUrlHandler(u"file"_s);
    QCOMPARE(recorder.urls, expected);
}

// The application object made here provides the event loop the timer case needs. The .moc include
// goes with it, since the Q_OBJECT classes are declared in a .cpp.
QTEST_MAIN(TestDtmPrincipal)
#include "tst_dtmprincipal.moc"
