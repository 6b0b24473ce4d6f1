/*
 * Draws QR symbols, passes the pictures to lerCodigosQR and compares the whole returned list, so a
 * missing, extra, altered or misplaced text fails a test. Most pictures come from
 * TQRCode::gerarImagem, while simbolo paints the encoder's modules itself where a test must choose
 * the encoding. The pictures are then mirrored, pasted on sheets, distorted, inverted or saved to
 * disk before being read. The expected value is the text that was encoded, so a failure may lie in
 * the encoder, the drawing or the reader. The tests share no state.
 */
#include <QApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "Fotografada.h"
#include "pix/classPayload.h"
#include "qrdecode/LerQR.h"
#include "qrencoder/QRCodeEncoder.h"
#include "qrimage/classQRCode.h"

using qrdecode::lerCodigosQR;

namespace {

// Fixed arguments keep the text repeatable: several tests call this once to draw and again for the
// expected value.
QString payloadTipico() {
    return TPayload().GerarPayload(QStringLiteral("fulano@exemplo.com.br"),
                                   QStringLiteral("Fulano de Tal"), QStringLiteral("Sao Paulo"),
                                   QStringLiteral("1234.50"), QStringLiteral("RZ5K2Q1"));
}

// A symbol straight from the encoder, in the encoding asked for, 6 pixels a module.
QImage simbolo(const QString &texto, TQRCodeEncoding encoding) {
    TQRCodeSymbol s;
    s.SetEncoding(encoding);
    s.SetQuietZone(4);
    // The view borrows the buffer of texto without copying it, and its length counts UTF-16 units,
    // so an emoji counts as two.
    s.SetData(std::u16string_view(reinterpret_cast<const char16_t *>(texto.utf16()),
                                  size_t(texto.size())));
    const int escala = 6;
    QImage img(s.Columns() * escala, s.Rows() * escala, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int r = 0; r < s.Rows(); ++r)
        for (int c = 0; c < s.Columns(); ++c)
            if (s.IsBlack(r, c))
                p.fillRect(c * escala, r * escala, escala, escala, Qt::black);
    return img;
}

} // namespace

class TestLerQR : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row;
    // the column names there must match the QFETCH names.
    void readsWhatOurRendererDrew_data();
    void readsWhatOurRendererDrew();
    void readsUtf8Symbols();
    void readsEveryCodeInThePicture();
    void sameCodeTwiceIsListedOnce();
    void readsAPhotographedCode();
    void readsLightOnDarkAndTransparentPictures();
    void nothingInPicturesWithoutCodes();
    void readsPictureFiles_data();
    void readsPictureFiles();
};

void TestLerQR::readsWhatOurRendererDrew_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("escala");
    QTest::addColumn<bool>("espelhada");
    QTest::newRow("payload, janela") << payloadTipico() << 8 << false;
    QTest::newRow("payload, fatura") << payloadTipico() << 5 << false;
    // No character set in the symbol: ISO-8859-1 bytes must not come back as anything else.
    QTest::newRow("acentos latin-1")
        << QStringLiteral("São Paulo, Conceição, ÁÉÍÓÚ ç ñ ü") << 4 << false;
    QTest::newRow("um caractere") << QStringLiteral("0") << 3 << false;
    // Lower-case letters rule out the denser numeric and alphanumeric modes, so 1500 of them need
    // at least version 28, 129 modules a side, here at only 2 pixels a module.
    QTest::newRow("grande") << QString(1500, QLatin1Char('x')) << 2 << false;
    // Codes mirrored about their diagonal, as some programs and front cameras give them; in
    // the second the mirrored format word passes for another mask's.
    QTest::newRow("espelhado") << payloadTipico() << 5 << true;
    QTest::newRow("espelhado, formato ambiguo")
        << TPayload().GerarPayload(QStringLiteral("11222333000181"), QStringLiteral("Maria Souza"),
                                   QStringLiteral("Campinas"), QStringLiteral("1"),
                                   QStringLiteral("A1"))
        << 5 << true;
}

void TestLerQR::readsWhatOurRendererDrew() {
    QFETCH(QString, texto);
    QFETCH(int, escala);
    QFETCH(bool, espelhada);
    QImage img = TQRCode::gerarImagem(texto, escala);
    // The matrix swaps the axes (x' = y, y' = x): a pixel at (10, 3) lands at (3, 10).
    if (espelhada)
        img = img.transformed(QTransform(0, 1, 1, 0, 0, 0));
    QCOMPARE(lerCodigosQR(img), QStringList{texto});
}

void TestLerQR::readsUtf8Symbols() {
    // Covers UTF-8 sequences of one to four bytes; the emoji is also a surrogate pair in the
    // QString.
    const QString texto = QStringLiteral("Açaí € 日本 😀");
    // Despite its name, qrUTF8BOM is the option that writes the bare text; qrUTF8NoBOM is the one
    // that puts the mark in front.
    QCOMPARE(lerCodigosQR(simbolo(texto, qrUTF8BOM)), QStringList{texto});
    // The variant with a byte-order mark in front: the mark is no part of the text.
    QCOMPARE(lerCodigosQR(simbolo(texto, qrUTF8NoBOM)), QStringList{texto});
}

