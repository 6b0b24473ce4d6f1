/*
 * Exercises the message window TfrmMsg directly, through the free functions that open it, and
 * through the tip file that remembers which tips are hidden. While a ScriptedMessages object is
 * alive the free functions hand it their requests; otherwise they run a real modal window. Results
 * are numbers: 6 for a click on the left button, 7 for the right button or a timeout, 2 for
 * dismissal and 1 for Enter.
 */
#include "PastaDeDados.h"
#include "shell/unFrmMsg.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

class TstMsg : public QObject {
    Q_OBJECT
    std::unique_ptr<PastaDeDados> m_dir;
    QString tipFile() const { return m_dir->path() + u"/tipfile.txt"_s; }
    // Replaces the whole file. The QFile destructor closes it, so the content is on disk when the
    // helper returns.
    void gravarTips(const QByteArray &conteudo) {
        QFile f(tipFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
    // The marker text keeps a missing file distinct from an empty one in comparisons.
    QByteArray lerTips() {
        QFile f(tipFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<sem arquivo>");
    }

private slots:
    // QTest calls this before each test function and each data row, so no row sees the tip file of
    // another. A presenter left registered would swallow messages meant for real windows, hence
    // the check.
    void init() {
        m_dir = std::make_unique<PastaDeDados>();
        QVERIFY(messagePresenter() == nullptr);
    }

    void janelaProjetada();
    void tipos_data();
    void tipos();
    void tipoForaDaFaixaMantemLegenda();
    void quebraDeLinhaEmQualquerCaixa();
    void resultados_data();
    void resultados();
    void fechamentoAutomaticoDa7();
    void rolagemComARoda();
    void dicaConformeOArquivo_data();
    void dicaConformeOArquivo();
    void marcarEDesmarcarADica();
    void arquivoDeDicasIlegivel();
    void apresentadorRoteirizado();
    void funcoesAbremJanelaModal();
};

void TstMsg::janelaProjetada() {
    TfrmMsg frm;
    QCOMPARE(frm.size(), QSize(740, 249));
    QVERIFY(frm.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(frm.parentWidget() == nullptr);
    QCOMPARE(frm.btnCancelar->text(), u"&Cancelar"_s);
    QCOMPARE(frm.ckbHide->text(), u"Não exibir mais essa mensagem"_s);
    QCOMPARE(frm.pnEsquerda->maximumWidth(), 146);
    QCOMPARE(frm.lbMsg->minimumWidth(), 550);
    QVERIFY(frm.lbMsg->wordWrap());
    QCOMPARE(frm.lbMsg->font().pixelSize(), 16);
    QCOMPARE(frm.lbMsg->palette().color(QPalette::WindowText), QColor(96, 96, 96));
    QCOMPARE(frm.btnOk->width(), 111);
    QCOMPARE(frm.btnCancelar->width(), 114);
    QVERIFY(!frm.btnOk->icon().isNull() && !frm.btnCancelar->icon().isNull());
    QCOMPARE(frm.btnOk->cursor().shape(), Qt::PointingHandCursor);
    // The six kind pictures are distinct 80x80 drawings.
    QCOMPARE(frm.imgs.size(), 6);
    // Each picture is compared with those before it, 15 pairs in all, so two kinds cannot share a
    // drawing unnoticed.
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(frm.imgs[i].size(), QSize(80, 80));
        for (int k = 0; k < i; ++k)
            QVERIFY(frm.imgs[i].toImage() != frm.imgs[k].toImage());
    }
}

// Kind 4 is the only question: it alone shows the right button and renames the left one.
void TstMsg::tipos_data() {
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("legenda");
    QTest::addColumn<QString>("esquerdo");
    QTest::addColumn<bool>("direitoVisivel");
    QTest::newRow("1") << 1 << u"Informação"_s << u"Ok"_s << false;
    QTest::newRow("2") << 2 << u"Erro"_s << u"Ok"_s << false;
    QTest::newRow("3") << 3 << u"Aviso"_s << u"Ok"_s << false;
    QTest::newRow("4") << 4 << u"Pergunta"_s << u"&Sim"_s << true;
    QTest::newRow("5") << 5 << u"Dica"_s << u"Ok"_s << false;
    QTest::newRow("6") << 6 << u"Ajuda"_s << u"Ok"_s << false;
}

void TstMsg::tipos() {
    QFETCH(int, tipo);
    QFETCH(QString, legenda);
    QFETCH(QString, esquerdo);
    QFETCH(bool, direitoVisivel);
    TfrmMsg frm;
    // A window prepared before as a question must not keep its "Não" button.
    frm.exibirMensagem(u"antes"_s, 4, 0);
    // Forced visible so that the isHidden check below proves exibirMensagem hides it for an
    // ordinary message.
    frm.ckbHide->setVisible(true);
    frm.exibirMensagem(u"texto"_s, tipo, 0);
    QCOMPARE(frm.windowTitle(), legenda);
    QCOMPARE(frm.btnOk->text(), esquerdo);
    // The form is never shown here, so isVisible would be false for any child; isHidden tells what
    // was set explicitly.
    QCOMPARE(!frm.btnCancelar->isHidden(), direitoVisivel);
    if (direitoVisivel) {
        QCOMPARE(frm.btnCancelar->text(), u"&Não"_s);
        // Alt+S and Alt+N answer the question.
        QCOMPARE(frm.btnOk->shortcut(), QKeySequence(Qt::ALT | Qt::Key_S));
        QCOMPARE(frm.btnCancelar->shortcut(), QKeySequence(Qt::ALT | Qt::Key_N));
    }
    QVERIFY(frm.ckbHide->isHidden());
    QCOMPARE(frm.lbMsg->text(), u"texto"_s);
    // Kinds count from 1 and imgs from 0, so kind 4 shows imgs[3].
    QCOMPARE(frm.imgTipo->pixmap().toImage(), frm.imgs[tipo - 1].toImage());
    // A time of 0 means no automatic closing.
    QVERIFY(!frm.tmFechar->isActive());
}

// Kind 9 has no caption of its own: the title stays "Erro" from the kind 2 message before it,
// while the picture is cleared and the left button reads "Ok".
void TstMsg::tipoForaDaFaixaMantemLegenda() {
    TfrmMsg frm;
    frm.exibirMensagem(u"a"_s, 2, 0);
    frm.exibirMensagem(u"b"_s, 9, 0);
    QCOMPARE(frm.windowTitle(), u"Erro"_s);
    QVERIFY(frm.imgTipo->pixmap().isNull());
    QCOMPARE(frm.btnOk->text(), u"Ok"_s);
}

void TstMsg::quebraDeLinhaEmQualquerCaixa() {
    TfrmMsg frm;
    // The text holds a backslash followed by a letter, not a real line break. Both \n and \N are
    // converted, and \x stays as written.
    frm.exibirMensagem(u"um\\ndois\\Ntrês \\x"_s, 1, 0);
    QCOMPARE(frm.lbMsg->text(), u"um\ndois\ntrês \\x"_s);
}

// The way of closing matters as much as the button: a click on Ok gives 6 but Enter gives 1, and
// Esc gives 2 even for a question.
void TstMsg::resultados_data() {
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("acao");
    QTest::addColumn<int>("resultado"); // -1: the window stays open

    QTest::newRow("Ok") << 1 << u"ok"_s << 6;
    QTest::newRow("Sim") << 4 << u"ok"_s << 6;
    QTest::newRow("Não") << 4 << u"cancelar"_s << 7;
    QTest::newRow("Esc informação") << 1 << u"esc"_s << 2;
    QTest::newRow("Esc pergunta") << 4 << u"esc"_s << 2;
    QTest::newRow("Enter informação") << 1 << u"enter"_s << 1;
    QTest::newRow("Enter no botão Ok") << 3 << u"enter-botao"_s << 1;
    QTest::newRow("Enter do teclado numérico") << 6 << u"enter-num"_s << 1;
    // Enter does not answer a question, not even with the focus on the "Sim" button, so a stray
    // key press cannot confirm something.
    QTest::newRow("Enter pergunta") << 4 << u"enter"_s << -1;
    QTest::newRow("Enter pergunta no botão Sim") << 4 << u"enter-botao"_s << -1;
    QTest::newRow("fechar pela barra") << 4 << u"fechar"_s << 2;
}

void TstMsg::resultados() {
    QFETCH(int, tipo);
    QFETCH(QString, acao);
    QFETCH(int, resultado);
    TfrmMsg frm;
    frm.exibirMensagem(u"Deseja continuar?"_s, tipo, 0);
    // The spy is connected before the window is shown, so no finished signal can be missed.
    QSignalSpy fim(&frm, &QDialog::finished);
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    // Focus and key handling depend on the window being active, so the test waits for that before
    // acting.
    frm.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frm));

    if (acao == u"ok")
        QTest::mouseClick(frm.btnOk, Qt::LeftButton);
    else if (acao == u"cancelar")
        QTest::mouseClick(frm.btnCancelar, Qt::LeftButton);
    else if (acao == u"esc")
        QTest::keyClick(&frm, Qt::Key_Escape);
    else if (acao == u"enter")
        QTest::keyClick(&frm, Qt::Key_Return);
    else if (acao == u"enter-num")
        QTest::keyClick(&frm, Qt::Key_Enter, Qt::KeypadModifier);
    else if (acao == u"enter-botao") {
        // The key goes to the button itself, which checks that the button does not turn Enter into
        // a click with result 6.
        frm.btnOk->setFocus();
        QTest::keyClick(frm.btnOk, Qt::Key_Return);
    } else if (acao == u"fechar")
        frm.close();

    if (resultado < 0) {
        QCOMPARE(fim.count(), 0);
        QVERIFY(frm.isVisible());
    } else {
        // Exactly one signal: a path that finished the dialog twice would fail here.
        QCOMPARE(fim.count(), 1);
        QCOMPARE(fim.at(0).at(0).toInt(), resultado);
        QCOMPARE(frm.result(), resultado);
        QVERIFY(!frm.isVisible());
    }
}

void TstMsg::fechamentoAutomaticoDa7() {
    TfrmMsg frm;
    frm.exibirMensagem(u"Pergunta sem resposta"_s, 4, 2);
    // The last argument of exibirMensagem is in seconds, the timer interval in milliseconds.
    QCOMPARE(frm.tmFechar->interval(), 2000);
    QSignalSpy fim(&frm, &QDialog::finished);
    frm.show();
    // The re-raise one second after creation must leave the window on screen.
    QTest::qWait(1300);
    QVERIFY(!frm.tmTopo->isActive());
    QVERIFY(frm.isVisible());
    QCOMPARE(fim.count(), 0);
    // 3000 ms is only an upper limit; the wait ends as soon as the signal arrives.
    QVERIFY(fim.wait(3000));
    QCOMPARE(fim.at(0).at(0).toInt(), 7);
    QVERIFY(!frm.tmFechar->isActive());
}

void TstMsg::rolagemComARoda() {
    TfrmMsg frm;
    QStringList linhas;
    for (int i = 0; i < 80; ++i)
        linhas << u"Linha %1 de uma mensagem comprida"_s.arg(i);
    frm.exibirMensagem(linhas.join(u"\\n"_s), 6, 0);
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    QScrollBar *sb = frm.sbMsg->verticalScrollBar();
    // Leaves enough range for the small steps below not to be clipped at the bottom.
    QVERIFY(sb->maximum() > 100);
    QCOMPARE(sb->value(), 0);

    // Sends the wheel event to the label, as if the pointer were over the text, and returns
    // whether it was accepted. An event left unaccepted would go on to the parent widgets.
    auto roda = [&](int delta) {
        const QPointF pos(10, 10);
        QWheelEvent ev(pos, frm.lbMsg->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(frm.lbMsg, &ev);
        return ev.isAccepted();
    };
    QVERIFY(roda(-120)); // one notch down
    // Ten wheel units move one pixel: 120 gives 12.
    QCOMPARE(sb->value(), 12);
    roda(-35);
    // 35 units give 3, the fraction being dropped, so 12 becomes 15.
    QCOMPARE(sb->value(), 15);
    roda(240);
    QCOMPARE(sb->value(), 0); // never above the top
    // 200 notches ask for 2400 pixels, and the bar must stop at its maximum.
    for (int i = 0; i < 200; ++i)
        roda(-120);
    QCOMPARE(sb->value(), sb->maximum());

    // Entering the label gives the scroll box the focus.
    QApplication::setActiveWindow(&frm);
    // The event is built by hand because the real pointer does not move. hasFocus also needs the
    // window to be active, hence the activation before it.
    QEnterEvent entra(QPointF(5, 5), QPointF(5, 5), frm.lbMsg->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(frm.lbMsg, &entra);
    QVERIFY(frm.sbMsg->hasFocus());
}

// Only a value of exactly "true" hides the tip. A missing file, a missing identifier, "True " with
// its capital and space, or malformed lines all leave it showing.
void TstMsg::dicaConformeOArquivo_data() {
    QTest::addColumn<QByteArray>("arquivo"); // "-" = no file
    QTest::addColumn<bool>("exibe");
    QTest::newRow("sem arquivo") << QByteArray("-") << true;
    QTest::newRow("true") << QByteArray("outra=true\ndica1=true\n") << false;
    QTest::newRow("true com CRLF") << QByteArray("dica1=true\r\n") << false;
    QTest::newRow("false") << QByteArray("dica1=false\n") << true;
    QTest::newRow("ausente") << QByteArray("outra=true\n") << true;
    QTest::newRow("valor não exato") << QByteArray("dica1=True \n") << true;
    QTest::newRow("linhas lixo") << QByteArray("lixo\n\n=true\ndica1\n") << true;
    // Edited by hand and saved as UTF-16: the byte-order mark says how to read it.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QTest::newRow("UTF-16 com BOM")
        << QByteArray(utf16(u"outra=false\r\ndica1=true\r\n"_s)) << false;
}

void TstMsg::dicaConformeOArquivo() {
    QFETCH(QByteArray, arquivo);
    QFETCH(bool, exibe);
    if (arquivo != "-")
        gravarTips(arquivo);
    TfrmMsg frm;
    // showTip returns whether the tip should be shown and, when it should, prepares the window for
    // it.
    QCOMPARE(frm.showTip(u"dica1"_s, u"Use F3"_s, 5), exibe);
    if (exibe) {
        QCOMPARE(frm.gTipID, u"dica1"_s);
        QVERIFY(!frm.ckbHide->isHidden());
        QVERIFY(!frm.ckbHide->isChecked());
        QCOMPARE(frm.windowTitle(), u"Dica"_s);
        QCOMPARE(frm.lbMsg->text(), u"Use F3"_s);
    }

    // The same file is now judged through the free function: a hidden tip must not even produce a
    // request.
    ScriptedMessages s;
    mostrarDica(u"dica1"_s, u"Use F3"_s, 300);
    QCOMPARE(s.requests().size(), exibe ? 1 : 0);
    if (exibe) {
        QCOMPARE(s.requests()[0].kind, 5);
        QCOMPARE(s.requests()[0].tipId, u"dica1"_s);
        QCOMPARE(s.requests()[0].altura, 300);
    }
    // Looking does not write.
    if (arquivo == "-")
        QVERIFY(!QFile::exists(tipFile()));
}

// The identifier is matched without regard to case, and the line is rewritten with the caller's
// spelling: DICA1=false becomes dica1=true in the same position.
void TstMsg::marcarEDesmarcarADica() {
    gravarTips("lixo sem igual\nantes=true\nDICA1=false\ndepois=false\n");
    TfrmMsg frm;
    QVERIFY(frm.showTip(u"dica1"_s, u"texto"_s, 5));
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));

    QTest::mouseClick(frm.ckbHide, Qt::LeftButton);
    QVERIFY(frm.ckbHide->isChecked());
    // Written at the click, before the window closes; the other lines stay as they were.
    QCOMPARE(lerTips(), QByteArray("lixo sem igual\nantes=true\ndica1=true\ndepois=false\n"));
    // The new value is honoured at once, by the same window that wrote it.
    QVERIFY(!frm.showTip(u"dica1"_s, u"texto"_s, 5));

    // Unticking writes false and keeps the line instead of removing it.
    QTest::mouseClick(frm.ckbHide, Qt::LeftButton);
    QCOMPARE(lerTips(), QByteArray("lixo sem igual\nantes=true\ndica1=false\ndepois=false\n"));

    // A new identifier is added at the end; a missing file is created.
    frm.updateTip(u"nova"_s, false);
    QVERIFY(lerTips().endsWith("depois=false\nnova=true\n"));
    QFile::remove(tipFile());
    frm.updateTip(u"x"_s, true);
    QCOMPARE(lerTips(), QByteArray("x=false\n"));
}

void TstMsg::arquivoDeDicasIlegivel() {
    // A folder where the file should be: neither readable nor writable as a file.
    QVERIFY(QDir().mkpath(tipFile()));
    TfrmMsg frm;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, frm.showTip(u"d"_s, u"t"_s, 5));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, frm.updateTip(u"d"_s, false));
    ScriptedMessages s;
    // The exception leaves before anything is handed to the presenter, so the request list stays
    // empty.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, mostrarDica(u"d"_s, u"t"_s, 0));
    QVERIFY(s.requests().isEmpty());
}

