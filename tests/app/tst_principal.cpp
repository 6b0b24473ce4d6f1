/*
 * Drives the main window with real clicks, keys and menu actions over a temporary database, and
 * checks the windows it opens, the log it writes and the messages it asks for. Before each test a
 * new database, data module and window are built, and afterwards they are taken down with the
 * window first. Tests that need keys store them with gravarChaves() and, where they click in the
 * tree, fill it with ExibirBD() before looking items up with no() and pressing them with clicar().
 * A ScriptedMessages object stands in for the message boxes: its answers are queued before the
 * action, and its requests are read after it.
 */
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include "BancoDeTeste.h"
#include "app/classTreeTables.h"
#include "app/unFrmPrincipal.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "invoices/unFrmFaturas.h"
#include "keys/unFrmChaves.h"
#include "qrimage/unFrmGerarQR.h"
#include "shell/classMemoLog.h"
#include "shell/unDtmPrincipal.h"
#include "shell/unFrmMsg.h"
#include "support/ScriptedMessages.h"
#include "widgets/EnterNoBotao.h"

#include <cstdlib>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include "update/unFrmUpdateApps.h"

// Receives what the window hands to the desktop (web and folder addresses).
class CapturaUrl : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // setUrlHandler() finds this slot by the name "abrir", so the name and the QUrl parameter have
    // to match what the tests register.
    void abrir(const QUrl &url) { urls << url; }
};

// The tests share no data: whatever one of them stores, selects or opens ends with its own
// database and window. Only the Enter handling installed in initTestCase() lasts for the whole
// run.
class TestPrincipal : public QObject {
    Q_OBJECT

    std::unique_ptr<BancoDeTeste> banco;
    // Borrowed from banco, which owns the data module; valid only between init() and cleanup().
    TdtmPrincipal *dtm = nullptr;
    // Owned by the test and deleted by hand in cleanup(), together with the child windows it has
    // opened.
    TfrmPrincipal *janela = nullptr;

    // Keys named so that the order by name (the key list) differs from the order by key text
    // (the tree), and two keys differing only in letter case.
    void gravarChaves() {
        // By name the order is Ana, Bia, Zé, so the first record of the key list is 12345678909.
        // The two e-mail keys are separate rows, with Bia on the upper-case one and Zé on the
        // lower-case one.
        const QList<QStringList> linhas = {
            {QStringLiteral("ana@exemplo.com"), QStringLiteral("EMAIL"), QStringLiteral("Zé")},
            {QStringLiteral("ANA@exemplo.com"), QStringLiteral("EMAIL"), QStringLiteral("Bia")},
            {QStringLiteral("12345678909"), QStringLiteral("CPF"), QStringLiteral("Ana")}};
        for (const QStringList &l : linhas)
            dtm->fdConnection->scalar(
                QStringLiteral("INSERT INTO tbchaves (chave, tipo, nome) VALUES (?1, ?2, ?3)"),
                {l[0], l[1], l[2]});
        // The rows went in through the connection, behind the back of qryChaves; closing and
        // opening it runs the query again, and leaves it on the first record.
        dtm->qryChaves->close();
        dtm->qryChaves->open();
    }

    // F3 as the user presses it: on Windows the system-wide grab holds even offscreen, and the
    // key reaches the program as the WM_HOTKEY the system posts; elsewhere offscreen there is no
    // grab, and the key works as a shortcut inside the program.
    void apertarF3() {
#ifdef Q_OS_WIN
        // Without the grab the code falls through to the ordinary key press at the end, so the
        // same test works on either path.
        if (janela->teclaAtalhoGlobal()) {
            QVERIFY(PostThreadMessageW(GetCurrentThreadId(), WM_HOTKEY,
                                       WPARAM(TfrmPrincipal::kIdTeclaAtalho),
                                       MAKELPARAM(0, VK_F3)));
            // The message was only posted to this thread's queue; it has to be processed here, or
            // the caller would check the result before the key had any effect.
            QCoreApplication::processEvents();
            return;
        }
#endif
        QTest::keyClick(janela->treeTables, Qt::Key_F3);
    }

    // Searches the top-level items only, which are the keys, and compares the text exactly, letter
    // case included. Details such as "Nome: Ana" are children and are not found here; a test
    // reaches them through child(). Gives nullptr when there is no such key.
    QTreeWidgetItem *no(const QString &texto) {
        const auto achados = janela->treeTables->findItems(texto, Qt::MatchExactly);
        return achados.isEmpty() ? nullptr : achados.first();
    }

