// The daily copies of the database, on real database files: one copy a day, checked before it
// gets its name, and the older copies thinned out to 7 daily and 4 weekly ones. The day is
// given to each call, never read from the clock.
#include "shell/CopiaDiaria.h"

#include "PastaDeDados.h"
#include "db/Connection.h"
#include "shell/Servicos.h"
#include "shell/unDtmPrincipal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(QList<QDate>)

namespace {

QDate dia(const char *iso) {
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

QList<QDate> dias(std::initializer_list<const char *> isos) {
    QList<QDate> r;
    for (const char *iso : isos)
        r.append(dia(iso));
    return r;
}

qint64 linhas(const QString &arquivo) {
    db::Connection c;
    c.setDatabase(arquivo);
    c.open(db::Connection::OpenMode::ReadWrite);
    return c.scalar(u"SELECT count(*) FROM tbchaves"_s).toLongLong();
}

void criar(const QString &arquivo, const QByteArray &conteudo = "x") {
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
}

} // namespace

class TestCopiaDiaria : public QObject {
    Q_OBJECT

    QTemporaryDir pasta;
    db::Connection banco;

    QString copias() const { return pasta.filePath(u"backups"_s); }

private slots:
    void init() {
        QVERIFY(pasta.isValid());
        banco.setDatabase(pasta.filePath(u"talvo.db"_s));
        banco.open();
        banco.exec(u"CREATE TABLE tbchaves (id_chave INTEGER PRIMARY KEY, chave VARCHAR);"
                   "INSERT INTO tbchaves (chave) VALUES ('ana@exemplo.com'), ('12345678909')"_s);
    }

    void cleanup() {
        banco.close();
        QDir(copias()).removeRecursively();
        QFile::remove(pasta.filePath(u"talvo.db"_s));
    }

    void umaCopiaPorDia() {
        QVERIFY(QDir().mkpath(copias()));
        // Left by a copy cut short.
        criar(copias() + u"/talvo-2026-12-16.db.tmp"_s);

        auto r = copiadiaria::fazerCopiaDoDia(banco, pasta.path(), dia("2026-12-17"));
        QCOMPARE(r.estado, copiadiaria::Resultado::Estado::Feita);
        QCOMPARE(r.arquivo, copias() + u"/talvo-2026-12-17.db"_s);
        QCOMPARE(linhas(r.arquivo), 2);
        QCOMPARE(QDir(copias()).entryList(QDir::Files), QStringList{u"talvo-2026-12-17.db"_s});

        // The same day again: the copy made stays as it was.
        banco.exec(u"INSERT INTO tbchaves (chave) VALUES ('bia@exemplo.com')"_s);
        r = copiadiaria::fazerCopiaDoDia(banco, pasta.path(), dia("2026-12-17"));
        QCOMPARE(r.estado, copiadiaria::Resultado::Estado::JaHavia);
        QCOMPARE(linhas(r.arquivo), 2);

        r = copiadiaria::fazerCopiaDoDia(banco, pasta.path(), dia("2026-12-18"));
        QCOMPARE(r.estado, copiadiaria::Resultado::Estado::Feita);
        QCOMPARE(linhas(r.arquivo), 3);
        QVERIFY(r.removidas.isEmpty());
    }

    // A database that SQLite finds damaged: its copy fails the check and is not kept under any
    // name; the copies already there stay.
    void copiaDanificadaNaoFica() {
        banco.exec(u"CREATE TABLE t (a, b); CREATE INDEX ti ON t (a);"
                   "INSERT INTO t VALUES (1, 10), (2, 20); PRAGMA writable_schema = ON;"
                   "UPDATE sqlite_master SET sql = 'CREATE INDEX ti ON t (b)' WHERE name = 'ti'"_s);
        banco.close();
        banco.open();
        QVERIFY(QDir().mkpath(copias()));
        criar(copias() + u"/talvo-2026-12-16.db"_s);

        const auto r = copiadiaria::fazerCopiaDoDia(banco, pasta.path(), dia("2026-12-17"));
        QCOMPARE(r.estado, copiadiaria::Resultado::Estado::Falhou);
        QVERIFY2(r.erro.contains(u"integridade"_s), qPrintable(r.erro));
        QCOMPARE(QDir(copias()).entryList(QDir::Files), QStringList{u"talvo-2026-12-16.db"_s});
    }

