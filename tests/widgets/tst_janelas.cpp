/*
 * Checks where work windows open, which widget gets the focus, what Enter does on a focused button
 * and how focus returns after a modal dialog. The Enter handling is installed once on the
 * application, so it is in force in every test here. Tests leave their heap windows to cleanup,
 * which runs after each of them, even when a check fails. Activation and focus arrive
 * asynchronously from the window system, so tests wait for them before sending keys or comparing
 * pictures.
 */
#include "widgets/EnterNoBotao.h"
#include "widgets/JanelaAberta.h"
#include "widgets/LembrarFoco.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// A small work window as the program builds them: a title, a glyph button kept out of the
// Tab order, then its fields and a flat button.
struct Janela : QWidget {
    QLabel *titulo;
    QToolButton *glifo;
    QLineEdit *campo1;
    QLineEdit *campo2;
    QPushButton *botao;

    // Qt::Window keeps the widget a top-level window even with an owner; without it an owned one
    // would be drawn inside its owner.
    explicit Janela(QWidget *dono = nullptr) : QWidget(dono, Qt::Window) {
        auto *lay = new QVBoxLayout(this);
        titulo = new QLabel(QStringLiteral("Título"), this);
        glifo = new QToolButton(this);
        glifo->setFocusPolicy(Qt::NoFocus);
        campo1 = new QLineEdit(this);
        campo2 = new QLineEdit(this);
        botao = new QPushButton(QStringLiteral("Copiar"), this);
        botao->setFlat(true);
        // The casts give the braced list a single element type, which the loop needs to deduce it.
        for (QWidget *w : {static_cast<QWidget *>(titulo), static_cast<QWidget *>(glifo),
                           static_cast<QWidget *>(campo1), static_cast<QWidget *>(campo2),
                           static_cast<QWidget *>(botao)})
            lay->addWidget(w);
        // One fixed size for all, so windows opened at the same spot would cover each other
        // exactly.
        setFixedSize(400, 300);
    }
};

} // namespace

