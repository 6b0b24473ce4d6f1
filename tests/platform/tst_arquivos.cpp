// Replacing a file in one step, on real files.
#include "platform/Arquivos.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Checks on a temporary folder that the replacement moves the new content over the target and
// removes the source, and that a failed one changes nothing. Two small helpers write and read
// whole files for both tests.
void escrever(const QString &caminho, const QByteArray &conteudo) {
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
}

// A file that cannot be opened reads as empty, so the tests compare with content that is not.
QByteArray ler(const QString &caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestArquivos : public QObject {
    Q_OBJECT

private slots:
    // Over an existing file (which a plain rename refuses on Windows) and over no file.
    void substitui_data() {
        QTest::addColumn<bool>("haviaDestino");
        QTest::newRow("sobre um arquivo") << true;
        QTest::newRow("sem arquivo") << false;
    }
    void substitui() {
        QFETCH(bool, haviaDestino);
        QTemporaryDir pasta;
        const QString novo = pasta.filePath(u"novo.tmp"_s);
        const QString alvo = pasta.filePath(u"banco com acentuação.db"_s);
        escrever(novo, "novo");
        // The old content is 22 bytes against 4, so a leftover tail would show in the comparison.
        if (haviaDestino)
            escrever(alvo, "antigo e mais comprido");
        QVERIFY(platform::substituirArquivo(novo, alvo));
        QCOMPARE(ler(alvo), QByteArray("novo"));
        QVERIFY(!QFile::exists(novo));
    }

    // A failure leaves both files as they were.
    void falhaNaoMexeEmNada() {
        QTemporaryDir pasta;
        const QString novo = pasta.filePath(u"novo.tmp"_s);
        escrever(novo, "novo");
        // The folder "falta" does not exist, so the move has nowhere to go.
        QVERIFY(!platform::substituirArquivo(novo, pasta.filePath(u"falta/alvo.db"_s)));
        QCOMPARE(ler(novo), QByteArray("novo"));
        // Here the source is what does not exist, and no empty target may be left behind.
        QVERIFY(!platform::substituirArquivo(pasta.filePath(u"falta.tmp"_s),
                                             pasta.filePath(u"alvo.db"_s)));
        QVERIFY(!QFile::exists(pasta.filePath(u"alvo.db"_s)));
    }
};

QTEST_GUILESS_MAIN(TestArquivos)
#include "tst_arquivos.moc"
