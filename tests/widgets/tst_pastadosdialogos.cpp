// Where the file dialogs open: the user's Documents (or the folder of the given kind), then the
// folder of the last file chosen, never the working folder the program was started in.
#include "widgets/PastaDosDialogos.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestPastaDosDialogos : public QObject {
    Q_OBJECT
    QTemporaryDir programa; // stands for the installation folder a shortcut starts in
    QString antes;

    static QString documentos() {
        const QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return !d.isEmpty() && QDir(d).exists() ? d : QDir::homePath();
    }

private slots:
    void initTestCase() {
        QVERIFY(programa.isValid());
        antes = QDir::currentPath();
        QVERIFY(QDir::setCurrent(programa.path()));
    }
    void cleanupTestCase() { QDir::setCurrent(antes); }
    void init() { dialogos::esquecer(); }

    void primeiroNosDocumentos() {
        QCOMPARE(dialogos::pastaInicial(), documentos());
        QVERIFY(dialogos::pastaInicial() != QDir::currentPath());
        // A kind of folder that does not exist here falls back on Documents.
        const QString baixados = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        QCOMPARE(dialogos::pastaInicial(QStandardPaths::DownloadLocation),
                 !baixados.isEmpty() && QDir(baixados).exists() ? baixados : documentos());
    }

    void depoisAUltimaPasta() {
        QTemporaryDir outra;
        QVERIFY(outra.isValid());
        dialogos::lembrar(QString());
        QCOMPARE(dialogos::pastaInicial(), documentos());
        dialogos::lembrar(outra.filePath(u"qr ana.png"_s));
        QCOMPARE(dialogos::pastaInicial(), QDir(outra.path()).absolutePath());
        QCOMPARE(dialogos::pastaInicial(QStandardPaths::DownloadLocation),
                 QDir(outra.path()).absolutePath());
        // Gone since: the first rule again.
        const QString caminho = outra.path();
        outra.remove();
        QVERIFY(!QDir(caminho).exists());
        QCOMPARE(dialogos::pastaInicial(), documentos());
    }
};

QTEST_MAIN(TestPastaDosDialogos)
#include "tst_pastadosdialogos.moc"
