/*
 * Checks the QR encoder from the bit level up: bit buffers and Reed-Solomon arithmetic first, then
 * data codewords and block interleaving, then matrix drawing and mask choice, and last the symbol
 * object a caller draws from. Expected values are either fixed words and numbers or results
 * recomputed by a second route, such as a slower scorer or a separate Reed-Solomon call. Small
 * helpers turn bit arrays, hex strings and matrices into forms that compare and print well. Tests
 * with a _data twin run once per row of that twin. Random inputs come from generators with fixed
 * seeds, so a failure repeats on the next run.
 */
#include <QtTest>

#include "qrencoder/QRCodeEncoder.h"
#include "qrencoder/QREncoder.h"
#include "qrencoder/QRGaloisField.h"
#include "qrencoder/QRMaskPenalty.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>

namespace {

// Takes GetSizeInBytes() bytes from bit 0, so a partly filled last byte is included. The output
// must be sized first, since ToBytes writes into existing elements.
TByteArray Bytes(const TBitArray &bits) {
    TByteArray out(static_cast<std::size_t>(bits.GetSizeInBytes()));
    bits.ToBytes(0, out, 0, bits.GetSizeInBytes());
    return out;
}

// Accepts any spacing between the bytes because empty parts are skipped. A part that is not hex
// becomes 0, as toUInt gets no flag to report it, so a typing error shows up only as a failed
// comparison.
TByteArray FromHex(const char *hex) {
    TByteArray out;
    const QList<QByteArray> parts = QByteArray(hex).split(' ');
    for (const QByteArray &p : parts)
        if (!p.isEmpty())
            out.push_back(static_cast<std::uint8_t>(p.toUInt(nullptr, 16)));
    return out;
}

// Used on both sides of a comparison so that a mismatch prints readable bytes instead of only an
// index.
QString Hex(const TByteArray &bytes) {
    QStringList parts;
    for (const std::uint8_t b : bytes)
        parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(' '));
}

std::u16string U16(const QString &s) {
    return s.toStdU16String();
}

// The argument is the two-bit value stored in the format information, not a rank: formatWords uses
// 1, 0, 3 and 2 for its four rows, and 1 is level L.
const TErrorCorrectionLevel LevelL(1);

// The success result of the encoder is dropped here. Callers either pass text known to fit or
// check data.Version before using it.
TEncodedData EncodeData(const std::u16string &text, int option) {
    TEncoder encoder;
    TEncodedData data;
    encoder.EncodeData(text, option, LevelL, data);
    return data;
}

// Cells left for data once function patterns, format and version information are drawn.
TByteMatrix FunctionPatterns(int version) {
    // Each version adds four modules per side: version 1 is 21 wide, version 7 is 45 and version
    // 40 is 177.
    const int s = 17 + 4 * version;
    TByteMatrix m(s, s);
    TMatrixUtil util;
    // Clearing comes first because it sets the cells to -1, the mark for not yet drawn that
    // EmptyCells counts. A cell that still holds -1 at the end belongs to data.
    util.ClearMatrix(m);
    util.EmbedBasicPatterns(version, m);
    // The mask number is arbitrary when only free cells are counted, since the format bits take
    // the same cells for every mask. Tests that read those cells depend on it being 0.
    util.EmbedTypeInfo(LevelL, 0, m);
    util.MaybeEmbedVersionInfo(version, m);
    return m;
}

// Relies on -1 meaning undrawn. Light is 0 and dark is 1, so neither is counted.
int EmptyCells(const TByteMatrix &m) {
    int n = 0;
    for (int y = 0; y < m.Height(); ++y)
        for (int x = 0; x < m.Width(); ++x)
            n += m.Get(x, y) == -1 ? 1 : 0;
    return n;
}

// Writes the bits in index order, which is the order they were appended, so the leftmost character
// is the most significant bit of the first value.
QString Bits(const TBitArray &bits) {
    QString s;
    for (int i = 0; i < bits.GetSize(); ++i)
        s += bits.Get(i) ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

} // namespace

// QtTest finds the private slots through the meta-object and runs them in turn. A slot ending in
// _data is not run as a test of its own but fills the table for the slot with the same name, so
// the two names must stay matched.
class TestQREncoder : public QObject {
    Q_OBJECT

private slots:
    // Bit buffer, field and Reed-Solomon
    void bitArray();
    void fieldArithmetic();
    void polynomials();
    void generatorDegree7();
    void reedSolomonExample();
    void reedSolomonEdges();
    void reedSolomonPathsAgree();

    // Data encoding, versions, blocks
    void dataCodewords_data();
    void dataCodewords();
    void capacities_data();
    void capacities();
    void versionTable();
    void interleavingVersion10();
    void surrogatesInUtf8();

    // Matrix and masks
    void formatWords();
    void versionWords();
    void functionPatterns();
    void dataCellCounts();
    void trialPenalties_data();
    void trialPenalties();
    void penaltyRules_data();
    void penaltyRules();
    void bitParallelScoreMatchesCellScore();
    void maskSearchMatchesFullRedraw();
    void resultHolder();

    // Symbol component
    void symbolDefaults();
    void symbolAbc();
    void symbolSettings();
    void symbolFarOutsideIsLight_data();
    void symbolFarOutsideIsLight();
    void symbolTooLong();
};

// ---------------------------------------------------------------------------------------------

void TestQREncoder::bitArray() {
    // The buffer is built up in steps across a byte border: 101, then four zeros, then a
    // zero-width append that must add nothing, then one bit that completes 10100000 = 0xA0. The
    // ninth bit starts a second byte.
    TBitArray bits;
    QCOMPARE(bits.GetSize(), 0);
    bits.AppendBits(5, 3);
    QCOMPARE(Bits(bits), QStringLiteral("101"));
    bits.AppendBits(0, 4);
    bits.AppendBits(0xFFFF, 0);
    QCOMPARE(Bits(bits), QStringLiteral("1010000"));
    bits.AppendBit(false);
    QCOMPARE(Bytes(bits), TByteArray{0xA0});
    bits.AppendBit(true);
    QCOMPARE(bits.GetSize(), 9);
    QCOMPARE(bits.GetSizeInBytes(), 2);

    // Appending whole buffers and full 32-bit values keeps the order, across word borders.
    TBitArray tail;
    tail.AppendBits(0xDEADBEEF, 32);
    bits.AppendBitArray(tail);
    TBitArray expected;
    // 0xA0 << 1 | 1 is 101000001, the nine bits already in the buffer, so the expected value
    // reaches the same 41 bits by a different series of appends.
    expected.AppendBits(0xA0 << 1 | 1, 9);
    expected.AppendBits(0xDEADBEEF, 32);
    QCOMPARE(Bits(bits), Bits(expected));
    TByteArray window(6, 0x55);
    // Reading starts at bit 9, which is not on a byte border, so each output byte is joined from
    // two stored bytes. The 0x55 at both ends shows that exactly four bytes are written, from
    // index 1.
    bits.ToBytes(9, window, 1, 4);
    QCOMPARE(window, (TByteArray{0x55, 0xDE, 0xAD, 0xBE, 0xEF, 0x55}));

    TBitArray a, b;
    // 0x5412 is the word that format information is XORed with. Against fifteen ones it gives the
    // complement, which is also the last word in the row for level bits 3 in formatWords.
    a.AppendBits(0x5412, 15);
    b.AppendBits(0x7FFF, 15);
    a.XorOperation(b);
    QCOMPARE(Bits(a), QStringLiteral("010101111101101"));
    TBitArray longer;
    longer.AppendBits(0xFFFFFFFF, 32);
    longer.AppendBits(0xFF, 8);
    // Operands of different length, 15 and 40 bits, leave both arrays as they were instead of
    // combining the common part.
    a.XorOperation(longer);
    QCOMPARE(Bits(a), QStringLiteral("010101111101101"));
    QCOMPARE(Bits(longer), QString(40, QLatin1Char('1')));
}

