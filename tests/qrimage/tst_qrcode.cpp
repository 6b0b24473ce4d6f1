#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "LeitorZbar.h"
#include "pix/classPayload.h"
#include "qrencoder/QRCodeEncoder.h"
#include "qrimage/classQRCode.h"
#include "widgets/PictureBox.h"

namespace {

std::u16string_view view(const QString &s) {
    return {reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size())};
}

// Modules of the symbol without its border, as the encoder sees the text.
int symbolSize(const QString &text) {
    return int(EncodeElements(view(text), qrISO88591).size());
}

bool isBlackPixel(const QImage &img, int x, int y) {
    return img.pixel(x, y) == qRgb(0, 0, 0);
}

// True when every pixel of the Escala x Escala square at (x0, y0) has the colour expected.
bool squareIs(const QImage &img, int x0, int y0, int escala, bool black) {
    const QRgb want = black ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    for (int y = y0; y < y0 + escala; ++y)
        for (int x = x0; x < x0 + escala; ++x)
            if (img.pixel(x, y) != want)
                return false;
    return true;
}

} // namespace

class TestQRCode : public QObject {
    Q_OBJECT
private slots:
    void decodesToThePayload_data();
    void decodesToThePayload();
    void pictureIsTheSymbolAsItStands();
    void textTooLongGivesAnEmptySymbol();
    void scaleBelowOneClearsTheControl();
    void replacesThePictureOfTheControl();
    void savedFilesAre24BitAndDecode_data();
    void savedFilesAre24BitAndDecode();
};

void TestQRCode::decodesToThePayload_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<int>("escala");

    const TPayload p;
    const QString longName = QStringLiteral("Maria Aparecida dos Santos Oliveira Pereira");
    const QList<QPair<const char *, QString>> payloads = {
        {"telefone", p.GerarPayload(QStringLiteral("+5511987654321"), QStringLiteral("Joao Silva"),
                                    QStringLiteral("Sao Paulo"), QStringLiteral("12.50"),
                                    QStringLiteral("ABC123"))},
        {"email", p.GerarPayload(QStringLiteral("fulano@exemplo.com.br"),
                                 QStringLiteral("Fulano de Tal"), QStringLiteral("Recife"),
                                 QStringLiteral("1234.56"), QStringLiteral("PEDIDO12"))},
        {"cpf",
         p.GerarPayload(QStringLiteral("12345678909"), QStringLiteral("Ana"),
                        QStringLiteral("Natal"), QStringLiteral("0"), QStringLiteral("***"))},
        {"cnpj", p.GerarPayload(QStringLiteral("11222333000181"), QStringLiteral("Loja LTDA"),
                                QStringLiteral("Curitiba"), QStringLiteral("99999.99"),
                                QStringLiteral("X1"))},
        {"aleatoria", p.GerarPayload(QStringLiteral("123e4567-e89b-12d3-a456-426614174000"),
                                     QStringLiteral("Empresa"), QStringLiteral("Belo Horizonte"),
                                     QStringLiteral("0.01"), QStringLiteral("Q9Z"))},
        {"nome longo", p.GerarPayload(QStringLiteral("fulano@exemplo.com.br"), longName,
                                      QStringLiteral("Sao Jose dos Campos"), QStringLiteral("10"),
                                      QStringLiteral("T0"))},
        // Latin-1 letters travel as single bytes, so an accented text reads back unchanged.
        {"acentos", QStringLiteral("Pagamento João Conceição São Paulo ÁÉÍÓÚ ç ñ ü")},
        {"um caractere", QStringLiteral("0")},
        // Drawn mirrored, this symbol's format word lies within three bits of another mask's,
        // so a strict reader takes the wrong mask and reads nothing.
        {"cnpj que espelhado nao se le",
         p.GerarPayload(QStringLiteral("11222333000181"), QStringLiteral("Maria Souza"),
                        QStringLiteral("Campinas"), QStringLiteral("1"), QStringLiteral("A1"))},
        {"texto grande", QString(1200, QLatin1Char('7')) + QStringLiteral("fim")},
    };
    for (const auto &[name, payload] : payloads) {
        for (int escala : {8, 5})
            QTest::addRow("%s @%d", name, escala) << payload << escala;
    }
}

void TestQRCode::decodesToThePayload() {
    QFETCH(QString, payload);
    QFETCH(int, escala);

    const QImage img = TQRCode::gerarImagem(payload, escala);
    const int n = symbolSize(payload);
    QVERIFY(n >= 21);
    QCOMPARE(img.size(), QSize((n + 4) * escala, (n + 4) * escala));
    QCOMPARE(img.format(), QImage::Format_RGB888);
    QCOMPARE(zbarDecode(img), QStringList{payload});
    // ZXing as it stands, with no second try on the picture turned about: a symbol drawn
    // in the wrong orientation fails here for some payloads.
    QCOMPARE(zxingDecodeBytes(img), QList<QByteArray>{payload.toLatin1()});
}

