// Opening a file and a folder goes through the shell's "open" verb. A fake handler registered
// for the current user (a file type of the test's own, and folders) writes what it was given to
// a file, so the test sees exactly what the shell was asked to open.
#include "platform/AppData.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestAbrirWin : public QObject {
    Q_OBJECT
    QTemporaryDir pasta;
    QString marca;

    // shell\open\command of a class: cmd writes its argument into the mark file.
    void registrarAbridor(const QString &classe) {
        QSettings reg(u"HKEY_CURRENT_USER\\Software\\Classes\\"_s + classe + u"\\shell\\open\\command"_s,
                      QSettings::NativeFormat);
        reg.setValue(u"Default"_s, u"cmd.exe /c echo %1> \""_s + QDir::toNativeSeparators(marca) +
                                       u"\""_s);
        reg.sync();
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
        QSettings tipo(u"HKEY_CURRENT_USER\\Software\\Classes\\.talvoteste"_s, QSettings::NativeFormat);
        tipo.setValue(u"Default"_s, u"Talvo.Teste"_s);
        tipo.sync();
        registrarAbridor(u"Talvo.Teste"_s);
        registrarAbridor(u"Directory"_s);
    }
    void cleanupTestCase() {
        QSettings(u"HKEY_CURRENT_USER\\Software\\Classes"_s, QSettings::NativeFormat).remove(u".talvoteste"_s);
        QSettings(u"HKEY_CURRENT_USER\\Software\\Classes"_s, QSettings::NativeFormat).remove(u"Talvo.Teste"_s);
        QSettings(u"HKEY_CURRENT_USER\\Software\\Classes"_s, QSettings::NativeFormat).remove(u"Directory"_s);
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

    void abrePasta() {
        const QString sub = pasta.filePath(u"faturas"_s);
        QVERIFY(QDir().mkpath(sub));
        platform::openFolder(sub);
        QTRY_VERIFY_WITH_TIMEOUT(!aberto().isEmpty(), 20000);
        QCOMPARE(QDir::fromNativeSeparators(aberto()).toLower(), sub.toLower());
    }
};

QTEST_MAIN(TestAbrirWin)
#include "tst_abrir_win.moc"