void TestQREncoder::fieldArithmetic() {
    const TGenericGF &gf = TGenericGF::QRCodeField256();
    // The field reduces by 285 (0x11D), so 2 to the 8th is 256 XOR 285 = 29. The powers repeat
    // after 255 steps, which brings Exp(255) back to 1.
    QCOMPARE(gf.Exp(8), 29);
    QCOMPARE(gf.Exp(255), 1);
    // 2 times 142 is 284, and 284 XOR 285 is 1, so the two are inverses.
    QCOMPARE(gf.Inverse(2), 142);
    QCOMPARE(gf.Multiply(2, 142), 1);
    // Zero has no inverse. The call returns 0 as its answer, so a caller that needs a true inverse
    // must rule out zero itself.
    QCOMPARE(gf.Inverse(0), 0);
    for (int a = 0; a < 256; ++a) {
        QCOMPARE(gf.Multiply(0, a), 0);
        QCOMPARE(gf.Multiply(a, 0), 0);
        if (a != 0)
            QCOMPARE(gf.Multiply(a, gf.Inverse(a)), 1);
    }
    // Every non-zero element is a power of the generator exactly once.
    QSet<int> seen;
    for (int i = 0; i < 255; ++i)
        seen.insert(gf.Exp(i));
    QCOMPARE(seen.size(), 255);
    QVERIFY(!seen.contains(0));
    // Addition and subtraction are both XOR here: 0x53 XOR 0xCA is 0x99, whereas the ordinary sum
    // would be 0x11D and leave the field.
    QCOMPARE(TGenericGF::AddOrSubtract(0x53, 0xCA), 0x99);
}

void TestQREncoder::polynomials() {
    const TGenericGF &gf = TGenericGF::QRCodeField256();
    // Coefficients run from the highest power down to the constant. Leading zeros are stripped, so
    // {0, 0, 5} is the constant 5 of degree 0, and an all-zero list shrinks to a single 0 instead
    // of an empty list.
    const TGenericGFPoly p(gf, {0, 0, 5});
    QCOMPARE(p.GetDegree(), 0);
    QCOMPARE(p.GetCoefficient(0), 5);
    const TGenericGFPoly zero(gf, {0, 0});
    QVERIFY(zero.IsZero());
    QCOMPARE(zero.GetCoefficients(), TIntegerArray{0});

    // x^2 + 3 plus 2x^2 + x + 3 cancels the constant: 3x^2 + x.
    const TGenericGFPoly a(gf, {1, 0, 3});
    const TGenericGFPoly b(gf, {2, 1, 3});
    QCOMPARE(a.AddOrSubtract(b)->GetCoefficients(), (TIntegerArray{3, 1, 0}));
    // Each element is its own negative, so adding a polynomial to itself leaves zero.
    QCOMPARE(a.AddOrSubtract(a)->GetCoefficients(), TIntegerArray{0});
    QCOMPARE(a.AddOrSubtract(zero)->GetCoefficients(), a.GetCoefficients());

    // (a * b + r) / b gives back a and r.
    const TGenericGFPoly r(gf, {7, 9});
    const TGenericGFPoly product = *a.Multiply(b);
    const auto division = product.AddOrSubtract(r)->Divide(b);
    // Element 0 is the quotient and element 1 the remainder. An empty result marks a division that
    // cannot be done, as with a zero divisor below.
    QCOMPARE(division.size(), std::size_t{2});
    QCOMPARE(division[0].GetCoefficients(), a.GetCoefficients());
    QCOMPARE(division[1].GetCoefficients(), r.GetCoefficients());
    QVERIFY(a.Divide(zero).empty());
    // A negative power yields no value, while a zero coefficient is valid and yields the zero
    // polynomial. Callers have to tell these two results apart.
    QVERIFY(!a.MultiplyByMonomial(-1, 3).has_value());
    QVERIFY(a.MultiplyByMonomial(2, 0)->IsZero());
    // (x^2 + 3) times 2x is 2x^3 + 6x, so the zero coefficients for x^2 and the constant must be
    // kept in place.
    QCOMPARE(a.MultiplyByMonomial(1, 2)->GetCoefficients(), (TIntegerArray{2, 0, 6, 0}));
    QVERIFY(!gf.BuildMonomial(-1, 1).has_value());
    QVERIFY(gf.BuildMonomial(3, 0)->IsZero());
    QCOMPARE(gf.BuildMonomial(2, 9)->GetCoefficients(), (TIntegerArray{9, 0, 0}));

    // Polynomials of two fields do not mix.
    const auto other = TGenericGF::CreateQRCodeField256();
    const TGenericGFPoly foreign(*other, {1, 1});
    QVERIFY(!a.AddOrSubtract(foreign).has_value());
    QVERIFY(!a.Multiply(foreign).has_value());
    QVERIFY(a.Divide(foreign).empty());
}

void TestQREncoder::generatorDegree7() {
    const TGenericGF &gf = TGenericGF::QRCodeField256();
    TReedSolomonEncoder rs(gf);
    const TIntegerArray &g = rs.BuildGenerator(7).GetCoefficients();
    // Powers of 2 for the coefficients, highest degree first. The last is the product of the roots
    // 2^0 to 2^6, so its exponent is 0 + 1 + ... + 6 = 21.
    const int exponents[] = {0, 87, 229, 146, 149, 238, 102, 21};
    QCOMPARE(g.size(), std::size_t{8});
    for (int i = 0; i < 8; ++i)
        QCOMPARE(g[static_cast<std::size_t>(i)], gf.Exp(exponents[i]));
    // With no roots to multiply, the generator is the constant 1.
    QCOMPARE(rs.BuildGenerator(0).GetCoefficients(), TIntegerArray{1});
}

void TestQREncoder::reedSolomonExample() {
    TReedSolomonEncoder rs(TGenericGF::QRCodeField256());
    // These are the codewords of the numeric text 01234567, the same first six bytes as in
    // dataCodewords_data, padded here to 16 data codewords.
    const TByteArray data = FromHex("10 20 0C 56 61 80 EC 11 EC 11 EC 11 EC 11 EC 11");
    TIntegerArray block(data.begin(), data.end());
    // Encode works in place: the array holds the data followed by one slot per error correction
    // codeword, and the second argument says how many slots there are.
    block.resize(block.size() + 10, 0);
    rs.Encode(block, 10);
    const TByteArray expected = FromHex("A5 24 D4 C1 ED 36 C7 87 2C 55");
    QCOMPARE(TByteArray(block.begin() + 16, block.end()), expected);
    TByteArray ec(10);
    // EncodeBlock takes the data and the output as separate byte buffers and must arrive at the
    // same ten codewords.
    rs.EncodeBlock(data.data(), 16, ec.data(), 10);
    QCOMPARE(ec, expected);
}

