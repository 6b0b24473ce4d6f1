// The window of the bank connections, driven as a user would, against the mock provider.

#include "ProvedorFalso.h"

#include "PastaDeDados.h"
#include "ScriptedMessages.h"
#include "apipix/ServicoApiPix.h"
#include "bancopix/unFrmConexaoBanco.h"
#include "db/Connection.h"
#include "storage/ApiPix.h"
#include "storage/Esquema.h"

#include <QAbstractButton>
#include <QDirIterator>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

// Takes one connection from an empty database through storing, testing and removal, by way of the
// window's own fields and buttons. The window works on the same database connection and service
// object that the test creates, so the outcome is read from its lists and, at the end, from the
// repository as well. Storing and removing are checked right after the click, while the connection
// test is awaited because its answer comes over the network.
class TestConexaoBanco : public QObject {
    Q_OBJECT

private slots:
    void adicionarTestarRemover() {
        const QString certs = qEnvironmentVariable("TALVO_CERTS_APIPIX");
        if (certs.isEmpty())
            QSKIP("sem certificados de teste (TALVO_CERTS_APIPIX)");
        PastaDeDados pasta;
        ProvedorFalso banco(certs);
        db::Connection db;
        db.setDatabase(pasta.filePath(u"talvo.db"_s));
        db.open(db::Connection::OpenMode::Create);
        // The keys table has to be filled before the window is made: the single row inserted here
        // is the one entry expected in lstChaves.
        db.exec(storage::sqlCriarChaves());
        db.exec(storage::sqlCriarFaturas());
        db.exec(u"INSERT INTO tbchaves (chave, tipo, nome, cidade) VALUES "
                "('loja@exemplo.com', 'EMAIL', 'Loja Teste', 'Recife')"_s);
        apipix::Ajustes ajustes;
        ajustes.esperaInicialMs = 50;
        apipix::ServicoApiPix servico(db, ajustes);
        TfrmConexaoBanco w(db, servico);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        // Every control can be named by a screen reader.
        for (QWidget *c : w.findChildren<QWidget *>()) {
            // Only visible buttons, line edits and lists are examined. One name is enough: an
            // accessible name, a button's own text or a label whose buddy is the control.
            if (!c->isVisible() ||
                !(qobject_cast<QAbstractButton *>(c) || qobject_cast<QLineEdit *>(c) ||
                  qobject_cast<QListWidget *>(c)))
                continue;
            bool nomeado = !c->accessibleName().isEmpty();
            if (auto *b = qobject_cast<QAbstractButton *>(c))
                nomeado = nomeado || !b->text().isEmpty();
            for (QLabel *l : w.findChildren<QLabel *>())
                nomeado = nomeado || l->buddy() == c;
            QVERIFY2(nomeado, qPrintable(c->objectName()));
        }

        QVERIFY(!w.btnTestar->isEnabled());
        QCOMPARE(w.lstChaves->count(), 1);
        QTest::keyClicks(w.edtNome, u"Banco Teste"_s);
        QTest::keyClicks(w.edtUrl, u"http://inseguro.exemplo/api"_s);
        w.edtTokenUrl->setText(banco.urlToken());
        QTest::keyClicks(w.edtClientId, u"loja-teste"_s);
        QTest::keyClicks(w.edtClientSecret, u"segredo-do-cliente-XYZ123"_s);
        w.edtCertificado->setText(certs + u"/cliente.p12"_s);
        QTest::keyClicks(w.edtSenha, u"senha-do-p12"_s);
        w.edtCa->setText(certs + u"/ac.pem"_s);
        w.lstChaves->item(0)->setCheckState(Qt::Checked);
        // An address that is not https is refused and nothing typed is lost.
        QTest::mouseClick(w.btnAdicionar, Qt::LeftButton);
        QVERIFY2(w.lbResultado->text().contains(u"https://"_s), qPrintable(w.lbResultado->text()));
        QCOMPARE(w.edtClientSecret->text(), u"segredo-do-cliente-XYZ123"_s);
        w.edtUrl->setText(banco.base());
        QTest::mouseClick(w.btnAdicionar, Qt::LeftButton);
        QVERIFY2(w.lbResultado->text().contains(u"gravada"_s), qPrintable(w.lbResultado->text()));
        // After storing, the secret and the password leave the fields, and the key just taken is
        // gone from the list of those on offer, 1 entry before and 0 now.
        QVERIFY(w.edtClientSecret->text().isEmpty());
        QVERIFY(w.edtSenha->text().isEmpty());
        QCOMPARE(w.lstConexoes->count(), 1);
        QCOMPARE(w.lstChaves->count(), 0);

        // Storing is already covered at this point, so under Wine only the connection test and the
        // removal are left out.
        if (!qEnvironmentVariableIsEmpty("TALVO_WINE_QTEST"))
            QSKIP("Wine 8 não apresenta certificado de cliente pelo Schannel");
        QTest::mouseClick(w.btnTestar, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.lbResultado->text().contains(u"funcionando"_s), 20000);

        ScriptedMessages msgs;
        // Queued before the click, since the removal asks its question while the click is being
        // handled.
        msgs.answers.enqueue(6);
        QTest::mouseClick(w.btnRemover, Qt::LeftButton);
        QCOMPARE(msgs.requests().size(), 1);
        QCOMPARE(w.lstConexoes->count(), 0);
        QCOMPARE(storage::RepositorioApiPix(db).conexoes().size(), 0);
    }
};

QTEST_MAIN(TestConexaoBanco)
#include "tst_conexaobanco.moc"