void TstMsg::apresentadorRoteirizado() {
    {
        ScriptedMessages s;
        // Only questions take answers from the queue: the information message before p1 consumes
        // none, so p1 gets 7, p2 gets 2 and p3 finds it empty.
        s.answers << 7 << 2;
        mostrarInformacao(u"info"_s, 1);
        QCOMPARE(perguntar(u"p1"_s), 7);
        mostrarErro(u"erro"_s);
        QCOMPARE(perguntar(u"p2"_s, 3), 2);
        QCOMPARE(perguntar(u"p3"_s), 6); // empty queue: "Sim"
        mostrarAviso(u"aviso"_s);
        mostrarAjuda(u"ajuda"_s, 0, 500);
        mostrarRelatorioErro(u"falhou"_s);
        {
            // The inner presenter takes over while it lives. When it is destroyed the outer one is
            // active again, which is why "depois" lands in s and "interno" does not.
            ScriptedMessages interno;
            mostrarErro(u"interno"_s);
            QCOMPARE(interno.requests().size(), 1);
        }
        mostrarErro(u"depois"_s);

        const QList<MsgRequest> &r = s.requests();
        QCOMPARE(r.size(), 9);
        // Kinds in call order; mostrarRelatorioErro is recorded as 0, outside the six window
        // kinds.
        const QList<int> tipos{1, 4, 2, 4, 4, 3, 6, 0, 2};
        for (int i = 0; i < r.size(); ++i)
            QCOMPARE(r[i].kind, tipos[i]);
        QCOMPARE(r[0].tempoSeg, 1);
        QCOMPARE(r[3].texto, u"p2"_s);
        QCOMPARE(r[3].tempoSeg, 3);
        QCOMPARE(r[6].altura, 500);
        QCOMPARE(r[7].texto, u"falhou"_s);
        QCOMPARE(r[8].texto, u"depois"_s);
    }
    // With the outer presenter gone, none may remain registered.
    QVERIFY(messagePresenter() == nullptr);
}