void TestQREncoder::reedSolomonEdges() {
    TReedSolomonEncoder rs(TGenericGF::QRCodeField256());
    // 15 data codewords plus 5 slots, so index 15 is the first slot. Data of all zeros has a zero
    // remainder, and the five slots must all end up 0.
    TIntegerArray zeros(20, 0);
    zeros[15] = 99; // a stale slot is overwritten
    rs.Encode(zeros, 5);
    QCOMPARE(zeros, TIntegerArray(20, 0));

    const TIntegerArray original{1, 2, 3, 4};
    TIntegerArray unchanged = original;
    // Three calls with nothing to encode: no slots, slots that fill the whole array and leave no
    // data, and more slots than elements. Each must leave the array untouched.
    rs.Encode(unchanged, 0);
    QCOMPARE(unchanged, original);
    rs.Encode(unchanged, 4);
    QCOMPARE(unchanged, original);
    rs.Encode(unchanged, 6);
    QCOMPARE(unchanged, original);

    // With one slot the remainder is the XOR of the data (generator x + 1); equal bytes cancel
    // and the zero remainder is written as a zero, not left as it was.
    TIntegerArray cancelled{5, 5, 77};
    rs.Encode(cancelled, 1);
    QCOMPARE(cancelled, (TIntegerArray{5, 5, 0}));

    // A remainder of lower degree than the slots is right-aligned behind zeros.
    const TGenericGF &gf = TGenericGF::QRCodeField256();
    // The data pair is searched for instead of fixed. The generator is x^2 + 3x + 2, so the first
    // hit is the pair 1, 246, which gives the codewords 0, 247.
    bool found = false;
    for (int d0 = 1; d0 < 256 && !found; ++d0) {
        for (int d1 = 0; d1 < 256 && !found; ++d1) {
            TIntegerArray block{d0, d1, 0, 0};
            rs.Encode(block, 2);
            if (block[2] != 0 || block[3] == 0)
                continue;
            found = true;
            // A codeword vanishes at the generator's roots 1 and a.
            for (const int root : {1, gf.Exp(1)}) {
                // Horner evaluation from the highest power down. For 1, 246, 0, 247 at root 1 it
                // is the XOR of all four, which is 0; at root 2 the running values are 1, 244, 245
                // and 0.
                int value = 0;
                for (const int c : block)
                    value = gf.Multiply(value, root) ^ c;
                QCOMPARE(value, 0);
            }
        }
    }
    QVERIFY(found);
}

void TestQREncoder::reedSolomonPathsAgree() {
    std::mt19937 rng(7);
    TReedSolomonEncoder rs(TGenericGF::QRCodeField256());
    // One encoder handles only the array form and the other only the byte form, and both are
    // reused for all sizes. Anything an encoder keeps from one size must not disturb the next.
    TReedSolomonEncoder fresh(TGenericGF::QRCodeField256());
    for (int ecBytes : {1, 2, 7, 10, 13, 18, 22, 26, 30, 68}) {
        for (int trial = 0; trial < 5; ++trial) {
            // Data is 1 to 150 codewords long. With at most 68 for error correction a block
            // reaches 218, within the 255 that this field allows.
            const int n = 1 + static_cast<int>(rng() % 150);
            TByteArray data(static_cast<std::size_t>(n));
            for (auto &b : data)
                b = static_cast<std::uint8_t>(trial == 0 ? 0 : rng());
            TIntegerArray block(data.begin(), data.end());
            block.resize(block.size() + static_cast<std::size_t>(ecBytes), 0);
            fresh.Encode(block, ecBytes);
            TByteArray ec(static_cast<std::size_t>(ecBytes));
            rs.EncodeBlock(data.data(), n, ec.data(), ecBytes);
            QCOMPARE(ec, TByteArray(block.begin() + n, block.end()));
        }
    }
}

// ---------------------------------------------------------------------------------------------

void TestQREncoder::dataCodewords_data() {
    // The prefix column holds the codewords up to and including the terminator, filled out to a
    // whole byte. The padding after it is added by the test, so it must not appear in a row.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("version");

    // Mode 0100, count 00000011, the bytes 61 62 63 and the terminator 0000 give 40 36 16 26 30.
    // The four-bit mode is why each text byte is split across two codewords.
    QTest::newRow("abc iso") << QStringLiteral("abc") << 3 << QStringLiteral("40 36 16 26 30") << 1;
    QTest::newRow("café iso") << QStringLiteral("caf\u00e9") << 3
                              << QStringLiteral("40 46 36 16 6E 90") << 1;
    // U+20AC has no place in ISO 8859-1 and is left out, and the count of 2 shows that it is not
    // counted either.
    QTest::newRow("euro dropped") << QStringLiteral("x\u20acy") << 3
                                  << QStringLiteral("40 27 87 90") << 1;
    QTest::newRow("empty iso") << QString() << 3 << QStringLiteral("40 00") << 1;
    // Empty text in automatic mode is not empty data: the three bytes EF BB BF are written, so the
    // count is 3.
    QTest::newRow("empty auto") << QString() << 0 << QStringLiteral("40 3E FB BB F0") << 1;
    // The count of 8 is the three prefix bytes plus five letters. Option 5 in the next row writes
    // the same text without the prefix and counts 5.
    QTest::newRow("hello prefixed")
        << QStringLiteral("hello") << 4 << QStringLiteral("40 8E FB BB F6 86 56 C6 C6 F0") << 1;
    QTest::newRow("hello bare") << QStringLiteral("hello") << 5
                                << QStringLiteral("40 56 86 56 C6 C6 F0") << 1;
    // Digits are packed in threes: 012 and 345 take 10 bits each and the remaining 67 takes 7,
    // after a 4-bit mode and a 10-bit count.
    QTest::newRow("numeric auto") << QStringLiteral("01234567") << 0
                                  << QStringLiteral("10 20 0C 56 61 80") << 1;
    // Characters are packed in pairs as 45 times the first plus the second, in 11 bits: AC is 45 *
    // 10 + 12 = 462. The odd last character, 2, takes 6 bits.
    QTest::newRow("alnum auto") << QStringLiteral("AC-42") << 0
                                << QStringLiteral("20 29 CE E7 21 00") << 1;
    QTest::newRow("alnum odd") << QStringLiteral("A0B") << 0 << QStringLiteral("20 19 C2 2C 00")
                               << 1;
    // The requested mode is kept even when no character survives: mode 0001 and a count of zero
    // still produce a symbol.
    QTest::newRow("numeric drops letters")
        << QStringLiteral("abc") << 1 << QStringLiteral("10 00 00") << 1;
    // Automatic mode falls back to UTF-8 with the prefix when a character is above U+00FF.
    QTest::newRow("auto utf8") << QStringLiteral("\u20ac") << 0
                               << QStringLiteral("40 6E FB BB FE 28 2A C0") << 1;
    // Lower-case letters are outside the alphanumeric set and are dropped.
    QTest::newRow("alnum drops") << QStringLiteral("a1b2") << 2 << QStringLiteral("20 10 2F 00")
                                 << 1;
}

void TestQREncoder::dataCodewords() {
    QFETCH(QString, text);
    QFETCH(int, option);
    QFETCH(QString, prefix);
    QFETCH(int, version);
    const TEncodedData data = EncodeData(U16(text), option);
    QVERIFY(data.Version);
    QCOMPARE(data.Version->GetVersionNumber(), version);
    TByteArray expected = FromHex(prefix.toLatin1().constData());
    const std::size_t capacity = static_cast<std::size_t>(data.Version->GetDataCapacity(LevelL));
    // Padding alternates EC and 11, starting with EC whatever the prefix length is. Version 1
    // holds 19 codewords at level L, so the five bytes for abc are followed by 14 pad bytes.
    for (int pad = 0; expected.size() < capacity; ++pad)
        expected.push_back(pad % 2 == 0 ? 0xEC : 0x11);
    QCOMPARE(Hex(Bytes(data.DataBits)), Hex(expected));
}

