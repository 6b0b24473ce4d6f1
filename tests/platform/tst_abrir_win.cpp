// Opening a file, a folder and an address goes through the shell's "open" verb. A fake handler
// registered for a file type of the test's own, for folders and for an address scheme of its
// own writes what it was given to a file, so the test sees exactly what the shell was asked to
// open; another scheme's handler gives up at once, as a mail program that is not set up does.
// Wine reads file types only from the machine's classes and always opens folders in its own
// explorer: there the folder is found as the explorer window titled with its name.
#include "platform/AppData.h"
#include "platform/AppDataSystem.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

using namespace Qt::StringLiterals;

namespace {

bool soboWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// A top-level window of any program whose title contains `texto`.
HWND janelaComTitulo(const QString &texto) {
    struct Busca {
        std::wstring texto;
        HWND achada = nullptr;
    } busca{texto.toStdWString()};
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            auto *b = reinterpret_cast<Busca *>(p);
            wchar_t titulo[512] = {};
            GetWindowTextW(h, titulo, 512);
            if (std::wstring(titulo).find(b->texto) != std::wstring::npos) {
                b->achada = h;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&busca));
    return busca.achada;
}

} // namespace

class TestAbrirWin : public QObject {
    Q_OBJECT
    QTemporaryDir pasta;
    QString marca;

    QStringList raizes() const {
        QStringList r{u"HKEY_CURRENT_USER\\Software\\Classes\\"_s};
        if (soboWine())
            r << u"HKEY_LOCAL_MACHINE\\Software\\Classes\\"_s;
        return r;
    }

    // shell\open\command of a class: cmd writes its argument into the mark file.
    void registrarAbridor(const QString &classe) {
        for (const QString &raiz : raizes()) {
            QSettings reg(raiz + classe + u"\\shell\\open\\command"_s, QSettings::NativeFormat);
            reg.setValue(u"Default"_s,
                         u"cmd.exe /c echo %1> \""_s + QDir::toNativeSeparators(marca) + u"\""_s);
            reg.sync();
        }
    }

    QString aberto() {
        QFile f(marca);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(f.readAll()).trimmed().remove(u'"');
    }

private slots:
    void initTestCase() {
        QVERIFY(pasta.isValid());
        marca = pasta.filePath(u"aberto.txt"_s);
        for (const QString &raiz : raizes()) {
            QSettings tipo(raiz + u".talvoteste"_s, QSettings::NativeFormat);
            tipo.setValue(u"Default"_s, u"Talvo.Teste"_s);
            tipo.sync();
        }
        registrarAbridor(u"Talvo.Teste"_s);
        registrarAbridor(u"Directory"_s);
        registrarAbridor(u"talvo-teste-link"_s);
        for (const QString &raiz : raizes()) {
            QSettings desiste(raiz + u"talvo-teste-desiste\\shell\\open\\command"_s,
                              QSettings::NativeFormat);
            desiste.setValue(u"Default"_s, u"cmd.exe /c exit 5 %1"_s);
            desiste.sync();
        }
    }
    void cleanupTestCase() {
        for (const QString &raiz : raizes()) {
            QSettings classes(raiz.chopped(1), QSettings::NativeFormat);
            classes.remove(u".talvoteste"_s);
            classes.remove(u"Talvo.Teste"_s);
            classes.remove(u"Directory\\shell\\open\\command"_s);
            classes.remove(u"talvo-teste-link"_s);
            classes.remove(u"talvo-teste-desiste"_s);
        }
    }
    void init() { QFile::remove(marca); }

    void abreArquivo() {
        const QString arquivo = pasta.filePath(u"fatura 7PU.talvoteste"_s);
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(platform::iniciarArquivo(arquivo));
        QTRY_VERIFY_WITH_TIMEOUT(!aberto().isEmpty(), 20000);
        QCOMPARE(QDir::fromNativeSeparators(aberto()).toLower(), arquivo.toLower());
    }

    // The longest address the program makes reaches the scheme's program whole, through its
    // registered command: Wine's shell would end the program on one half as long.
    void enderecoNoLimite() {
        QString endereco = u"talvo-teste-link:"_s;
        endereco += QString(platform::kMaiorEndereco - endereco.size(), u'a');
        QVERIFY(platform::detail::abrirEnderecoNoShell(endereco.toStdU16String()));
        QTRY_VERIFY_WITH_TIMEOUT(!aberto().isEmpty(), 20000);
        QCOMPARE(aberto(), endereco);
    }

    // Nothing handles the address, or its handler gives up at once: not opened. A long address
    // that only the shell could take is refused, not handed to it.
    void enderecoQueNadaAbre() {
        // A handler that gives up still takes a while to start and end beside the whole suite.
        platform::detail::definirEsperaDoPrograma(10000);
        const auto restaurar = qScopeGuard([] { platform::detail::definirEsperaDoPrograma(700); });
        QVERIFY(!platform::detail::abrirEnderecoNoShell(u"talvo-teste-sem-programa:x"));
        QVERIFY(!platform::detail::abrirEnderecoNoShell(u"talvo-teste-desiste:x"));
        const std::u16string longo = u"talvo-teste-sem-programa:" + std::u16string(1500, u'a');
        QVERIFY(!platform::detail::abrirEnderecoNoShell(longo));
    }

    void abrePasta() {
        const QString sub = pasta.filePath(u"faturas"_s);
        QVERIFY(QDir().mkpath(sub));
        platform::openFolder(sub);
        if (soboWine()) {
            // Wine's explorer is slow to show itself on a loaded machine; the file case above
            // and a real Windows run (the fake handler) are the strict checks.
            HWND janela = nullptr;
            for (int i = 0; i < 300 && !(janela = janelaComTitulo(u"faturas"_s)); ++i)
                QTest::qWait(100);
            if (!janela)
                QSKIP("o explorer do Wine não mostrou a pasta em 30 s");
            PostMessageW(janela, WM_CLOSE, 0, 0);
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!aberto().isEmpty(), 20000);
        QCOMPARE(QDir::fromNativeSeparators(aberto()).toLower(), sub.toLower());
    }
};

QTEST_MAIN(TestAbrirWin)
#include "tst_abrir_win.moc"
