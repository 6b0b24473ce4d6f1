// The reader window as the main window opens it, and what it asks of the windows above it.

#include "BancoDeTeste.h"
#include "app/unFrmPrincipal.h"
#include "db/DataSet.h"
#include "keys/unFrmChaves.h"
#include "pix/classPayload.h"
#include "qrimage/unFrmGerarQR.h"
#include "reader/unFrmLerPix.h"
#include "shell/unDtmPrincipal.h"
#include "shell/unFrmMsg.h"
#include "support/ScriptedMessages.h"

#include <QAccessible>
#include <QTest>
#include <QTextEdit>

#include <memory>

using namespace Qt::StringLiterals;

// Follows the reader from the main window downwards and checks which window becomes the parent of
// the next one. frmLerPix moves on to the newest reader, so a test that needs an earlier one keeps
// a pointer of its own.
class TestLerPixNoPrograma : public QObject {
    Q_OBJECT

    std::unique_ptr<ScriptedMessages> FMsgs;
    std::unique_ptr<BancoDeTeste> FBanco;

    // The payload comes from the program's own generator, so the key, name and city expected in
    // the tests are simply the arguments given here.
    static QString codigo() {
        return TPayload().GerarPayload(u"+5511987654321"_s, u"Beto Lima"_s, u"Natal"_s, u"25,00"_s,
                                       u"AB12"_s);
    }

private slots:
    void init() {
        FMsgs = std::make_unique<ScriptedMessages>();
        FBanco = std::make_unique<BancoDeTeste>();
        QVERIFY(FBanco->pasta.isValid());
        // The result is not kept because the window registers itself in frmPrincipal, which the
        // tests and cleanup() go through.
        new TfrmPrincipal();
    }

    void cleanup() {
        // The window goes before the database and the scripted messages, the reverse of init().
        // Deleting a null pointer does nothing, so this also holds when init() stopped at its
        // check.
        delete frmPrincipal.data();
        FBanco.reset();
        FMsgs.reset();
    }

    void abrePeloBotaoEPeloMenu() {
        TfrmPrincipal *p = frmPrincipal;
        QCOMPARE(p->btnLerPix->text(), u"Ler código Pix"_s);
        QCOMPARE(p->btnLerPix->parentWidget(), p->grpPrincipal);
        QVERIFY(p->btnLerPix->focusPolicy() & Qt::TabFocus);
        QCOMPARE(p->LerPix1->text(), u"&Ler código Pix"_s);
        QVERIFY(p->Opcoes1->actions().contains(p->LerPix1));

        QTest::mouseClick(p->btnLerPix, Qt::LeftButton);
        // A QPointer turns null when its window is destroyed, which lets the last check tell a
        // kept reader from a replaced one.
        QPointer<TfrmLerPix> primeira = frmLerPix.data();
        QVERIFY(primeira && primeira->isVisible());
        QCOMPARE(primeira->parent(), p);
        QVERIFY(p->mmoLog->toPlainText().endsWith(u"Abriu \"Ler código Pix\""_s));

        p->LerPix1->trigger();
        QVERIFY(frmLerPix && frmLerPix.data() != primeira.data());
        QVERIFY(primeira); // an earlier reader stays, to compare codes
    }

    // "Salvar chave" of a code read: a keys window of the reader's own, inserting that key.
    void salvarChaveAbreAsChaves() {
        frmPrincipal->btnLerPixClick();
        TfrmLerPix *leitor = frmLerPix;
        leitor->lerTexto(codigo());
        QVERIFY(leitor->btnSalvarChave->isVisibleTo(leitor));
        leitor->btnSalvarChave->click();

        QVERIFY(frmChaves);
        // With the reader as parent, the keys window is destroyed together with it.
        QCOMPARE(frmChaves->parent(), leitor);
        QCOMPARE(dtmPrincipal->qryChaves->state(), db::DataSet::State::Insert);
        QCOMPARE(frmChaves->edtChavePix->text(), u"+5511987654321"_s);
        // No type is passed to codigo(), so TELEFONE has to be worked out from the key itself.
        QCOMPARE(frmChaves->cmbTipo->currentText(), u"TELEFONE"_s);
        QCOMPARE(frmChaves->edtNome->text(), u"Beto Lima"_s);
        QCOMPARE(frmChaves->edtCidade->text(), u"Natal"_s);
    }

    // The QR window the reader opens asks for the keys window through the reader too.
    void qrDoLeitorPedeAsChaves() {
        frmPrincipal->btnLerPixClick();
        TfrmLerPix *leitor = frmLerPix;
        leitor->lerTexto(codigo());
        leitor->btnGerarQR->click();
        QVERIFY(frmGerarQR);
        TfrmGerarQR *qr = frmGerarQR;
        QCOMPARE(qr->parent(), leitor);
        qr->btnSalvarClick();
        QVERIFY(frmChaves);
        // The parents now form a chain: main window, reader, QR window, keys window.
        QCOMPARE(frmChaves->parent(), qr);
        QCOMPARE(frmChaves->edtChavePix->text(), u"+5511987654321"_s);
    }
};

QTEST_MAIN(TestLerPixNoPrograma)
#include "tst_lerpix.moc"