void TestQREncoder::capacities_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("version"); // 0: no version holds it
    // Each pair of rows brackets a limit. Version 1 holds 152 bits, and 17 characters need 4 + 8 +
    // 136 = 148 while 18 need 156. At version 40 the count field is 16 bits, so 2953 characters
    // need 23644 of 23648 bits.
    QTest::newRow("17") << 17 << 1;
    QTest::newRow("18") << 18 << 2;
    QTest::newRow("230") << 230 << 9;
    QTest::newRow("231") << 231 << 10;
    QTest::newRow("2953") << 2953 << 40;
    QTest::newRow("2954") << 2954 << 0;
}

void TestQREncoder::capacities() {
    QFETCH(int, length);
    QFETCH(int, version);
    // U+00E7 is one byte in ISO 8859-1, so the length in characters equals the length in bytes.
    std::u16string text(static_cast<std::size_t>(length), u'\u00e7');
    TEncoder encoder;
    TEncodedData data;
    const bool fits = encoder.EncodeData(text, qrISO88591, LevelL, data);
    QCOMPARE(fits, version != 0);
    TEncodedQRCode holder;
    encoder.Encode(text, qrISO88591, LevelL, holder);
    // Text that is too long is an ordinary result and not an encoder error: the flag stays clear,
    // the holder gets no matrix and its version stays -1. Callers detect it from those values.
    QVERIFY(!encoder.EncoderError());
    if (!fits) {
        QVERIFY(holder.Matrix() == nullptr);
        QCOMPARE(holder.Version(), -1);
        QVERIFY(EncodeElements(text, qrISO88591).empty());
        return;
    }
    QCOMPARE(data.Version->GetVersionNumber(), version);
    QCOMPARE(holder.Version(), version);
    QCOMPARE(holder.Matrix()->Width(), 17 + 4 * version);
    // The count field is 8 bits wide up to version 9 and 16 bits from version 10 on.
    const int width = version < 10 ? 8 : 16;
    // The count follows the four mode bits, most significant bit first.
    int count = 0;
    for (int i = 0; i < width; ++i)
        count = count * 2 + (data.DataBits.Get(4 + i) ? 1 : 0);
    QCOMPARE(count, length);
    QCOMPARE(data.DataBits.Get(4 + width), true); // first data byte E7 starts with a 1 bit
    // FinalBits holds data and error correction together, so it fills the total codewords of the
    // version, whereas DataBits covers only the data part.
    QCOMPARE(data.FinalBits.GetSizeInBytes(), data.Version->GetTotalCodewords());
}

void TestQREncoder::versionTable() {
    const int totals[40] = {26,   44,   70,   100,  134,  172,  196,  242,  292,  346,
                            404,  466,  532,  581,  655,  733,  815,  901,  991,  1085,
                            1156, 1258, 1364, 1474, 1588, 1706, 1828, 1921, 2051, 2185,
                            2323, 2465, 2611, 2761, 2876, 3034, 3196, 3362, 3532, 3706};
    QVERIFY(TVersion::GetVersionForNumber(0) == nullptr);
    QVERIFY(TVersion::GetVersionForNumber(41) == nullptr);
    for (int v = 1; v <= 40; ++v) {
        const TVersion *version = TVersion::GetVersionForNumber(v);
        QVERIFY(version);
        QCOMPARE(version->GetVersionNumber(), v);
        QCOMPARE(version->GetTotalCodewords(), totals[v - 1]);
        QCOMPARE(version->GetDimensionForVersion(), 17 + 4 * v);
        // Every level's groups add up to the same total.
        for (int level = 0; level < 4; ++level) {
            // The index is a position from 0 to 3 in the order L, M, Q, H, not the two-bit value
            // of the level. GetECBlocksForLevel is the call that takes a level object.
            const TECBlocks &blocks = version->GetECBlocksAt(level);
            // For version 10 at level L this is 2 * (68 + 18) + 2 * (69 + 18) = 346, the tenth
            // total.
            int sum = 0;
            for (const TECB &group : blocks.GetECBlocks())
                sum +=
                    group.GetCount() * (group.GetDataCodewords() + blocks.GetECCodewordsPerBlock());
            QVERIFY2(sum == totals[v - 1],
                     qPrintable(QStringLiteral("version %1 level %2").arg(v).arg(level)));
            // Groups differ by one data codeword, the longer ones last.
            const auto &groups = blocks.GetECBlocks();
            if (groups.size() == 2)
                QCOMPARE(groups[1].GetDataCodewords(), groups[0].GetDataCodewords() + 1);
        }
        // The block sizes the encoder derives reproduce the level-L groups.
        TEncoder encoder;
        const TECBlocks &l = version->GetECBlocksForLevel(LevelL);
        // The block number runs on across both groups, as the encoder numbers blocks through the
        // whole version and places the shorter ones first.
        int block = 0;
        for (const TECB &group : l.GetECBlocks()) {
            for (int i = 0; i < group.GetCount(); ++i, ++block) {
                int data = 0;
                int ec = 0;
                encoder.GetNumDataBytesAndNumECBytesForBlockID(version->GetTotalCodewords(),
                                                               version->GetDataCapacity(LevelL),
                                                               l.GetNumBlocks(), block, data, ec);
                QCOMPARE(data, group.GetDataCodewords());
                QCOMPARE(ec, l.GetECCodewordsPerBlock());
            }
        }
        QVERIFY(!encoder.EncoderError());
        // Alignment centres: spaced evenly from the second on, the last at s - 7.
        const TIntegerArray &c = version->GetAlignmentPatternCenters();
        if (v == 1) {
            QVERIFY(c.empty());
        } else {
            QCOMPARE(static_cast<int>(c.size()), v / 7 + 2);
            QCOMPARE(c.front(), 6);
            QCOMPARE(c.back(), 17 + 4 * v - 7);
            // Starting at 2 leaves out the gap between the first two centres, which may be
            // smaller: version 40 has 24 there and 28 afterwards. With only two centres the loop
            // does not run.
            for (std::size_t i = 2; i < c.size(); ++i)
                QCOMPARE(c[i] - c[i - 1], c.back() - c[c.size() - 2]);
        }
    }
    const int capacities[10] = {19, 34, 55, 80, 108, 136, 156, 194, 232, 274};
    for (int v = 1; v <= 10; ++v)
        QCOMPARE(TVersion::GetVersionForNumber(v)->GetDataCapacity(LevelL), capacities[v - 1]);
    // 3706 total codewords less 25 blocks of 30 error correction codewords leaves 2956.
    QCOMPARE(TVersion::GetVersionForNumber(40)->GetDataCapacity(LevelL), 2956);

    const TVersion *v5 = TVersion::GetVersionForNumber(5);
    QCOMPARE(v5->GetECBlocksAt(2).GetECCodewordsPerBlock(), 18);
    QCOMPARE(v5->GetECBlocksAt(2).GetNumBlocks(), 4);
    QCOMPARE(TVersion::GetVersionForNumber(1)->GetECBlocksAt(3).GetECCodewordsPerBlock(), 17);
    const TVersion *v40 = TVersion::GetVersionForNumber(40);
    QCOMPARE(v40->GetECCodewords(), 30);
    QCOMPARE(v40->GetECBlocksForLevel(LevelL).GetNumBlocks(), 25);
    QCOMPARE(v40->GetAlignmentPatternCenters(), (TIntegerArray{6, 30, 58, 86, 114, 142, 170}));
    QCOMPARE(TVersion::GetVersionForNumber(7)->GetAlignmentPatternCenters(),
             (TIntegerArray{6, 22, 38}));
    QCOMPARE(TVersion::GetVersionForNumber(2)->GetAlignmentPatternCenters(),
             (TIntegerArray{6, 18}));
    // The size is given in bits. Exactly full still fits, and one more bit leaves no version to
    // choose, reported as a null pointer.
    QVERIFY(TVersion::ChooseVersion(2956 * 8, LevelL) == v40);
    QVERIFY(TVersion::ChooseVersion(2956 * 8 + 1, LevelL) == nullptr);
}