void TestLerQR::readsEveryCodeInThePicture() {
    const QString a = payloadTipico();
    const QString b = TPayload().GerarPayload(QStringLiteral("+5511987654321"),
                                              QStringLiteral("Joao"), QStringLiteral("Recife"),
                                              QStringLiteral("0"), QStringLiteral("***"));
    const QString c = QStringLiteral("terceiro");
    const QImage qa = TQRCode::gerarImagem(a, 5), qb = TQRCode::gerarImagem(b, 5),
                 qc = TQRCode::gerarImagem(c, 5);
    // The 60 spare pixels are a margin of 10, a gap of 40 and a margin of 10. With qa 200 wide, qb
    // starts at x = 250.
    QImage folha(qa.width() + qb.width() + 60, qa.height() + qc.height() + 60,
                 QImage::Format_RGB32);
    folha.fill(Qt::white);
    QPainter p(&folha);
    p.drawImage(10, 10, qa);
    p.drawImage(qa.width() + 50, 10, qb);
    p.drawImage(10, qa.height() + 50, qc);
    // The painter must let go of the sheet before the sheet is read.
    p.end();
    // Reading order: the top row left to right, then the one below.
    QCOMPARE(lerCodigosQR(folha), (QStringList{a, b, c}));
}

void TestLerQR::sameCodeTwiceIsListedOnce() {
    const QImage qr = TQRCode::gerarImagem(payloadTipico(), 4);
    // Across: margin 10, first copy, gap 20, second copy, margin 10, hence the second copy at
    // width + 30.
    QImage folha(qr.width() * 2 + 40, qr.height() + 20, QImage::Format_RGB32);
    folha.fill(Qt::white);
    QPainter p(&folha);
    p.drawImage(10, 10, qr);
    p.drawImage(qr.width() + 30, 10, qr);
    p.end();
    QCOMPARE(lerCodigosQR(folha), QStringList{payloadTipico()});
}

void TestLerQR::readsAPhotographedCode() {
    const QString texto = payloadTipico();
    const QImage qr = TQRCode::gerarImagem(texto, 8);
    QCOMPARE(lerCodigosQR(fotografada(qr, 0.6, 7, 2)), QStringList{texto});
    QCOMPARE(lerCodigosQR(fotografada(qr, 0.5, -4, 3)), QStringList{texto});
    // Small in a large, noisy picture, as a phone camera takes it.
    QImage foto(1600, 1200, QImage::Format_RGB32);
    // The global generator is not seeded here, so the background differs on each run and the code
    // must be found whatever the noise.
    auto *rnd = QRandomGenerator::global();
    for (int y = 0; y < foto.height(); ++y) {
        auto *linha = reinterpret_cast<QRgb *>(foto.scanLine(y));
        for (int x = 0; x < foto.width(); ++x) {
            // bounded(60) gives 0 to 59, so v runs from 150 to 209: a mid-grey, slightly warm
            // background instead of clean white paper.
            const int v = 150 + int(rnd->bounded(60));
            linha[x] = qRgb(v, v - 5, v - 10);
        }
    }
    QPainter p(&foto);
    p.drawImage(900, 500, fotografada(qr, 0.45, 5, 1.5));
    p.end();
    QCOMPARE(lerCodigosQR(foto), QStringList{texto});
}

void TestLerQR::readsLightOnDarkAndTransparentPictures() {
    const QString texto = payloadTipico();
    QImage invertida = TQRCode::gerarImagem(texto, 6);
    invertida.invertPixels();
    QCOMPARE(lerCodigosQR(invertida), QStringList{texto});

    // Black modules on nothing: transparent is read as white paper.
    const QImage qr = TQRCode::gerarImagem(texto, 6);
    // Both kinds of pixel have black as their colour and differ only in alpha, so a reader that
    // dropped alpha would see one solid black square.
    QImage transparente(qr.size(), QImage::Format_ARGB32);
    for (int y = 0; y < qr.height(); ++y)
        for (int x = 0; x < qr.width(); ++x)
            transparente.setPixel(
                x, y, qr.pixel(x, y) == qRgb(0, 0, 0) ? qRgba(0, 0, 0, 255) : qRgba(0, 0, 0, 0));
    QCOMPARE(lerCodigosQR(transparente), QStringList{texto});
}

void TestLerQR::nothingInPicturesWithoutCodes() {
    // A null image must give an empty list; readsPictureFiles also leans on this, since a file
    // that fails to load becomes a null QImage and then fails the comparison.
    QCOMPARE(lerCodigosQR(QImage()), QStringList());
    QImage branca(800, 600, QImage::Format_RGB32);
    branca.fill(Qt::white);
    QCOMPARE(lerCodigosQR(branca), QStringList());
    QImage ruido(300, 300, QImage::Format_Grayscale8);
    for (int y = 0; y < ruido.height(); ++y)
        for (int x = 0; x < ruido.width(); ++x)
            ruido.scanLine(y)[x] = uchar(QRandomGenerator::global()->bounded(256));
    QCOMPARE(lerCodigosQR(ruido), QStringList());
    // The single pixel is never set, so the result must be empty whichever value it holds.
    QCOMPARE(lerCodigosQR(QImage(1, 1, QImage::Format_Mono)), QStringList());
}

void TestLerQR::readsPictureFiles_data() {
    QTest::addColumn<QString>("formato");
    QTest::newRow("png") << QStringLiteral("png");
    QTest::newRow("jpeg") << QStringLiteral("jpg");
    QTest::newRow("bmp") << QStringLiteral("bmp");
}

void TestLerQR::readsPictureFiles() {
    QFETCH(QString, formato);
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("qr.") + formato);
    // With no format given, save picks it from the file suffix. Quality 60 makes the JPEG lossy,
    // so its module edges come back blurred.
    QVERIFY(TQRCode::gerarImagem(payloadTipico(), 5).save(arquivo, nullptr, 60));
    QCOMPARE(lerCodigosQR(QImage(arquivo)), QStringList{payloadTipico()});
}

QTEST_MAIN(TestLerQR)
#include "tst_lerqr.moc"
