// The guard that keeps one copy per data folder: its lock, its channel and the talk between a
// running copy and a later start. The later start runs on a thread of its own, since it waits
// for an answer that the running copy gives from this thread's event loop.
#include "platform/InstanciaUnica.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

using platform::InstanciaUnica;
using Resultado = InstanciaUnica::Resultado;
using namespace Qt::StringLiterals;

class TestInstanciaUnica : public QObject {
    Q_OBJECT

    // A later start on `pasta`, on its own thread; the event loop here runs until it ends.
    static Resultado iniciarAoLado(const QString &pasta, int esperaMs) {
        std::atomic<int> resultado{-1};
        std::unique_ptr<QThread> lado(QThread::create([&] {
            InstanciaUnica outra(pasta);
            resultado = int(outra.iniciar(esperaMs));
        }));
        lado->start();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(lado->isFinished(), esperaMs + 10000); }();
        lado->wait();
        return Resultado(resultado.load());
    }

private slots:
    void segundaAberturaTrazAPrimeira() {
        QTemporaryDir pasta;
        InstanciaUnica primeira(pasta.path());
        QCOMPARE(primeira.iniciar(), Resultado::Primeira);
        QVERIFY(primeira.ouvindo());
        QVERIFY(QFile::exists(pasta.filePath(u"talvo.lock"_s)));
        QSignalSpy pedidos(&primeira, &InstanciaUnica::pedidoRecebido);

        QCOMPARE(iniciarAoLado(pasta.path(), 5000), Resultado::Entregue);
        QCOMPARE(pedidos.size(), 1);
        QCOMPARE(pedidos.first().first().toString(), u"mostrar"_s);
        // The later start leaves the lock as it found it.
        QVERIFY(QFile::exists(pasta.filePath(u"talvo.lock"_s)));
        QCOMPARE(iniciarAoLado(pasta.path(), 5000), Resultado::Entregue);
        QCOMPARE(pedidos.size(), 2);
    }

    void outraPastaAbreSuaPropriaCopia() {
        QTemporaryDir a, b;
        InstanciaUnica primeira(a.path());
        QCOMPARE(primeira.iniciar(), Resultado::Primeira);
        InstanciaUnica outra(b.path());
        QCOMPARE(outra.iniciar(), Resultado::Primeira);
        QVERIFY(outra.ouvindo());
        QVERIFY(primeira.nomeDoCanal() != outra.nomeDoCanal());
    }

    // Every spelling of one folder names the same channel; the channel is a short name.
    void nomeDoCanal() {
        QTemporaryDir raiz;
        QVERIFY(QDir(raiz.path()).mkpath(u"dados"_s));
        const QString pasta = raiz.filePath(u"dados"_s);
        const QString nome = InstanciaUnica::nomeDoCanalPara(pasta);
        QCOMPARE(InstanciaUnica::nomeDoCanalPara(pasta + u"/"_s), nome);
        QCOMPARE(InstanciaUnica::nomeDoCanalPara(raiz.filePath(u"dados/../dados"_s)), nome);
#ifdef Q_OS_WIN
        // Windows has no symbolic link a user makes (QFile::link makes a shortcut file); its
        // names are one folder whatever their case.
        QCOMPARE(InstanciaUnica::nomeDoCanalPara(raiz.filePath(u"DADOS"_s)), nome);
        QCOMPARE(InstanciaUnica::nomeDoCanalPara(QDir::toNativeSeparators(pasta)), nome);
#else
        QVERIFY(QFile::link(pasta, raiz.filePath(u"atalho"_s)));
        QCOMPARE(InstanciaUnica::nomeDoCanalPara(raiz.filePath(u"atalho"_s)), nome);
#endif
        QVERIFY(InstanciaUnica::nomeDoCanalPara(raiz.path()) != nome);
        QVERIFY(nome.startsWith(u"talvo-"_s));
        QVERIFY(nome.size() < 40);
    }

    // The lock is held by a process that does not answer (here, this one): the later start
    // gives up after its wait and says so, without taking the lock.
    void copiaQueNaoResponde() {
        QTemporaryDir pasta;
        QLockFile trava(InstanciaUnica::arquivoDaTravaPara(pasta.path()));
        QVERIFY(trava.tryLock(0));
        QElapsedTimer relogio;
        relogio.start();
        QCOMPARE(iniciarAoLado(pasta.path(), 600), Resultado::SemResposta);
        QVERIFY(relogio.elapsed() >= 600);
        QVERIFY(trava.isLocked());
    }

    // The running copy ends while the later start waits (it held the lock but did not answer
    // yet): the later start takes the lock over and becomes the running copy.
    void copiaQueTerminaDuranteAEspera() {
        QTemporaryDir pasta;
        QLockFile trava(InstanciaUnica::arquivoDaTravaPara(pasta.path()));
        QVERIFY(trava.tryLock(0));
        std::atomic<int> resultado{-1};
        std::unique_ptr<QThread> lado(QThread::create([&] {
            InstanciaUnica outra(pasta.path());
            resultado = int(outra.iniciar(10000));
        }));
        lado->start();
        QTest::qWait(500);
        QVERIFY(lado->isRunning());
        trava.unlock();
        QVERIFY(lado->wait(15000));
        QCOMPARE(Resultado(resultado.load()), Resultado::Primeira);
    }

    // A lock file left by a copy killed while writing it (nothing readable in it, and no
    // process holding it) is taken over.
    void travaIlegivelAbandonada() {
        QTemporaryDir pasta;
        QFile lixo(InstanciaUnica::arquivoDaTravaPara(pasta.path()));
        QVERIFY(lixo.open(QIODevice::WriteOnly));
        lixo.close();
        InstanciaUnica copia(pasta.path());
        QCOMPARE(copia.iniciar(1000), Resultado::Primeira);
        QVERIFY(copia.ouvindo());
    }

    // A lock left by a killed copy whose process id is now the caller's own (under Wine the
    // first process of a session always gets the same one): the id looks alive, but nobody
    // holds the file or answers on the channel, so the lock is taken over.
    void travaComOProprioPid() {
        QTemporaryDir pasta;
        const QString arquivo = InstanciaUnica::arquivoDaTravaPara(pasta.path());
        QByteArray conteudo;
        {
            QLockFile trava(arquivo);
            QVERIFY(trava.tryLock(0));
            QFile lido(arquivo);
            QVERIFY(lido.open(QIODevice::ReadOnly));
            conteudo = lido.readAll();
        }
        QFile deixado(arquivo);
        QVERIFY(deixado.open(QIODevice::WriteOnly));
        QCOMPARE(deixado.write(conteudo), conteudo.size());
        deixado.close();
        qint64 pid = 0;
        QString host, aplicacao;
        QVERIFY(QLockFile(arquivo).getLockInfo(&pid, &host, &aplicacao));
        QCOMPARE(pid, QCoreApplication::applicationPid());

        InstanciaUnica copia(pasta.path());
        QCOMPARE(copia.iniciar(3000), Resultado::Primeira);
        QVERIFY(copia.ouvindo());
    }

    // Only the program's own request is carried out; anything else is answered as unknown.
    void pedidoDesconhecido() {
        QTemporaryDir pasta;
        InstanciaUnica primeira(pasta.path());
        QCOMPARE(primeira.iniciar(), Resultado::Primeira);
        QSignalSpy pedidos(&primeira, &InstanciaUnica::pedidoRecebido);
        QLocalSocket canal;
        canal.connectToServer(primeira.nomeDoCanal());
        QVERIFY(canal.waitForConnected(5000));
        canal.write("apagar tudo\n");
        QTRY_VERIFY_WITH_TIMEOUT(canal.canReadLine(), 5000);
        QCOMPARE(canal.readLine(), QByteArray("?\n"));
        QCOMPARE(pedidos.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestInstanciaUnica)
#include "tst_instanciaunica.moc"
