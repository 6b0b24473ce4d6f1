#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qrencoder/QRBitArray.h"
#include "qrencoder/QRVersion.h"

// Module matrix: 0 light, 1 dark, 255 not yet drawn. Stored row by row.
class TByteMatrix {
public:
    TByteMatrix(int width, int height)
        : Bytes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0),
          FWidth(width), FHeight(height) {}

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // The cell at column x, row y; an empty cell reads as -1.
    int Get(int x, int y) const {
        const std::uint8_t v = Bytes[Index(x, y)];
        return v == 255 ? -1 : v;
    }
    std::uint8_t Raw(int x, int y) const { return Bytes[Index(x, y)]; }
    void SetBoolean(int x, int y, bool value) { Bytes[Index(x, y)] = value ? 1 : 0; }
    void SetInteger(int x, int y, int value) {
        Bytes[Index(x, y)] = static_cast<std::uint8_t>(value & 0xFF);
    }
    void Clear(std::uint8_t value);
    // Bit x set where the cell at column x of row y holds value; rows of at most 64 cells.
    std::uint64_t RowBits(int y, std::uint8_t value) const;
    // Cells of row y, columns 0 to Width - 1.
    std::uint8_t *Row(int y) { return Bytes.data() + Index(0, y); }
    const std::uint8_t *Row(int y) const { return Bytes.data() + Index(0, y); }

    bool operator==(const TByteMatrix &other) const = default;

private:
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(FWidth) +
               static_cast<std::size_t>(x);
    }

    std::vector<std::uint8_t> Bytes;
    int FWidth;
    int FHeight;
};

// Transposes a 64 x 64 bit matrix in place: bit x of a[y] trades places with bit y of a[x].
void TransposeBits64(std::uint64_t (&a)[64]);

class TMaskUtil {
public:
    // True when the data module at column x, row y is inverted under the mask.
    static bool GetDataMaskBit(int maskPattern, int x, int y);
};

// Draws a complete symbol: function patterns, format and version information, data.
class TMatrixUtil {
public:
    bool MatrixUtilError() const { return FMatrixUtilError; }

    void BuildMatrix(const TBitArray &dataBits, const TErrorCorrectionLevel &ecLevel, int version,
                     int maskPattern, TByteMatrix &matrix);

    // The steps of BuildMatrix, in its order.
    void ClearMatrix(TByteMatrix &matrix) { matrix.Clear(255); }
    void EmbedBasicPatterns(int version, TByteMatrix &matrix);
    void EmbedTypeInfo(const TErrorCorrectionLevel &ecLevel, int maskPattern, TByteMatrix &matrix);
    void MaybeEmbedVersionInfo(int version, TByteMatrix &matrix);
    // A negative mask places the data bits unmasked.
    void EmbedDataBits(const TBitArray &dataBits, int maskPattern, TByteMatrix &matrix);

    // Level and mask followed by their BCH code, XORed with 0x5412; empty for a mask outside 0..7.
    static TBitArray MakeTypeInfoBits(const TErrorCorrectionLevel &ecLevel, int maskPattern);
    // Version number followed by its BCH code (18 bits).
    static TBitArray MakeVersionInfoBits(int version);
    static int CalculateBCHCode(int value, int poly);

    // First copy of the format information, bit 0 (least significant) first, as (x, y).
    static constexpr int TypeInfoCoordinates[15][2] = {{8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4},
                                                       {8, 5}, {8, 7}, {8, 8}, {7, 8}, {5, 8},
                                                       {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8}};
    // Second copy of format bit i in a symbol of the given size, as (x, y).
    static void TypeInfoSecondCopy(int i, int size, int &x, int &y) {
        if (i < 8) {
            x = size - 1 - i;
            y = 8;
        } else {
            x = 8;
            y = size - 15 + i;
        }
    }

private:
    void EmbedPattern(const std::uint8_t *pattern, int patternWidth, int patternHeight, int left,
                      int top, TByteMatrix &matrix);
    void EmbedTimingPatterns(TByteMatrix &matrix);

    bool FMatrixUtilError = false;
};

// Result of one encoding.
class TEncodedQRCode {
public:
    bool QRCodeError() const { return FQRCodeError; }
    TMode Mode() const { return FMode; }
    const TErrorCorrectionLevel *ECLevel() const { return FECLevel.get(); }
    int Version() const { return FVersion; }
    int MatrixWidth() const { return FMatrixWidth; }
    int MaskPattern() const { return FMaskPattern; }
    int NumTotalBytes() const { return FNumTotalBytes; }
    int NumDataBytes() const { return FNumDataBytes; }
    int NumECBytes() const { return FNumECBytes; }
    int NumRSBlocks() const { return FNumRSBlocks; }
    // Null until an encoding has produced a symbol.
    const TByteMatrix *Matrix() const { return FMatrix.get(); }

    void SetMode(TMode mode) { FMode = mode; }
    void SetVersion(int version) { FVersion = version; }
    void SetMaskPattern(int maskPattern) { FMaskPattern = maskPattern; }
    void SetECLevel(const TErrorCorrectionLevel &level);
    void SetMatrix(std::unique_ptr<TByteMatrix> matrix) { FMatrix = std::move(matrix); }
    void SetAll(int versionNum, int numBytes, int numDataBytes, int numRSBlocks, int numECBytes,
                int matrixWidth);

    // The cell at column x, row y; flags QRCodeError when it is neither 0 nor 1.
    int At(int x, int y);
    static bool IsValidMaskPattern(int maskPattern) { return maskPattern >= 0 && maskPattern < 8; }
    bool IsValid() const;

private:
    TMode FMode = qmTerminator;
    std::unique_ptr<TErrorCorrectionLevel> FECLevel;
    int FVersion = -1;
    int FMatrixWidth = -1;
    int FMaskPattern = -1;
    int FNumTotalBytes = -1;
    int FNumDataBytes = -1;
    int FNumECBytes = -1;
    int FNumRSBlocks = -1;
    std::unique_ptr<TByteMatrix> FMatrix;
    bool FQRCodeError = false;
};
