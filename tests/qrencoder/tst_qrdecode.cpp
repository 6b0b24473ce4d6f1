#include <QtTest>

#include "qrencoder/QRCodeEncoder.h"

#include "LeitorZbar.h"

#include <array>
#include <random>
#include <string>

// Symbols drawn from EncodeElements are read back with zbar; the decoded bytes must be the
// bytes the option puts into the symbol. zbar's binary option keeps ISO-8859-1 bytes raw.

namespace {

using Bytes = std::string;

// What the option carries, worked out here independently of the encoder: the filtered text as
// bytes, and how many data bits it needs after the 4-bit mode indicator and the count field.
struct Expected {
    Bytes bytes;
    int dataBits = 0;
    int countBits40 = 0; // count width at version 40
};

bool IsAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
           std::u16string_view(u" $%*+-./:").find(c) != std::u16string_view::npos;
}

// UTF-8 with U+FFFD in place of a lone surrogate (QString::toUtf8 of Qt 6.4 writes '?').
Bytes Utf8(std::u16string_view text) {
    Bytes out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        const bool high = cp >= 0xD800 && cp < 0xDC00;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp < 0xE000)
            cp = 0xFFFD;
        const QString s = QString::fromUcs4(&cp, 1);
        out += s.toUtf8().toStdString();
    }
    return out;
}

Expected ExpectedFor(std::u16string_view text, int option) {
    Expected e;
    bool digits = !text.empty(), alnum = !text.empty(), latin1 = !text.empty();
    for (const char16_t c : text) {
        digits = digits && c >= u'0' && c <= u'9';
        alnum = alnum && IsAlnum(c);
        latin1 = latin1 && c <= 0xFF;
    }
    if (option == qrAuto)
        option = digits ? qrNumeric : alnum ? qrAlphanumeric : latin1 ? qrISO88591 : qrUTF8NoBOM;
    switch (option) {
    case qrNumeric:
        for (const char16_t c : text)
            if (c >= u'0' && c <= u'9')
                e.bytes.push_back(static_cast<char>(c));
        e.dataBits = static_cast<int>(e.bytes.size() / 3 * 10 + (e.bytes.size() % 3 == 2   ? 7
                                                                 : e.bytes.size() % 3 == 1 ? 4
                                                                                           : 0));
        e.countBits40 = 14;
        break;
    case qrAlphanumeric:
        for (const char16_t c : text)
            if (IsAlnum(c))
                e.bytes.push_back(static_cast<char>(c));
        e.dataBits = static_cast<int>(e.bytes.size() / 2 * 11 + (e.bytes.size() % 2) * 6);
        e.countBits40 = 13;
        break;
    case qrISO88591:
        for (const char16_t c : text)
            if (c <= 0xFF)
                e.bytes.push_back(static_cast<char>(c));
        e.dataBits = static_cast<int>(e.bytes.size() * 8);
        e.countBits40 = 16;
        break;
    default:
        e.bytes = (option == qrUTF8NoBOM ? Bytes("\xEF\xBB\xBF") : Bytes()) + Utf8(text);
        e.dataBits = static_cast<int>(e.bytes.size() * 8);
        e.countBits40 = 16;
        break;
    }
    return e;
}

// Draws the symbol as an 8-bit grey picture, 4 pixels per module, 4 modules of quiet zone, and
// returns every symbol zbar finds.
QList<Bytes> Decode(const T2DBooleanArray &elements) {
    constexpr int scale = 4;
    constexpr int quiet = 4;
    const int modules = static_cast<int>(elements.size());
    const int side = (modules + 2 * quiet) * scale;
    std::vector<unsigned char> grey(static_cast<std::size_t>(side) * static_cast<std::size_t>(side),
                                    255);
    for (int column = 0; column < modules; ++column)
        for (int row = 0; row < modules; ++row)
            if (elements[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)])
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) {
                        const int y = (row + quiet) * scale + dy;
                        const int x = (column + quiet) * scale + dx;
                        grey[static_cast<std::size_t>(y) * static_cast<std::size_t>(side) +
                             static_cast<std::size_t>(x)] = 0;
                    }

    QList<Bytes> found;
    const QImage picture(grey.data(), side, side, side, QImage::Format_Grayscale8);
    for (const QByteArray &b : zbarDecodeBytes(picture))
        found << b.toStdString();
    return found;
}

