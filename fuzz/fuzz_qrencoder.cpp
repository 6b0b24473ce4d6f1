// The QR encoder: any bytes, any option, any version.
//
// Input: byte 0 picks the check, byte 1 is the encoding option (any value, known or not), the
// rest is the check's data.
//   0  EncodeElements on the rest as UTF-16LE text; the mask it picks must be the first of the
//      smallest penalty among all eight, drawn the slow way.
//   1  a version 1..40 from byte 2 and the rest as codewords: the fast mask search and the
//      cell-by-cell penalty must agree on every mask.
//   2  TQRCodeSymbol: text, option, quiet zone and cells asked for at any coordinates.
//   3  Reed-Solomon: the shift-register encoder against polynomial division.

#include "FuzzCheck.h"

#include "qrencoder/QRCodeEncoder.h"
#include "qrencoder/QREncoder.h"
#include "qrencoder/QRGaloisField.h"
#include "qrencoder/QRMaskPenalty.h"
#include "qrencoder/QRMatrix.h"

#include <array>
#include <cstring>
#include <string>

namespace {

std::u16string text16(const std::uint8_t *data, std::size_t size) {
    std::u16string s(size / 2, u'\0');
    for (std::size_t i = 0; i + 1 < size; i += 2)
        s[i / 2] = char16_t(data[i] | (data[i + 1] << 8));
    return s;
}

std::int32_t int32At(const std::uint8_t *data, std::size_t size, std::size_t at) {
    std::int32_t v = 0;
    if (at + 4 <= size)
        std::memcpy(&v, data + at, 4);
    return v;
}

// Draws the symbol under every mask the slow way and checks the fast choice against them.
void checkMaskChoice(const TBitArray &finalBits, int version, int chosen,
                     const std::array<int, 8> &penalties, const TByteMatrix &drawn) {
    const TErrorCorrectionLevel level(1);
    const int size = TVersion::GetVersionForNumber(version)->GetDimensionForVersion();
    int best = -1;
    int bestPenalty = 0;
    for (int mask = 0; mask < 8; ++mask) {
        TByteMatrix m(size, size);
        TMatrixUtil util;
        util.BuildMatrix(finalBits, level, version, mask, m);
        fuzz::require(!util.MatrixUtilError(), "BuildMatrix reported an error");
        const int p = MaskPenalty(m);
        fuzz::require(p == penalties[std::size_t(mask)], "fast penalty differs from slow one");
        fuzz::require(p == MaskPenaltyBitParallel(m), "bit-parallel penalty differs");
        if (best < 0 || p < bestPenalty) {
            best = mask;
            bestPenalty = p;
        }
        if (mask == chosen)
            fuzz::require(m == drawn, "symbol drawn by the mask search differs from BuildMatrix");
    }
    fuzz::require(best == chosen, "mask search did not pick the first smallest penalty");
}

void checkEncode(const std::u16string &text, int option) {
    const T2DBooleanArray elements = EncodeElements(text, option);
    TEncoder encoder;
    TEncodedData data;
    const bool fits = encoder.EncodeData(text, option, TErrorCorrectionLevel(1), data);
    fuzz::require(fits == !elements.empty(), "EncodeElements and EncodeData disagree on fitting");
    if (!fits)
        return;
    fuzz::require(!encoder.EncoderError(), "encoder consistency check failed");
    const int version = data.Version->GetVersionNumber();
    const int size = 17 + 4 * version;
    fuzz::require(int(elements.size()) == size, "symbol size is not that of its version");
    for (const auto &column : elements)
        fuzz::require(int(column.size()) == size, "symbol is not square");

    TByteMatrix drawn(size, size);
    std::array<int, 8> penalties{};
    const int chosen =
        ChooseMaskPattern(data.FinalBits, TErrorCorrectionLevel(1), version, drawn, &penalties);
    fuzz::require(chosen >= 0 && chosen < 8, "mask outside 0..7");
    for (int x = 0; x < size; ++x)
        for (int y = 0; y < size; ++y)
            fuzz::require(elements[std::size_t(x)][std::size_t(y)] == (drawn.Get(x, y) == 1),
                          "EncodeElements differs from the drawn symbol");
    checkMaskChoice(data.FinalBits, version, chosen, penalties, drawn);
}

void checkVersion(const std::uint8_t *data, std::size_t size) {
    const int version = 1 + (size > 0 ? data[0] : 0) % 40;
    const TVersion *v = TVersion::GetVersionForNumber(version);
    fuzz::require(v && v->GetVersionNumber() == version, "version table lookup");
    TBitArray bits;
    for (int i = 0; i < v->GetTotalCodewords(); ++i)
        bits.AppendBits(std::size_t(i) + 1 < size ? data[std::size_t(i) + 1] : 0xA5, 8);
    const int n = v->GetDimensionForVersion();
    TByteMatrix drawn(n, n);
    std::array<int, 8> penalties{};
    const int chosen =
        ChooseMaskPattern(bits, TErrorCorrectionLevel(1), version, drawn, &penalties);
    checkMaskChoice(bits, version, chosen, penalties, drawn);
}

void checkSymbol(const std::uint8_t *data, std::size_t size, int option) {
    // Ten integers for the settings and the coordinates, then the text.
    const std::size_t head = std::min<std::size_t>(size, 40);
    TQRCodeSymbol symbol;
    symbol.SetEncoding(TQRCodeEncoding(std::uint8_t(option)));
    const std::u16string text = text16(data + head, size - head);
    symbol.SetData(text);
    const int quiet = int32At(data, size, 0);
    symbol.SetQuietZone(quiet);
    const int zone = symbol.QuietZone();
    fuzz::require(zone >= 0 && zone <= 100, "quiet zone outside 0..100");
    if (quiet >= 0 && quiet <= 100)
        fuzz::require(zone == quiet, "quiet zone in range not taken");

    // A symbol whose settings all kept their defaults was never encoded.
    if (symbol.Rows() == 0 && text.empty())
        return;
    const T2DBooleanArray elements = EncodeElements(text, std::uint8_t(option));
    const int n = int(elements.size());
    fuzz::require(symbol.Rows() == n + 2 * zone && symbol.Columns() == symbol.Rows(),
                  "symbol size is not the elements plus the quiet zone");
    for (std::size_t at = 4; at + 8 <= head; at += 8) {
        const int row = int32At(data, size, at);
        const int column = int32At(data, size, at + 4);
        const bool black = symbol.IsBlack(row, column);
        const long long r = (long long)row - zone;
        const long long c = (long long)column - zone;
        const bool inside = r >= 0 && c >= 0 && r < n && c < n;
        fuzz::require(black == (inside && elements[std::size_t(c)][std::size_t(r)]),
                      "IsBlack differs from the elements");
    }
}

void checkReedSolomon(const std::uint8_t *data, std::size_t size) {
    if (size < 2)
        return;
    const int ecBytes = 1 + data[0] % 68;
    const int dataCount = std::min<int>(int(size) - 1, 255 - ecBytes);
    static TReedSolomonEncoder rs(TGenericGF::QRCodeField256());
    TIntegerArray whole(std::size_t(dataCount + ecBytes), 0);
    for (int i = 0; i < dataCount; ++i)
        whole[std::size_t(i)] = data[i + 1];
    rs.Encode(whole, ecBytes);
    std::basic_string<std::uint8_t> ec(std::size_t(ecBytes), 0);
    rs.EncodeBlock(data + 1, dataCount, ec.data(), ecBytes);
    for (int i = 0; i < ecBytes; ++i)
        fuzz::require(whole[std::size_t(dataCount + i)] == ec[std::size_t(i)],
                      "shift-register Reed-Solomon differs from polynomial division");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2)
        return 0;
    const int check = data[0] % 4;
    const int option = std::int8_t(data[1]); // negative and unknown options included
    data += 2;
    size -= 2;
    switch (check) {
    case 0:
        checkEncode(text16(data, size), option);
        break;
    case 1:
        checkVersion(data, size);
        break;
    case 2:
        checkSymbol(data, size, option);
        break;
    case 3:
        checkReedSolomon(data, size);
        break;
    }
    return 0;
}
