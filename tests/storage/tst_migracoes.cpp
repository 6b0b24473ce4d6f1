// The schema's versions: databases made by every earlier layout (the files in esquemas/, made by
// esquemas/gerar.sh) brought up to date without losing or recreating anything.
#include "db/Connection.h"
#include "storage/Esquema.h"
#include "storage/Migracoes.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// name -> sql of every table, index and trigger.
QMap<QString, QString> objetos(db::Connection &c) {
    // scalar() hands back a single value, so the whole catalogue travels as one string: a line per
    // object, a tab between name and sql. SQLite keeps NULL as the sql of the index behind a
    // UNIQUE column such as chave, and group_concat skips NULL; without coalesce those indexes
    // would drop out of the map.
    QMap<QString, QString> r;
    const QStringList linhas =
        c.scalar(u"SELECT group_concat(name || char(9) || coalesce(sql, ''), char(10)) FROM "
                 "sqlite_master"_s)
            .toString()
            .split(u'\n', Qt::SkipEmptyParts);
    for (const QString &l : linhas)
        r.insert(l.section(u'\t', 0, 0), l.section(u'\t', 1));
    return r;
}

// A copy of the fixture `nome` in `dir`, open.
void abrirCopia(db::Connection &c, const QTemporaryDir &dir, const QString &nome) {
    const QString alvo = dir.filePath(u"talvo.db"_s);
    // QFile::copy never overwrites, so a directory takes one copy only.
    QVERIFY(QFile::copy(QStringLiteral(ESQUEMAS_DIR "/") + nome, alvo));
    // The copy inherits the fixture's permissions, and a read-only fixture would otherwise give a
    // database that can't be migrated.
    QFile::setPermissions(alvo, QFile::ReadOwner | QFile::WriteOwner);
    c.setDatabase(alvo);
    c.open(db::Connection::OpenMode::ReadWrite);
}