QByteArray Show(const Bytes &b) {
    return QByteArray::fromStdString(b).toHex(' ');
}

// Checks one text and option: decodes to the expected bytes, or is empty exactly when the
// data cannot fit version 40 at level L.
bool CheckRoundTrip(const std::u16string &text, int option, int expectedVersion = 0) {
    const Expected e = ExpectedFor(text, option);
    const bool fits = 4 + e.countBits40 + e.dataBits <= 2956 * 8;
    const T2DBooleanArray elements = EncodeElements(text, option);
    if (!fits) {
        [&] { QVERIFY2(elements.empty(), "a text no version holds must give the empty symbol"); }();
        return false;
    }
    [&] {
        QVERIFY2(!elements.empty(), "the text fits and must give a symbol");
        if (expectedVersion != 0)
            QCOMPARE(static_cast<int>(elements.size()), 17 + 4 * expectedVersion);
        const QList<Bytes> decoded = Decode(elements);
        QCOMPARE(decoded.size(), 1);
        if (decoded.front() != e.bytes)
            QFAIL(qPrintable(QStringLiteral("decoded %1\nexpected %2")
                                 .arg(QString::fromLatin1(Show(decoded.front())),
                                      QString::fromLatin1(Show(e.bytes)))));
    }();
    return true;
}

std::u16string Repeat(std::u16string_view unit, int length) {
    std::u16string s;
    while (static_cast<int>(s.size()) < length)
        s.append(unit);
    s.resize(static_cast<std::size_t>(length));
    return s;
}

} // namespace

class TestQRDecode : public QObject {
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void everyVersion();
    void randomTexts();
};

void TestQRDecode::texts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("option");
    const QString pix = QStringLiteral(
        "00020126360014BR.GOV.BCB.PIX0114+5511987654321520400005303986540510.005802BR"
        "5913Jo\u00e3o da Silva6009S\u00e3o Paulo62140510ABC123XYZ06304A1B2");
    QTest::newRow("pix payload iso") << pix << int(qrISO88591);
    QTest::newRow("pix payload auto") << pix << int(qrAuto);
    QTest::newRow("numeric auto") << QStringLiteral("0123456789012345678901234567890") << 0;
    QTest::newRow("numeric forced") << QStringLiteral("R$ 1.234,56") << int(qrNumeric);
    QTest::newRow("alphanumeric auto") << QStringLiteral("HTTPS://PIX.EXAMPLE/QR 42$%*+-.") << 0;
    QTest::newRow("alphanumeric forced")
        << QStringLiteral("Caf\u00e9 AC-42") << int(qrAlphanumeric);
    QTest::newRow("accents iso") << QStringLiteral(
                                        "A\u00e7\u00e3o \u00e9 \u00fanica: \u00c1\u00ff\u00a0")
                                 << int(qrISO88591);
    QTest::newRow("iso drops euro") << QStringLiteral("pre\u00e7o 10\u20ac") << int(qrISO88591);
    QTest::newRow("utf8 prefixed")
        << QStringLiteral("Jo\u00e3o \u20ac \U0001F600") << int(qrUTF8NoBOM);
    QTest::newRow("utf8 bare") << QStringLiteral("Jo\u00e3o \u20ac \U0001F600") << int(qrUTF8BOM);
    QTest::newRow("auto falls back to utf8") << QStringLiteral("\u65e5\u672c") << 0;
    QTest::newRow("empty iso") << QString() << int(qrISO88591);
    QTest::newRow("empty auto") << QString() << 0;
    QString lone = QStringLiteral("ab");
    lone.insert(1, QChar(0xD83D));
    QTest::newRow("lone surrogate bare") << lone << int(qrUTF8BOM);
    QTest::newRow("lone surrogate prefixed") << lone << int(qrUTF8NoBOM);
}

void TestQRDecode::texts() {
    QFETCH(QString, text);
    QFETCH(int, option);
    CheckRoundTrip(text.toStdU16String(), option);
}

