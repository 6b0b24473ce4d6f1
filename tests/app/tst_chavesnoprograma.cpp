#include "BancoDeTeste.h"
#include "app/classTreeTables.h"
#include "app/unFrmPrincipal.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "invoices/unFrmFaturas.h"
#include "keys/unFrmChaves.h"
#include "qrimage/unFrmGerarQR.h"
#include "shell/unDtmPrincipal.h"
#include "shell/unFrmMsg.h"
#include "support/ChavesDeTeste.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

using namespace chavesdeteste;

// The keys window where it needs the program: the main window's key tree follows it, and the
// windows that cannot open a keys window (QR, invoices) ask the program for one.
class TestChavesNoPrograma : public QObject {
    Q_OBJECT

    std::unique_ptr<BancoDeTeste> FBanco;
    std::unique_ptr<ScriptedMessages> FMsgs;

    db::DataSet *qry() const { return dtmPrincipal->qryChaves; }

    QStringList textos() const {
        QStringList r;
        for (const MsgRequest &m : FMsgs->requests())
            r << m.texto;
        return r;
    }

    QString log() const { return frmPrincipal->mmoLog->toPlainText(); }

    TfrmChaves *abrir() {
        auto *w = frmPrincipal->novaJanelaChaves(frmPrincipal);
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            qWarning("keys window did not become active");
        return w;
    }

private slots:
    void init() {
        FMsgs = std::make_unique<ScriptedMessages>();
        FBanco = std::make_unique<BancoDeTeste>();
        QVERIFY(FBanco->pasta.isValid());
        new TfrmPrincipal();
        QVERIFY(qry()->isOpen());
    }

    void cleanup() {
        delete frmChaves.data();
        delete frmPrincipal.data();
        FBanco.reset();
        FMsgs.reset();
    }

