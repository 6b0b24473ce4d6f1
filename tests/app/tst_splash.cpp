/*
 * Checks the splash window by building real instances and driving them with the event loop,
 * without the rest of the program. One case compares fixed texts, sizes and painted pixels. The
 * other two cover how the window goes away: the timer only hides it, while Esc closes and frees
 * it. Both hold the window in a QPointer, which turns null on deletion and so tells the two
 * endings apart.
 */
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "app/unFrmSplash.h"

class TestSplash : public QObject {
    Q_OBJECT

private slots:
    void conteudo() {
        TfrmSplash splash;
        // This splash lives on the stack, so a close must not delete it.
        splash.setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(splash.size(), QSize(645, 517));
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(splash.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(splash.lbTitulo->text(), QStringLiteral("Gere QR Pix e Códigos de pagamento"));
        QVERIFY(splash.lbTitulo->wordWrap());
        QCOMPARE(splash.lbTitulo->font().pixelSize(), 32);
        QCOMPARE(splash.lbLinha1->text(), QStringLiteral("* Sem limite de chaves PIX"));
        QCOMPARE(
            splash.lbLinha2->text(),
            QStringLiteral("* Também gera faturas que permitem acompanhar o pagamento no extrato"));
        QCOMPARE(
            splash.lbLinha3->text(),
            QStringLiteral("* 100% offline, ou seja, nenhum dado seu é enviado ou compartilhado"));
        QVERIFY(splash.lbStats->text().isEmpty());
        QVERIFY(splash.lbRodape->text().startsWith(QStringLiteral("Talvo V1 - Build 500 - ")));
        QCOMPARE(splash.imgLogo->pixmap().size(), QSize(500, 195));
        QCOMPARE(splash.btnFechar->text(), QStringLiteral("Fechar"));

        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        QVERIFY(splash.btnFechar->isHidden());
        QCOMPARE(splash.timer->interval(), 4000);
        QVERIFY(splash.timer->isActive());

        // Green frame at the edge, white inside, grey footer band.
        const QImage img = splash.grab().toImage();
        // Points are counted inside the 645 by 517 window: x 641 is three pixels short of the last
        // column, 644, and y 514 two short of the last row, 516.
        QCOMPARE(QColor(img.pixel(3, 258)), QColor(0, 223, 0));
        QCOMPARE(QColor(img.pixel(641, 100)), QColor(0, 223, 0));
        QCOMPARE(QColor(img.pixel(322, 514)), QColor(0, 223, 0));
        QCOMPARE(QColor(img.pixel(20, 240)), QColor(Qt::white));
        QCOMPARE(QColor(img.pixel(14, 488)), QColor(235, 235, 235));
    }

    void someAposQuatroSegundos() {
        QPointer<TfrmSplash> splash = new TfrmSplash;
        splash->show();
        QVERIFY(QTest::qWaitForWindowExposed(splash));
        // Still inside the 4000 ms interval; the further 3000 ms below leave about two seconds of
        // slack for a slow machine.
        QTest::qWait(3000);
        QVERIFY(splash->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!splash->isVisible(), 3000);
        QVERIFY(splash); // hidden, not freed
        QVERIFY(!splash->timer->isActive());
        delete splash.data();
    }

    void escFechaELibera() {
        QPointer<TfrmSplash> splash = new TfrmSplash;
        splash->show();
        QVERIFY(QTest::qWaitForWindowExposed(splash));
        // An ordinary key must leave the window open.
        QTest::keyClick(splash, Qt::Key_A);
        QVERIFY(splash->isVisible());
        QTest::keyClick(splash, Qt::Key_Escape);
        QVERIFY(!splash->isVisible());
        // The window hides at once but is freed later, so this check has to keep the event loop
        // running.
        QTRY_VERIFY(splash.isNull());
    }
};

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