void TestQRDecode::everyVersion() {
    // A text that fills each version in turn, alternating byte, alphanumeric and numeric mode.
    for (int version = 1; version <= 40; ++version) {
        const int capacityBits = [version] {
            static const int caps[40] = {
                19,   34,   55,   80,   108,  136,  156,  194,  232,  274,  324,  370,  428,  461,
                523,  589,  647,  721,  795,  861,  932,  1006, 1094, 1174, 1276, 1370, 1468, 1531,
                1631, 1735, 1843, 1955, 2071, 2191, 2306, 2434, 2566, 2702, 2812, 2956};
            return caps[version - 1] * 8;
        }();
        const int range = version <= 9 ? 0 : version <= 26 ? 1 : 2;
        std::u16string text;
        int option = 0;
        switch (version % 3) {
        case 0: { // numeric: 10 bits per 3 digits
            const int width = std::array{10, 12, 14}[static_cast<std::size_t>(range)];
            const int bits = capacityBits - 4 - width;
            const int digits = bits / 10 * 3 + (bits % 10 >= 7 ? 2 : bits % 10 >= 4 ? 1 : 0);
            text = Repeat(u"31415926535897932384", digits);
            option = qrAuto;
            break;
        }
        case 1: { // byte
            const int width = std::array{8, 16, 16}[static_cast<std::size_t>(range)];
            text = Repeat(u"Pix \u00e1\u00e9\u00ed\u00f3\u00fa \u00e7 ",
                          (capacityBits - 4 - width) / 8);
            option = qrISO88591;
            break;
        }
        default: { // alphanumeric: 11 bits per pair
            const int width = std::array{9, 11, 13}[static_cast<std::size_t>(range)];
            const int bits = capacityBits - 4 - width;
            text =
                Repeat(u"PIX COPIA E COLA 2026 $%*+-./:", bits / 11 * 2 + (bits % 11 >= 6 ? 1 : 0));
            option = qrAuto;
            break;
        }
        }
        CheckRoundTrip(text, option, version);
        if (QTest::currentTestFailed()) {
            qWarning("version %d", version);
            return;
        }
    }
}

void TestQRDecode::randomTexts() {
    // Fixed seed: random options, lengths spread from empty to beyond the largest symbol, and
    // characters from pools that exercise every mode and the UTF-8 corner cases.
    std::mt19937 rng(20261215);
    const std::u16string pools[] = {
        u"0123456789",
        u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:",
        u"abcxyzABC019 .,;!?\u00e0\u00e1\u00e2\u00e3\u00e7\u00e9\u00ea\u00ed\u00f3\u00f4\u00f5"
        u"\u00fa\u00fc\u00c7\u00a0\u00ff\u0080",
        u"a\u00e9\u20ac\u4e2d\u05d0\u0416\U0001F600\U00010000\U0001F44D",
    };
    int fitted = 0;
    int tooLong = 0;
    for (int i = 0; i < 60; ++i) {
        const int option = static_cast<int>(rng() % 6);
        const std::u16string &pool = pools[rng() % 4];
        // Picking code units at random also splits pairs now and then: more lone surrogates.
        // Mostly short texts, some long ones, a few beyond any version.
        const int magnitude = static_cast<int>(rng() % 10);
        const int length = magnitude < 6   ? static_cast<int>(rng() % 60)
                           : magnitude < 9 ? static_cast<int>(rng() % 1500)
                                           : 2900 + static_cast<int>(rng() % 4000);
        std::u16string text;
        for (int k = 0; k < length; ++k) {
            char16_t c = pool[rng() % pool.size()];
            // Occasionally a lone surrogate, which the UTF-8 options turn into U+FFFD.
            if (rng() % 200 == 0)
                c = static_cast<char16_t>(0xD800 + rng() % 0x800);
            text.push_back(c);
        }
        (CheckRoundTrip(text, option) ? fitted : tooLong) += 1;
        if (QTest::currentTestFailed()) {
            qWarning("case %d: option %d, length %d", i, option, length);
            return;
        }
    }
    // The seed must give both kinds of case.
    QVERIFY(fitted > 40);
    QVERIFY(tooLong > 0);
}

QTEST_APPLESS_MAIN(TestQRDecode)
#include "tst_qrdecode.moc"