// The raw file content; a file that can't be opened gives an empty array.
QByteArray bytes(const QString &arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Qt Test runs the private slots in the order declared, and the _data slot feeds its rows to the
// slot of the same name. Each test works in its own temporary directory, so none depends on
// another.
class TestMigracoes : public QObject {
    Q_OBJECT
private slots:
    void stepsInOrderFirstIsTheTwoTables();
    void emptyFileGetsTheWholeSchema();
    void everyEarlierLayoutMigrates_data();
    void everyEarlierLayoutMigrates();
    void failedStepRollsBackAndStops();
    void newerDatabaseIsLeftAlone();
};

void TestMigracoes::stepsInOrderFirstIsTheTwoTables() {
    const auto &passos = storage::migracoes();
    QCOMPARE(passos.size(), storage::kVersaoEsquema);
    // Index 0 holds version 1 and so on without gaps; with the size checked above, the last step
    // carries kVersaoEsquema.
    for (int i = 0; i < passos.size(); ++i)
        QCOMPARE(passos[i].versao, i + 1);
    // Version 1 is exactly what every release ran to create its tables.
    QCOMPARE(storage::sqlCriarChaves(),
             u"CREATE TABLE IF NOT EXISTS tbchaves ( id_chave INTEGER PRIMARY KEY "
             "AUTOINCREMENT,  chave VARCHAR UNIQUE,  tipo VARCHAR,  nome VARCHAR,  descricao "
             "VARCHAR,  cidade VARCHAR )"_s);
    QCOMPARE(storage::sqlCriarFaturas(),
             u"CREATE TABLE IF NOT EXISTS tbfaturas ( id_fatura INTEGER PRIMARY KEY "
             "AUTOINCREMENT,  id_unico VARCHAR,  id_chave INTEGER,  nome_cliente VARCHAR,  "
             "email VARCHAR,  telefone VARCHAR,  descricao_fatura VARCHAR,  detalhes VARCHAR,  "
             "identificador VARCHAR,  data_emissao DATETIME,  data_vencimento DATETIME,  status "
             "INTEGER DEFAULT 0,  valor REAL )"_s);
    QCOMPARE(passos[0].sql, storage::sqlCriarChaves() + u";"_s + storage::sqlCriarFaturas());
}

void TestMigracoes::emptyFileGetsTheWholeSchema() {
    QTemporaryDir dir;
    db::Connection c;
    c.setDatabase(dir.filePath(u"talvo.db"_s));
    c.open();
    const storage::ResultadoMigracao r = storage::migrar(c);
    QCOMPARE(r.antes, 0);
    QCOMPARE(r.depois, storage::kVersaoEsquema);
    QVERIFY2(r.falha.isEmpty(), qPrintable(r.falha));
    QCOMPARE(storage::versaoDe(c), storage::kVersaoEsquema);
    // Every name a step declares in its objetos list must really exist once its sql has run.
    const QMap<QString, QString> tem = objetos(c);
    for (const storage::Migracao &m : storage::migracoes())
        for (const QString &o : m.objetos)
            QVERIFY2(tem.contains(o), qPrintable(o));
    // Once there, nothing more to do.
    const storage::ResultadoMigracao outra = storage::migrar(c);
    QCOMPARE(outra.antes, storage::kVersaoEsquema);
    QCOMPARE(outra.depois, storage::kVersaoEsquema);
}

// reconhecida is the version told from the objects present, since these files carry no recorded
// one.
void TestMigracoes::everyEarlierLayoutMigrates_data() {
    QTest::addColumn<QString>("arquivo");
    QTest::addColumn<int>("reconhecida");
    QTest::newRow("two tables") << u"1-tabelas.db"_s << 1;
    QTest::newRow("receivables index") << u"2-indice.db"_s << 2;
    QTest::newRow("statements confirmed") << u"3-extrato.db"_s << 3;
    // Payment days, but no statement ever confirmed: that table was made on first use.
    QTest::newRow("payment days, no statement") << u"4-pagamentos.db"_s << 2;
    QTest::newRow("monthly repetition") << u"5-recorrencia.db"_s << 5;
    QTest::newRow("bank connections") << u"6-apipix.db"_s << 6;
}

void TestMigracoes::everyEarlierLayoutMigrates() {
    QFETCH(QString, arquivo);
    QFETCH(int, reconhecida);
    QTemporaryDir dir;
    db::Connection c;
    abrirCopia(c, dir, arquivo);
    QCOMPARE(storage::versaoDe(c), 0);
    QCOMPARE(storage::versaoReconhecida(c), reconhecida);
    const QMap<QString, QString> antes = objetos(c);

    const storage::ResultadoMigracao r = storage::migrar(c);
    // The starting point is the recognised version, not the recorded 0.
    QCOMPARE(r.antes, reconhecida);
    QCOMPARE(r.depois, storage::kVersaoEsquema);
    QVERIFY2(r.falha.isEmpty(), qPrintable(r.falha));
    QCOMPARE(storage::versaoDe(c), storage::kVersaoEsquema);

    // Nothing that was there is made again, and the result is the schema a new file gets.
    const QMap<QString, QString> depois = objetos(c);
    // An object that vanished gives an empty string here, which differs from its old sql.
    for (auto it = antes.cbegin(); it != antes.cend(); ++it)
        QCOMPARE(depois.value(it.key()), it.value());
    QTemporaryDir outra;
    db::Connection nova;
    nova.setDatabase(outra.filePath(u"talvo.db"_s));
    nova.open();
    storage::migrar(nova);
    // Names only, and QMap sorts its keys, so the order of creation doesn't matter.
    QCOMPARE(depois.keys(), objetos(nova).keys());

    QCOMPARE(c.scalar(u"SELECT nome FROM tbchaves"_s).toString(), u"Maria Conceição"_s);
    QCOMPARE(c.scalar(u"SELECT count(*) FROM tbfaturas"_s).toInt(), 2);
    // SQLite fixes the encoding when a database is created, so an upgrade in place has to keep it.
    QCOMPARE(c.scalar(u"PRAGMA encoding"_s).toString(), u"UTF-16le"_s);
    // What the later steps added works on the old rows.
    c.exec(u"UPDATE tbfaturas SET status = 1 WHERE identificador = 'AULA01'"_s);
    // Nothing here inserts into this table: the row comes from the change of status alone.
    QCOMPARE(c.scalar(u"SELECT count(*) FROM tbfaturas_pagamento"_s).toInt(), 1);
    QCOMPARE(c.scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
}

void TestMigracoes::failedStepRollsBackAndStops() {
    QTemporaryDir dir;
    db::Connection c;
    abrirCopia(c, dir, u"4-pagamentos.db"_s);
    // Something else took the name of the second table the monthly repetition makes.
    c.exec(u"CREATE TABLE outra (x); CREATE INDEX tbfaturas_mes_gerado ON outra (x)"_s);
    // Tables and indexes share one namespace in SQLite, and IF NOT EXISTS doesn't excuse a name
    // held by an index, so step 5 must fail.
    const storage::ResultadoMigracao r = storage::migrar(c);
    QCOMPARE(r.antes, 2);
    // Steps 3 and 4 stay committed when 5 fails, so each step stands on its own: 2 becomes 4, not
    // back to 2.
    QCOMPARE(r.depois, 4);
    QVERIFY(!r.falha.isEmpty());
    QCOMPARE(storage::versaoDe(c), 4);
    const QMap<QString, QString> tem = objetos(c);
    QVERIFY(tem.contains(u"extrato_importado"_s));
    // The step's first table went with the rest of it.
    QVERIFY(!tem.contains(u"tbfaturas_recorrencia"_s));
    QVERIFY(!tem.contains(u"tbconexoes_pix"_s));

    // Once the name is free, the next opening takes the steps left.
    c.exec(u"DROP INDEX tbfaturas_mes_gerado"_s);
    const storage::ResultadoMigracao depois = storage::migrar(c);
    // The recorded 4 is now the starting point, where the first run had to recognise 2.
    QCOMPARE(depois.antes, 4);
    QCOMPARE(depois.depois, storage::kVersaoEsquema);
}

void TestMigracoes::newerDatabaseIsLeftAlone() {
    QTemporaryDir dir;
    {
        // The inner scope ends this connection before the file's bytes are read.
        db::Connection c;
        abrirCopia(c, dir, u"6-apipix.db"_s);
        c.exec(u"PRAGMA user_version = %1"_s.arg(storage::kVersaoEsquema + 1));
        // A missing table is bait: a migration that tried to complete the schema would make it
        // again and change the file.
        c.exec(u"DROP TABLE tbpix_devolucoes"_s);
    }
    const QByteArray antes = bytes(dir.filePath(u"talvo.db"_s));
    db::Connection c;
    c.setDatabase(dir.filePath(u"talvo.db"_s));
    c.open(db::Connection::OpenMode::ReadWrite);
    const storage::ResultadoMigracao r = storage::migrar(c);
    QCOMPARE(r.antes, storage::kVersaoEsquema + 1);
    QCOMPARE(r.depois, storage::kVersaoEsquema + 1);
    // Closed first, so that whatever the connection wrote would be in the file when it is
    // compared.
    c.close();
    QCOMPARE(bytes(dir.filePath(u"talvo.db"_s)), antes);
}

QTEST_GUILESS_MAIN(TestMigracoes)
#include "tst_migracoes.moc"
