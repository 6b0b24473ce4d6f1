// The data module on databases of other versions: every earlier layout (the files of
// tests/storage/esquemas) is opened and brought up to date, at start and when restored from a
// copy; a newer release's is opened read-only and never restored over the current data.
#include "PastaDeDados.h"
#include "shell/unDtmPrincipal.h"
#include "storage/Migracoes.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QString fixture(const QString &nome) {
    return QStringLiteral(ESQUEMAS_DIR "/") + nome;
}

// `origem` copied to `destino`, writable (the fixtures may be checked out read-only).
bool copiar(const QString &origem, const QString &destino) {
    QFile::remove(destino);
    return QFile::copy(origem, destino) &&
           QFile::setPermissions(destino, QFile::ReadOwner | QFile::WriteOwner);
}

QByteArray bytes(const QString &arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A copy of the newest layout marked as written by a later release, which also dropped a
// table this build makes.
void fazerMaisNova(const QString &destino) {
    QVERIFY(copiar(fixture(u"6-apipix.db"_s), destino));
    db::Connection c;
    c.setDatabase(destino);
    c.open(db::Connection::OpenMode::ReadWrite);
    c.exec(u"DROP TABLE tbpix_devolucoes; PRAGMA user_version = %1"_s.arg(storage::kVersaoEsquema +
                                                                          1));
}

} // namespace

class TestVersaoBanco : public QObject {
    Q_OBJECT
private slots:
    void earlierLayoutOpensAndMigrates_data();
    void earlierLayoutOpensAndMigrates();
    void newerDatabaseOpensReadOnly();
    void restoreMigratesEarlierAndRefusesNewer();
};

void TestVersaoBanco::earlierLayoutOpensAndMigrates_data() {
    QTest::addColumn<QString>("arquivo");
    for (const char *nome : {"1-tabelas.db", "2-indice.db", "3-extrato.db", "4-pagamentos.db",
                             "5-recorrencia.db", "6-apipix.db"})
        QTest::newRow(nome) << QString::fromLatin1(nome);
}

void TestVersaoBanco::earlierLayoutOpensAndMigrates() {
    QFETCH(QString, arquivo);
    PastaDeDados pasta;
    QVERIFY(copiar(fixture(arquivo), pasta.filePath(u"talvo.db"_s)));
    TdtmPrincipal dm;
    dm.abrirBD();
    QVERIFY(dm.gAbriuBD);
    QVERIFY(!dm.gSomenteLeitura);
    QVERIFY(!dm.gVersaoMaisNova);
    QVERIFY2(dm.gFalhaMigracao.isEmpty(), qPrintable(dm.gFalhaMigracao));
    QCOMPARE(storage::versaoDe(*dm.fdConnection), storage::kVersaoEsquema);
    QCOMPARE(dm.qryChaves->recordCount(), 1);
    QCOMPARE(dm.qryChaves->asString(u"nome"_s), u"Maria Conceição"_s);
    QCOMPARE(dm.qryFaturas->recordCount(), 2);
    QCOMPARE(dm.qryFaturas->asString(u"identificador"_s), u"CONS02"_s);
    QCOMPARE(dm.fdConnection->scalar(u"SELECT count(*) FROM tbfaturas_mes_gerado"_s).toInt(), 0);
}

void TestVersaoBanco::newerDatabaseOpensReadOnly() {
    PastaDeDados pasta;
    const QString arquivo = pasta.filePath(u"talvo.db"_s);
    fazerMaisNova(arquivo);
    const QByteArray antes = bytes(arquivo);
    {
        TdtmPrincipal dm;
        dm.abrirBD();
        QVERIFY(dm.gAbriuBD);
        QVERIFY(dm.gSomenteLeitura);
        QVERIFY(dm.gVersaoMaisNova);
        QVERIFY(dm.avisoSomenteLeitura().contains(u"somente leitura"_s));
        QVERIFY(dm.avisoSomenteLeitura().contains(u"versão mais nova"_s));
        QCOMPARE(dm.qryFaturas->recordCount(), 2);
        // Not brought "down" to this build's schema, and no change goes through.
        QCOMPARE(dm.fdConnection
                     ->scalar(u"SELECT count(*) FROM sqlite_master WHERE name = "
                              "'tbpix_devolucoes'"_s)
                     .toInt(),
                 0);
        QVERIFY_THROWS_EXCEPTION(db::Error,
                                 dm.fdConnection->exec(u"UPDATE tbfaturas SET status = 3"_s));
    }
    QCOMPARE(bytes(arquivo), antes);

    // The medium's own read-only message stays for an ordinary database.
    QVERIFY(copiar(fixture(u"1-tabelas.db"_s), arquivo));
    TdtmPrincipal dm;
    dm.abrirBD();
    QVERIFY(!dm.gSomenteLeitura);
    QCOMPARE(dm.avisoSomenteLeitura(), TdtmPrincipal::kAvisoSomenteLeitura);
}

void TestVersaoBanco::restoreMigratesEarlierAndRefusesNewer() {
    PastaDeDados pasta;
    QTemporaryDir fora;
    TdtmPrincipal dm;
    dm.abrirBD();
    dm.fdConnection->exec(u"INSERT INTO tbchaves (chave, nome) VALUES ('atual', 'Atual')"_s);

    // A backup made by a newer release is turned away before anything is replaced.
    const QString nova = fora.filePath(u"nova.db"_s);
    fazerMaisNova(nova);
    try {
        dm.prepararRestauracao(nova);
        QFAIL("accepted");
    } catch (const db::Error &e) {
        QVERIFY2(e.message().contains(u"versão mais nova do Talvo"_s), qPrintable(e.message()));
        QVERIFY2(e.message().contains(u"Nada foi alterado"_s), qPrintable(e.message()));
    }
    QCOMPARE(QDir(pasta.path()).entryList({u"*.tmp"_s}, QDir::Files), QStringList());
    QCOMPARE(dm.fdConnection->scalar(u"SELECT nome FROM tbchaves"_s).toString(), u"Atual"_s);

    // One of the first layout is restored and brought up to date.
    const QString antiga = fora.filePath(u"antiga.db"_s);
    QVERIFY(copiar(fixture(u"1-tabelas.db"_s), antiga));
    const QString preparado = dm.prepararRestauracao(antiga);
    dm.restaurarCopia(preparado);
    QVERIFY(dm.gAbriuBD);
    QVERIFY(!dm.gSomenteLeitura);
    QCOMPARE(storage::versaoDe(*dm.fdConnection), storage::kVersaoEsquema);
    QCOMPARE(dm.qryChaves->asString(u"nome"_s), u"Maria Conceição"_s);
    QCOMPARE(dm.qryFaturas->recordCount(), 2);
    // The chosen file itself is only read.
    QCOMPARE(bytes(antiga), bytes(fixture(u"1-tabelas.db"_s)));
}

QTEST_MAIN(TestVersaoBanco)
#include "tst_versaobanco.moc"
