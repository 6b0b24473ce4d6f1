// One running copy per data folder, with the program itself: a later start on the same folder
// hands over to the running copy and ends; another folder gets a copy of its own; the lock of a
// killed copy is taken over. The running copy answers a later start only after it has brought
// its window forward, and the later start ends with 0 only on that answer: its exit code is
// what shows that the running copy got the request.
#include "platform/InstanciaUnica.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using platform::InstanciaUnica;
using namespace Qt::StringLiterals;

class TestUmaCopia : public QObject {
    Q_OBJECT

    std::vector<std::unique_ptr<QProcess>> copias;
    QStringList pastas;

    QProcess *abrir(const QString &pasta) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(u"TALVO_DATA_DIR"_s, pasta);
        ambiente.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        p->setProcessEnvironment(ambiente);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QStringLiteral(TALVO_EXE), QStringList());
        pastas.append(pasta);
        copias.push_back(std::move(p));
        return copias.back().get();
    }

    // A copy is up on `pasta` once the folder's lock file exists and its channel takes a
    // connection.
    static bool noAr(const QString &pasta) {
        if (!QFile::exists(InstanciaUnica::arquivoDaTravaPara(pasta)))
            return false;
        QLocalSocket canal;
        canal.connectToServer(InstanciaUnica::nomeDoCanalPara(pasta));
        return canal.waitForConnected(500);
    }

    // Empty when `p` ended normally with `codigo`; otherwise how it ended, for the failure.
    static QString terminou(QProcess *p, int codigo) {
        if (!p->waitForFinished(30000))
            return u"não terminou: %1"_s.arg(p->errorString());
        if (p->exitStatus() == QProcess::NormalExit && p->exitCode() == codigo)
            return {};
        return u"terminou com %1 (%2)"_s.arg(p->exitCode())
            .arg(p->exitStatus() == QProcess::CrashExit ? u"falha"_s : u"normal"_s);
    }

private slots:
    void cleanup() {
        for (auto &p : copias) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        }
        copias.clear();
        // A killed copy leaves its channel behind.
        for (const QString &pasta : std::as_const(pastas))
            QLocalServer::removeServer(InstanciaUnica::nomeDoCanalPara(pasta));
        pastas.clear();
    }

    void umaCopiaPorPasta() {
        QTemporaryDir pasta, outraPasta;
        QProcess *primeira = abrir(pasta.path());
        QTRY_VERIFY_WITH_TIMEOUT(noAr(pasta.path()), 30000);

        QProcess *segunda = abrir(pasta.path());
        QCOMPARE(terminou(segunda, 0), QString());
        QCOMPARE(primeira->state(), QProcess::Running);
        // And again: the running copy keeps answering.
        QCOMPARE(terminou(abrir(pasta.path()), 0), QString());

        QProcess *outra = abrir(outraPasta.path());
        QTRY_VERIFY_WITH_TIMEOUT(noAr(outraPasta.path()), 30000);
        QCOMPARE(outra->state(), QProcess::Running);
        QCOMPARE(primeira->state(), QProcess::Running);
    }

    void travaDeCopiaMortaEhAssumida() {
        QTemporaryDir pasta;
        QProcess *morta = abrir(pasta.path());
        QTRY_VERIFY_WITH_TIMEOUT(noAr(pasta.path()), 30000);
        morta->kill();
        QVERIFY(morta->waitForFinished(30000));
        QVERIFY(QFile::exists(InstanciaUnica::arquivoDaTravaPara(pasta.path())));

        QProcess *nova = abrir(pasta.path());
        QTRY_VERIFY_WITH_TIMEOUT(noAr(pasta.path()), 30000);
        QCOMPARE(nova->state(), QProcess::Running);
        // It is the running copy now: a later start hands over to it.
        QCOMPARE(terminou(abrir(pasta.path()), 0), QString());
        QCOMPARE(nova->state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestUmaCopia)
#include "tst_umacopia.moc"
