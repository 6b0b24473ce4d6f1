/*
 * Checks how a line of text is added to the bottom of a picture: the size of the result, where the
 * glyphs land, their colour, and which old rows survive. The expected height is old height + top
 * margin + font line height + bottom margin, with the line height measured on a font from
 * TImageEdit::fonteLegenda. Pixel scans against a known background colour then locate the text.
 * One overload takes an image and returns a new one; the other changes a PictureBox in place,
 * which the tests follow through its pictureChanged signal.
 */
#include <QFontInfo>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>

#include "LeitorZbar.h"
#include "pix/classPayload.h"
#include "qrimage/classImageEdit.h"
#include "qrimage/classQRCode.h"
#include "widgets/PictureBox.h"

namespace {

const QString kArial = QStringLiteral("Arial");

// The rows and columns holding pixels that differ from the background colour.
struct Ink {
    // The start values are inverted so that the first differing pixel sets all four edges; right
    // stays at -1 when nothing is found, which is what empty() tests.
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};

// Clips the area to the image first, so a band of zero height, as when a margin is 0, runs no
// iterations and yields an empty Ink.
Ink inkIn(const QImage &img, const QRect &area, QRgb background) {
    Ink ink;
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixel(x, y) != background) {
                ink.left = qMin(ink.left, x);
                ink.right = qMax(ink.right, x);
                ink.top = qMin(ink.top, y);
                ink.bottom = qMax(ink.bottom, y);
            }
    return ink;
}

// Compares the half-open range [fromRow, toRow) by pixel colour, over the width of a. Both images
// must have at least that width and toRow rows.
bool rowsEqual(const QImage &a, const QImage &b, int fromRow, int toRow) {
    for (int y = fromRow; y < toRow; ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

QImage plain(int w, int h, QColor color) {
    QImage img(w, h, QImage::Format_RGB888);
    img.fill(color);
    return img;
}

// Measures against an image rather than the screen, so the expected sizes do not depend on the
// display's resolution. The device is static because QFontMetrics only needs it for its
// properties.
QFontMetrics metricsOf(int size, bool bold) {
    static const QImage device(1, 1, QImage::Format_RGB888);
    return QFontMetrics(TImageEdit::fonteLegenda(kArial, size, bold), &device);
}

} // namespace

// QTest runs initTestCase first and then the other slots in this order; a slot with a _data twin
// runs once for each row of it.
class TestImageEdit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fontIsArialsTwinAtNinetySixDpi();
    void captionBandAndPlacement_data();
    void captionBandAndPlacement();
    void keyAndNameCaptionsStackBelowTheQr();
    void negativeTopMarginKeepsThePictureUnderTheText();
    void textWiderThanThePictureIsCutAtBothEdges();
    void captionOnAnEmptyControlDoesNothing();
    void marginsThatLeaveNoRowsKeepThePicture();
};

// The substitution has to be registered before the first test asks for a font. Outside Windows the
// body is empty.
void TestImageEdit::initTestCase() {
#ifdef Q_OS_WIN
    // Windows ships Arial; Wine does not, and its offscreen font folder holds Liberation Sans,
    // Arial's metric twin, which fontconfig stands in for Arial on Linux.
    QFont::insertSubstitution(kArial, QStringLiteral("Liberation Sans"));
#endif
}

void TestImageEdit::fontIsArialsTwinAtNinetySixDpi() {
    const QFont key = TImageEdit::fonteLegenda(kArial, 20, true);
    // 20 points at 96 dpi are 20 * 96 / 72 = 26.67 pixels, rounded to 27; the 16 below gives
    // 21.33, rounded to 21.
    QCOMPARE(key.pixelSize(), 27);
    QVERIFY(key.bold());
    QVERIFY(!key.italic() && !key.underline() && !key.strikeOut());
    // QFontInfo reports the family actually matched, not the one requested, so a machine that
    // falls back to some other font fails here instead of in the measurements.
    const QString familia = QFontInfo(key).family();
#ifdef Q_OS_WIN
    QVERIFY2(familia == kArial || familia == QStringLiteral("Liberation Sans"), qPrintable(familia));
#else
    QCOMPARE(familia, QStringLiteral("Liberation Sans"));
#endif
    const QFont name = TImageEdit::fonteLegenda(kArial, 16, false);
    QCOMPARE(name.pixelSize(), 21);
    QVERIFY(!name.bold());
}

// The rows cover a bottom margin alone, both margins, and none. For "gap above, red" the result
// must be 120 + 15 + line height + 3 rows high.
void TestImageEdit::captionBandAndPlacement_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("negrito");
    QTest::addColumn<int>("fontsize");
    QTest::addColumn<int>("cima");
    QTest::addColumn<int>("baixo");
    QTest::addColumn<QColor>("cor");

    QTest::newRow("name caption") << QStringLiteral("Fulano de Tal") << false << 16 << 0 << 20
                                  << QColor(Qt::black);
    QTest::newRow("gap above, red")
        << QStringLiteral("Olá, São João") << false << 12 << 15 << 3 << QColor(255, 0, 0);
    QTest::newRow("bold, no margins")
        << QStringLiteral("(11) 98765-4321") << true << 20 << 0 << 0 << QColor(Qt::black);
}

