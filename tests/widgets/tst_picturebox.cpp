/*
 * Checks a widget that shows one picture, shrunk to fit and centred, while keeping the original at
 * full size. The tests set a picture and then compare the stored image, the rectangle it is drawn
 * in and the change signal. The last one renders the widget onto a coloured canvas and samples
 * pixels, so that placement is proved by what is drawn and not just by the reported rectangle.
 */
#include <QSignalSpy>
#include <QTest>

#include "widgets/PictureBox.h"

namespace {

// A picture whose left half is red and right half blue, so a mirrored or cropped drawing shows.
QImage twoColours(int w, int h) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(Qt::red);
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x)
            img.setPixel(x, y, qRgb(0, 0, 255));
    return img;
}

} // namespace

class TestPictureBox : public QObject {
    Q_OBJECT
private slots:
    void keepsTheFullPicture();
    void clearOnlySignalsWhenSomethingGoes();
    void placement_data();
    void placement();
    void paintsCentredAndTransparentAround();
};

void TestPictureBox::keepsTheFullPicture() {
    PictureBox box;
    // The control is far smaller than the picture, so an implementation that kept only the scaled
    // copy would fail the size checks. The size hint follows the picture, not the control.
    box.resize(50, 50);
    QSignalSpy changed(&box, &PictureBox::pictureChanged);
    QVERIFY(!box.hasPicture());
    QVERIFY(box.pictureRect().isEmpty());

    const QImage big = twoColours(900, 300);
    box.setPicture(big);
    QCOMPARE(changed.count(), 1);
    QVERIFY(box.hasPicture());
    QCOMPARE(box.picture(), big);
    QCOMPARE(box.picture().size(), QSize(900, 300));
    QCOMPARE(box.sizeHint(), QSize(900, 300));
}

void TestPictureBox::clearOnlySignalsWhenSomethingGoes() {
    PictureBox box;
    QSignalSpy changed(&box, &PictureBox::pictureChanged);
    box.clear();
    QCOMPARE(changed.count(), 0);
    box.setPicture(twoColours(10, 10));
    box.clear();
    // One signal from setPicture() and one from the second clear(); clearing an empty box adds
    // none.
    QCOMPARE(changed.count(), 2);
    QVERIFY(!box.hasPicture());
    QVERIFY(box.picture().isNull());
}

void TestPictureBox::placement_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("control");
    QTest::addColumn<QRect>("expected");
    // The scale is the smaller of the two side ratios and at most 1. Here it is min(200/400,
    // 200/200) = 0.5, giving 200 x 100, and the spare height is split: (200 - 100) / 2 = 50.
    QTest::newRow("wide, shrunk") << QSize(400, 200) << QSize(200, 200) << QRect(0, 50, 200, 100);
    QTest::newRow("tall, shrunk") << QSize(300, 600) << QSize(200, 200) << QRect(50, 0, 100, 200);
    QTest::newRow("small, not enlarged")
        << QSize(50, 40) << QSize(200, 200) << QRect(75, 80, 50, 40);
    QTest::newRow("exact fit") << QSize(120, 80) << QSize(120, 80) << QRect(0, 0, 120, 80);
    // The width would fit, but the height forces 150/300 = 0.5, so the picture is 50 wide and
    // starts at (200 - 50) / 2 = 75.
    QTest::newRow("fits one way only")
        << QSize(100, 300) << QSize(200, 150) << QRect(75, 0, 50, 150);
}

void TestPictureBox::placement() {
    QFETCH(QSize, picture);
    QFETCH(QSize, control);
    QFETCH(QRect, expected);
    PictureBox box;
    box.resize(control);
    box.setPicture(twoColours(picture.width(), picture.height()));
    QCOMPARE(box.pictureRect(), expected);
    // Resizing the control moves the picture with it; the kept picture never changes.
    box.resize(control * 2);
    // More room may enlarge the drawing, but never beyond the picture's own width.
    QVERIFY(box.pictureRect().width() >= expected.width());
    QVERIFY(box.pictureRect().width() <= picture.width());
    QCOMPARE(box.picture().size(), picture);
}

void TestPictureBox::paintsCentredAndTransparentAround() {
    QWidget parent;
    parent.resize(200, 200);
    PictureBox box(&parent);
    box.setGeometry(0, 0, 200, 200);
    box.setPicture(twoColours(400, 200)); // drawn at (0, 50) 200 x 100

    QImage canvas(200, 200, QImage::Format_RGB32);
    canvas.fill(Qt::green);
    // Without DrawWindowBackground among the flags, the green survives wherever the box itself
    // paints nothing.
    box.render(&canvas, QPoint(), QRegion(), QWidget::DrawChildren);
    // The picture covers y from 50 to 149, so y = 10 and y = 190 lie in the bands above and below
    // it.
    QCOMPARE(canvas.pixel(100, 10), QColor(Qt::green).rgb());
    QCOMPARE(canvas.pixel(100, 190), QColor(Qt::green).rgb());
    QCOMPARE(canvas.pixel(20, 100), qRgb(255, 0, 0));
    QCOMPARE(canvas.pixel(180, 100), qRgb(0, 0, 255));
}

QTEST_MAIN(TestPictureBox)
#include "tst_picturebox.moc"
