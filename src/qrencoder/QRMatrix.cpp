/*
 * Draws QR symbols into a matrix of one byte per cell, where 0 is light, 1 is dark and 255 means
 * not yet drawn. Drawing goes from the fixed patterns to the format and version words, and the
 * data bits come last because they flow into whatever is still 255. Drawing errors raise a flag on
 * the drawing object instead of being returned. Two word-level helpers, one reading a row as bits
 * and one transposing a 64 x 64 bit square, serve the mask search, and a result object holds the
 * symbol's figures and checks that they agree.
 */
#include "qrencoder/QRMatrix.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

void TByteMatrix::Clear(std::uint8_t value) {
    std::fill(Bytes.begin(), Bytes.end(), value);
}

// Bit x of the result is set when cell x equals value, for the first 64 cells at most.
std::uint64_t TByteMatrix::RowBits(int y, std::uint8_t value) const {
    const std::uint8_t *row = Row(y);
    const int s = std::min(FWidth, 64);
    std::uint64_t m = 0;
    int x = 0;
#ifdef __SSE2__
    const __m128i v = _mm_set1_epi8(static_cast<char>(value));
    // Whole groups of 16 only, so no load runs past the covered cells: at width 21 this takes
    // cells 0 to 15 and the loop below the other five.
    for (; x + 16 <= s; x += 16) {
        const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + x));
        m |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(cells, v)))}
             << x;
    }
#endif
    for (; x < s; ++x)
        m |= std::uint64_t{row[x] == value} << x;
    return m;
}

void TransposeBits64(std::uint64_t (&a)[64]) {
    // Swaps ever smaller blocks across the diagonal: first the 32 x 32 quarters, last single
    // bits.
    std::uint64_t m = 0x00000000FFFFFFFFu;
    // m selects the low j bits of each group of 2j, going from 0x00000000FFFFFFFF to
    // 0x0000FFFF0000FFFF and on. k visits just the indexes without bit j, so each pair a[k], a[k |
    // j] is met once per round.
    for (int j = 32; j != 0; j >>= 1, m ^= m << j)
        for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            const std::uint64_t t = ((a[k] >> j) ^ a[k | j]) & m;
            a[k] ^= t << j;
            a[k | j] ^= t;
        }
}

bool TMaskUtil::GetDataMaskBit(int maskPattern, int x, int y) {
    const int i = y;
    const int j = x;
    switch (maskPattern) {
    case 0:
        return (i + j) % 2 == 0;
    case 1:
        return i % 2 == 0;
    case 2:
        return j % 3 == 0;
    case 3:
        return (i + j) % 3 == 0;
    case 4:
        return ((i / 2) + (j / 3)) % 2 == 0;
    case 5:
        // Both remainders must be 0, so this inverts exactly where i * j is a multiple of 6.
        return (i * j) % 2 + (i * j) % 3 == 0;
    case 6:
        return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    case 7:
        return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
    default:
        return false;
    }
}

namespace {

constexpr std::uint8_t FinderPattern[7 * 7] = {1, 1, 1, 1, 1, 1, 1, //
                                               1, 0, 0, 0, 0, 0, 1, //
                                               1, 0, 1, 1, 1, 0, 1, //
                                               1, 0, 1, 1, 1, 0, 1, //
                                               1, 0, 1, 1, 1, 0, 1, //
                                               1, 0, 0, 0, 0, 0, 1, //
                                               1, 1, 1, 1, 1, 1, 1};

constexpr std::uint8_t AlignmentPattern[5 * 5] = {1, 1, 1, 1, 1, //
                                                  1, 0, 0, 0, 1, //
                                                  1, 0, 1, 0, 1, //
                                                  1, 0, 0, 0, 1, //
                                                  1, 1, 1, 1, 1};

constexpr std::uint8_t Separator[8] = {0, 0, 0, 0, 0, 0, 0, 0};

constexpr int TypeInfoPoly = 0x537;
constexpr int TypeInfoMaskPattern = 0x5412;
constexpr int VersionInfoPoly = 0x1F25;

// One-based position of the highest set bit, 0 for zero: 0x537 gives 11. The unsigned shift lets
// the loop end for a negative value too.
int FindMSBSet(int value) {
    int n = 0;
    while (value != 0) {
        value = static_cast<int>(static_cast<unsigned>(value) >> 1);
        ++n;
    }
    return n;
}

} // namespace

void TMatrixUtil::BuildMatrix(const TBitArray &dataBits, const TErrorCorrectionLevel &ecLevel,
                              int version, int maskPattern, TByteMatrix &matrix) {
    ClearMatrix(matrix);
    EmbedBasicPatterns(version, matrix);
    EmbedTypeInfo(ecLevel, maskPattern, matrix);
    MaybeEmbedVersionInfo(version, matrix);
    EmbedDataBits(dataBits, maskPattern, matrix);
}

