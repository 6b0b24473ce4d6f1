/*
 * Exercises the image viewer window: its initial state, how it fits a picture into its black area,
 * copying to the clipboard, and the ways it closes and is destroyed. The tests share the system
 * clipboard, cleared before each one, and the global frmImageView, which follows the newest viewer
 * and becomes null when that one dies. Viewers on the stack have WA_DeleteOnClose switched off,
 * since Qt would otherwise delete an object it does not own; those on the heap keep it or are
 * destroyed by their owner.
 */
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include "qrimage/classQRCode.h"
#include "qrimage/unFrmImageView.h"

namespace {

// Objects released with deleteLater() wait for a DeferredDelete event, which a plain
// processEvents() call may leave queued; sending those events explicitly destroys them before the
// next test starts.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// This short text gives a symbol of 21 modules, 25 squares with the border, so the side is 25 *
// escala: 1000 pixels at 40, 100 at 4.
QImage qrPicture(int escala) {
    return TQRCode::gerarImagem(QStringLiteral("Talvo 0123"), escala);
}

} // namespace

class TestImageView : public QObject {
    Q_OBJECT
private slots:
    void init() { QGuiApplication::clipboard()->clear(); }
    void cleanup() { flushDeletes(); }

    void windowAsCreated();
    void emptyViewerShowsBlackOnly();
    void pictureIsFittedNeverEnlarged_data();
    void pictureIsFittedNeverEnlarged();
    void copyPutsTheFullPictureOnTheClipboard();
    void copyWithoutPictureLeavesTheClipboard();
    void contextMenuOffersTheCopy();
    void closingDestroysTheWindow_data();
    void closingDestroysTheWindow();
    void otherKeysDoNotClose();
    void ownerTakesItsViewersWithIt();
};

void TestImageView::windowAsCreated() {
    QWidget owner;
    // Belongs to owner, which deletes it at the end of the test; it is a window of its own despite
    // having a parent.
    auto *view = new TfrmImageView(&owner);
    QCOMPARE(frmImageView.data(), view);
    QCOMPARE(view->windowTitle(), QStringLiteral("Visualização da imagem"));
    QVERIFY(view->isWindow());
    QVERIFY(view->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!view->isVisible());
    QCOMPARE(view->size(), QSize(732, 641));
    QCOMPARE(view->SpeedButton1->text(), QStringLiteral("&Fechar"));
    QCOMPARE(view->Panel3->height(), 41);
    QCOMPARE(view->popImage->actions().size(), 1);
    QCOMPARE(view->popImage->actions().first()->text(), QStringLiteral("Copiar imagem"));
    QVERIFY(!view->Image1->hasPicture());

    // The global moves on to the newest viewer even though the first one is still alive.
    auto *second = new TfrmImageView(&owner);
    QCOMPARE(frmImageView.data(), second);
}

void TestImageView::emptyViewerShowsBlackOnly() {
    TfrmImageView view;
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QImage shot = view.grab().toImage();
    // geometry() is relative to the parent widget while shot covers the whole window, so this
    // works as long as Image1 and Panel3 are placed in the window's own coordinates.
    const QRect area = view.Image1->geometry();
    // The window's 641 rows less the 41 of the bottom bar, with one pixel of tolerance.
    QVERIFY(area.height() >= 641 - 41 - 1);
    // A step of 7 samples the area instead of testing several hundred thousand pixels.
    for (int y = area.top(); y <= area.bottom(); y += 7)
        for (int x = area.left(); x <= area.right(); x += 7)
            QCOMPARE(shot.pixel(x, y), qRgb(0, 0, 0));
    // The bottom bar is not black, or the black "Fechar" would vanish into it.
    const QRect bar = view.Panel3->geometry();
    QVERIFY(QColor(shot.pixel(bar.left() + 10, bar.bottom() - 5)).lightness() > 128);
    // Must be off before view leaves scope, because it lives on the stack.
    view.setAttribute(Qt::WA_DeleteOnClose, false);
}

void TestImageView::pictureIsFittedNeverEnlarged_data() {
    QTest::addColumn<int>("escala");
    QTest::newRow("larger than the area") << 40; // 1000 x 1000
    QTest::newRow("smaller than the area") << 4; // 100 x 100
}

void TestImageView::pictureIsFittedNeverEnlarged() {
    QFETCH(int, escala);
    TfrmImageView view;
    view.setAttribute(Qt::WA_DeleteOnClose, false);
    const QImage picture = qrPicture(escala);
    view.Image1->setPicture(picture);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // rect() rather than geometry(), because pictureRect() is in the control's own coordinates.
    const QRect area = view.Image1->rect();
    const QRect shown = view.Image1->pictureRect();
    QVERIFY(area.contains(shown));
    QCOMPARE(shown.width(), shown.height());
    // A picture that fits is shown at its own size. The 1000 x 1000 one is limited by height,
    // since the area, about 732 x 600, is wider than it is tall.
    if (picture.width() <= area.width() && picture.height() <= area.height())
        QCOMPARE(shown.size(), picture.size());
    else
        QCOMPARE(shown.height(), area.height());
    // One pixel of slack covers an odd remainder that cannot be split evenly between the two
    // sides.
    QVERIFY(qAbs(shown.center().x() - area.center().x()) <= 1);
    QVERIFY(qAbs(shown.center().y() - area.center().y()) <= 1);
    // Fitting affects the display only; the stored picture keeps its full size.
    QCOMPARE(view.Image1->picture(), picture);

    // On screen: white inside the picture's border, black around it.
    const QImage shot = view.Image1->grab().toImage();
    // Two pixels in is still within the white border, which is 8 pixels wide at scale 4 and about
    // 48 for the reduced large picture.
    const QPoint border = shown.topLeft() + QPoint(2, 2);
    QCOMPARE(QColor(shot.pixel(border)).lightness() > 200, true);
    if (shown.left() > 2)
        QCOMPARE(shot.pixel(shown.left() - 2, shown.center().y()), qRgb(0, 0, 0));
}