void TestQREncoder::interleavingVersion10() {
    // 231 characters is the smallest length that needs version 10, the first version with a 16-bit
    // count. At level L it has blocks of two lengths, so the uneven end of the interleaving is
    // exercised.
    const TEncodedData data = EncodeData(std::u16string(231, u'k'), qrISO88591);
    QCOMPARE(data.Version->GetVersionNumber(), 10);
    const TByteArray stream = Bytes(data.DataBits);
    QCOMPARE(stream.size(), std::size_t{274});
    // Data codewords per block, summing to 274. The shorter blocks come first, and this order
    // decides where each block starts in the stream.
    const int sizes[4] = {68, 68, 69, 69};
    std::vector<TByteArray> blocks;
    std::vector<TByteArray> ecs;
    std::size_t offset = 0;
    TReedSolomonEncoder rs(TGenericGF::QRCodeField256());
    for (const int size : sizes) {
        TIntegerArray block(stream.begin() + static_cast<std::ptrdiff_t>(offset),
                            stream.begin() + static_cast<std::ptrdiff_t>(offset) + size);
        blocks.emplace_back(block.begin(), block.end());
        // Each block gets its own 18 error correction codewords, computed over its own data only.
        block.resize(block.size() + 18, 0);
        rs.Encode(block, 18);
        ecs.emplace_back(block.begin() + size, block.end());
        offset += static_cast<std::size_t>(size);
    }
    TByteArray expected;
    // Takes one codeword from each block in turn. At index 68 the first two blocks have run out
    // and are skipped, which leaves no gap in the output.
    for (int i = 0; i < 69; ++i)
        for (int b = 0; b < 4; ++b)
            if (i < sizes[b])
                expected.push_back(
                    blocks[static_cast<std::size_t>(b)][static_cast<std::size_t>(i)]);
    // Error correction blocks are all 18 long, so no length check is needed. They follow all the
    // data: 274 + 4 * 18 = 346.
    for (int i = 0; i < 18; ++i)
        for (int b = 0; b < 4; ++b)
            expected.push_back(ecs[static_cast<std::size_t>(b)][static_cast<std::size_t>(i)]);
    QCOMPARE(expected.size(), std::size_t{346});
    QCOMPARE(Hex(Bytes(data.FinalBits)), Hex(expected));
    // Codeword 68 exists in blocks 3 and 4 only.
    const TByteArray final = Bytes(data.FinalBits);
    // Indexes 0 to 67 of four blocks fill positions 0 to 271. Block 3 starts at stream index 136
    // and block 4 at 205, so their last codewords are at 204 and 273.
    QCOMPARE(final[272], stream[68 + 68 + 68]);
    QCOMPARE(final[273], stream[68 + 68 + 69 + 68]);
}

void TestQREncoder::surrogatesInUtf8() {
    // A paired surrogate is one four-byte character; a lone one becomes U+FFFD.
    QCOMPARE(Utf16ToUtf8(u"\U0001F600"), (TByteArray{0xF0, 0x9F, 0x98, 0x80}));
    const std::u16string lone{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)};
    QCOMPARE(Utf16ToUtf8(lone), (TByteArray{'a', 0xEF, 0xBF, 0xBD, 'b', 0xEF, 0xBF, 0xBD}));
    // Both halves are present but in the wrong order, so they do not form a pair and each is
    // replaced by itself.
    const std::u16string reversed{char16_t(0xDC00), char16_t(0xD800)};
    QCOMPARE(Utf16ToUtf8(reversed), (TByteArray{0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD}));
    const TEncodedData data = EncodeData(lone, qrUTF8BOM);
    // The count is in converted bytes, not UTF-16 units: 1 + 3 + 1 + 3 = 8, with nothing added for
    // a prefix.
    QCOMPARE(data.CharacterCount, 8);
}

// ---------------------------------------------------------------------------------------------

void TestQREncoder::formatWords() {
    // Format information table of ISO/IEC 18004, masks 0 to 7 per level.
    const struct {
        // The level value as it is stored, which makes up the top two bits of the word before the
        // fixed XOR. For value 1 and mask 0, 111011111000100 XOR 101010000010010 begins with 01
        // 000.
        int bits;
        const char *words[8];
    } table[] = {
        {1,
         {"111011111000100", "111001011110011", "111110110101010", "111100010011101",
          "110011000101111", "110001100011000", "110110001000001", "110100101110110"}},
        {0,
         {"101010000010010", "101000100100101", "101111001111100", "101101101001011",
          "100010111111001", "100000011001110", "100111110010111", "100101010100000"}},
        {3,
         {"011010101011111", "011000001101000", "011111100110001", "011101000000110",
          "010010010110100", "010000110000011", "010111011011010", "010101111101101"}},
        {2,
         {"001011010001001", "001001110111110", "001110011100111", "001100111010000",
          "000011101100010", "000001001010101", "000110100001100", "000100000111011"}},
    };
    for (const auto &row : table)
        for (int mask = 0; mask < 8; ++mask)
            QCOMPARE(Bits(TMatrixUtil::MakeTypeInfoBits(TErrorCorrectionLevel(row.bits), mask)),
                     QLatin1String(row.words[mask]));
    // Masks run from 0 to 7. A bad mask yields an empty array from the static function, while the
    // drawing method reports it through its error flag.
    QCOMPARE(TMatrixUtil::MakeTypeInfoBits(LevelL, 8).GetSize(), 0);
    TByteMatrix m(21, 21);
    TMatrixUtil util;
    util.EmbedTypeInfo(LevelL, -1, m);
    QVERIFY(util.MatrixUtilError());

    // Both copies in a drawn symbol read the word back, most significant bit at (0, 8).
    TByteMatrix symbol(25, 25);
    TMatrixUtil drawer;
    // No data bits are needed, as only the format cells are read. Version 2 gives the 25 by 25
    // size and mask 4 picks the word expected below.
    drawer.BuildMatrix(TBitArray(), LevelL, 2, 4, symbol);
    QString first;
    QString second;
    // Bit 14 is the most significant, so counting down builds the word from left to right. The
    // coordinate table is the same for all sizes, while the second copy lies along the far edges
    // and needs the dimension.
    for (int i = 14; i >= 0; --i) {
        first += QString::number(symbol.Get(TMatrixUtil::TypeInfoCoordinates[i][0],
                                            TMatrixUtil::TypeInfoCoordinates[i][1]));
        int x = 0;
        int y = 0;
        TMatrixUtil::TypeInfoSecondCopy(i, 25, x, y);
        second += QString::number(symbol.Get(x, y));
    }
    QCOMPARE(first, QStringLiteral("110011000101111"));
    QCOMPARE(second, first);
}

