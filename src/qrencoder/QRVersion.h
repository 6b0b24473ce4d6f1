#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "qrencoder/QRTypes.h"

// QR modes with their 4-bit indicators (ISO/IEC 18004); the ordinals are fixed.
enum TMode : std::uint8_t {
    qmTerminator,
    qmNumeric,
    qmAlphanumeric,
    qmStructuredAppend,
    qmByte,
    qmECI,
    qmKanji,
    qmFNC1FirstPosition,
    qmFNC1SecondPosition,
    qmHanzi
};

int GetModeBits(TMode mode);
// Width of the character-count field for versions 1-9, 10-26 and 27-40.
int GetCharacterCountBits(TMode mode, int version);

// Error-correction level; only its two-bit indicator varies. Ordinal is always 0 (level L),
// the only level this system encodes, so the block layout and the format word cannot disagree.
class TErrorCorrectionLevel {
public:
    explicit TErrorCorrectionLevel(int bits = 1) : FBits(bits) {}
    int Bits() const { return FBits; }
    void Assign(const TErrorCorrectionLevel &source) { FBits = source.FBits; }
    int Ordinal() const { return 0; }

private:
    int FBits;
};

// A group of equal blocks.
class TECB {
public:
    TECB(int count, int dataCodewords) : Count(count), DataCodewords(dataCodewords) {}
    int GetCount() const { return Count; }
    int GetDataCodewords() const { return DataCodewords; }

private:
    int Count;
    int DataCodewords;
};

// Block layout of one version at one level: one or two groups.
class TECBlocks {
public:
    TECBlocks(int ecCodewordsPerBlock, TECB group1);
    TECBlocks(int ecCodewordsPerBlock, TECB group1, TECB group2);
    int GetECCodewordsPerBlock() const { return ECCodewordsPerBlock; }
    const std::vector<TECB> &GetECBlocks() const { return ECBlocks; }
    int GetNumBlocks() const;
    int GetTotalECCodewords() const { return GetNumBlocks() * ECCodewordsPerBlock; }

private:
    int ECCodewordsPerBlock;
    std::vector<TECB> ECBlocks;
};

// One of the 40 QR versions. The table is built once and shared; GetVersionForNumber hands out
// references into it, so callers never own or free a version.
class TVersion {
public:
    TVersion(int versionNumber, TIntegerArray alignmentPatternCenters, TECBlocks levelL,
             TECBlocks levelM, TECBlocks levelQ, TECBlocks levelH);

    // Null for numbers outside 1..40.
    static const TVersion *GetVersionForNumber(int versionNum);
    // Smallest version whose data capacity at the level holds numInputBits; null if none.
    static const TVersion *ChooseVersion(int numInputBits, const TErrorCorrectionLevel &ecLevel);

    int GetVersionNumber() const { return VersionNumber; }
    const TIntegerArray &GetAlignmentPatternCenters() const { return AlignmentPatternCenters; }
    int GetTotalCodewords() const { return TotalCodewords; }
    int GetECCodewords() const { return ECCodewords; }
    const TECBlocks &GetECBlocksForLevel(const TErrorCorrectionLevel &ecLevel) const {
        return ECBlocks[static_cast<std::size_t>(ecLevel.Ordinal())];
    }
    // Layouts by table index: 0 = L, 1 = M, 2 = Q, 3 = H.
    const TECBlocks &GetECBlocksAt(int index) const {
        return ECBlocks[static_cast<std::size_t>(index)];
    }
    int GetDimensionForVersion() const { return 17 + 4 * VersionNumber; }
    int GetDataCapacity(const TErrorCorrectionLevel &ecLevel) const {
        return TotalCodewords - GetECBlocksForLevel(ecLevel).GetTotalECCodewords();
    }

private:
    int VersionNumber;
    TIntegerArray AlignmentPatternCenters;
    std::array<TECBlocks, 4> ECBlocks;
    int TotalCodewords;
    int ECCodewords;
};