void TMatrixUtil::EmbedPattern(const std::uint8_t *pattern, int patternWidth, int patternHeight,
                               int left, int top, TByteMatrix &matrix) {
    for (int y = 0; y < patternHeight; ++y) {
        for (int x = 0; x < patternWidth; ++x) {
            // A cell that is already drawn raises the flag and ends the pattern, leaving the cells
            // set so far. The pieces passed in must therefore not overlap.
            if (matrix.Raw(left + x, top + y) != 255) {
                FMatrixUtilError = true;
                return;
            }
            matrix.SetInteger(left + x, top + y, pattern[y * patternWidth + x]);
        }
    }
}

void TMatrixUtil::EmbedTimingPatterns(TByteMatrix &matrix) {
    const int size = matrix.Width();
    for (int i = 8; i < size - 8; ++i) {
        const int bit = (i + 1) % 2;
        if (matrix.Raw(i, 6) == 255)
            matrix.SetInteger(i, 6, bit);
        if (matrix.Raw(6, i) == 255)
            matrix.SetInteger(6, i, bit);
    }
}

void TMatrixUtil::EmbedBasicPatterns(int version, TByteMatrix &matrix) {
    const int s = matrix.Width();
    EmbedPattern(FinderPattern, 7, 7, 0, 0, matrix);
    EmbedPattern(FinderPattern, 7, 7, s - 7, 0, matrix);
    EmbedPattern(FinderPattern, 7, 7, 0, s - 7, matrix);

    EmbedPattern(Separator, 8, 1, 0, 7, matrix);
    EmbedPattern(Separator, 8, 1, s - 8, 7, matrix);
    EmbedPattern(Separator, 8, 1, 0, s - 8, matrix);

    // Seven cells high, because the separator rows above already drew the corner cells such as (7,
    // 7).
    EmbedPattern(Separator, 1, 7, 7, 0, matrix);
    EmbedPattern(Separator, 1, 7, s - 8, 0, matrix);
    EmbedPattern(Separator, 1, 7, 7, s - 7, matrix);

    if (matrix.Raw(8, s - 8) == 0)
        FMatrixUtilError = true;
    else
        matrix.SetInteger(8, s - 8, 1);

    if (version >= 2) {
        if (const TVersion *v = TVersion::GetVersionForNumber(version)) {
            const TIntegerArray &centres = v->GetAlignmentPatternCenters();
            for (const int y : centres) {
                for (const int x : centres) {
                    if (x < 0 || y < 0)
                        continue;
                    // Centres inside a finder pattern find their cell already drawn.
                    if (matrix.Raw(x, y) == 255)
                        EmbedPattern(AlignmentPattern, 5, 5, x - 2, y - 2, matrix);
                }
            }
        }
    }
    // Must follow the alignment patterns: a timing cell already drawn at a centre on row or column
    // 6 would make the test above skip that pattern.
    EmbedTimingPatterns(matrix);
}

// Remainder of value, shifted up by the degree of poly, in a division without carries. Value 1
// with 0x537 becomes 0x400, one XOR leaves 0x137, and its 9 bits are fewer than 11, so that is the
// result.
int TMatrixUtil::CalculateBCHCode(int value, int poly) {
    const int msbSetInPoly = FindMSBSet(poly);
    value <<= msbSetInPoly - 1;
    while (FindMSBSet(value) >= msbSetInPoly)
        value ^= poly << (FindMSBSet(value) - msbSetInPoly);
    return value;
}

TBitArray TMatrixUtil::MakeTypeInfoBits(const TErrorCorrectionLevel &ecLevel, int maskPattern) {
    TBitArray bits;
    if (!TEncodedQRCode::IsValidMaskPattern(maskPattern))
        return bits;
    const int typeInfo = (ecLevel.Bits() << 3) | maskPattern;
    bits.AppendBits(static_cast<std::uint32_t>(typeInfo), 5);
    bits.AppendBits(static_cast<std::uint32_t>(CalculateBCHCode(typeInfo, TypeInfoPoly)), 10);
    TBitArray mask;
    mask.AppendBits(TypeInfoMaskPattern, 15);
    bits.XorOperation(mask);
    return bits;
}

// Six version bits, then twelve check bits. Version 7 is shifted to 0x7000; XOR with 0x1F25 << 2
// leaves 0xC94, so the word is 0x07C94.
TBitArray TMatrixUtil::MakeVersionInfoBits(int version) {
    TBitArray bits;
    bits.AppendBits(static_cast<std::uint32_t>(version), 6);
    bits.AppendBits(static_cast<std::uint32_t>(CalculateBCHCode(version, VersionInfoPoly)), 12);
    return bits;
}