    // Presses the item at the middle of its row, as a user would, instead of selecting it by code.
    // The item must exist, and its parent must be expanded, since a collapsed child has no row to
    // press.
    void clicar(QTreeWidgetItem *item, bool duplo = false) {
        // Scrolling comes first because visualItemRect() gives the row's place in the viewport as
        // it is scrolled now.
        janela->treeTables->scrollToItem(item);
        const QPoint p = janela->treeTables->visualItemRect(item).center();
        // A tree receives its mouse events on the viewport, and the coordinates above belong to it
        // too.
        QWidget *vp = janela->treeTables->viewport();
        QTest::mouseClick(vp, Qt::LeftButton, {}, p);
        if (duplo) {
            // What a desktop delivers for the second click of a double click: press, double
            // click, release.
            QTest::mousePress(vp, Qt::LeftButton, {}, p);
            QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(p), vp->mapToGlobal(QPointF(p)),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            // sendEvent() delivers the event before it returns, so the double click falls between
            // the press above and the release below.
            QCoreApplication::sendEvent(vp, &dbl);
            QTest::mouseRelease(vp, Qt::LeftButton, {}, p);
        }
    }

private slots:
    void initTestCase() {
        // Installed once on the application, which outlives the window of each test. The keyboard
        // steps of janelasAbertasVemAtivasEmCascata() press Return and Enter on focused tool
        // buttons and count on it.
        instalarEnterNoBotao(qApp);
    }

    void init() {
        banco = std::make_unique<BancoDeTeste>();
        dtm = banco->dtm.get();
        janela = new TfrmPrincipal;
        janela->show();
        // Row positions, grabs and activation need a window that is really on the screen, so no
        // test starts before it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(janela));
    }

    void cleanup() {
        // The window works on the data module, so it goes while that still exists. Its child
        // windows go with it, including the ones a test left open in the middle of an edit.
        delete janela;
        janela = nullptr;
        dtm = nullptr;
        banco.reset();
    }

    void janelaComoProjetada() {
        QCOMPARE(janela->windowTitle(), QStringLiteral("Talvo - Gerador de QR Code Pix"));
        QVERIFY(janela->windowState() & Qt::WindowMaximized);
        // isHidden() asks about the panel's own state; !isVisible() would also be true merely
        // because the window around it was not shown.
        QVERIFY(janela->pnUpdate->isHidden());
        QCOMPARE(janela->lbAtualizacao->text(), QStringLiteral("Tem atualização!!"));
        QCOMPARE(janela->btnIniciar->text(), QStringLiteral("Gerar QR Pix"));
        QVERIFY(janela->btnIniciar->font().bold());
        QCOMPARE(janela->btnChaves->text(), QStringLiteral("Suas Chaves"));
        QCOMPARE(janela->btnFaturas->text(), QStringLiteral("Faturas (F3)"));
        QCOMPARE(janela->btnTutoriais->text(), QStringLiteral("Tutorial rápido"));
        QCOMPARE(janela->SpeedButton3->text(), QStringLiteral("Recarregar"));
        QCOMPARE(janela->btnZerarLog->toolTip(), QStringLiteral("Apagar log"));
        QCOMPARE(janela->Opcoes1->title(), QStringLiteral("Opções"));
        QCOMPARE(janela->Novatabela1->text(), QStringLiteral("Local de instalação"));
        QCOMPARE(janela->Sair1->text(), QStringLiteral("Fechar"));
        QCOMPARE(janela->MainMenu1->font().pointSize(), 11);
        QVERIFY(janela->mmoLog->isReadOnly());
        QVERIFY(janela->gTree && janela->gLog && janela->gPayLoad && janela->gC);
        // Lines logged through gLog land in mmoLog, which is why the other tests read the log from
        // that widget.
        QCOMPARE(janela->gLog->gMemo, janela->mmoLog);
        QCOMPARE(frmPrincipal.data(), janela);
    }

    void semTelaGlobalF3AvisaNoLog() {
        // Without a system-wide grab the key works inside the program only, and the log says
        // so once; with one, the log says nothing of it.
#ifdef Q_OS_WIN
        QVERIFY(janela->teclaAtalhoGlobal());
        QCOMPARE(janela->mmoLog->toPlainText().count(QStringLiteral("F3")), 0);
#else
        QVERIFY(!janela->teclaAtalhoGlobal());
        QCOMPARE(janela->mmoLog->toPlainText().count(QStringLiteral("F3")), 1);
#endif
    }