// Without overlap the old picture stays untouched on top, the text sits in its band, centred,
// in the colour asked for, and the rows below it are white.
void TestImageEdit::captionBandAndPlacement() {
    QFETCH(QString, texto);
    QFETCH(bool, negrito);
    QFETCH(int, fontsize);
    QFETCH(int, cima);
    QFETCH(int, baixo);
    QFETCH(QColor, cor);

    const int W = 300, H = 120;
    QImage base = plain(W, H, QColor(0, 128, 255));
    const QImage out =
        TImageEdit::adicionarTexto(base, texto, negrito, fontsize, kArial, cima, baixo, cor);
    // The same size and weight as the caption, or the band computed from TH and TW would not match
    // the one drawn.
    const QFontMetrics fm = metricsOf(fontsize, negrito);
    const int TH = fm.height();
    const int TW = fm.horizontalAdvance(texto);

    QCOMPARE(out.format(), QImage::Format_RGB888);
    QCOMPARE(out.size(), QSize(W, H + cima + TH + baixo));
    QVERIFY(rowsEqual(out, base, 0, H));

    const QRgb white = qRgb(255, 255, 255);
    // The gap above the text and the margin below it must be pure white; where the margin is 0 the
    // area is empty and the check holds trivially.
    QVERIFY(inkIn(out, QRect(0, H, W, cima), white).empty());
    QVERIFY(inkIn(out, QRect(0, H + cima + TH, W, baixo), white).empty());
    const Ink ink = inkIn(out, QRect(0, H + cima, W, TH), white);
    QVERIFY(!ink.empty());
    // Glyphs may overhang their advance by a pixel or so, never more.
    const int x = (W - TW) / 2;
    QVERIFY2(ink.left >= x - 2 && ink.right <= x + TW + 2,
             qPrintable(QStringLiteral("ink %1..%2, text %3..%4")
                            .arg(ink.left)
                            .arg(ink.right)
                            .arg(x)
                            .arg(x + TW)));
    // Compares the middle of the ink, not of the advance width, so a few pixels are allowed for
    // the side bearings of the first and last glyph.
    QVERIFY(qAbs((ink.left + ink.right) / 2 - W / 2) <= 3);

    // The darkest pixel of the text is the colour asked for.
    bool found = false;
    // One exact match is enough: smoothed glyph edges are blends of the text colour and white, and
    // only the solid parts carry the pure colour.
    for (int y = ink.top; y <= ink.bottom && !found; ++y)
        for (int px = ink.left; px <= ink.right && !found; ++px)
            found = out.pixel(px, y) == cor.rgb();
    QVERIFY(found);
}

// The QR window's two captions: the key 5 pixels up into the QR's white border, the name
// directly under the key's band, then 20 white rows; the whole still reads as the payload.
void TestImageEdit::keyAndNameCaptionsStackBelowTheQr() {
    const TPayload p;
    const QString chave = QStringLiteral("+5511987654321");
    const QString payload =
        p.GerarPayload(chave, QStringLiteral("Fulano de Tal"), QStringLiteral("Recife"),
                       QStringLiteral("10"), QStringLiteral("AB12"));
    PictureBox box;
    // At scale 8 the white border of two squares is 16 pixels wide, so moving the key up by 5
    // stays clear of the symbol's modules.
    TQRCode().GerarQRCode(payload, &box, 8);
    const QImage qr = box.picture();
    const int W = qr.width(), H = qr.height();

    // Created after the QR code is in place, so it counts the two captions alone, one change each.
    QSignalSpy changed(&box, &PictureBox::pictureChanged);
    TImageEdit::adicionarTexto(&box, p.FormatarBonito(chave), true, 20, kArial, -5, 0,
                               QColor(Qt::black));
    const QImage withKey = box.picture();
    TImageEdit::adicionarTexto(&box, QStringLiteral("Fulano de Tal"), false, 16, kArial, 0, 20,
                               QColor(Qt::black));
    const QImage both = box.picture();
    QCOMPARE(changed.count(), 2);

    const int keyTH = metricsOf(20, true).height();
    const int nameTH = metricsOf(16, false).height();
    QCOMPARE(withKey.size(), QSize(W, H - 5 + keyTH));
    // The second caption starts from the height left by the first: its own line height and 20 rows
    // are added to H - 5 + keyTH.
    QCOMPARE(both.size(), QSize(W, H - 5 + keyTH + nameTH + 20));

    const QRgb white = qRgb(255, 255, 255);
    // Rows from H - 5 on are left out because the key's band begins there.
    QVERIFY(rowsEqual(both, qr, 0, H - 5));
    const Ink keyInk = inkIn(withKey, QRect(0, H - 5, W, keyTH), white);
    QVERIFY(!keyInk.empty());
    // The key's glyphs start inside the QR's bottom border, not below it.
    QVERIFY(keyInk.top < H);
    const Ink nameInk = inkIn(both, QRect(0, H - 5 + keyTH, W, nameTH), white);
    QVERIFY(!nameInk.empty());
    QVERIFY(qAbs((nameInk.left + nameInk.right) / 2 - W / 2) <= 3);
    QVERIFY(inkIn(both, QRect(0, both.height() - 20, W, 20), white).empty());

    QCOMPARE(zbarDecode(both), QStringList{payload});
}

