// The data folder rule, opening a folder, and the longest address handed on.
#include "platform/AppData.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

// Catches what would go to the desktop's file manager.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // In the order of the calls, which the tests rely on when they index it.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by the name given to setUrlHandler, so it has to stay a slot
    // called "open" that takes a QUrl.
    void open(const QUrl &url) { urls << url; }
};

class TestAppData : public QObject {
    Q_OBJECT
private slots:
    // Test mode moves the standard folders away from the user's own. Without it, the recursive
    // removal in the sandbox test would delete real data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Runs before each test and each data row, so a variable from the shell or from the previous
    // row cannot decide the result; the flatpak row must not still see SNAP.
    void init() {
        qunsetenv("TALVO_DATA_DIR");
        qunsetenv("SNAP");
        qunsetenv("FLATPAK_ID");
    }
    void cleanupTestCase() { init(); }

    void unpackagedUsesExecutableFolder();
    void overrideWinsAndIsCreated();
    void sandboxedPackageUsesAppDataFolder_data();
    void sandboxedPackageUsesAppDataFolder();
    void openFolder();
    void enderecoAteOLimite();
};

void TestAppData::unpackagedUsesExecutableFolder() {
    const platform::AppDataInfo info = platform::appData();
    // The path ends in a slash, so callers can append a file name directly.
    QCOMPARE(info.path, QCoreApplication::applicationDirPath() + u'/');
    QVERIFY(!info.packaged);
    QVERIFY(!platform::isPackaged());
}

void TestAppData::overrideWinsAndIsCreated() {
    QTemporaryDir dir;
    // None of the three levels exists yet, so the whole chain has to be created.
    const QString wanted = dir.filePath(u"a/b/dados"_s);
    qputenv("TALVO_DATA_DIR", wanted.toUtf8());
    const platform::AppDataInfo info = platform::appData();
    QCOMPARE(info.path, wanted + u'/');
    QVERIFY(QDir(wanted).exists());
    // Choosing the folder by hand does not count as being packaged.
    QVERIFY(!info.packaged);
    // Asked anew each time, nothing cached.
    qputenv("TALVO_DATA_DIR", dir.path().toUtf8());
    QCOMPARE(platform::appData().path, dir.path() + u'/');
    // A blank value counts as not set.
    qputenv("TALVO_DATA_DIR", "  ");
    QCOMPARE(platform::appData().path, QCoreApplication::applicationDirPath() + u'/');
}

void TestAppData::sandboxedPackageUsesAppDataFolder_data() {
    QTest::addColumn<QByteArray>("variable");
    QTest::newRow("snap") << QByteArray("SNAP");
    QTest::newRow("flatpak") << QByteArray("FLATPAK_ID");
}

void TestAppData::sandboxedPackageUsesAppDataFolder() {
#ifdef Q_OS_WIN
    QSKIP("Flatpak and Snap are Linux's packages; a Windows package is an MSIX identity");
#endif
    QFETCH(QByteArray, variable);
    qputenv(variable.constData(), "talvo");
    const QString expected =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u'/';
    // Cleared first, so that finding the folder afterwards proves appData created it.
    QDir(expected).removeRecursively();
    const platform::AppDataInfo info = platform::appData();
    QVERIFY(info.packaged);
    QCOMPARE(info.path, expected);
    QVERIFY(QDir(expected).exists());
    QDir(expected).removeRecursively();
}

void TestAppData::openFolder() {
#ifdef Q_OS_WIN
    QSKIP("on Windows a blank path shows the open Explorer window: tst_abrir_win tests the shell");
#endif
    UrlRecorder recorder;
    // From here on file addresses go to the recorder and no file manager opens. The handler is
    // removed before the recorder, a local object, is destroyed.
    QDesktopServices::setUrlHandler(u"file"_s, &recorder, "open");
    platform::openFolder(u"   "_s);
    platform::openFolder(QString());
    platform::openFolder(u"/tmp/faturas"_s);
    QDesktopServices::unsetUrlHandler(u"file"_s);
    QCOMPARE(recorder.urls.size(), 3);
    // Blank and null paths both fall back to the home folder.
    QCOMPARE(recorder.urls[0], QUrl::fromLocalFile(QDir::homePath()));
    QCOMPARE(recorder.urls[1], QUrl::fromLocalFile(QDir::homePath()));
    QCOMPARE(recorder.urls[2], QUrl::fromLocalFile(u"/tmp/faturas"_s));
}

// An address as long as the system takes goes on; one character more is refused before the
// opener sees it (Wine's shell would end the program on it).
void TestAppData::enderecoAteOLimite() {
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(u"https"_s, &recorder, "open");
    const QString base = u"https://wa.me/?text="_s;
    // Fills up to exactly the limit: base takes 20 characters and the padding the rest.
    const QString noLimite = base + QString(platform::kMaiorEndereco - base.size(), u'a');
    QVERIFY(platform::abrirEndereco(QUrl(noLimite)));
    QVERIFY(!platform::abrirEndereco(QUrl(noLimite + u'a')));
    // An address without a scheme is refused whatever its length.
    QVERIFY(!platform::abrirEndereco(QUrl(u"sem esquema"_s)));
    QDesktopServices::unsetUrlHandler(u"https"_s);
    // One entry shows that the longer address was stopped before the handler, not merely reported
    // as failed.
    QCOMPARE(recorder.urls.size(), 1);
    // The accepted address must arrive whole; the padding is plain ASCII, so encoding leaves it
    // unchanged.
    QCOMPARE(recorder.urls[0].toString(QUrl::FullyEncoded), noLimite);
}

QTEST_MAIN(TestAppData)
#include "tst_appdata.moc"