void TestQREncoder::versionWords() {
    QCOMPARE(Bits(TMatrixUtil::MakeVersionInfoBits(7)), QStringLiteral("000111110010010100"));
    QCOMPARE(Bits(TMatrixUtil::MakeVersionInfoBits(40)), QStringLiteral("101000110001101001"));
    for (int v = 7; v <= 40; ++v) {
        const TBitArray bits = TMatrixUtil::MakeVersionInfoBits(v);
        QCOMPARE(bits.GetSize(), 18);
        int word = 0;
        for (int i = 0; i < 18; ++i)
            word = word * 2 + (bits.Get(i) ? 1 : 0);
        // The upper 6 of the 18 bits are the version itself and the lower 12 are the check bits:
        // the word for version 7 begins with 000111.
        QCOMPARE(word >> 12, v);
        QCOMPARE(TMatrixUtil::CalculateBCHCode(word, 0x1F25), 0); // a code word of the BCH code
    }
    // Placement: least significant bit at (0, s-11) and (s-11, 0); most significant at (5, s-9).
    const int s = 17 + 4 * 7;
    const TByteMatrix m = FunctionPatterns(7);
    const char *word = "000111110010010100";
    // Bit k counts from the least significant end, while the string starts with the most
    // significant, hence 17 - k. For k = 2 the character is 1, found at (0, 36) and mirrored at
    // (36, 0).
    for (int k = 0; k < 18; ++k) {
        const int bit = word[17 - k] - '0';
        QCOMPARE(m.Get(k / 3, s - 11 + k % 3), bit);
        QCOMPARE(m.Get(s - 11 + k % 3, k / 3), bit);
    }
    const TByteMatrix v6 = FunctionPatterns(6);
    QCOMPARE(v6.Get(0, 41 - 11), -1); // versions below 7 leave the area to data
}

void TestQREncoder::functionPatterns() {
    const TByteMatrix v1 = FunctionPatterns(1);
    // The dark module is at column 8, row s - 8, which is 13 for a width of 21.
    QCOMPARE(v1.Get(8, 13), 1); // dark module
    QCOMPARE(v1.Get(8, 21 - 8), 1);
    // Columns and rows 8 to 12 are the part of the timing lines left between the separators at 7
    // and 13. Even positions are dark.
    for (int x = 8; x <= 12; ++x) {
        QCOMPARE(v1.Get(x, 6), (x + 1) % 2);
        QCOMPARE(v1.Get(6, x), (x + 1) % 2);
    }
    // Finder corners and their separators.
    for (const auto &[x, y] : {std::pair{0, 0}, {14, 0}, {0, 14}}) {
        QCOMPARE(v1.Get(x, y), 1);
        QCOMPARE(v1.Get(x + 3, y + 3), 1);
        QCOMPARE(v1.Get(x + 1, y + 1), 0);
    }
    QCOMPARE(v1.Get(7, 7), 0);
    QCOMPARE(v1.Get(13, 7), 0);
    QCOMPARE(v1.Get(7, 13), 0);

    const TByteMatrix v2 = FunctionPatterns(2);
    // The alignment pattern centred on (18, 18) has a dark centre, a light ring at distance 1 and
    // a dark ring at distance 2.
    QCOMPARE(v2.Get(18, 18), 1);
    QCOMPARE(v2.Get(17, 17), 0);
    QCOMPARE(v2.Get(16, 16), 1);
    QCOMPARE(v2.Get(20, 18), 1);

    // Version 7: six alignment patterns; the three centres inside finders are skipped.
    const TByteMatrix v7 = FunctionPatterns(7);
    int patterns = 0;
    for (const int y : {6, 22, 38})
        for (const int x : {6, 22, 38}) {
            bool alignment = true;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    // The larger of the two offsets numbers the square rings around the centre: 0
                    // and 2 must be dark, 1 light. One differing cell rules the candidate out.
                    const int ring = std::max(std::abs(dx), std::abs(dy));
                    alignment = alignment && v7.Get(x + dx, y + dy) == (ring == 1 ? 0 : 1);
                }
            patterns += alignment ? 1 : 0;
        }
    QCOMPARE(patterns, 6);
    // This cell would be the dark outer corner of an alignment pattern centred on (38, 6), so a
    // light value shows that none was drawn over the finder area.
    QCOMPARE(v7.Get(38 + 2, 6 + 2), 0); // inside the top-right finder's separator, untouched
    TMatrixUtil util;
    TByteMatrix m(45, 45);
    util.BuildMatrix(TBitArray(), LevelL, 7, 0, m);
    QVERIFY(!util.MatrixUtilError());
}

void TestQREncoder::dataCellCounts() {
    // Free cells are eight per codeword plus the remainder: version 2 has 44 * 8 + 7 = 359 and
    // version 1 has 26 * 8 = 208 with none left over.
    const std::pair<int, int> known[] = {{1, 208}, {2, 359}, {7, 1568}, {40, 29648}};
    for (const auto &[version, cells] : known)
        QCOMPARE(EmptyCells(FunctionPatterns(version)), cells);
    for (int v = 1; v <= 40; ++v) {
        const int cells = EmptyCells(FunctionPatterns(v));
        // Ties the drawn layout to the version table. If a function pattern took too many or too
        // few cells, the codewords would no longer fill the free area.
        QCOMPARE(cells / 8, TVersion::GetVersionForNumber(v)->GetTotalCodewords());
        QVERIFY(cells % 8 == 0 || cells % 8 == 3 || cells % 8 == 4 || cells % 8 == 7);
    }
    // Remainder bits are 0 before masking: version 2 with an unmasked placement.
    const TEncodedData data = EncodeData(u"abcdefghijklmnopqr", qrISO88591);
    QCOMPARE(data.Version->GetVersionNumber(), 2);
    TByteMatrix m = FunctionPatterns(2);
    TMatrixUtil util;
    // A mask of -1 places the bits without masking. With a mask some of the remainder cells would
    // be inverted and could not be compared with 0.
    util.EmbedDataBits(data.FinalBits, -1, m);
    QVERIFY(!util.MatrixUtilError());
    // The column pair 1/0 is walked downwards last; its final seven cells (column 0 of row 13,
    // then rows 14 to 16) hold the remainder bits.
    int remainder = m.Get(0, 13);
    for (int y = 14; y <= 16; ++y)
        remainder += m.Get(0, y) + m.Get(1, y);
    QCOMPARE(remainder, 0);
    // Placement also fills the cells beyond the last codeword, so none may stay at -1.
    QCOMPARE(EmptyCells(m), 0);
}

void TestQREncoder::trialPenalties_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("option");
    QTest::addColumn<QList<int>>("penalties");
    QTest::addColumn<int>("mask");
    // One score per mask, in mask order. The lowest, 330, belongs to mask 0; in the next row it is
    // 346 at mask 3.
    QTest::newRow("abc") << QStringLiteral("abc") << 3
                         << QList<int>{330, 671, 387, 381, 537, 442, 351, 379} << 0;
    QTest::newRow("01234567") << QStringLiteral("01234567") << 0
                              << QList<int>{390, 386, 390, 346, 411, 445, 352, 369} << 3;
}

void TestQREncoder::trialPenalties() {
    QFETCH(QString, text);
    QFETCH(int, option);
    QFETCH(QList<int>, penalties);
    QFETCH(int, mask);
    const TEncodedData data = EncodeData(U16(text), option);
    for (int m = 0; m < 8; ++m) {
        // A new matrix for every mask keeps one trial from affecting the score of the next.
        TByteMatrix trial(21, 21);
        TMatrixUtil util;
        util.BuildMatrix(data.FinalBits, LevelL, 1, m, trial);
        QCOMPARE(MaskPenalty(trial), penalties[m]);
    }
    TByteMatrix symbol(21, 21);
    std::array<int, 8> scores{};
    // The search reports its scores through the optional last argument. They must equal the
    // separately drawn trials, and the full encoder must then settle on the same mask.
    QCOMPARE(ChooseMaskPattern(data.FinalBits, LevelL, 1, symbol, &scores), mask);
    QCOMPARE(QList<int>(scores.begin(), scores.end()), penalties);
    TEncodedQRCode holder;
    TEncoder().Encode(U16(text), option, LevelL, holder);
    QCOMPARE(holder.MaskPattern(), mask);
}

