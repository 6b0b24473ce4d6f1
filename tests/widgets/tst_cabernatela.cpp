// Windows laid out at 100 % and shown at a larger scale fit the usable area of the screen: they
// shrink as far as their layout lets them and move inside it; where the layout cannot shrink
// enough, the contents scroll; a window with no layout to scroll that is still too large starts
// at the area's top left corner, so that its title bar stays reachable.
#include "widgets/CaberNaTela.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

struct Janela {
    QDialog dialogo;
    QLabel *conteudo = nullptr;
    Janela(QSize minimo, bool comLayout) {
        if (!comLayout) {
            dialogo.setMinimumSize(minimo);
            return;
        }
        auto *layout = new QVBoxLayout(&dialogo);
        conteudo = new QLabel(QStringLiteral("conteúdo"));
        conteudo->setObjectName(QStringLiteral("lbConteudo"));
        conteudo->setMinimumSize(minimo);
        layout->addWidget(conteudo);
    }
};

QString texto(const QRect &r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestCaberNaTela : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { instalarCaberNaTela(qApp); }

    void caberNaTela_data() {
        QTest::addColumn<QRect>("antes"); // where and how large the window would open
        QTest::addColumn<QSize>("minimo");
        QTest::addColumn<bool>("comLayout");
        QTest::addColumn<bool>("rola");
        // At 150 % a 760 x 574 window opens at 1140 x 861 on a 1366 x 768 screen.
        QTest::newRow("alta demais") << QRect(40, 10, 700, 900) << QSize(200, 100) << true << false;
        QTest::newRow("grande demais")
            << QRect(0, 0, 2000, 1500) << QSize(200, 100) << true << false;
        QTest::newRow("fora da tela")
            << QRect(700, 500, 300, 200) << QSize(100, 100) << true << false;
        QTest::newRow("cabe como está")
            << QRect(100, 100, 300, 200) << QSize(100, 100) << true << false;
        QTest::newRow("o layout não encolhe")
            << QRect(50, 50, 700, 900) << QSize(300, 850) << true << true;
        QTest::newRow("sem layout para rolar")
            << QRect(50, 50, 1200, 300) << QSize(1100, 100) << false << false;
    }
    void caberNaTela() {
        QFETCH(QRect, antes);
        QFETCH(QSize, minimo);
        QFETCH(bool, comLayout);
        QFETCH(bool, rola);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(area.width() < 1100 && area.height() < 850); // the offscreen screen: 800 x 600

        Janela j(minimo, comLayout);
        j.dialogo.setGeometry(antes);
        j.dialogo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&j.dialogo));
        const QRect depois = j.dialogo.frameGeometry();
        auto *rolagem = j.dialogo.findChild<QScrollArea *>();
        QCOMPARE(rolagem != nullptr, rola);
        if (rola) {
            // The same widget, under its name, reached by scrolling.
            QCOMPARE(j.dialogo.findChild<QLabel *>(QStringLiteral("lbConteudo")), j.conteudo);
            QVERIFY(rolagem->widget()->isAncestorOf(j.conteudo));
            QVERIFY(rolagem->verticalScrollBar()->maximum() > 0);
            QCOMPARE(rolagem->focusPolicy(), Qt::NoFocus);
        }
        if (comLayout) {
            QVERIFY2(area.contains(depois), qPrintable(texto(depois)));
            if (area.contains(antes)) // already fitting: left as it was
                QCOMPARE(j.dialogo.geometry(), antes);
        } else {
            QVERIFY(j.dialogo.width() >= minimo.width());
            QCOMPARE(depois.left(), area.left());
            QVERIFY(depois.top() >= area.top());
        }
    }

    void soNaPrimeiraVez() {
        // Once shown, the window's size is the user's to choose.
        Janela j(QSize(100, 100), true);
        j.dialogo.setGeometry(QRect(10, 10, 300, 200));
        j.dialogo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&j.dialogo));
        j.dialogo.hide();
        j.dialogo.setGeometry(QRect(10, 10, 2000, 200));
        j.dialogo.show();
        QCOMPARE(j.dialogo.width(), 2000);
    }
};

QTEST_MAIN(TestCaberNaTela)
#include "tst_cabernatela.moc"
