// Saved rows survive the program being killed at any moment. A child process (this same
// executable, started with --gravador) saves keys and invoices through the data module and
// DataSet::post in a loop and prints each id once post() has returned; the test kills it with
// SIGKILL at random moments and, after each kill, checks that the file is sound and that every
// row the child reported is there.

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <cstring>

#include "db/Connection.h"
#include "db/DataSet.h"
#include "shell/unDtmPrincipal.h"

using namespace Qt::StringLiterals;

namespace {

const char kModoGravador[] = "--gravador";

// The child: writes until it is killed. "C id" a key, "F id" an invoice, "P id" an invoice
// marked paid; each line only after post() returned.
int gravar(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QString rodada = QString::fromLocal8Bit(argv[2]);
    TdtmPrincipal dtm;
    dtm.tmInicio->stop();
    dtm.abrirBD();
    db::DataSet *chaves = dtm.qryChaves;
    db::DataSet *faturas = dtm.qryFaturas;
    const auto confirmar = [](char tipo, qlonglong id) {
        std::printf("%c %lld\n", tipo, id);
        std::fflush(stdout);
    };
    for (qlonglong n = 0;; ++n) {
        chaves->append();
        chaves->setValue(u"chave"_s, u"cliente%1.%2@exemplo.com"_s.arg(rodada).arg(n));
        chaves->setValue(u"tipo"_s, u"EMAIL"_s);
        chaves->setValue(u"nome"_s, u"Loja Ávila %1"_s.arg(n));
        chaves->setValue(u"cidade"_s, u"São Paulo"_s);
        chaves->post();
        const qlonglong idChave = dtm.fdConnection->lastInsertRowId();
        confirmar('C', idChave);

        faturas->append();
        faturas->setValue(u"id_chave"_s, idChave);
        faturas->setValue(u"nome_cliente"_s, u"Cliente %1"_s.arg(n));
        faturas->setValue(u"descricao_fatura"_s, QString(200, u'x'));
        faturas->setValue(u"identificador"_s, u"fat%1"_s.arg(n));
        faturas->setValue(u"data_emissao"_s, QDateTime::currentDateTime());
        faturas->setValue(u"valor"_s, 10.5 + double(n));
        faturas->post();
        const qlonglong idFatura = dtm.fdConnection->lastInsertRowId();
        confirmar('F', idFatura);

        if (n % 2 == 0 && faturas->locate(u"id_fatura"_s, idFatura)) {
            faturas->edit();
            faturas->setValue(u"status"_s, 1);
            faturas->post();
            confirmar('P', idFatura);
        }
    }
}

QString listaDeIds(const QSet<qlonglong> &ids) {
    QStringList s;
    for (qlonglong id : ids)
        s << QString::number(id);
    return s.join(u',');
}

} // namespace

class TstSemPerdas : public QObject {
    Q_OBJECT

private slots:
    void mortoAQualquerMomentoNadaConfirmadoSePerde();
};

void TstSemPerdas::mortoAQualquerMomentoNadaConfirmadoSePerde() {
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const quint32 semente = QRandomGenerator::global()->generate();
    QRandomGenerator sorte(semente);
    qInfo("semente %u", semente);

    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(u"TALVO_DATA_DIR"_s, pasta.path());

    QSet<qlonglong> chaves, faturas, pagas;
    constexpr int kQuedas = 40;
    int comLinhas = 0;
    QElapsedTimer relogio;
    relogio.start();
    for (int rodada = 0; rodada < kQuedas; ++rodada) {
        QProcess filho;
        filho.setProcessEnvironment(ambiente);
        filho.setProcessChannelMode(QProcess::SeparateChannels);
        filho.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kModoGravador), QString::number(rodada)});
        QVERIFY(filho.waitForStarted());
        // One kill in four at any moment from the start (opening, creating the tables); the
        // others once the child is writing, at a random point of its loop.
        if (rodada % 4 == 0) {
            QThread::msleep(sorte.bounded(0u, 100u));
        } else {
            QVERIFY(filho.waitForReadyRead(30000));
            QThread::msleep(sorte.bounded(0u, 250u));
        }
        filho.kill(); // SIGKILL on Unix: no handler, no flush, no clean close
        QVERIFY(filho.waitForFinished());
        QCOMPARE(filho.exitStatus(), QProcess::CrashExit);
        const QByteArray erros = filho.readAllStandardError();
        QVERIFY2(erros.trimmed().isEmpty(), erros.constData());

        // Only whole lines count: a line cut by the kill was not reported yet.
        const QByteArray saida = filho.readAllStandardOutput();
        const QList<QByteArray> linhas = saida.left(saida.lastIndexOf('\n') + 1).split('\n');
        bool novas = false;
        for (const QByteArray &linha : linhas) {
            if (linha.isEmpty())
                continue;
            const qlonglong id = linha.mid(2).toLongLong();
            QVERIFY2(id > 0, linha.constData());
            (linha.at(0) == 'C' ? chaves : linha.at(0) == 'F' ? faturas : pagas).insert(id);
            novas = true;
        }
        comLinhas += novas ? 1 : 0;

        // Opening it is the recovery: a hot journal is rolled back here.
        db::Connection con;
        con.setDatabase(pasta.filePath(u"talvo.db"_s));
        if (chaves.isEmpty() && !QFileInfo::exists(con.database()))
            continue; // killed before the file was made
        con.open(db::Connection::OpenMode::ReadWrite);
        QCOMPARE(con.scalar(u"PRAGMA integrity_check"_s).toString(), u"ok"_s);
        if (!chaves.isEmpty())
            QCOMPARE(con.scalar(u"SELECT count(*) FROM tbchaves WHERE id_chave IN (%1)"_s.arg(
                                    listaDeIds(chaves)))
                         .toLongLong(),
                     qlonglong(chaves.size()));
        if (!faturas.isEmpty())
            QCOMPARE(con.scalar(u"SELECT count(*) FROM tbfaturas WHERE id_fatura IN (%1)"_s.arg(
                                    listaDeIds(faturas)))
                         .toLongLong(),
                     qlonglong(faturas.size()));
        if (!pagas.isEmpty())
            QCOMPARE(con.scalar(u"SELECT count(*) FROM tbfaturas WHERE status = 1 AND "
                                u"id_fatura IN (%1)"_s.arg(listaDeIds(pagas)))
                         .toLongLong(),
                     qlonglong(pagas.size()));
    }
    qInfo("%d quedas (%d no meio da gravação): %lld chaves, %lld faturas, %lld pagamentos "
          "confirmados; %lld ms",
          kQuedas, comLinhas, qlonglong(chaves.size()), qlonglong(faturas.size()),
          qlonglong(pagas.size()), qlonglong(relogio.elapsed()));
}

int main(int argc, char *argv[]) {
    if (argc > 2 && std::strcmp(argv[1], kModoGravador) == 0)
        return gravar(argc, argv);
    QCoreApplication app(argc, argv);
    TstSemPerdas teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_semperdas.moc"