void TestImageView::copyPutsTheFullPictureOnTheClipboard() {
    TfrmImageView view;
    view.setAttribute(Qt::WA_DeleteOnClose, false);
    const QImage picture = qrPicture(40);
    view.Image1->setPicture(picture);
    // Shrinks the window so the picture is certainly displayed reduced; a copy of the displayed
    // version would then fail the size check below.
    view.resize(300, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(view.Image1->pictureRect().width() < picture.width());

    view.Copiarimagem1->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    QCOMPARE(copied.size(), picture.size());
    // The clipboard may hand the image back in another pixel format, and QImage's comparison takes
    // the format into account, so it is converted first.
    QCOMPARE(copied.convertToFormat(QImage::Format_RGB888), picture);

    // Cleared so that the next check cannot pass on the image left by the menu action.
    QGuiApplication::clipboard()->clear();
    TfrmImageView::CopiarImagemParaClipboard(view.Image1);
    QCOMPARE(QGuiApplication::clipboard()->image().size(), picture.size());
}

// Neither the menu action on an empty viewer nor the static function given a null control may
// replace what the user had copied before.
void TestImageView::copyWithoutPictureLeavesTheClipboard() {
    TfrmImageView view;
    view.setAttribute(Qt::WA_DeleteOnClose, false);
    QGuiApplication::clipboard()->setText(QStringLiteral("antes"));
    view.Copiarimagem1->trigger();
    TfrmImageView::CopiarImagemParaClipboard(nullptr);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("antes"));
    QVERIFY(QGuiApplication::clipboard()->image().isNull());
}

void TestImageView::contextMenuOffersTheCopy() {
    TfrmImageView view;
    view.setAttribute(Qt::WA_DeleteOnClose, false);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.Image1->contextMenuPolicy(), Qt::CustomContextMenu);
    // Stands in for a right click. The menu is checked after this line returns, so the slot must
    // open it without waiting for it to close.
    emit view.Image1->customContextMenuRequested(QPoint(20, 20));
    QTRY_VERIFY(view.popImage->isVisible());
    view.popImage->close();
}

// Each string picks a branch in the test below; "close" is matched by the final else and calls
// close() directly.
void TestImageView::closingDestroysTheWindow_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc on the window") << QStringLiteral("esc-window");
    QTest::newRow("Esc on the picture") << QStringLiteral("esc-image");
    QTest::newRow("Esc on the button") << QStringLiteral("esc-button");
    QTest::newRow("Fechar clicked") << QStringLiteral("click");
    QTest::newRow("Alt+F") << QStringLiteral("alt-f");
    QTest::newRow("close box") << QStringLiteral("close");
}

void TestImageView::closingDestroysTheWindow() {
    QFETCH(QString, how);
    QWidget owner;
    // QPointer turns null when the viewer is destroyed, which is how the test sees the deletion.
    // The owner outlives the check, so the deletion can only come from closing.
    QPointer<TfrmImageView> view = new TfrmImageView(&owner);
    view->Image1->setPicture(qrPicture(4));
    view->show();
    // Waits for activation, not mere exposure, because the Alt+F access key works only in the
    // active window.
    QVERIFY(QTest::qWaitForWindowActive(view));

    if (how == QStringLiteral("esc-window"))
        QTest::keyClick(view, Qt::Key_Escape);
    else if (how == QStringLiteral("esc-image"))
        QTest::keyClick(view->Image1, Qt::Key_Escape);
    else if (how == QStringLiteral("esc-button"))
        QTest::keyClick(view->SpeedButton1, Qt::Key_Escape);
    else if (how == QStringLiteral("click"))
        QTest::mouseClick(view->SpeedButton1, Qt::LeftButton);
    else if (how == QStringLiteral("alt-f"))
        QTest::keyClick(view, Qt::Key_F, Qt::AltModifier);
    else
        view->close();

    // The access key clicks the button the way a mouse would, after a short animation.
    QTRY_VERIFY(view.isNull());
    // The global must not be left dangling once the newest viewer is gone.
    QVERIFY(frmImageView.isNull());
}

// Includes F without Alt, which must not act as the access key. With deletion on close switched
// off, an unwanted close would merely hide the window, so isVisible() can still be asked.
void TestImageView::otherKeysDoNotClose() {
    TfrmImageView view;
    view.setAttribute(Qt::WA_DeleteOnClose, false);
    view.show();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    for (Qt::Key key : {Qt::Key_A, Qt::Key_Return, Qt::Key_Space, Qt::Key_F})
        QTest::keyClick(&view, key);
    QVERIFY(view.isVisible());
}

void TestImageView::ownerTakesItsViewersWithIt() {
    auto *owner = new QWidget;
    QPointer<TfrmImageView> a = new TfrmImageView(owner);
    QPointer<TfrmImageView> b = new TfrmImageView(owner);
    a->show();
    b->show();
    // Deleting a parent deletes its children at once, even while they are shown, so both pointers
    // are null without running the event loop.
    delete owner;
    QVERIFY(a.isNull() && b.isNull());
}

QTEST_MAIN(TestImageView)
#include "tst_imageview.moc"
