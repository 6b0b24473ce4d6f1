// talvo-cli's standard output on a Windows console: the text reaches the console's screen as
// the characters it is, whatever the console's code page, even when a write ends inside a
// character. The test makes a console of its own and reads its screen back.
#include "cli/SaidaPadrao.h"
#include "platform/Terminal.h"

#include <QTest>
#include <QTextStream>

#include <windows.h>

using namespace Qt::StringLiterals;

namespace {

// The first `n` characters of the screen's row `linha`.
QString linhaDaTela(int linha, int n) {
    const HANDLE tela =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (tela == INVALID_HANDLE_VALUE)
        return {};
    std::wstring lido(std::size_t(n), L' ');
    DWORD quantos = 0;
    ReadConsoleOutputCharacterW(tela, lido.data(), DWORD(n), COORD{0, SHORT(linha)}, &quantos);
    CloseHandle(tela);
    lido.resize(quantos);
    return QString::fromStdWString(lido).trimmed();
}

} // namespace

class TestConsoleWin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        FreeConsole();
        if (!AllocConsole())
            QSKIP("não foi possível criar um console");
        // Standard output onto the new console, whatever the run redirected it to.
        const HANDLE tela =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        QVERIFY(tela != INVALID_HANDLE_VALUE);
        SetStdHandle(STD_OUTPUT_HANDLE, tela);
        // The code page a Brazilian Windows console starts in; bytes would be read in it.
        SetConsoleOutputCP(850);
        QVERIFY(platform::ehConsole(false));
    }

    void acentosNaTela() {
        const QString texto = u"Código: 7PU — Situação: válido · ã é ô ç 😀"_s;
        cli::SaidaPadrao saida(false);
        // A write that ends inside a character, then the rest: as a stream's flush may cut.
        const QByteArray utf8 = texto.toUtf8() + '\n';
        const qsizetype corte = utf8.indexOf("ó") + 1;
        QCOMPARE(saida.write(utf8.left(corte)), corte);
        QCOMPARE(saida.write(utf8.mid(corte)), utf8.size() - corte);
        QTextStream fluxo(&saida);
        fluxo << u"Não há código.\n"_s;
        fluxo.flush();
        QCOMPARE(linhaDaTela(0, int(texto.size())), texto);
        QCOMPARE(linhaDaTela(1, 20), u"Não há código."_s);
    }
};

QTEST_MAIN(TestConsoleWin)
#include "tst_console_win.moc"