// With a margin of -TH the sum 80 - TH + TH + 0 gives 80 again, so the picture must not grow.
void TestImageEdit::negativeTopMarginKeepsThePictureUnderTheText() {
    const QRgb green = qRgb(0, 200, 0);
    const QImage base = plain(240, 80, QColor(green));
    const int TH = metricsOf(20, true).height();
    // The whole line drawn inside the old picture.
    const QImage out = TImageEdit::adicionarTexto(base, QStringLiteral("ABC xyz"), true, 20, kArial,
                                                  -TH, 0, QColor(Qt::black));
    QCOMPARE(out.size(), base.size());
    const Ink ink = inkIn(out, out.rect(), green);
    QVERIFY(!ink.empty());
    QVERIFY(ink.top >= 80 - TH);
    // Around the glyphs the green survives: no white text background was painted.
    int whiteOrGreen[2] = {0, 0};
    for (int y = 80 - TH; y < 80; ++y)
        for (int x = 0; x < 240; ++x) {
            // Each comparison adds 0 or 1; smoothed glyph edges are neither colour and count in
            // neither total.
            whiteOrGreen[0] += out.pixel(x, y) == qRgb(255, 255, 255);
            whiteOrGreen[1] += out.pixel(x, y) == green;
        }
    QCOMPARE(whiteOrGreen[0], 0);
    // More than half of the band's 240 * TH pixels must still be green, which a filled text
    // background would break.
    QVERIFY(whiteOrGreen[1] > 240 * TH / 2);
}

// Forty letters M are far wider than 60 pixels, so centring puts the start left of column 0. The
// text must be neither wrapped nor shrunk nor widen the picture: one line of height is added and
// ink reaches columns 0 and 59.
void TestImageEdit::textWiderThanThePictureIsCutAtBothEdges() {
    const QImage base = plain(60, 40, Qt::white);
    const QString texto(40, QLatin1Char('M'));
    const QImage out =
        TImageEdit::adicionarTexto(base, texto, false, 16, kArial, 0, 0, QColor(Qt::black));
    const int TH = metricsOf(16, false).height();
    QCOMPARE(out.size(), QSize(60, 40 + TH));
    const Ink ink = inkIn(out, out.rect(), qRgb(255, 255, 255));
    QCOMPARE(ink.left, 0);
    QCOMPARE(ink.right, 59);
}

// Covers three kinds of missing picture: a control without one, a null control, and a null image.
// The first must not even signal a change, the second only has to return, and the third gives a
// null image back.
void TestImageEdit::captionOnAnEmptyControlDoesNothing() {
    PictureBox box;
    QSignalSpy changed(&box, &PictureBox::pictureChanged);
    TImageEdit::adicionarTexto(&box, QStringLiteral("texto"), true, 20, kArial, -5, 0,
                               QColor(Qt::black));
    QVERIFY(!box.hasPicture());
    QCOMPARE(changed.count(), 0);
    TImageEdit::adicionarTexto(nullptr, QStringLiteral("texto"), true, 20, kArial, -5, 0,
                               QColor(Qt::black));
    QVERIFY(TImageEdit::adicionarTexto(QImage(), QStringLiteral("texto"), false, 16, kArial, 0, 20,
                                       QColor(Qt::black))
                .isNull());
}

// A top margin that would leave no rows at all must not throw the picture away.
void TestImageEdit::marginsThatLeaveNoRowsKeepThePicture() {
    // 30 - 500 plus one line height is far below zero, so no valid image size exists; the result
    // must equal the input.
    const QImage base = plain(50, 30, QColor(10, 20, 30));
    const QImage out = TImageEdit::adicionarTexto(base, QStringLiteral("x"), false, 16, kArial,
                                                  -500, 0, QColor(Qt::black));
    QCOMPARE(out.size(), base.size());
    QVERIFY(rowsEqual(out, base, 0, 30));
}

// The moc include below is needed because the Q_OBJECT class is declared in this .cpp and not in a
// header.
QTEST_MAIN(TestImageEdit)
#include "tst_imageedit.moc"