// Writes without looking at what is there, so the mask search can draw the word for mask 0 first
// and replace it with the chosen mask's word later.
void TMatrixUtil::EmbedTypeInfo(const TErrorCorrectionLevel &ecLevel, int maskPattern,
                                TByteMatrix &matrix) {
    const TBitArray bits = MakeTypeInfoBits(ecLevel, maskPattern);
    const int n = bits.GetSize();
    const int s = matrix.Width();
    for (int i = 0; i < n; ++i) {
        // Bit i counted from the least significant end.
        const bool bit = bits.Get(n - 1 - i);
        matrix.SetBoolean(TypeInfoCoordinates[i][0], TypeInfoCoordinates[i][1], bit);
        int x = 0;
        int y = 0;
        TypeInfoSecondCopy(i, s, x, y);
        matrix.SetBoolean(x, y, bit);
    }
    if (n != 15)
        FMatrixUtilError = true;
}

void TMatrixUtil::MaybeEmbedVersionInfo(int version, TByteMatrix &matrix) {
    if (version < 7)
        return;
    const TBitArray bits = MakeVersionInfoBits(version);
    if (bits.GetSize() != 18) {
        FMatrixUtilError = true;
        return;
    }
    const int s = matrix.Width();
    for (int k = 0; k < 18; ++k) {
        const bool bit = bits.Get(17 - k);
        // Fills two mirrored blocks of 6 x 3 cells: k = 4 gives i = 1, j = 1 and goes to (1, s -
        // 10) and (s - 10, 1).
        const int i = k / 3;
        const int j = k % 3;
        matrix.SetBoolean(i, s - 11 + j, bit);
        matrix.SetBoolean(s - 11 + j, i, bit);
    }
}

// Walks two-column strips from right to left, alternately up and down, right cell first. A
// negative maskPattern places the bits unmasked.
void TMatrixUtil::EmbedDataBits(const TBitArray &dataBits, int maskPattern, TByteMatrix &matrix) {
    const int s = matrix.Width();
    const int numBits = dataBits.GetSize();
    int bitIndex = 0;
    int direction = -1;
    int x = s - 1;
    int y = s - 1;
    while (x > 0) {
        // Column 6 holds the vertical timing pattern. Without the skip the last strips would start
        // at 6, 4 and 2, and column 0 would get no data.
        if (x == 6)
            x = 5;
        while (y >= 0 && y < s) {
            for (int i = 0; i < 2; ++i) {
                const int xx = x - i;
                if (matrix.Raw(xx, y) != 255)
                    continue;
                bool bit = false;
                // Once the data runs out, the remaining cells count as light before masking.
                if (bitIndex < numBits) {
                    bit = dataBits.Get(bitIndex);
                    ++bitIndex;
                }
                if (maskPattern >= 0 && TMaskUtil::GetDataMaskBit(maskPattern, xx, y))
                    bit = !bit;
                matrix.SetBoolean(xx, y, bit);
            }
            y += direction;
        }
        direction = -direction;
        // The strip ended one row outside, at -1 or s; stepping back enters the next strip at the
        // edge row.
        y += direction;
        x -= 2;
    }
    if (bitIndex != numBits)
        FMatrixUtilError = true;
}

void TEncodedQRCode::SetECLevel(const TErrorCorrectionLevel &level) {
    FECLevel = std::make_unique<TErrorCorrectionLevel>();
    FECLevel->Assign(level);
}

void TEncodedQRCode::SetAll(int versionNum, int numBytes, int numDataBytes, int numRSBlocks,
                            int numECBytes, int matrixWidth) {
    FVersion = versionNum;
    FNumTotalBytes = numBytes;
    FNumDataBytes = numDataBytes;
    FNumRSBlocks = numRSBlocks;
    FNumECBytes = numECBytes;
    FMatrixWidth = matrixWidth;
}

int TEncodedQRCode::At(int x, int y) {
    // Before a symbol exists there is no cell to read; report it instead of crashing.
    if (!FMatrix) {
        FQRCodeError = true;
        return -1;
    }
    const int value = FMatrix->Get(x, y);
    // A cell that is neither light nor dark raises the flag, yet its value is still returned.
    if (value != 0 && value != 1)
        FQRCodeError = true;
    return value;
}

// A figure of -1 counts as not set. The null test has to stay ahead of the reads through FMatrix,
// and data and check bytes must add up to the total.
bool TEncodedQRCode::IsValid() const {
    return FECLevel != nullptr && FVersion != -1 && FMatrixWidth != -1 && FMaskPattern != -1 &&
           FNumTotalBytes != -1 && FNumDataBytes != -1 && FNumECBytes != -1 && FNumRSBlocks != -1 &&
           IsValidMaskPattern(FMaskPattern) && FNumTotalBytes == FNumDataBytes + FNumECBytes &&
           FMatrix != nullptr && FMatrixWidth == FMatrix->Width() &&
           FMatrix->Width() == FMatrix->Height();
}
