// The program's command line, run as a user runs it: what it answers before any window opens,
// and what it says when there is no display to open one on.
#include "app/LinhaDeComando.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

using namespace Qt::StringLiterals;

class TestLinhaDeComando : public QObject {
    Q_OBJECT

    struct Resultado {
        int codigo = -1;
        QString saida, erros;
    };
    static Resultado rodar(const QStringList &args, const QProcessEnvironment &ambiente) {
        QProcess p;
        p.setProcessEnvironment(ambiente);
        p.start(QStringLiteral(TALVO_EXE), args);
        Resultado r;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        r.saida = QString::fromUtf8(p.readAllStandardOutput());
        r.erros = QString::fromUtf8(p.readAllStandardError());
#ifdef Q_OS_WIN
        // Text written to a standard stream on Windows ends its lines with CR LF.
        r.saida.replace(u"\r\n"_s, u"\n"_s);
        r.erros.replace(u"\r\n"_s, u"\n"_s);
#endif
        return r;
    }

private slots:
    void respostas_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("texto");
        QTest::newRow("--help") << QStringList{u"--help"_s} << u"Uso: talvo"_s;
        QTest::newRow("-h") << QStringList{u"-h"_s} << u"Uso: talvo"_s;
        QTest::newRow("--version") << QStringList{u"--version"_s} << u"Talvo 1.0.500\n"_s;
    }
    // Answered and ended without a window, so without a display too.
    void respostas() {
        QFETCH(QStringList, args);
        QFETCH(QString, texto);
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(u"QT_QPA_PLATFORM"_s, u"nenhuma-tela"_s);
        const Resultado r = rodar(args, ambiente);
        QCOMPARE(r.codigo, 0);
        QVERIFY2(r.saida.contains(texto), qPrintable(r.saida + r.erros));
        QVERIFY2(r.erros.isEmpty(), qPrintable(r.erros));
    }

    void semTela() {
#ifdef Q_OS_WIN
        // Qt for Windows answers a platform that cannot start with a message box of its own that
        // waits for a click (under Wine too, whenever a display is there); a Windows session
        // always has a display, so the case this stands for does not arise there.
        QSKIP("No Windows session lacks a display; Qt shows its own box for this failure there.");
#endif
        // A platform that cannot start stands for a missing display on every system.
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(u"QT_QPA_PLATFORM"_s, u"nenhuma-tela"_s);
        const Resultado r = rodar({}, ambiente);
        QCOMPARE(r.codigo, kSaidaSemTela);
        QVERIFY2(r.erros.contains(u"não há uma tela"_s), qPrintable(r.erros));
        QVERIFY2(!r.erros.contains(u"This application failed to start"_s), qPrintable(r.erros));
        QVERIFY(r.saida.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLinhaDeComando)
#include "tst_linhadecomando.moc"
