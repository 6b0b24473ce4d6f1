// The QR window's own save dialog, shown for real: the first opens in the user's Documents,
// not in the folder the program was started in (its installation folder, under a shortcut);
// the next opens where the last picture went.
#include "qrimage/unFrmGerarQR.h"
#include "widgets/PastaDosDialogos.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

class TestDialogoSalvar : public QObject {
    Q_OBJECT

    // Shows the dialog, notes the folder it opened in and answers with `resposta`.
    static QString salvar(const QString &resposta, QString &pastaDoDialogo) {
        QTimer::singleShot(0, [&] {
            QFileDialog *dlg = nullptr;
            QTRY_VERIFY(dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
            pastaDoDialogo = dlg->directory().absolutePath();
            dlg->selectFile(resposta);
            static_cast<QDialog *>(dlg)->accept(); // QFileDialog hides it
        });
        return TfrmGerarQR::escolherArquivoImagem(nullptr, u"Salvar imagem"_s,
                                                  u"Imagem PNG (*.png)"_s, u"png"_s);
    }

private slots:
    void abreNosDocumentosDepoisNaUltima() {
        QTemporaryDir programa;
        QTemporaryDir destino;
        QVERIFY(programa.isValid() && destino.isValid());
        const QString antes = QDir::currentPath();
        QVERIFY(QDir::setCurrent(programa.path()));
        dialogos::esquecer();

        QString pasta;
        const QString documentos = QDir(dialogos::pastaInicial()).absolutePath();
        const QString primeira = destino.filePath(u"qr.png"_s);
        QCOMPARE(QDir(salvar(primeira, pasta)).absolutePath(), QDir(primeira).absolutePath());
        QCOMPARE(pasta, documentos);
        QVERIFY2(pasta != QDir(programa.path()).absolutePath(), qPrintable(pasta));

        salvar(destino.filePath(u"outro.png"_s), pasta);
        QCOMPARE(pasta, QDir(destino.path()).absolutePath());
        QDir::setCurrent(antes);
    }
};

QTEST_MAIN(TestDialogoSalvar)
#include "tst_dialogosalvar.moc"