void TestQREncoder::penaltyRules_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("penalty");
    // Each fixture isolates one rule; the dark share is part of every score.
    // 5x5 all light: 5 runs of 5 each way (3 each), 16 squares (48), dark 0% (100).
    QTest::newRow("all light 5") << QStringList(5, QStringLiteral("00000")) << 30 + 48 + 100;
    // Checkerboard 6x6: no runs, no squares, exactly half dark.
    QTest::newRow("checker 6") << QStringList{QStringLiteral("010101"), QStringLiteral("101010"),
                                              QStringLiteral("010101"), QStringLiteral("101010"),
                                              QStringLiteral("010101"), QStringLiteral("101010")}
                               << 0;
    // Finder-like row followed by four light modules: counted once in that row.
    QStringList finder;
    // Every other row alternates, so no 2 by 2 square can be uniform and no vertical run exceeds
    // two cells. Only the first row can add to the score.
    finder << QStringLiteral("10111010000");
    for (int i = 0; i < 10; ++i)
        finder << (i % 2 == 0 ? QStringLiteral("01010101010") : QStringLiteral("10101010101"));
    // Row 0: the run of four light is below 5: no run score; columns: alternate; one square? none.
    // Dark: row 0 has 5 of 11; rows 1-10 have 5 or 6 alternately: total 5 + 5*5 + 5*6 = 60 of 121.
    QTest::newRow("finder then light") << finder << 40 + 0 * 3;
    // The same pattern at the end of a row, preceded by four light modules.
    QStringList before = finder;
    before[0] = QStringLiteral("00001011101");
    QTest::newRow("light then finder") << before << 40;
    // Light modules on one side only but cut by the edge: no finder score.
    QStringList cut = finder;
    // The pattern 1011101 starts at column 1 and is followed by just three light modules. Cells
    // beyond the edge do not count as the fourth.
    cut[0] = QStringLiteral("01011101000");
    QTest::newRow("edge cuts light run") << cut << 0;
}

void TestQREncoder::penaltyRules() {
    QFETCH(QStringList, rows);
    QFETCH(int, penalty);
    const int s = static_cast<int>(rows.size());
    TByteMatrix m(s, s);
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x)
            m.SetInteger(x, y, rows[y][x] == QLatin1Char('1') ? 1 : 0);
    // Both scorers are checked against the written value, so a mistake they share cannot pass as
    // agreement.
    QCOMPARE(MaskPenalty(m), penalty);
    QCOMPARE(MaskPenaltyBitParallel(m), penalty);
}

void TestQREncoder::bitParallelScoreMatchesCellScore() {
    // Random matrices of every width class, dense and sparse, against the cell-by-cell score.
    std::mt19937 rng(20261215);
    // Sizes on both sides of 64 and 128, besides 192, reach the places where a row goes over into
    // another 64-bit word. Several are not QR widths, which the scorers do not need.
    for (const int s : {5, 11, 21, 63, 64, 65, 101, 127, 128, 129, 177, 192}) {
        // At 10 and 90 percent dark, long runs and uniform squares are common, while an even mix
        // yields few of them.
        for (const int darkPercent : {50, 10, 90}) {
            TByteMatrix m(s, s);
            for (int y = 0; y < s; ++y)
                for (int x = 0; x < s; ++x)
                    m.SetInteger(x, y, static_cast<int>(rng() % 100) < darkPercent ? 1 : 0);
            QCOMPARE(MaskPenaltyBitParallel(m), MaskPenalty(m));
        }
    }
}

void TestQREncoder::maskSearchMatchesFullRedraw() {
    // The search must score exactly what drawing each trial in full gives, and its symbol must
    // be the one BuildMatrix draws with the chosen mask.
    std::mt19937 rng(3);
    for (const int version : {1, 2, 6, 7, 11, 12, 14, 27, 28, 40}) {
        const TVersion *v = TVersion::GetVersionForNumber(version);
        // The header is 12 bits up to version 9 and 20 bits from version 10, so three codewords
        // cover both. The text nearly fills the version and is too long for the one below.
        const int length = v->GetDataCapacity(LevelL) - 3;
        std::u16string text;
        // Characters from U+0020 to U+00FE, each one byte in ISO 8859-1, so the length in bytes
        // stays as planned.
        for (int i = 0; i < length; ++i)
            text.push_back(static_cast<char16_t>(0x20 + rng() % 0xDF));
        const TEncodedData data = EncodeData(text, qrISO88591);
        QCOMPARE(data.Version->GetVersionNumber(), version);
        const int s = v->GetDimensionForVersion();
        std::array<int, 8> scores{};
        TByteMatrix symbol(s, s);
        const int chosen = ChooseMaskPattern(data.FinalBits, LevelL, version, symbol, &scores);
        int best = 0;
        for (int mask = 0; mask < 8; ++mask) {
            TByteMatrix trial(s, s);
            TMatrixUtil util;
            util.BuildMatrix(data.FinalBits, LevelL, version, mask, trial);
            QVERIFY(!util.MatrixUtilError());
            QCOMPARE(scores[static_cast<std::size_t>(mask)], MaskPenalty(trial));
            // The strict comparison keeps the earlier mask on a tie, the rule the search has to
            // follow as well.
            if (scores[static_cast<std::size_t>(mask)] < scores[static_cast<std::size_t>(best)])
                best = mask;
            if (mask == chosen)
                QVERIFY(trial == symbol);
        }
        QCOMPARE(chosen, best); // first of the lowest scores
    }
}

void TestQREncoder::resultHolder() {
    TEncodedQRCode holder;
    QCOMPARE(holder.Version(), -1);
    QCOMPARE(holder.MaskPattern(), -1);
    QCOMPARE(holder.Mode(), qmTerminator);
    QVERIFY(!holder.IsValid());
    QCOMPARE(holder.At(0, 0), -1); // no symbol yet: flagged, not a crash
    // A read without a symbol returns -1 and also sets the error flag, so the flag tells whether
    // any earlier read went wrong.
    QVERIFY(holder.QRCodeError());

    TEncodedQRCode encoded;
    TEncoder().Encode(u"AC-42", qrAuto, LevelL, encoded);
    QCOMPARE(encoded.Mode(), qmAlphanumeric);
    QCOMPARE(encoded.Version(), 1);
    QCOMPARE(encoded.ECLevel()->Bits(), 1);
    QCOMPARE(encoded.MatrixWidth(), -1); // counts stay unset unless a caller sets them
    QVERIFY(!encoded.IsValid());
    // Version 1 at level L has 26 codewords, 19 for data and 7 for error correction, on a width of
    // 21. The holder is valid only when the parts add up: with 6 below, 19 + 6 is 25 and not 26.
    encoded.SetAll(1, 26, 19, 1, 7, 21);
    QVERIFY(encoded.IsValid());
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            encoded.At(x, y);
    QVERIFY(!encoded.QRCodeError());
    encoded.SetAll(1, 26, 19, 1, 6, 21);
    QVERIFY(!encoded.IsValid());
    QVERIFY(!TEncodedQRCode::IsValidMaskPattern(8));
    QVERIFY(!TEncodedQRCode::IsValidMaskPattern(-1));
}