    // The card says what typing there does; Enter saves; the main window's tree follows.
    void cartaoDizOQueSeEditaEEnterSalva() {
        semear({{u"a@b.com"_s, u"EMAIL"_s, u"Ana"_s, {}, {}}});
        TfrmChaves *w = abrir();
        QVERIFY2(w->lbSituacao->text().startsWith(u"Chave a@b.com"_s),
                 qPrintable(w->lbSituacao->text()));
        digitar(w->edtNome, u"Bia"_s);
        QCOMPARE(qry()->state(), db::DataSet::State::Edit);
        QCOMPARE(w->lbSituacao->text(), u"Editando a chave a@b.com"_s);
        w->btnCancelarClick();
        w->btnInserirClick();
        QCOMPARE(w->lbSituacao->text(), u"Nova chave"_s);

        QSignalSpy alteradas(w, &TfrmChaves::chavesAlteradas);
        digitar(w->edtChavePix, u"c@d.com"_s);
        digitar(w->edtNome, u"Caio"_s);
        QTest::keyClick(w->edtNome, Qt::Key_Return);
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos().join(u'|')));
        QCOMPARE(contar(u"chave = 'c@d.com' AND tipo = 'EMAIL' AND nome = 'Caio'"_s), 1);
        QCOMPARE(alteradas.count(), 1);
        QVERIFY(!frmPrincipal->treeTables->findItems(u"c@d.com"_s, Qt::MatchExactly).isEmpty());
    }
    void fecharDuranteInsercaoNaoDeixaLinha_data() {
        QTest::addColumn<int>("como"); // 0 "Fechar", 1 close box
        QTest::newRow("Fechar") << 0;
        QTest::newRow("caixa de fechar") << 1;
    }
    void fecharDuranteInsercaoNaoDeixaLinha() {
        QFETCH(int, como);
        semear({{u"a@b.com"_s, u"EMAIL"_s, u"Ana"_s, {}, {}}});
        TfrmChaves *w = abrir();
        w->btnInserirClick();
        digitar(w->edtChavePix, u"novo@b.com"_s);
        digitar(w->edtNome, u"Novo"_s);
        QPointer<TfrmChaves> p(w);
        if (como == 0)
            w->SpeedButton1->click();
        else
            w->close();
        QTRY_VERIFY(p.isNull());
        QCOMPARE(qry()->state(), db::DataSet::State::Browse);
        QCOMPARE(contar(), 1);
        QCOMPARE(qry()->recordCount(), 1);
        // The main window's tree was refilled from the database on the way out.
        QCOMPARE(frmPrincipal->treeTables->topLevelItemCount(), 1);
        QCOMPARE(frmPrincipal->treeTables->topLevelItem(0)->text(0), u"a@b.com"_s);
    }
    // A double click on a key in the main window's tree replaces an open keys window with a
    // new one editing that key, its text rewritten in payload form.
    void duploCliqueNaArvoreAbreAChaveParaEdicao() {
        semear({{u"(11) 98765-4321"_s, u"TELEFONE"_s, u"Ana"_s, {}, {}},
                {u"c@d.com"_s, u"EMAIL"_s, u"Caio"_s, {}, {}}});
        frmPrincipal->gTree->ExibirBD();
        QPointer<TfrmChaves> antigo(abrir());
        frmPrincipal->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmPrincipal));

        QTreeWidget *arvore = frmPrincipal->treeTables;
        const QList<QTreeWidgetItem *> achados =
            arvore->findItems(u"(11) 98765-4321"_s, Qt::MatchExactly);
        QCOMPARE(achados.size(), 1);
        arvore->scrollToItem(achados.first());
        const QPoint ponto = arvore->visualItemRect(achados.first()).center();
        QTest::mouseClick(arvore->viewport(), Qt::LeftButton, {}, ponto);
        QTest::mouseDClick(arvore->viewport(), Qt::LeftButton, {}, ponto);

        QTRY_VERIFY(antigo.isNull());
        QVERIFY(frmChaves);
        TfrmChaves *w = frmChaves;
        QCOMPARE(w->parent(), frmPrincipal.data());
        QVERIFY(w->isVisible());
        QCOMPARE(qry()->state(), db::DataSet::State::Edit);
        QCOMPARE(qry()->asString(u"nome"_s), u"Ana"_s);
        QCOMPARE(w->CardPanel1->currentWidget(), w->cardDados);
        QCOMPARE(w->edtChavePix->text(), u"+5511987654321"_s);
        QCOMPARE(w->cmbTipo->currentText(), u"TELEFONE"_s);
        QVERIFY(log().contains(u"Editar chave (11) 98765-4321"_s));

        // Saving stores the rewritten key.
        w->btnSalvar->click();
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos().join(u'|')));
        QCOMPARE(contar(u"chave = '+5511987654321' AND nome = 'Ana'"_s), 1);
        QCOMPARE(contar(), 2);
    }
    void suasChavesSubstituiAJanelaAberta() {
        semear({{u"a@b.com"_s, u"EMAIL"_s, u"Ana"_s, {}, {}},
                {u"c@d.com"_s, u"EMAIL"_s, u"Caio"_s, {}, {}}});
        QPointer<TfrmChaves> antigo(abrir());
        antigo->btnInserirClick(); // left pending: closing discards it
        frmPrincipal->btnChaves->click();
        QTRY_VERIFY(antigo.isNull());
        QVERIFY(frmChaves);
        QCOMPARE(frmChaves->parent(), frmPrincipal.data());
        QCOMPARE(frmChaves->CardPanel1->currentWidget(), frmChaves->cardDados);
        QCOMPARE(qry()->state(), db::DataSet::State::Browse);
        QCOMPARE(qry()->recNo(), 1);
        QCOMPARE(frmChaves->edtNome->text(), u"Ana"_s);
        QCOMPARE(frmChaves->dbgDados->model()->rowCount(), 2);
        QVERIFY(log().contains(u"Abriu \"Suas chaves Pix\""_s));
        QCOMPARE(contar(), 2);
    }
    // "Salvar Chave" of the QR window: a key already stored (compared trimmed, without regard
    // to case) only gives the error.
    void salvarChaveDaJanelaQRJaCadastrada() {
        semear({{u"ana@b.com"_s, u"EMAIL"_s, u"Ana"_s, {}, {}}});
        auto *qr = frmPrincipal->novaJanelaQR(frmPrincipal);
        qr->edtChavePix->setText(u" ANA@b.com "_s);
        qr->btnSalvarClick();
        QCOMPARE(textos(), QStringList{u"Esta chave Pix já está cadastrada"_s});
        QVERIFY(frmChaves.isNull());
        QCOMPARE(qry()->state(), db::DataSet::State::Browse);
    }
    // A new key opens a keys window of the QR window's own, inserting, with the fields filled;
    // nothing is stored until the user saves there.
    void salvarChaveDaJanelaQRNova() {
        semear({{u"ana@b.com"_s, u"EMAIL"_s, u"Ana"_s, {}, {}}});
        auto *qr = frmPrincipal->novaJanelaQR(frmPrincipal);
        qr->edtChavePix->setText(u"+5511987654321"_s);
        qr->cmbTipo->setCurrentIndex(qr->cmbTipo->findText(u"TELEFONE"_s));
        qr->edtNome->setText(u"Beto"_s);
        qr->edtCidade->setText(u"Natal"_s);
        qr->btnSalvarClick();

        QVERIFY(frmChaves);
        TfrmChaves *w = frmChaves;
        QCOMPARE(w->parent(), qr);
        QVERIFY(w->isWindow());
        QVERIFY(w->isVisible());
        QCOMPARE(qry()->state(), db::DataSet::State::Insert);
        QCOMPARE(w->CardPanel1->currentWidget(), w->cardDados);
        QCOMPARE(w->edtChavePix->text(), u"+5511987654321"_s);
        QCOMPARE(w->cmbTipo->currentText(), u"TELEFONE"_s);
        QCOMPARE(w->edtNome->text(), u"Beto"_s);
        QCOMPARE(w->edtCidade->text(), u"Natal"_s);
        QCOMPARE(w->edtDescricao->text(), QString());
        QVERIFY(log().contains(u"Inserir chave..."_s));
        QCOMPARE(contar(), 1);

        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        digitar(w->edtDescricao, u"loja"_s);
        w->btnSalvar->click();
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos().join(u'|')));
        QCOMPARE(contar(u"chave = '+5511987654321' AND tipo = 'TELEFONE' AND nome = 'Beto' AND "
                        u"cidade = 'Natal' AND descricao = 'loja'"_s),
                 1);

        // The keys window belongs to the QR window and goes with it.
        QPointer<TfrmChaves> pw(w);
        delete qr;
        QVERIFY(pw.isNull());
    }
    // Every keys window works on the one key data set. The QR window's "Salvar Chave" opens a
    // second keys window, inserting; closing the older one must leave that row alone, while the
    // window that started it (closed, or destroyed with its QR window) discards it.
    void fecharDescartaSoAAlteracaoPropria_data() {
        QTest::addColumn<int>("qual"); // 0 the older window closes, 1 the newer, 2 its QR window
        QTest::addColumn<bool>("descarta");
        QTest::newRow("a mais antiga fecha") << 0 << false;
        QTest::newRow("a que insere fecha") << 1 << true;
        QTest::newRow("a janela QR dona fecha") << 2 << true;
    }
    void fecharDescartaSoAAlteracaoPropria() {
        QFETCH(int, qual);
        QFETCH(bool, descarta);
        semear({{u"a@b.com"_s, u"EMAIL"_s, u"Ana"_s, {}, {}}});
        QPointer<TfrmChaves> antiga(abrir());
        QPointer<TfrmGerarQR> qr(frmPrincipal->novaJanelaQR(frmPrincipal));
        qr->edtChavePix->setText(u"n@b.com"_s);
        qr->cmbTipo->setCurrentIndex(qr->cmbTipo->findText(u"EMAIL"_s));
        qr->edtNome->setText(u"Nina"_s);
        qr->btnSalvarClick();
        QPointer<TfrmChaves> nova(frmChaves.data());
        QVERIFY(nova && nova != antiga);
        QCOMPARE(qry()->state(), db::DataSet::State::Insert);

        if (qual == 0) {
            fecharEEsperar(antiga);
        } else if (qual == 1) {
            fecharEEsperar(nova);
        } else {
            delete qr.data();
            QVERIFY(nova.isNull());
        }

        if (descarta) {
            QCOMPARE(qry()->state(), db::DataSet::State::Browse);
            QCOMPARE(qry()->recordCount(), 1);
        } else {
            QCOMPARE(qry()->state(), db::DataSet::State::Insert);
            QCOMPARE(nova->edtChavePix->text(), u"n@b.com"_s);
            QCOMPARE(nova->edtNome->text(), u"Nina"_s);
            nova->btnSalvar->click();
            QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos().join(u'|')));
            QCOMPARE(contar(u"chave = 'n@b.com' AND nome = 'Nina'"_s), 1);
        }
        QCOMPARE(contar(), descarta ? 1 : 2);
    }
    // "Nova Fatura" opens an invoices window owned by this one with a new invoice for the
    // current key, although opening it moves the keys to the current invoice's key.
    void novaFaturaParaAChaveAtual() {
        semear({{u"a@b.com"_s, u"EMAIL"_s, u"Ana"_s, {}, {}},
                {u"c@d.com"_s, u"EMAIL"_s, u"Caio"_s, {}, {}}});
        dtmPrincipal->fdConnection->scalar(
            u"INSERT INTO tbfaturas (id_chave, nome_cliente) SELECT id_chave, 'Antiga' "
            u"FROM tbchaves WHERE chave = 'a@b.com'"_s);
        dtmPrincipal->qryFaturas->close();
        dtmPrincipal->qryFaturas->open();
        TfrmChaves *w = abrir();
        QVERIFY(qry()->locate(u"chave"_s, u"c@d.com"_s));
        w->btnNovaFatura->click();
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos().join(u'|')));
        QVERIFY(frmFaturas);
        QCOMPARE(frmFaturas->parent(), w);
        QCOMPARE(dtmPrincipal->qryFaturas->state(), db::DataSet::State::Insert);
        QCOMPARE(frmFaturas->dblChave->currentText(), u"c@d.com"_s);
        QTest::keyClicks(frmFaturas->edtNomeCliente, u"Nova"_s);
        frmFaturas->edtValor->setText(u"10"_s);
        // Asked again while it is typed, the same card comes forward and nothing is stored.
        QPointer<TfrmFaturas> primeira = frmFaturas.data();
        w->btnNovaFatura->click();
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos().join(u'|')));
        QCOMPARE(frmFaturas.data(), primeira.data());
        QCOMPARE(w->findChildren<TfrmFaturas *>().size(), 1);
        QCOMPARE(frmFaturas->edtNomeCliente->text(), u"Nova"_s);
        QCOMPARE(dtmPrincipal->fdConnection->scalar(u"SELECT count(*) FROM tbfaturas"_s).toInt(),
                 1);
        frmFaturas->btnSalvarClick();
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos().join(u'|')));
        QCOMPARE(dtmPrincipal->fdConnection
                     ->scalar(u"SELECT c.chave FROM tbfaturas f JOIN tbchaves c "
                              u"ON c.id_chave = f.id_chave WHERE f.nome_cliente = 'Nova'"_s)
                     .toString(),
                 u"c@d.com"_s);
        // The invoices window goes with the keys window that owns it.
        QPointer<TfrmFaturas> faturas = frmFaturas.data();
        w->close();
        QTRY_VERIFY(faturas.isNull());
    }
    void abertaPeloQRNaoOCobre() {
        auto *qr = frmPrincipal->novaJanelaQR(frmPrincipal);
        QTRY_COMPARE(QApplication::activeWindow(), qr);
        frmPrincipal->abrirCadastroChave(qr, u"a@b.com"_s, u"EMAIL"_s, u"Ana"_s, u"Natal"_s);
        TfrmChaves *w = frmChaves.data();
        QVERIFY(w && w->parentWidget() == qr);
        QTRY_COMPARE(QApplication::activeWindow(), w);
        // Centred, the two would sit a few pixels apart: one step of the cascade at least.
        const QPoint d = w->pos() - qr->pos();
        QVERIFY2(std::abs(d.x()) >= 32 || std::abs(d.y()) >= 32,
                 qPrintable(u"%1,%2"_s.arg(d.x()).arg(d.y())));
        fecharEEsperar(w);
    }
};

QTEST_MAIN(TestChavesNoPrograma)
#include "tst_chavesnoprograma.moc"