    // Another start on the same data folder ended in favour of this window: it comes back from
    // the taskbar as it was (maximized), and the log says why.
    void outraAberturaTrazAJanela() {
        // Emptied so that the line found at the end can only come from this call.
        janela->mmoLog->clear();
        janela->showMinimized();
        // Minimizing and restoring go through the window system and may take effect later, hence
        // the waiting checks.
        QTRY_VERIFY(janela->isMinimized());
        janela->atenderOutraAbertura();
        QTRY_VERIFY(!janela->isMinimized());
        QVERIFY(janela->isVisible());
        // Only the minimized state may be dropped. A restore with showNormal() would clear the
        // maximized flag as well and fail here.
        QVERIFY(janela->windowState() & Qt::WindowMaximized);
        QVERIFY2(janela->mmoLog->toPlainText().contains(
                     QStringLiteral("Outra abertura do Talvo trouxe esta janela para a frente")),
                 qPrintable(janela->mmoLog->toPlainText()));
    }

    void cliqueNaChaveMudaAChaveAtual() {
        gravarChaves();
        janela->gTree->ExibirBD();
        janela->mmoLog->clear();
        // The starting point is the first record by name, Ana's, so each click below has to move
        // the data set to another record.
        QCOMPARE(dtm->qryChaves->asString(QStringLiteral("chave")), QStringLiteral("12345678909"));

        // Exact match: the upper-case twin is a different key.
        clicar(no(QStringLiteral("ANA@exemplo.com")));
        QCOMPARE(dtm->qryChaves->asString(QStringLiteral("chave")),
                 QStringLiteral("ANA@exemplo.com"));
        QVERIFY(janela->mmoLog->toPlainText().endsWith(
            QStringLiteral("Selecionou a chave ANA@exemplo.com")));
        QCOMPARE(janela->gTree->getCaptionAtual(), QStringLiteral("ANA@exemplo.com"));

        clicar(no(QStringLiteral("ana@exemplo.com")));
        QCOMPARE(dtm->qryChaves->asString(QStringLiteral("chave")),
                 QStringLiteral("ana@exemplo.com"));
    }

    void cliqueNoDetalheNaoFazNada() {
        gravarChaves();
        janela->gTree->ExibirBD();
        clicar(no(QStringLiteral("ana@exemplo.com")));
        // Log and record number are taken after a key has been selected, so the click on the
        // detail is compared with a settled state.
        const QString log = janela->mmoLog->toPlainText();
        const int recNo = dtm->qryChaves->recNo();

        // The detail belongs to a key other than the selected one. If the click were passed on to
        // its parent, the record and the log would both change.
        QTreeWidgetItem *chave = no(QStringLiteral("12345678909"));
        chave->setExpanded(true);
        clicar(chave->child(0));
        // The tree's own caption does follow the click; only the current key and the log stay as
        // they were.
        QCOMPARE(janela->gTree->getCaptionAtual(), QStringLiteral("Nome: Ana"));
        QCOMPARE(janela->mmoLog->toPlainText(), log);
        QCOMPARE(dtm->qryChaves->recNo(), recNo);
    }

    void duploCliqueAbreAChaveParaEdicao() {
        gravarChaves();
        janela->gTree->ExibirBD();
        clicar(no(QStringLiteral("12345678909")), true);
        // Kept as a QPointer to watch this window disappear once the second double click replaces
        // it.
        QPointer<TfrmChaves> primeira = frmChaves.data();
        QVERIFY(primeira);
        QCOMPARE(primeira->parent(), janela);
        QVERIFY(primeira->isVisible());
        QCOMPARE(dtm->qryChaves->state(), db::DataSet::State::Edit);
        QCOMPARE(dtm->qryChaves->asString(QStringLiteral("nome")), QStringLiteral("Ana"));
        // The click, the double click and the release that ends them are one gesture.
        QCOMPARE(
            janela->mmoLog->toPlainText().count(QStringLiteral("Selecionou a chave 12345678909")),
            1);

        // A second double click replaces the open keys window and edits the other key.
        clicar(no(QStringLiteral("ana@exemplo.com")), true);
        QVERIFY(frmChaves && frmChaves.data() != primeira.data());
        // The old window may still exist when the click returns, so its end is waited for. The
        // state is checked only after that, which shows that its going away does not finish the
        // edit begun by the new window.
        QTRY_VERIFY(primeira.isNull());
        QCOMPARE(dtm->qryChaves->state(), db::DataSet::State::Edit);
        QCOMPARE(dtm->qryChaves->asString(QStringLiteral("nome")), QStringLiteral("Zé"));
    }