void TstMsg::funcoesAbremJanelaModal() {
    // Without a presenter the functions show a real modal window; drive it from a timer.
    QString legenda;
    int altura = 0;
    // mostrarAjuda blocks until its window closes, so the click has to be scheduled beforehand and
    // runs inside the modal event loop.
    QTimer::singleShot(50, this, [&] {
        auto *frm = qobject_cast<TfrmMsg *>(QApplication::activeModalWidget());
        QVERIFY(frm);
        // Title and height are copied out here because the window no longer exists once the call
        // has returned.
        legenda = frm->windowTitle();
        altura = frm->height();
        QTest::mouseClick(frm->btnOk, Qt::LeftButton);
    });
    mostrarAjuda(u"ajuda"_s, 0, 400);
    QCOMPARE(legenda, u"Ajuda"_s);
    QCOMPARE(altura, 400);

    QTimer::singleShot(50, this, [&] {
        auto *frm = qobject_cast<TfrmMsg *>(QApplication::activeModalWidget());
        QVERIFY(frm);
        QTest::mouseClick(frm->btnCancelar, Qt::LeftButton);
    });
    QCOMPARE(perguntar(u"Deseja sair?"_s), 7);

    // No answer: the question closes by itself with 7.
    QCOMPARE(perguntar(u"Sem resposta"_s, 1), 7);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // Counts hidden windows too: the functions must destroy their window, not just close it.
    const auto janelas = QApplication::topLevelWidgets();
    QCOMPARE(std::count_if(janelas.begin(), janelas.end(),
                           [](QWidget *w) { return qobject_cast<TfrmMsg *>(w) != nullptr; }),
             0);
}

QTEST_MAIN(TstMsg)
#include "tst_msg.moc"
