// Saved rows survive the program being killed at any moment. A child process (this same
// executable, started with --gravador) saves keys and invoices through the data module and
// DataSet::post in a loop and prints each id once post() has returned; the test kills it with
// SIGKILL at random moments and, after each kill, checks that the file is sound and that every
// row the child reported is there. Some children also make copies of the database the way the
// menu does, or confirm statements the way the import window does, and are killed in the
// middle of those: a copy under its name is always a whole, sound database, and a confirmation
// is either wholly in the database or not at all.

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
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
#include "shell/CopiaDeSeguranca.h"
#include "shell/unDtmPrincipal.h"
#include "statements/classImportacaoExtrato.h"

using namespace Qt::StringLiterals;

namespace {

const char kModoGravador[] = "--gravador";

// What a child does besides saving keys and invoices.
enum class Fase { Linhas, Copia, Extrato };
const char *const kNomesDasFases[] = {"gravando linhas", "fazendo cópia", "confirmando extrato"};
constexpr int kFaturasPorConfirmacao = 3;

void confirmar(const QByteArray &linha) {
    std::printf("%s\n", linha.constData());
    std::fflush(stdout);
}

// The child: writes until it is killed. "C id" a key, "F id" an invoice, "P id" an invoice
// marked paid; "b n" a copy begins, "B n" it is whole under its name; "x n id,id,id" a
// statement confirmation of those invoices begins, "X n" it was committed. Each line only
// after the call it reports returned.
int gravar(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QString rodada = QString::fromLocal8Bit(argv[2]);
    const auto fase = Fase(QByteArray(argv[3]).toInt());
    TdtmPrincipal dtm;
    dtm.tmInicio->stop();
    dtm.abrirBD();
    db::DataSet *chaves = dtm.qryChaves;
    db::DataSet *faturas = dtm.qryFaturas;
    const QDir copias(dtm.GetAppDataPath() + u"copias"_s);
    QDir().mkpath(copias.path());

    const auto novaFatura = [&](qlonglong idChave, qlonglong n, int k) {
        faturas->append();
        faturas->setValue(u"id_chave"_s, idChave);
        faturas->setValue(u"nome_cliente"_s, u"Cliente %1"_s.arg(n));
        faturas->setValue(u"descricao_fatura"_s, QString(200, u'x'));
        faturas->setValue(u"identificador"_s, u"fat%1-%2-%3"_s.arg(rodada).arg(n).arg(k));
        faturas->setValue(u"data_emissao"_s, QDateTime::currentDateTime());
        faturas->setValue(u"valor"_s, 10.5 + double(n));
        faturas->post();
        const qlonglong id = dtm.fdConnection->lastInsertRowId();
        confirmar("F " + QByteArray::number(id));
        return id;
    };

    for (qlonglong n = 0;; ++n) {
        chaves->append();
        chaves->setValue(u"chave"_s, u"cliente%1.%2@exemplo.com"_s.arg(rodada).arg(n));
        chaves->setValue(u"tipo"_s, u"EMAIL"_s);
        chaves->setValue(u"nome"_s, u"Loja Ávila %1"_s.arg(n));
        chaves->setValue(u"cidade"_s, u"São Paulo"_s);
        chaves->post();
        const qlonglong idChave = dtm.fdConnection->lastInsertRowId();
        confirmar("C " + QByteArray::number(idChave));

        if (fase == Fase::Linhas) {
            const qlonglong idFatura = novaFatura(idChave, n, 0);
            if (n % 2 == 0 && faturas->locate(u"id_fatura"_s, idFatura)) {
                faturas->edit();
                faturas->setValue(u"status"_s, 1);
                faturas->post();
                confirmar("P " + QByteArray::number(idFatura));
            }
        } else if (fase == Fase::Copia) {
            novaFatura(idChave, n, 0);
            confirmar("b " + QByteArray::number(n));
            copiaseguranca::gravarCopia(*dtm.fdConnection,
                                        copias.filePath(u"copia-%1-%2.db"_s.arg(rodada).arg(n)));
            confirmar("B " + QByteArray::number(n));
        } else {
            QList<TBaixa> baixas;
            QByteArrayList ids;
            for (int k = 0; k < kFaturasPorConfirmacao; ++k) {
                const qlonglong id = novaFatura(idChave, n, k);
                baixas << TBaixa{u"r%1-%2-%3"_s.arg(rodada).arg(n).arg(k), id, QString(), k + 1,
                                 QDate::currentDate()};
                ids << QByteArray::number(id);
            }
            confirmar("x " + QByteArray::number(n) + ' ' + ids.join(','));
            TImportacaoExtrato::registrar(dtm.fdConnection, u"extrato.ofx"_s, baixas);
            confirmar("X " + QByteArray::number(n));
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
    const QDir copias(pasta.filePath(u"copias"_s));

    QSet<qlonglong> chaves, faturas, pagas;
    // Per phase: kills, kills that fell inside a copy or a confirmation under way.
    int quedas[3] = {}, noMeio[3] = {};
    int comLinhas = 0, copiasVerificadas = 0, confirmacoesVerificadas = 0;
    // Every confirmation begun, by round and number: its invoices and whether it was reported.
    struct Confirmacao {
        QString prefixo;
        QList<qlonglong> faturas;
        bool confirmada = false;
    };
    QList<Confirmacao> confirmacoes;
    QSet<QString> copiasConfirmadas;
    constexpr int kQuedas = 60;
    QElapsedTimer relogio;
    relogio.start();
    for (int rodada = 0; rodada < kQuedas; ++rodada) {
        // Rows alone, copies and confirmations in turn.
        const auto fase = Fase(rodada % 3);
        QProcess filho;
        filho.setProcessEnvironment(ambiente);
        filho.setProcessChannelMode(QProcess::SeparateChannels);
        // Under Wine a start right after a kill of the same program now and then fails at
        // once; what is tested is what a kill loses, so such a start is tried again.
        bool iniciado = false;
        for (int tentativa = 0; tentativa < 5 && !iniciado; ++tentativa) {
            filho.start(QCoreApplication::applicationFilePath(),
                        {QString::fromLatin1(kModoGravador), QString::number(rodada),
                         QString::number(int(fase))});
            iniciado = filho.waitForStarted();
            if (!iniciado) {
                qInfo("o gravador não iniciou (%s); de novo", qPrintable(filho.errorString()));
                QThread::msleep(200);
            }
        }
        QVERIFY2(iniciado, qPrintable(filho.errorString()));
        QByteArray saida;
        if (fase != Fase::Linhas && rodada % 4 != 0) {
            // Aimed at a copy or a confirmation: once the child announces the n-th one (n at
            // random), a moment later, within the time one takes.
            const char inicio = fase == Fase::Copia ? 'b' : 'x';
            const int alvo = int(sorte.bounded(1u, 4u));
            int vistos = 0;
            while (vistos < alvo) {
                QVERIFY(filho.waitForReadyRead(30000));
                const QByteArray nova = filho.readAllStandardOutput();
                saida += nova;
                for (const QByteArray &linha : nova.split('\n'))
                    vistos += linha.startsWith(inicio) ? 1 : 0;
            }
            QThread::usleep(sorte.bounded(0u, fase == Fase::Copia ? 15000u : 5000u));
        } else if (rodada % 4 == 0) {
            // One kill in four at any moment from the start (opening, creating the tables).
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
        ++quedas[int(fase)];

        // Only whole lines count: a line cut by the kill was not reported yet.
        saida += filho.readAllStandardOutput();
        const QList<QByteArray> linhas = saida.left(saida.lastIndexOf('\n') + 1).split('\n');
        bool novas = false;
        char ultimaFase = 0; // 'b' or 'x' while a copy or a confirmation is under way
        for (const QByteArray &bruta : linhas) {
            // A Windows child ends its lines with CR LF.
            const QByteArray linha = bruta.trimmed();
            if (linha.isEmpty())
                continue;
            const char tipo = linha.at(0);
            const QList<QByteArray> partes = linha.split(' ');
            QVERIFY2(partes.size() >= 2, linha.constData());
            if (tipo == 'b' || tipo == 'x')
                ultimaFase = tipo;
            else if (tipo == 'B' || tipo == 'X')
                ultimaFase = 0;
            if (tipo == 'B') {
                copiasConfirmadas.insert(
                    u"copia-%1-%2.db"_s.arg(rodada).arg(QString::fromLatin1(partes.at(1))));
            } else if (tipo == 'x') {
                Confirmacao c;
                c.prefixo = u"r%1-%2-"_s.arg(rodada).arg(QString::fromLatin1(partes.at(1)));
                for (const QByteArray &id : partes.value(2).split(','))
                    c.faturas << id.toLongLong();
                QCOMPARE(c.faturas.size(), kFaturasPorConfirmacao);
                confirmacoes << c;
            } else if (tipo == 'X') {
                QVERIFY(!confirmacoes.isEmpty());
                confirmacoes.last().confirmada = true;
            } else if (tipo != 'b') {
                const qlonglong id = partes.at(1).toLongLong();
                QVERIFY2(id > 0, linha.constData());
                (tipo == 'C' ? chaves : tipo == 'F' ? faturas : pagas).insert(id);
            }
            novas = true;
        }
        comLinhas += novas ? 1 : 0;
        noMeio[int(fase)] += ultimaFase != 0 ? 1 : 0;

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

        // A confirmation is all or nothing: all its transactions recorded and all its invoices
        // paid, or none of either; one reported is there.
        // The table of imported transactions is made by the first confirmation.
        const bool temTabela =
            con.scalar(u"SELECT count(*) FROM sqlite_master WHERE name = 'extrato_importado'"_s)
                .toLongLong() > 0;
        for (const Confirmacao &c : std::as_const(confirmacoes)) {
            const qlonglong registradas =
                temTabela ? con.scalar(u"SELECT count(*) FROM extrato_importado WHERE id_banco "
                                       u"LIKE ?1"_s,
                                       {c.prefixo + u'%'})
                                .toLongLong()
                          : 0;
            QStringList ids;
            for (qlonglong id : c.faturas)
                ids << QString::number(id);
            const qlonglong quitadas =
                con.scalar(u"SELECT count(*) FROM tbfaturas WHERE status = 1 AND id_fatura IN "
                           u"(%1)"_s.arg(ids.join(u',')))
                    .toLongLong();
            const qlonglong datadas =
                con.scalar(
                       u"SELECT count(*) FROM tbfaturas_pagamento WHERE id_fatura IN (%1)"_s.arg(
                           ids.join(u',')))
                    .toLongLong();
            QVERIFY2(registradas == 0 || registradas == kFaturasPorConfirmacao,
                     qPrintable(c.prefixo));
            QCOMPARE(quitadas, registradas);
            QCOMPARE(datadas, registradas);
            if (c.confirmada)
                QCOMPARE(registradas, qlonglong(kFaturasPorConfirmacao));
            ++confirmacoesVerificadas;
        }

        // Under a copy's name there is only ever a whole, sound copy; every one reported is
        // there. What a kill left under a temporary name is no copy.
        const QStringList presentes = copias.entryList({u"copia-*.db"_s}, QDir::Files);
        for (const QString &copia : copiasConfirmadas)
            QVERIFY2(presentes.contains(copia), qPrintable(copia));
        for (const QString &copia : presentes) {
            QCOMPARE(copiaseguranca::problemaDeIntegridade(copias.filePath(copia)), QString());
            ++copiasVerificadas;
        }
    }
    qInfo("%s: %d quedas", kNomesDasFases[0], quedas[0]);
    for (int f = 1; f < 3; ++f)
        qInfo("%s: %d quedas, %d no meio da operação", kNomesDasFases[f], quedas[f], noMeio[f]);
    qInfo("%d quedas (%d depois de gravar algo): %lld chaves, %lld faturas, %lld pagamentos "
          "confirmados; %lld cópias confirmadas; %d verificações de cópia, %d de confirmação "
          "de extrato (%lld confirmações começadas); %lld ms",
          kQuedas, comLinhas, qlonglong(chaves.size()), qlonglong(faturas.size()),
          qlonglong(pagas.size()), qlonglong(copiasConfirmadas.size()), copiasVerificadas,
          confirmacoesVerificadas, qlonglong(confirmacoes.size()), qlonglong(relogio.elapsed()));
}

int main(int argc, char *argv[]) {
    if (argc > 3 && std::strcmp(argv[1], kModoGravador) == 0)
        return gravar(argc, argv);
    QCoreApplication app(argc, argv);
    TstSemPerdas teste;
    return QTest::qExec(&teste, argc, argv);
}

#include "tst_semperdas.moc"