    void suasChavesAbreUmaJanelaPorVez() {
        gravarChaves();
        ScriptedMessages msgs;
        QTest::mouseClick(janela->btnChaves, Qt::LeftButton);
        QPointer<TfrmChaves> primeira = frmChaves.data();
        QVERIFY(primeira && primeira->isVisible());
        // Record numbers start at 1: the window opens on the first key of the list.
        QCOMPARE(dtm->qryChaves->recNo(), 1);
        QVERIFY(
            janela->mmoLog->toPlainText().endsWith(QStringLiteral("Abriu \"Suas chaves Pix\"")));

        QTest::mouseClick(janela->btnChaves, Qt::LeftButton);
        QVERIFY(frmChaves && frmChaves.data() != primeira.data());
        QTRY_VERIFY(primeira.isNull());
        // Replacing an open keys window in which nothing is being edited asks the user nothing.
        QVERIFY(msgs.requests().isEmpty());
    }

    // Unlike the keys window, QR windows are not replaced: each click adds one, and the earlier
    // ones stay open beside it.
    void gerarQRAcumulaJanelas() {
        QTest::mouseClick(janela->btnIniciar, Qt::LeftButton);
        QPointer<TfrmGerarQR> primeira = frmGerarQR.data();
        QVERIFY(primeira && primeira->isVisible());
        QCOMPARE(primeira->parent(), janela);
        QVERIFY(!primeira->edtIdentificador->text().isEmpty());
        QVERIFY(janela->mmoLog->toPlainText().endsWith(QStringLiteral("Gerar QR Pix avulso")));

        QTest::mouseClick(janela->btnIniciar, Qt::LeftButton);
        QVERIFY(frmGerarQR && frmGerarQR.data() != primeira.data());
        QVERIFY(primeira && primeira->isVisible());
    }

    void janelasAbertasVemAtivasEmCascata() {
        janela->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(janela));
        QTest::mouseClick(janela->btnIniciar, Qt::LeftButton);
        QPointer<TfrmGerarQR> primeira = frmGerarQR.data();
        // The window manager hands over activation in its own time, so both the active window and
        // the focused field are waited for.
        QTRY_COMPARE(QApplication::activeWindow(), primeira.data());
        QTRY_COMPARE(QApplication::focusWidget(), primeira->edtChavePix);