class TestJanelas : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { instalarEnterNoBotao(qApp); }

    void cleanup() {
        // Owned windows go with their owners.
        QList<QPointer<QWidget>> janelas;
        // Collected before anything is deleted, since deleting an owner also destroys the windows
        // it owns. Their QPointer then turns null and the loop below skips them.
        for (QWidget *w : QApplication::topLevelWidgets())
            janelas << w;
        for (const QPointer<QWidget> &w : janelas) {
            // Owned windows are left to their owners. Deleting is right only for heap windows, so
            // a test that puts one on the stack must let it go out of scope before it ends.
            if (w && !w->parentWidget())
                delete w.data();
        }
    }

    void posicaoEmCascata_data() {
        QTest::addColumn<QList<QPoint>>("ocupados");
        QTest::addColumn<QPoint>("esperado");
        // Area 1000 x 800 at (0,0); window 400 x 300: centred at (300,250).
        QTest::newRow("livre") << QList<QPoint>{} << QPoint(300, 250);
        // Windows away from the centre do not push the new one aside.
        QTest::newRow("outra longe") << QList<QPoint>{{0, 0}, {600, 500}} << QPoint(300, 250);
        // One step of 32 in both directions: 300 + 32 = 332 and 250 + 32 = 282.
        QTest::newRow("centro tomado") << QList<QPoint>{{300, 250}} << QPoint(332, 282);
        // Six pixels off still counts as taken, and the step is measured from the centre, not from
        // the other window.
        QTest::newRow("quase o centro") << QList<QPoint>{{306, 244}} << QPoint(332, 282);
        QTest::newRow("dois em cascata")
            << QList<QPoint>{{300, 250}, {332, 282}} << QPoint(364, 314);
        // Stepping on would leave the area: the cascade starts again at the corner.
        QTest::newRow("sem espaco") << QList<QPoint>{{300, 250}, {332, 282}, {364, 314}, {396, 346},
                                                     {428, 378}, {460, 410}, {492, 442}, {524, 474}}
                                    << QPoint(0, 0);
    }

    void posicaoEmCascata() {
        QFETCH(QList<QPoint>, ocupados);
        QFETCH(QPoint, esperado);
        // The leading :: reaches the function under test, which this method's name would otherwise
        // hide. In the last row the step after (524, 474) is (556, 506): 506 + 300 = 806 passes
        // the height of 800, hence the corner.
        QCOMPARE(::posicaoEmCascata(QRect(0, 0, 1000, 800), QSize(400, 300), ocupados, 32),
                 esperado);
    }

    void janelaMaiorQueATelaFicaNoCanto() {
        // Centring would give (300 - 400) / 2 = -50 in both directions and put the title bar off
        // the screen.
        QCOMPARE(::posicaoEmCascata(QRect(0, 0, 300, 200), QSize(400, 300), {}, 32), QPoint(0, 0));
    }

    void abertaVemAtivaComFocoNoPrimeiroCampo() {
        auto *dono = new Janela;
        mostrarJanelaAberta(dono);
        QVERIFY(QTest::qWaitForWindowActive(dono));
        // Moves the focus off the owner's first field, so the owner and the new window do not
        // start alike.
        dono->botao->setFocus();

        auto *nova = new Janela(dono);
        // The title and the glyph button come first in the window, but neither takes the focus by
        // Tab.
        QCOMPARE(primeiroCampo(nova), nova->campo1);
        mostrarJanelaAberta(nova, dono);
        QVERIFY(nova->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), nova);
        QTRY_COMPARE(QApplication::focusWidget(), nova->campo1);

        // Same size, same place: the twin would hide the first one exactly.
        QCOMPARE(nova->pos(), dono->pos() + QPoint(32, 32));
        auto *terceira = new Janela(dono);
        mostrarJanelaAberta(terceira, dono);
        // Two steps of 32, past both the owner and the second window.
        QCOMPARE(terceira->pos(), dono->pos() + QPoint(64, 64));
    }

    void janelaQueEscolheuOFocoMantem() {
        auto *dono = new Janela;
        mostrarJanelaAberta(dono);
        auto *nova = new Janela(dono);
        // Set before the window is shown: Qt remembers the choice and applies it on activation.
        // campo2 is not the first field, so an override would be seen.
        nova->campo2->setFocus();
        mostrarJanelaAberta(nova);
        QTRY_COMPARE(QApplication::activeWindow(), nova);
        QTRY_COMPARE(QApplication::focusWidget(), nova->campo2);
    }

    void enterPressionaOBotaoComFoco_data() {
        QTest::addColumn<bool>("ferramenta");
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("modificadores");
        QTest::addColumn<int>("cliques");
        QTest::newRow("Enter") << false << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
        QTest::newRow("Enter do teclado numérico")
            << false << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
        QTest::newRow("Enter num botão de ferramenta")
            << true << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
        QTest::newRow("Espaço continua") << false << int(Qt::Key_Space) << int(Qt::NoModifier) << 1;
        QTest::newRow("Ctrl+Enter não")
            << false << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
    }

    void enterPressionaOBotaoComFoco() {
        QFETCH(bool, ferramenta);
        QFETCH(int, tecla);
        QFETCH(int, modificadores);
        QFETCH(int, cliques);
        auto *janela = new Janela;
        // Back in the Tab order, as a button reached by keyboard. Which widget opening the window
        // picks does not matter, because the test sets the focus itself.
        janela->glifo->setFocusPolicy(Qt::TabFocus);
        mostrarJanelaAberta(janela);
        QVERIFY(QTest::qWaitForWindowActive(janela));
        QAbstractButton *botao = ferramenta ? static_cast<QAbstractButton *>(janela->glifo)
                                            : static_cast<QAbstractButton *>(janela->botao);
        botao->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(botao->hasFocus());
        // Created after the focus is in place, so it counts only clicks caused by the key.
        QSignalSpy clicou(botao, &QAbstractButton::clicked);
        QTest::keyClick(botao, Qt::Key(tecla), Qt::KeyboardModifiers(modificadores));
        QCOMPARE(clicou.size(), cliques);
    }

    void botaoPlanoMostraOFoco() {
        auto *janela = new Janela;
        mostrarJanelaAberta(janela);
        QVERIFY(QTest::qWaitForWindowActive(janela));
        // Styles may draw the focus mark only after keyboard navigation; this attribute tells them
        // it has happened.
        janela->setAttribute(Qt::WA_KeyboardFocusChange);
        janela->campo1->setFocus();
        QTRY_VERIFY(!janela->botao->hasFocus());
        // Taken once the focus has left the button, as the picture to compare with.
        const QImage sem = janela->botao->grab().toImage();
        janela->botao->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(janela->botao->hasFocus());
        QVERIFY(janela->botao->grab().toImage() != sem);
        janela->campo1->setFocus(Qt::TabFocusReason);
        // Whatever is done to show the focus must be undone when it leaves: the button ends flat
        // again.
        QTRY_VERIFY(janela->botao->isFlat());
    }

    void enterNaoMarcaCaixaNemMudaDialogos() {
        // A check box keeps Enter for its window.
        auto *janela = new Janela;
        auto *caixa = new QCheckBox(QStringLiteral("Mostrar"), janela);
        janela->layout()->addWidget(caixa);
        mostrarJanelaAberta(janela);
        QVERIFY(QTest::qWaitForWindowActive(janela));
        caixa->setFocus();
        QTRY_VERIFY(caixa->hasFocus());
        QTest::keyClick(caixa, Qt::Key_Return);
        QVERIFY(!caixa->isChecked());

        // In a dialog Enter stays the dialog's: a button that is not a default one lets the
        // key through to it.
        QDialog dlg;
        auto *lay = new QVBoxLayout(&dlg);
        auto *sim = new QPushButton(QStringLiteral("&Sim"), &dlg);
        // Buttons in a dialog are auto-default unless told otherwise, and Qt itself would then
        // press the focused one on Enter.
        sim->setAutoDefault(false);
        lay->addWidget(sim);
        QSignalSpy clicou(sim, &QAbstractButton::clicked);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        sim->setFocus();
        QTRY_VERIFY(sim->hasFocus());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Asks the function directly first; the key click below then goes through the whole event
        // path.
        QVERIFY(!enterPressionaBotao(sim, &enter));
        QTest::keyClick(sim, Qt::Key_Return);
        QCOMPARE(clicou.size(), 0);
    }

    void focoVoltaDepoisDeUmaJanelaModal() {
        auto *janela = new Janela;
        mostrarJanelaAberta(janela);
        QVERIFY(QTest::qWaitForWindowActive(janela));
        janela->campo2->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), janela->campo2);
        auto *outra = new Janela;
        {
            // Declared before the dialog, so it is destroyed after it: the focus is put back when
            // the block ends, with the modal window already gone.
            LembrarFoco lembrar;
            QDialog modal;
            // exec() blocks, so the dialog has to be accepted from a timer that fires inside its
            // loop.
            QTimer::singleShot(0, &modal, [&modal] {
                QVERIFY(QTest::qWaitForWindowActive(&modal));
                modal.accept();
            });
            modal.exec();
            // Meanwhile another window came forward, as a window manager may choose.
            outra->show();
            outra->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), outra);
        }
        // outra was active when the block ended, so only LembrarFoco can have brought janela back.
        QTRY_COMPARE(QApplication::activeWindow(), janela);
        QTRY_COMPARE(QApplication::focusWidget(), janela->campo2);
    }
};

QTEST_MAIN(TestJanelas)
#include "tst_janelas.moc"
