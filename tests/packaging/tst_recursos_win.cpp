// The executables' resources as Windows reads them: the shell's icon in every size from 16 to
// 256 pixels, the version information the Properties page and "Apps" show, and the manifest
// (per-monitor DPI awareness, the current common controls, UTF-8 as the code page, so that file
// names with any letter reach the C libraries, and no elevation).
#include <QByteArray>
#include <QDir>
#include <QTest>

#include <set>

#include <windows.h>

#include <shellapi.h>

namespace {

// The macro paths arrive as UTF-8 with Qt's forward slashes; the wide Windows calls below take
// UTF-16, and backslashes are the native form.
std::wstring caminho(const char *arquivo) {
    return QDir::toNativeSeparators(QString::fromUtf8(arquivo)).toStdWString();
}

// A string of the version information, in the Brazilian Portuguese, UTF-16 block.
QString valorDaVersao(const std::wstring &exe, const wchar_t *nome) {
    DWORD ignorado = 0;
    const DWORD tamanho = GetFileVersionInfoSizeW(exe.c_str(), &ignorado);
    // Zero means the size query failed, for example because the file is missing or has no version
    // resource. The empty result then fails the caller's comparison, so no separate error path is
    // needed.
    if (tamanho == 0)
        return {};
    QByteArray dados(int(tamanho), '\0');
    if (!GetFileVersionInfoW(exe.c_str(), 0, tamanho, dados.data()))
        return {};
    void *valor = nullptr;
    UINT n = 0;
    const std::wstring chave = std::wstring(L"\\StringFileInfo\\041604B0\\") + nome;
    // VerQueryValueW copies nothing: valor points into dados, so the text must become a QString
    // before dados is destroyed on return.
    if (!VerQueryValueW(dados.data(), chave.c_str(), &valor, &n) || n == 0)
        return {};
    return QString::fromWCharArray(static_cast<const wchar_t *>(valor)).trimmed();
}

// Maps an executable as data, so its resources can be read without running any of its code, and
// unmaps it at scope end, even when a failed check returns early. A failed load leaves h null,
// which the tests check before using it.
struct Modulo {
    HMODULE h;
    explicit Modulo(const std::wstring &exe)
        : h(LoadLibraryExW(exe.c_str(), nullptr,
                           LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~Modulo() {
        if (h)
            FreeLibrary(h);
    }
};

// Copies a resource's bytes, so the result stays valid after the module is freed. A resource that
// isn't found gives an empty array. Note that FindResourceW takes the name before the type, the
// reverse of this function's order.
QByteArray recurso(HMODULE h, LPCWSTR tipo, LPCWSTR nome) {
    HRSRC r = FindResourceW(h, nome, tipo);
    if (!r)
        return {};
    HGLOBAL g = LoadResource(h, r);
    return QByteArray(static_cast<const char *>(LockResource(g)), int(SizeofResource(h, r)));
}

#pragma pack(push, 2)
// Two-byte packing makes the layout match the resource: 4 + 4 + 4 + 2 = 14 bytes. Default
// alignment would pad it to 16, and every entry after the first would be read from the wrong
// offset.
struct EntradaDoGrupo { // GRPICONDIRENTRY
    BYTE largura, altura, cores, reservado;
    WORD planos, bits;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

} // namespace

// Inspects the built executables from outside, at paths fixed by macros when the test is compiled;
// neither program is started.
class TestRecursosWin : public QObject {
    Q_OBJECT
private slots:
    void versaoNasPropriedades_data() {
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QString>("arquivo");
        QTest::newRow("talvo") << QStringLiteral(TALVO_EXE) << QStringLiteral("talvo.exe");
        QTest::newRow("talvo-cli")
            << QStringLiteral(TALVO_CLI_EXE) << QStringLiteral("talvo-cli.exe");
    }
    void versaoNasPropriedades() {
        QFETCH(QString, exe);
        QFETCH(QString, arquivo);
        const std::wstring w = caminho(exe.toUtf8().constData());
        QCOMPARE(valorDaVersao(w, L"ProductName"), QStringLiteral("Talvo"));
        QCOMPARE(valorDaVersao(w, L"CompanyName"), QStringLiteral("Talvo"));
        QCOMPARE(valorDaVersao(w, L"ProductVersion"), QStringLiteral(TALVO_VERSAO));
        QCOMPARE(valorDaVersao(w, L"FileVersion"), QStringLiteral(TALVO_VERSAO));
        QCOMPARE(valorDaVersao(w, L"OriginalFilename"), arquivo);
        QVERIFY(!valorDaVersao(w, L"FileDescription").isEmpty());

        // The numeric version, which installers and the shell compare.
        DWORD ignorado = 0;
        QByteArray dados(int(GetFileVersionInfoSizeW(w.c_str(), &ignorado)), '\0');
        QVERIFY(GetFileVersionInfoW(w.c_str(), 0, DWORD(dados.size()), dados.data()));
        VS_FIXEDFILEINFO *fixa = nullptr;
        UINT n = 0;
        // The root block "\\" holds the fixed binary structure, which also lies inside dados.
        QVERIFY(VerQueryValueW(dados.data(), L"\\", reinterpret_cast<void **>(&fixa), &n));
        // Each DWORD packs two 16-bit parts: 0x00010002 and 0x00030000 give "1.2.3". The fourth
        // part, the low half of dwProductVersionLS, is left out of the comparison.
        const QString numeros = QStringLiteral("%1.%2.%3")
                                    .arg(HIWORD(fixa->dwProductVersionMS))
                                    .arg(LOWORD(fixa->dwProductVersionMS))
                                    .arg(HIWORD(fixa->dwProductVersionLS));
        QCOMPARE(numeros, QStringLiteral(TALVO_VERSAO));
    }

    void iconeDe16a256() {
        const std::wstring exe = caminho(TALVO_EXE);
        Modulo m(exe);
        QVERIFY(m.h);
        const QByteArray grupo = recurso(m.h, RT_GROUP_ICON, MAKEINTRESOURCEW(1));
        QVERIFY(grupo.size() >= 6);
        // The group starts with a six-byte header whose last WORD, at offset 4, is the number of
        // entries. Five entries, for instance, need 6 + 5 * 14 = 76 bytes.
        const int n = *reinterpret_cast<const WORD *>(grupo.constData() + 4);
        QCOMPARE(grupo.size(), 6 + n * int(sizeof(EntradaDoGrupo)));
        std::set<int> lados;
        for (int i = 0; i < n; ++i) {
            const auto *e = reinterpret_cast<const EntradaDoGrupo *>(grupo.constData() + 6 +
                                                                     i * sizeof(EntradaDoGrupo));
            QCOMPARE(int(e->bits), 32);
            // A byte can't hold 256, so the icon format stores that width as 0.
            lados.insert(e->largura == 0 ? 256 : e->largura);
        }
        // These sizes are required; extra ones in the group don't fail the test.
        for (int lado : {16, 24, 32, 48, 256})
            QVERIFY2(lados.count(lado), qPrintable(QString::number(lado)));

        // The shell finds it, as for a shortcut or the taskbar.
        HICON grande = nullptr;
        HICON pequeno = nullptr;
        // The large and the small icon count separately, so one icon extracted in both sizes gives
        // 2.
        QCOMPARE(ExtractIconExW(exe.c_str(), 0, &grande, &pequeno, 1), UINT(2));
        ICONINFO info{};
        QVERIFY(GetIconInfo(grande, &info));
        BITMAP bmp{};
        GetObjectW(info.hbmColor, sizeof bmp, &bmp);
        QVERIFY(bmp.bmWidth >= 32);
        // GetIconInfo creates new bitmaps that belong to the caller, so they are deleted apart
        // from the icons themselves.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(grande);
        DestroyIcon(pequeno);
    }

    // Reuses the same two executables; the "arquivo" column is simply not fetched here.
    void manifestoDoPrograma_data() { versaoNasPropriedades_data(); }
    void manifestoDoPrograma() {
        QFETCH(QString, exe);
        Modulo m(caminho(exe.toUtf8().constData()));
        QVERIFY(m.h);
        const QByteArray manifesto = recurso(m.h, RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID);
        QVERIFY(!manifesto.isEmpty());
        // The manifest is searched as raw bytes, not parsed as XML, so a change of spacing, quotes
        // or attribute order inside one of these pieces fails the test even if the meaning is the
        // same.
        for (const char *trecho :
             {"<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
              "PerMonitorV2</dpiAwareness>",
              "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">"
              "UTF-8</activeCodePage>",
              "level=\"asInvoker\"", "name=\"Microsoft.Windows.Common-Controls\"",
              "version=\"6.0.0.0\""})
            QVERIFY2(manifesto.contains(trecho), trecho);
    }
};

// No GUI application is needed, since the icons are read through Win32 calls rather than Qt's GUI
// classes.
QTEST_GUILESS_MAIN(TestRecursosWin)
#include "tst_recursos_win.moc"