        // From the keyboard: Enter on the focused green button opens the next one.
        janela->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), janela);
        janela->btnIniciar->setFocus(Qt::TabFocusReason);
        QTest::keyClick(janela->btnIniciar, Qt::Key_Return);
        QPointer<TfrmGerarQR> segunda = frmGerarQR.data();
        // Return must reach the button as a click, and it must open a further window instead of
        // bringing the first one forward.
        QVERIFY(segunda && segunda != primeira);
        QTRY_COMPARE(QApplication::activeWindow(), segunda.data());
        QTRY_COMPARE(QApplication::focusWidget(), segunda->edtChavePix);
        const QPoint d = segunda->pos() - primeira->pos();
        // A shift of 32 pixels along one axis is enough to leave the earlier window in sight: (32,
        // 0) passes, while (20, 20) fails although both coordinates moved.
        QVERIFY2(std::abs(d.x()) >= 32 || std::abs(d.y()) >= 32,
                 qPrintable(QStringLiteral("%1,%2").arg(d.x()).arg(d.y())));

        janela->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), janela);
        janela->btnChaves->setFocus(Qt::TabFocusReason);
        // Key_Enter with the keypad modifier is the Enter of the numeric keypad, a different key
        // code from the Key_Return used above.
        QTest::keyClick(janela->btnChaves, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(frmChaves);
        QTRY_COMPARE(QApplication::activeWindow(), frmChaves.data());
        QTRY_COMPARE(QApplication::focusWidget(), frmChaves->edtChavePix);
    }

    void botoesMostramOFoco() {
        janela->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(janela));
        // As after a Tab: the style draws the focus of buttons only for the keyboard.
        janela->setAttribute(Qt::WA_KeyboardFocusChange);
        for (QToolButton *b : {janela->btnIniciar, janela->btnChaves, janela->btnFaturas,
                               janela->btnTutoriais, janela->SpeedButton3, janela->btnZerarLog}) {
            QVERIFY(b->focusPolicy() & Qt::TabFocus);
            // The focus is parked on the tree so that the reference picture shows the button
            // without it, even when the previous round left it there.
            janela->treeTables->setFocus();
            QTRY_VERIFY(!b->hasFocus());
            const QImage sem = b->grab().toImage();
            b->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(b->hasFocus());
            // Any visible difference will do, since the look of the focus depends on the style.
            // The object name in the failure tells which button looked the same.
            QVERIFY2(b->grab().toImage() != sem, qPrintable(b->objectName()));
        }
    }

    void zerarLog_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("erro");
        QTest::newRow("vazio") << QString() << true;
        // Spaces, tabs and line breaks alone count as an empty log, while "\n  linha\n" has a word
        // in it and is cleared without a message.
        QTest::newRow("so brancos e quebras") << QStringLiteral("   \n \n\t ") << true;
        QTest::newRow("com texto") << QStringLiteral("\n  linha\n") << false;
    }

    void zerarLog() {
        QFETCH(QString, texto);
        QFETCH(bool, erro);
        ScriptedMessages msgs;
        // Replaces whatever the window logged while it was opening, so the outcome depends on the
        // row's text alone.
        janela->mmoLog->setPlainText(texto);
        QTest::mouseClick(janela->btnZerarLog, Qt::LeftButton);
        if (erro) {
            QCOMPARE(msgs.requests().size(), 1);
            QCOMPARE(msgs.requests().first().kind, 2);
            QCOMPARE(msgs.requests().first().texto, QStringLiteral("Não há dados no log"));
            QCOMPARE(msgs.requests().first().tempoSeg, 1);
        } else {
            QVERIFY(msgs.requests().isEmpty());
            QVERIFY(janela->mmoLog->toPlainText().isEmpty());
        }
    }

    // The answers are button codes: 6 is yes, 7 is no and 2 is Esc. The menu asks twice and the
    // title bar once, and the first answer other than 6 ends the matter. With {6, 7} the menu asks
    // both questions and the window stays; with {7} the second question never comes. A question
    // that runs out of time is answered 7, so it counts as a no.
    void fechar_data() {
        QTest::addColumn<bool>("peloMenu");
        QTest::addColumn<QList<int>>("respostas");
        QTest::addColumn<QStringList>("perguntas");
        QTest::addColumn<bool>("fechou");
        const QString sistema = QStringLiteral("Fechar o sistema?");
        const QString talvo = QStringLiteral("Fechar o Talvo?");
        QTest::newRow("menu sim sim")
            << true << QList<int>{6, 6} << QStringList{sistema, talvo} << true;
        QTest::newRow("menu sim nao")
            << true << QList<int>{6, 7} << QStringList{sistema, talvo} << false;
        QTest::newRow("menu sim esc")
            << true << QList<int>{6, 2} << QStringList{sistema, talvo} << false;
        QTest::newRow("menu nao") << true << QList<int>{7} << QStringList{sistema} << false;
        QTest::newRow("barra de titulo sim")
            << false << QList<int>{6} << QStringList{talvo} << true;
        QTest::newRow("barra de titulo tempo esgotado")
            << false << QList<int>{7} << QStringList{talvo} << false;
    }

    void fechar() {
        QFETCH(bool, peloMenu);
        QFETCH(QList<int>, respostas);
        QFETCH(QStringList, perguntas);
        QFETCH(bool, fechou);
        ScriptedMessages msgs;
        // Queued before the action because close() runs through the questions before it returns.
        for (int r : respostas)
            msgs.answers.enqueue(r);
        if (peloMenu)
            janela->Sair1->trigger();
        else
            janela->close();
        QStringList feitas;
        for (const MsgRequest &r : msgs.requests()) {
            QCOMPARE(r.kind, 4);
            feitas << r.texto;
        }
        // Comparing whole lists checks the wording, the order and the number of questions in one
        // go, so a question too many fails as well.
        QCOMPARE(feitas, perguntas);
        QCOMPARE(janela->isVisible(), !fechou);
    }

    void recarregarSemChaves() {
        ScriptedMessages msgs;
        // A leftover item, so that the count of zero at the end proves that reloading empties the
        // tree even when there is no key to show.
        janela->treeTables->addTopLevelItem(
            new QTreeWidgetItem(QStringList{QStringLiteral("sobra")}));
        QTest::mouseClick(janela->SpeedButton3, Qt::LeftButton);
        QCOMPARE(msgs.requests().size(), 1);
        QCOMPARE(msgs.requests().first().kind, 2);
        QCOMPARE(msgs.requests().first().texto,
                 QStringLiteral("Vá na seção \"Suas chaves\" e cadastre uma chave Pix primeiro"));
        QCOMPARE(janela->treeTables->topLevelItemCount(), 0);
    }

    // The first start, with no key yet: the tree area and the log say to add one, and the
    // button there opens the keys window on a new key.
    void primeiroPassoSemChaves() {
        ScriptedMessages msgs;
        janela->gTree->ExibirBD();
        QVERIFY(janela->pnPrimeiraChave->isVisible());
        QVERIFY(janela->lbPrimeiraChave->text().contains(QStringLiteral("cadastre")));
        // As the label's buddy, the button is tied to the text beside it, for mnemonics and for
        // assistive technology.
        QCOMPARE(janela->lbPrimeiraChave->buddy(), janela->btnPrimeiraChave);
        QCOMPARE(janela->btnPrimeiraChave->text(), QStringLiteral("Cadastrar chave Pix"));
        QVERIFY(janela->btnPrimeiraChave->focusPolicy() & Qt::TabFocus);
        const QString linha = QStringLiteral("Nenhuma chave Pix cadastrada ainda");
        QCOMPARE(janela->mmoLog->toPlainText().count(linha), 1);
        // The tree may be filled many times while there is no key; the second call shows that the
        // hint in the log is not repeated.
        janela->gTree->ExibirBD();
        QCOMPARE(janela->mmoLog->toPlainText().count(linha), 1); // said once

        QTest::mouseClick(janela->btnPrimeiraChave, Qt::LeftButton);
        QVERIFY(frmChaves && frmChaves->isVisible());
        QCOMPARE(dtm->qryChaves->state(), db::DataSet::State::Insert);
        // The insertion is cancelled before the window closes, so nothing is stored and no
        // question is due; the check for messages at the end covers this step too.
        frmChaves->btnCancelarClick();
        frmChaves->close();
        QTRY_VERIFY(frmChaves.isNull());

        gravarChaves();
        janela->gTree->ExibirBD();
        // Filling the tree again after the first keys exist is what takes the hint away.
        QVERIFY(!janela->pnPrimeiraChave->isVisible());
        QVERIFY(msgs.requests().isEmpty());
    }

    void recarregarComChaves() {
        ScriptedMessages msgs;
        gravarChaves();
        QTest::mouseClick(janela->SpeedButton3, Qt::LeftButton);
        QVERIFY(msgs.requests().isEmpty());
        // One top-level item for each stored key: the two e-mail keys that differ only in case are
        // not merged, and the details do not count here.
        QCOMPARE(janela->treeTables->topLevelItemCount(), 3);
        QVERIFY(!janela->pnPrimeiraChave->isVisible());
    }

    // The same refusal has to come by three routes: 0 clicks the button, 1 presses F3, and 2 calls
    // the hotkey handler directly, which works on systems without a system-wide grab too.
    void faturasSemChaves_data() {
        QTest::addColumn<int>("como");
        QTest::newRow("botao") << 0;
        QTest::newRow("tecla F3") << 1;
        QTest::newRow("mensagem da tecla") << 2;
    }

    void faturasSemChaves() {
        QFETCH(int, como);
        ScriptedMessages msgs;
        if (como == 0) {
            QTest::mouseClick(janela->btnFaturas, Qt::LeftButton);
        } else if (como == 1) {
            janela->activateWindow();
            // Where F3 is an ordinary shortcut, it works only while a window of the program is
            // active.
            QVERIFY(QTest::qWaitForWindowActive(janela));
            apertarF3();
        } else {
            janela->tratarTeclaAtalho(TfrmPrincipal::kIdTeclaAtalho);
        }
        QCOMPARE(msgs.requests().size(), 1);
        QCOMPARE(msgs.requests().first().kind, 2);
        QCOMPARE(msgs.requests().first().texto,
                 QStringLiteral("Para criar uma fatura você precisa ter pelo menos uma chave "
                                "Pix cadastrada"));
    }

    // "Faturas (F3)" opens the list and replaces the window it opened before; F3 adds a further
    // window with a new invoice for the current key, whichever invoice the list is on.
    void faturasPeloBotaoEPelaTecla() {
        ScriptedMessages msgs;
        gravarChaves();
        dtm->fdConnection->scalar(QStringLiteral(
            "INSERT INTO tbfaturas (id_chave, nome_cliente) SELECT id_chave, 'Antiga' "
            "FROM tbchaves WHERE chave = '12345678909'"));
        dtm->qryFaturas->close();
        dtm->qryFaturas->open();
        QVERIFY(dtm->qryChaves->locate(QStringLiteral("chave"), QStringLiteral("ana@exemplo.com")));

        QTest::mouseClick(janela->btnFaturas, Qt::LeftButton);
        QPointer<TfrmFaturas> primeira = frmFaturas.data();
        QVERIFY(primeira);
        QCOMPARE(primeira->parent(), janela);
        QCOMPARE(primeira->CardPanel1->currentWidget(), primeira->cardLista);
        // Opening the list on another key's invoice leaves the current key where it was.
        QCOMPARE(dtm->qryChaves->asString(QStringLiteral("chave")),
                 QStringLiteral("ana@exemplo.com"));
        QVERIFY(janela->mmoLog->toPlainText().endsWith(QStringLiteral("Abriu \"Faturas\"")));
        QTest::mouseClick(janela->btnFaturas, Qt::LeftButton);
        QTRY_VERIFY(primeira.isNull());
        QPointer<TfrmFaturas> segunda = frmFaturas.data();
        QVERIFY(segunda);

        janela->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(janela));
        apertarF3();
        QVERIFY(msgs.requests().isEmpty());
        QPointer<TfrmFaturas> nova = frmFaturas.data();
        // The new window is a third one: the list opened by the button has to survive F3.
        QVERIFY(nova && nova != segunda && segunda);
        QCOMPARE(nova->parent(), janela);
        QCOMPARE(nova->CardPanel1->currentWidget(), nova->cardEdicao);
        QCOMPARE(dtm->qryFaturas->state(), db::DataSet::State::Insert);
        QCOMPARE(nova->dblChave->currentText(), QStringLiteral("ana@exemplo.com"));
        QTRY_VERIFY(nova->edtValor->hasFocus());
        // Typed text, not yet stored, that the second F3 must neither lose nor save.
        QTest::keyClicks(nova->edtValor, QStringLiteral("25"));
        QTest::keyClicks(nova->edtNomeCliente, QStringLiteral("Nova"));

        // F3 again while the invoice is typed: that window comes forward as it was, no other
        // opens and nothing is stored.
        janela->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(janela));
        apertarF3();
        QVERIFY(msgs.requests().isEmpty());
        QCOMPARE(frmFaturas.data(), nova.data());
        QCOMPARE(dtm->qryFaturas->state(), db::DataSet::State::Insert);
        QCOMPARE(nova->CardPanel1->currentWidget(), nova->cardEdicao);
        QCOMPARE(nova->edtValor->text(), QStringLiteral("25"));
        // Still only the 'Antiga' row: the invoice being typed exists in the data set's insertion
        // and not yet in the table.
        QCOMPARE(
            dtm->fdConnection->scalar(QStringLiteral("SELECT count(*) FROM tbfaturas")).toInt(), 1);
        nova->btnSalvarClick();
        QVERIFY(msgs.requests().isEmpty());
        // Read back through the join, to show that the invoice was stored under the key that was
        // current when F3 was pressed.
        QCOMPARE(dtm->fdConnection
                     ->scalar(QStringLiteral(
                         "SELECT c.chave FROM tbfaturas f JOIN tbchaves c ON c.id_chave = "
                         "f.id_chave WHERE f.nome_cliente = 'Nova'"))
                     .toString(),
                 QStringLiteral("ana@exemplo.com"));
    }

    void teclaDeOutroIdentificadorIgnorada() {
        ScriptedMessages msgs;
        janela->tratarTeclaAtalho(TfrmPrincipal::kIdTeclaAtalho + 1);
        // There is no key in this database, so an accepted hotkey would have brought the message
        // that faturasSemChaves() expects. Silence means it was ignored.
        QVERIFY(msgs.requests().isEmpty());
    }

    void tutorialAbreNoNavegador() {
        ScriptedMessages msgs;
        CapturaUrl captura;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &captura, "abrir");
        bool desabilitadoDurante = false;
        // The click below returns only after the pause, so this timer has to fire in the middle of
        // it. If the pause did not process events, the flag would still be false when it is
        // checked.
        QTimer::singleShot(500, this,
                           [&] { desabilitadoDurante = !janela->btnTutoriais->isEnabled(); });
        QTest::mouseClick(janela->btnTutoriais, Qt::LeftButton);
        // Removed before the checks, because a failing check leaves the function at once and the
        // handler must not outlive captura.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

        QCOMPARE(msgs.requests().size(), 1);
        QCOMPARE(msgs.requests().first().kind, 1);
        QCOMPARE(msgs.requests().first().texto,
                 QStringLiteral("O tutorial será aberto no navegador. Aguarde"));
        QCOMPARE(msgs.requests().first().tempoSeg, 1);
        QCOMPARE(captura.urls.size(), 1);
        QVERIFY(desabilitadoDurante); // the wait kept the window responsive
        QVERIFY(janela->btnTutoriais->isEnabled());
    }

    void localDeInstalacaoAbreAPastaDeDados() {
        CapturaUrl captura;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &captura, "abrir");
        janela->Novatabela1->trigger();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(captura.urls.size(), 1);
        // Canonical paths on both sides, since a temporary folder may be reached through a
        // symbolic link and then be spelled in two ways.
        QCOMPARE(QDir(captura.urls.first().toLocalFile()).canonicalPath(),
                 QDir(banco->pasta.path()).canonicalPath());
    }

    void rotuloDeAtualizacaoMostraADica() {
        ScriptedMessages msgs;
        QMouseEvent soltar(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                           Qt::NoButton, Qt::NoModifier);
        // The label acts on the release of the left button, so a release without a press is
        // enough.
        QCoreApplication::sendEvent(janela->lbAtualizacao, &soltar);
        QCOMPARE(msgs.requests().size(), 1);
        const MsgRequest &r = msgs.requests().first();
        QCOMPARE(r.kind, 5);
        QCOMPARE(r.tipId, QStringLiteral("20252403"));
        QCOMPARE(r.altura, 250);
        QVERIFY(r.texto.startsWith(
            QStringLiteral("Atenção: Se você baixou este sistema pela Microsoft Store, deve "
                           "atualiar por lá mesmo. Se baixou pelo site https://")));
        QVERIFY(r.texto.endsWith(QStringLiteral(", pode atualizar por aqui mesmo")));
    }

    // The tip is followed by the update's own question; "Não" ends it there.
    void rotuloDeAtualizacaoComecaAAtualizacao() {
        ScriptedMessages msgs;
        // 7 is the no, as in fechar(), and it is given to the question that follows the tip.
        msgs.answers << 7;
        TfrmUpdateApps atualizacao;
        QSignalSpy encerrar(&atualizacao, &TfrmUpdateApps::encerrarPrograma);
        QTest::mouseClick(janela->lbAtualizacao, Qt::LeftButton);
        // The question may come after the click has returned, so both requests are waited for
        // before they are read by position.
        QTRY_COMPARE(msgs.requests().size(), 2);
        QCOMPARE(msgs.requests()[0].kind, 5);
        QCOMPARE(msgs.requests()[1].kind, 4);
        QCOMPARE(msgs.requests()[1].texto, QStringLiteral("Podemos começar a atualização?"));
        QVERIFY(!atualizacao.isVisible());
        // After a no, the update window stays hidden and the program is not asked to end.
        QCOMPARE(encerrar.count(), 0);
    }

    void novaVersaoMostraABarra() {
        QVERIFY(janela->pnUpdate->isHidden());
        // The signal is all that the window reacts to, so the test needs no real check for a new
        // version.
        emit dtm->atualizacaoDisponivel();
        QVERIFY(janela->pnUpdate->isVisible());
    }

    void pausarSegundosProcessaMensagens_data() {
        QTest::addColumn<double>("segundos");
        QTest::addColumn<bool>("processa");
        QTest::newRow("0") << 0.0 << false;
        // The pause is cut into whole steps and the fraction is dropped: 0.05 gives none, so
        // events are not processed at all, while 0.2 gives at least one. Zero and negative values
        // give none either.
        QTest::newRow("0.05 trunca para nenhum passo") << 0.05 << false;
        QTest::newRow("negativo") << -2.0 << false;
        QTest::newRow("0.2") << 0.2 << true;
        QTest::newRow("1") << 1.0 << true;
        QTest::newRow("1.5") << 1.5 << true;
    }

    void pausarSegundosProcessaMensagens() {
        QFETCH(double, segundos);
        QFETCH(bool, processa);
        bool rodou = false;
        // A timer of zero milliseconds runs as soon as events are processed, so the flag tells
        // whether the pause did that, without measuring time.
        QTimer::singleShot(0, this, [&] { rodou = true; });
        janela->pausarSegundos(segundos);
        QCOMPARE(rodou, processa);
        // In the rows without a step the timer is still pending; it is let run here because it
        // writes to a local variable of this function.
        QTRY_VERIFY(rodou);
    }
};

// Widgets need a QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TestPrincipal)
#include "tst_principal.moc"