    // Copies of every day since October: the last 7 days stay, and the newest copy of each of
    // the 4 weeks (Monday to Sunday) before them; files that are not copies are left alone.
    void rodizioNaPasta() {
        QVERIFY(QDir().mkpath(copias()));
        for (QDate d = dia("2026-10-01"); d < dia("2026-12-17"); d = d.addDays(1))
            criar(copias() + u'/' + copiadiaria::nomeDaCopia(d));
        criar(copias() + u"/talvo-2026-13-01.db"_s);
        criar(copias() + u"/notas.txt"_s);

        const auto r = copiadiaria::fazerCopiaDoDia(banco, pasta.path(), dia("2026-12-17"));
        QCOMPARE(r.estado, copiadiaria::Resultado::Estado::Feita);
        QStringList esperados{u"notas.txt"_s, u"talvo-2026-13-01.db"_s};
        // 2026-12-17 is a Thursday.
        for (const char *d :
             {"2026-11-22", "2026-11-29", "2026-12-06", "2026-12-10", "2026-12-11", "2026-12-12",
              "2026-12-13", "2026-12-14", "2026-12-15", "2026-12-16", "2026-12-17"})
            esperados.append(copiadiaria::nomeDaCopia(dia(d)));
        esperados.sort();
        QCOMPARE(QDir(copias()).entryList(QDir::Files, QDir::Name), esperados);
        QCOMPARE(r.removidas.size(), 77 - 10);
    }

    // At start the data module makes the day's copy of the program's own database and says in
    // the log where it went, or why there is none.
    void copiaDoDiaNoLog_data() {
        QTest::addColumn<bool>("danificado");
        QTest::addColumn<QString>("linha");
        QTest::newRow("feita") << false << u"Cópia de segurança do dia gravada em "_s;
        QTest::newRow("falhou") << true
                                << u"Não foi possível fazer a cópia de segurança do dia: "_s;
    }
    void copiaDoDiaNoLog() {
        QFETCH(bool, danificado);
        QFETCH(QString, linha);
        PastaDeDados dados;
        if (danificado) {
            db::Connection c;
            c.setDatabase(dados.filePath(u"talvo.db"_s));
            c.open();
            c.exec(u"CREATE TABLE t (a, b); CREATE INDEX ti ON t (a);"
                   "INSERT INTO t VALUES (1, 10); PRAGMA writable_schema = ON;"
                   "UPDATE sqlite_master SET sql = 'CREATE INDEX ti ON t (b)' WHERE name = 'ti'"_s);
        }
        QTextEdit memo;
        TMemoLog log;
        log.gMemo = &memo;
        servicos::registrar(&log, nullptr, nullptr);
        TdtmPrincipal dtm;
        dtm.tmInicio->stop();
        dtm.abrirBD();
        dtm.copiaDoDia(dia("2026-12-17"));
        servicos::retirar();
        QVERIFY2(memo.toPlainText().contains(linha), qPrintable(memo.toPlainText()));
        QCOMPARE(QFile::exists(dados.filePath(u"backups/talvo-2026-12-17.db"_s)), !danificado);
    }

    void diasAManter_data() {
        QTest::addColumn<QList<QDate>>("copias");
        QTest::addColumn<QList<QDate>>("manter");
        QTest::newRow("poucas") << dias({"2026-12-01", "2026-12-17", "2026-11-02"})
                                << dias({"2026-12-17", "2026-12-01", "2026-11-02"});
        // A program not opened every day: the 7 newest copies, however old, then one a week.
        QTest::newRow("espacadas") << dias({"2026-12-17", "2026-12-03", "2026-12-01", "2026-11-20",
                                            "2026-11-02", "2026-10-30", "2026-10-01", "2026-09-01",
                                            "2026-08-01", "2026-07-01", "2026-06-01", "2026-05-01"})
                                   << dias({"2026-12-17", "2026-12-03", "2026-12-01", "2026-11-20",
                                            "2026-11-02", "2026-10-30", "2026-10-01", "2026-09-01",
                                            "2026-08-01", "2026-07-01", "2026-06-01"});
        // Several older copies in one week: only that week's newest counts; weeks are ISO
        // weeks, the one across the new year included.
        QTest::newRow("semanas") << dias({"2027-01-20", "2027-01-19", "2027-01-18", "2027-01-17",
                                          "2027-01-16", "2027-01-15", "2027-01-14", "2027-01-01",
                                          "2026-12-31", "2026-12-28", "2026-12-27", "2026-12-21",
                                          "2026-12-20", "2026-12-14"})
                                 << dias({"2027-01-20", "2027-01-19", "2027-01-18", "2027-01-17",
                                          "2027-01-16", "2027-01-15", "2027-01-14", "2027-01-01",
                                          "2026-12-27", "2026-12-20"});
    }
    void diasAManter() {
        QFETCH(QList<QDate>, copias);
        QFETCH(QList<QDate>, manter);
        QCOMPARE(copiadiaria::diasAManter(copias), manter);
    }
};

QTEST_MAIN(TestCopiaDiaria)
#include "tst_copiadiaria.moc"