// ---------------------------------------------------------------------------------------------

void TestQREncoder::symbolDefaults() {
    const TQRCodeSymbol symbol;
    // The border is not counted while nothing has been encoded, so the size is 0 in spite of a
    // quiet zone of 4.
    QCOMPARE(symbol.Rows(), 0);
    QCOMPARE(symbol.Columns(), 0);
    QCOMPARE(symbol.QuietZone(), 4);
    QCOMPARE(symbol.Encoding(), qrAuto);
    QVERIFY(symbol.Data().empty());
    for (const auto &[r, c] : {std::pair{0, 0}, {-1, 3}, {5, 5}, {100, 2}})
        QVERIFY(!symbol.IsBlack(r, c));
    TQRCodeSymbol same;
    // Setting equal text is no change, so no encoding starts. Code that wants a symbol for empty
    // text has to change the option, as symbolSettings does.
    same.SetData(u"");
    QCOMPARE(same.Rows(), 0); // the text it already holds: nothing is encoded
}

void TestQREncoder::symbolAbc() {
    TQRCodeSymbol symbol;
    symbol.SetData(u"abc");
    symbol.SetEncoding(qrISO88591);
    symbol.SetQuietZone(2);
    // 21 modules plus a border of 2 on each side. Symbol cell (row, column) is read at (row + 2,
    // column + 2).
    QCOMPARE(symbol.Rows(), 25);
    QCOMPARE(symbol.Columns(), 25);
    QVERIFY(!symbol.IsBlack(0, 0));
    QVERIFY(!symbol.IsBlack(1, 5));
    QVERIFY(!symbol.IsBlack(24, 24));
    QVERIFY(symbol.IsBlack(2, 2));
    QVERIFY(symbol.IsBlack(2, 22));
    QVERIFY(symbol.IsBlack(22, 2));
    QVERIFY(symbol.IsBlack(15, 10)); // dark module: symbol row 13, column 8
    QVERIFY(symbol.IsBlack(10, 2));  // row 8, column 0: most significant format bit
    QVERIFY(!symbol.IsBlack(2, 10)); // row 0, column 8: least significant format bit, mask 0
    QVERIFY(!symbol.IsBlack(-1, 2));
    QVERIFY(!symbol.IsBlack(25, 2));
    QVERIFY(!symbol.IsBlack(2, 25));

    // Elements are [column][row]: the dark module sits at column 8, row 13.
    const T2DBooleanArray elements = EncodeElements(u"abc", qrISO88591);
    // The elements carry no quiet zone and are indexed by column first, while IsBlack takes the
    // row first. The loop below swaps the two and adds the border.
    QCOMPARE(elements.size(), std::size_t{21});
    QVERIFY(elements[8][13]);
    for (int row = 0; row < 21; ++row)
        for (int column = 0; column < 21; ++column)
            QCOMPARE(
                symbol.IsBlack(row + 2, column + 2),
                bool(elements[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)]));
}

// Coordinates far outside the symbol, where subtracting the border would leave int.
void TestQREncoder::symbolFarOutsideIsLight_data() {
    QTest::addColumn<int>("quietZone");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    // No border, the default one and the largest accepted one. With 4 or 100, INT_MIN minus the
    // border would no longer fit in an int.
    for (const int zone : {0, 4, 100}) {
        QTest::addRow("zone %d, INT_MIN row", zone) << zone << INT_MIN << 0;
        QTest::addRow("zone %d, INT_MIN column", zone) << zone << 0 << INT_MIN;
        QTest::addRow("zone %d, INT_MIN both", zone) << zone << INT_MIN << INT_MIN;
        QTest::addRow("zone %d, INT_MAX row", zone) << zone << INT_MAX << 0;
        // The row is the first one of the symbol itself, so only the column is out of range and
        // the row check cannot be what makes the cell light.
        QTest::addRow("zone %d, INT_MAX column", zone) << zone << zone << INT_MAX;
    }
}

void TestQREncoder::symbolFarOutsideIsLight() {
    QFETCH(int, quietZone);
    QFETCH(int, row);
    QFETCH(int, column);
    TQRCodeSymbol symbol;
    symbol.SetData(u"abc");
    symbol.SetQuietZone(quietZone);
    QCOMPARE(symbol.QuietZone(), quietZone);
    QVERIFY(!symbol.IsBlack(row, column));
    // The top-left finder corner is still dark: the symbol itself reads as before.
    QVERIFY(symbol.IsBlack(quietZone, quietZone));
}

void TestQREncoder::symbolSettings() {
    TQRCodeSymbol symbol;
    symbol.SetData(u"abc");
    QCOMPARE(symbol.Rows(), 21 + 8);
    symbol.SetQuietZone(0);
    QCOMPARE(symbol.Rows(), 21);
    QVERIFY(symbol.IsBlack(0, 0));
    // Valid borders are 0 to 100. A value outside is ignored and the last accepted one stays, not
    // the nearest limit.
    symbol.SetQuietZone(101);
    QCOMPARE(symbol.QuietZone(), 0);
    symbol.SetQuietZone(-1);
    QCOMPARE(symbol.QuietZone(), 0);
    symbol.SetQuietZone(100);
    QCOMPARE(symbol.Rows(), 221);

    // Changing the option of an empty text encodes the empty text.
    TQRCodeSymbol empty;
    empty.SetEncoding(qrISO88591);
    QCOMPARE(empty.Rows(), 21 + 8);
    const auto latin1 = EncodeElements(u"", qrISO88591);
    for (int r = 0; r < 21; ++r)
        for (int c = 0; c < 21; ++c)
            QCOMPARE(empty.IsBlack(r + 4, c + 4),
                     bool(latin1[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)]));
    QVERIFY(EncodeElements(u"", qrISO88591) != EncodeElements(u"", qrAuto));
    // For empty text qrAuto writes the three prefix bytes, and qrUTF8NoBOM must give the same
    // symbol, prefix included. The ISO 8859-1 symbol differs because it holds no bytes at all.
    QCOMPARE(EncodeElements(u"", qrAuto), EncodeElements(u"", qrUTF8NoBOM));
    // Changing the option again must encode again, so the symbol now has to match the other set of
    // elements.
    empty.SetEncoding(qrUTF8NoBOM);
    for (int r = 0; r < 21; ++r)
        for (int c = 0; c < 21; ++c)
            QCOMPARE(empty.IsBlack(r + 4, c + 4),
                     bool(EncodeElements(
                         u"", qrAuto)[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)]));
}

void TestQREncoder::symbolTooLong() {
    TQRCodeSymbol symbol;
    symbol.SetEncoding(qrISO88591);
    symbol.SetQuietZone(2);
    symbol.SetData(std::u16string(2954, u'a'));
    // Text that does not fit leaves no modules, so only the border of 2 on each side remains, and
    // all of it reads as light.
    QCOMPARE(symbol.Rows(), 4);
    QCOMPARE(symbol.Columns(), 4);
    for (int r = -1; r < 6; ++r)
        for (int c = -1; c < 6; ++c)
            QVERIFY(!symbol.IsBlack(r, c));
    // One character less fits version 40, so a failed text must not keep the object from encoding
    // the next one.
    symbol.SetData(std::u16string(2953, u'a'));
    QCOMPARE(symbol.Rows(), 177 + 4);
}

// Runs the tests without creating an application object. The moc output is included after the
// class because Q_OBJECT is used in a source file and the generated code needs the full
// declaration.
QTEST_APPLESS_MAIN(TestQREncoder)
#include "tst_qrencoder.moc"
