// The mark the installer looks for before it replaces the program's files, and the request
// through which it asks a running copy to end. On Windows the test opens both by name, as the
// installer does, from a folder spelt the way NSIS spells $INSTDIR.
#include "platform/ProgramaAberto.h"

#include <QSignalSpy>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using platform::ProgramaAberto;

namespace {

#ifdef Q_OS_WIN
bool marcaExiste(const QString &nome) {
    HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, reinterpret_cast<const wchar_t *>(nome.utf16()));
    if (!h)
        return false;
    CloseHandle(h);
    return true;
}

bool pedirEncerramento(const QString &nome) {
    HANDLE h =
        OpenEventW(EVENT_MODIFY_STATE, FALSE, reinterpret_cast<const wchar_t *>(nome.utf16()));
    if (!h)
        return false;
    const bool ok = SetEvent(h);
    CloseHandle(h);
    return ok;
}
#endif

} // namespace

class TestProgramaAberto : public QObject {
    Q_OBJECT
private slots:
    void nomesVemDaPasta_data() {
        QTest::addColumn<QString>("pasta");
        QTest::newRow("nativa") << QStringLiteral(
            "C:\\Users\\Ana\\AppData\\Local\\Programs\\Talvo");
        QTest::newRow("do Qt") << QStringLiteral("C:/Users/ana/AppData/Local/Programs/Talvo");
        QTest::newRow("barra no fim")
            << QStringLiteral("c:\\users\\ANA\\appdata\\local\\programs\\talvo\\");
    }
    void nomesVemDaPasta() {
        // However the folder is spelt, the names are the installer's spelling of it.
        QFETCH(QString, pasta);
        QCOMPARE(ProgramaAberto::nomeDaMarca(pasta),
                 QStringLiteral("Local\\Talvo.aberto:c:/users/ana/appdata/local/programs/talvo"));
        QCOMPARE(ProgramaAberto::nomeDoPedido(pasta),
                 QStringLiteral("Local\\Talvo.encerrar:c:/users/ana/appdata/local/programs/talvo"));
        QVERIFY(!ProgramaAberto::nomeDaMarca(QStringLiteral("C:\\Outra\\Talvo"))
                     .endsWith(QStringLiteral("programs/talvo")));
    }

    void marcaDuraEnquantoOProgramaRoda() {
#ifndef Q_OS_WIN
        QSKIP("only Windows installers look for a running copy");
#else
        const QString pasta = QStringLiteral("C:\\Teste\\Programa Aberto\\Ção");
        const QString marca = ProgramaAberto::nomeDaMarca(pasta);
        QVERIFY(!marcaExiste(marca));
        {
            ProgramaAberto aberto(pasta);
            QVERIFY(aberto.marcado());
            QVERIFY(marcaExiste(marca));
            // Another folder's copy is not this one.
            QVERIFY(!marcaExiste(ProgramaAberto::nomeDaMarca(QStringLiteral("C:\\Teste\\Outra"))));

            QSignalSpy encerrar(&aberto, &ProgramaAberto::encerramentoPedido);
            QVERIFY(pedirEncerramento(ProgramaAberto::nomeDoPedido(pasta)));
            QTRY_COMPARE(encerrar.count(), 1);
            // The event resets itself: one request, one signal.
            QTest::qWait(200);
            QCOMPARE(encerrar.count(), 1);
        }
        QVERIFY(!marcaExiste(marca));
#endif
    }
};

QTEST_GUILESS_MAIN(TestProgramaAberto)
#include "tst_programaaberto.moc"