void TestQRCode::pictureIsTheSymbolAsItStands() {
    const QString text = QStringLiteral("abc");
    const int escala = 8;
    const QImage img = TQRCode::gerarImagem(text, escala);
    QCOMPARE(img.size(), QSize(25 * escala, 25 * escala));

    TQRCodeSymbol symbol;
    symbol.SetEncoding(qrISO88591);
    symbol.SetQuietZone(2);
    symbol.SetData(view(text));
    QCOMPARE(symbol.Rows(), 25);

    // Symbol row 8, column 0 (a format bit that is dark at level L) is drawn at x = 2
    // squares, y = 10 squares; symbol row 0, column 8, light for "abc", at x = 10, y = 2.
    QVERIFY(symbol.IsBlack(10, 2));
    QVERIFY(!symbol.IsBlack(2, 10));
    QVERIFY(squareIs(img, 2 * escala, 10 * escala, escala, true));
    QVERIFY(squareIs(img, 10 * escala, 2 * escala, escala, false));
    // The dark module, symbol row 13 column 8, sits at x = 10 squares, y = 15 squares.
    QVERIFY(squareIs(img, 10 * escala, 15 * escala, escala, true));

    // Every square, not just a sample: column index on x, row index on y, full squares.
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 25; ++column)
            QVERIFY2(
                squareIs(img, column * escala, row * escala, escala, symbol.IsBlack(row, column)),
                qPrintable(QStringLiteral("module %1,%2").arg(row).arg(column)));

    // The finder patterns stay in three corners: their dark outer rings, light inner rings.
    for (const QPoint corner : {QPoint(2, 2), QPoint(16, 2), QPoint(2, 16)}) {
        QVERIFY(isBlackPixel(img, corner.x() * escala, corner.y() * escala));
        QVERIFY(!isBlackPixel(img, (corner.x() + 1) * escala, (corner.y() + 1) * escala));
        QVERIFY(isBlackPixel(img, (corner.x() + 3) * escala, (corner.y() + 3) * escala));
    }
}

void TestQRCode::textTooLongGivesAnEmptySymbol() {
    // 2954 bytes fit no version at level L: the picture is the white border alone.
    const QImage img = TQRCode::gerarImagem(QString(2954, QLatin1Char('a')), 8);
    QCOMPARE(img.size(), QSize(32, 32));
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            QCOMPARE(img.pixel(x, y), qRgb(255, 255, 255));

    // The largest text that fits still makes a readable version-40 symbol.
    const QString largest(2953, QLatin1Char('a'));
    QCOMPARE(symbolSize(largest), 177);
    QCOMPARE(zbarDecode(TQRCode::gerarImagem(largest, 5)), QStringList{largest});
}

void TestQRCode::scaleBelowOneClearsTheControl() {
    PictureBox box;
    TQRCode().GerarQRCode(QStringLiteral("abc"), &box, 8);
    QVERIFY(box.hasPicture());
    TQRCode().GerarQRCode(QStringLiteral("abc"), &box, 0);
    QVERIFY(!box.hasPicture());
    QVERIFY(TQRCode::gerarImagem(QStringLiteral("abc"), -3).isNull());
}

void TestQRCode::replacesThePictureOfTheControl() {
    PictureBox box;
    box.setPicture(QImage(7, 3, QImage::Format_RGB888));
    QSignalSpy changed(&box, &PictureBox::pictureChanged);
    TQRCode qr;
    qr.GerarQRCode(QStringLiteral("abc"), &box, 5);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(box.picture(), TQRCode::gerarImagem(QStringLiteral("abc"), 5));
    QCOMPARE(box.picture().size(), QSize(125, 125));
}

void TestQRCode::savedFilesAre24BitAndDecode_data() {
    QTest::addColumn<QString>("suffix");
    QTest::newRow("png") << QStringLiteral("png");
    QTest::newRow("bmp") << QStringLiteral("bmp");
}

void TestQRCode::savedFilesAre24BitAndDecode() {
    QFETCH(QString, suffix);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString payload = TPayload().GerarPayload(
        QStringLiteral("fulano@exemplo.com.br"), QStringLiteral("Fulano"), QStringLiteral("Recife"),
        QStringLiteral("5"), QStringLiteral("ID1"));
    const QString path = dir.filePath(QStringLiteral("qr.") + suffix);
    QVERIFY(TQRCode::gerarImagem(payload, 8).save(path));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(32);
    if (suffix == QStringLiteral("png")) {
        QCOMPARE(int(uchar(head[24])), 8); // bits per channel
        QCOMPARE(int(uchar(head[25])), 2); // truecolour, no alpha
    } else {
        QCOMPARE(int(uchar(head[28])) | (int(uchar(head[29])) << 8), 24);
    }
    QCOMPARE(zbarDecode(QImage(path)), QStringList{payload});
}

QTEST_MAIN(TestQRCode)
#include "tst_qrcode.moc"
