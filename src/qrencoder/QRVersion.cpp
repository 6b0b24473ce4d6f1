/*
 * Supplies the fixed QR parameters an encoder looks up: mode indicators, widths of the
 * character-count field, and the codeword layout of the 40 versions. The layouts start as plain
 * rows in BuildVersions, pass through MakeBlocks into TECBlocks, and become TVersion objects whose
 * totals are worked out in the constructor. GetVersionForNumber builds that table on its first
 * call and then hands out pointers into it, and ChooseVersion searches the same table from the
 * smallest version up. Once built, the table is only read.
 */
#include "qrencoder/QRVersion.h"

#include <vector>

// The table is indexed by the TMode ordinal, which is not the indicator itself: qmECI is ordinal 5
// but yields 0x7, and qmKanji, ordinal 6, yields 0x8. Reordering or adding an enumerator needs the
// matching change here, because the index is not checked.
int GetModeBits(TMode mode) {
    static constexpr int bits[] = {0x0, 0x1, 0x2, 0x3, 0x4, 0x7, 0x8, 0x5, 0x9, 0xD};
    return bits[mode];
}

// Rows follow the TMode ordinals, columns the three version ranges. Byte mode at version 9 uses
// column 0 and gets 8 bits; at version 10 it uses column 1 and gets 16. Modes that carry no count
// field, such as qmECI, get 0. The version is not checked: numbers below 1 fall into the first
// range and numbers above 40 into the last.
int GetCharacterCountBits(TMode mode, int version) {
    static constexpr int widths[][3] = {{0, 0, 0},   {10, 12, 14}, {9, 11, 13}, {0, 0, 0},
                                        {8, 16, 16}, {0, 0, 0},    {8, 10, 12}, {0, 0, 0},
                                        {0, 0, 0},   {8, 10, 12}};
    const int range = version <= 9 ? 0 : (version <= 26 ? 1 : 2);
    return widths[mode][range];
}

TECBlocks::TECBlocks(int ecCodewordsPerBlock, TECB group1)
    : ECCodewordsPerBlock(ecCodewordsPerBlock), ECBlocks{group1} {}

TECBlocks::TECBlocks(int ecCodewordsPerBlock, TECB group1, TECB group2)
    : ECCodewordsPerBlock(ecCodewordsPerBlock), ECBlocks{group1, group2} {}

int TECBlocks::GetNumBlocks() const {
    int total = 0;
    for (const TECB &group : ECBlocks)
        total += group.GetCount();
    return total;
}

// ECCodewords is the per-block figure of level L, not a sum over blocks. Its initialiser reads
// ECBlocks[0], which works because members are initialised in declaration order and the class
// declares ECBlocks first; moving the field above ECBlocks would read an unbuilt array.
TVersion::TVersion(int versionNumber, TIntegerArray alignmentPatternCenters, TECBlocks levelL,
                   TECBlocks levelM, TECBlocks levelQ, TECBlocks levelH)
    : VersionNumber(versionNumber),
      AlignmentPatternCenters(std::move(alignmentPatternCenters)), ECBlocks{std::move(levelL),
                                                                            std::move(levelM),
                                                                            std::move(levelQ),
                                                                            std::move(levelH)},
      TotalCodewords(0), ECCodewords(ECBlocks[0].GetECCodewordsPerBlock()) {
    // Level L alone gives the symbol's total, since the levels of a version divide the same number
    // of codewords differently. Version 10: 2 * (68 + 18) + 2 * (69 + 18) = 346. GetDataCapacity
    // then subtracts 4 * 18 and gets 274.
    for (const TECB &group : ECBlocks[0].GetECBlocks())
        TotalCodewords += group.GetCount() * (group.GetDataCodewords() + ECCodewords);
}

namespace {

// Error-correction characteristics of ISO/IEC 18004, per version for L, M, Q, H:
// codewords per block, then (blocks, data codewords) of group 1 and group 2 (0 blocks: none).
struct LevelRow {
    int ec, count1, data1, count2, data2;
};
struct VersionRow {
    // One list serves for both rows and columns; it is empty for version 1, which has no alignment
    // patterns.
    TIntegerArray centres;
    LevelRow levels[4];
};

// A row with count2 of 0 becomes a single group, so loops over the groups never meet an empty one.
// {18, 2, 15, 2, 16} becomes two blocks of 15 and two of 16 data codewords, each with 18 for
// correction.
TECBlocks MakeBlocks(const LevelRow &r) {
    if (r.count2 == 0)
        return TECBlocks(r.ec, TECB(r.count1, r.data1));
    return TECBlocks(r.ec, TECB(r.count1, r.data1), TECB(r.count2, r.data2));
}

std::vector<TVersion> BuildVersions() {
    // Position is meaning here: row i describes version i + 1, and its four levels must stay in
    // the order L, M, Q, H that the constructor expects.
    const VersionRow rows[40] = {
        {{}, {{7, 1, 19, 0, 0}, {10, 1, 16, 0, 0}, {13, 1, 13, 0, 0}, {17, 1, 9, 0, 0}}},
        {{6, 18}, {{10, 1, 34, 0, 0}, {16, 1, 28, 0, 0}, {22, 1, 22, 0, 0}, {28, 1, 16, 0, 0}}},
        {{6, 22}, {{15, 1, 55, 0, 0}, {26, 1, 44, 0, 0}, {18, 2, 17, 0, 0}, {22, 2, 13, 0, 0}}},
        {{6, 26}, {{20, 1, 80, 0, 0}, {18, 2, 32, 0, 0}, {26, 2, 24, 0, 0}, {16, 4, 9, 0, 0}}},
        {{6, 30}, {{26, 1, 108, 0, 0}, {24, 2, 43, 0, 0}, {18, 2, 15, 2, 16}, {22, 2, 11, 2, 12}}},
        {{6, 34}, {{18, 2, 68, 0, 0}, {16, 4, 27, 0, 0}, {24, 4, 19, 0, 0}, {28, 4, 15, 0, 0}}},
        {{6, 22, 38},
         {{20, 2, 78, 0, 0}, {18, 4, 31, 0, 0}, {18, 2, 14, 4, 15}, {26, 4, 13, 1, 14}}},
        {{6, 24, 42},
         {{24, 2, 97, 0, 0}, {22, 2, 38, 2, 39}, {22, 4, 18, 2, 19}, {26, 4, 14, 2, 15}}},
        {{6, 26, 46},
         {{30, 2, 116, 0, 0}, {22, 3, 36, 2, 37}, {20, 4, 16, 4, 17}, {24, 4, 12, 4, 13}}},
        {{6, 28, 50},
         {{18, 2, 68, 2, 69}, {26, 4, 43, 1, 44}, {24, 6, 19, 2, 20}, {28, 6, 15, 2, 16}}},
        {{6, 30, 54},
         {{20, 4, 81, 0, 0}, {30, 1, 50, 4, 51}, {28, 4, 22, 4, 23}, {24, 3, 12, 8, 13}}},
        {{6, 32, 58},
         {{24, 2, 92, 2, 93}, {22, 6, 36, 2, 37}, {26, 4, 20, 6, 21}, {28, 7, 14, 4, 15}}},
        {{6, 34, 62},
         {{26, 4, 107, 0, 0}, {22, 8, 37, 1, 38}, {24, 8, 20, 4, 21}, {22, 12, 11, 4, 12}}},
        {{6, 26, 46, 66},
         {{30, 3, 115, 1, 116}, {24, 4, 40, 5, 41}, {20, 11, 16, 5, 17}, {24, 11, 12, 5, 13}}},
        {{6, 26, 48, 70},
         {{22, 5, 87, 1, 88}, {24, 5, 41, 5, 42}, {30, 5, 24, 7, 25}, {24, 11, 12, 7, 13}}},
        {{6, 26, 50, 74},
         {{24, 5, 98, 1, 99}, {28, 7, 45, 3, 46}, {24, 15, 19, 2, 20}, {30, 3, 15, 13, 16}}},
        {{6, 30, 54, 78},
         {{28, 1, 107, 5, 108}, {28, 10, 46, 1, 47}, {28, 1, 22, 15, 23}, {28, 2, 14, 17, 15}}},
        {{6, 30, 56, 82},
         {{30, 5, 120, 1, 121}, {26, 9, 43, 4, 44}, {28, 17, 22, 1, 23}, {28, 2, 14, 19, 15}}},
        {{6, 30, 58, 86},
         {{28, 3, 113, 4, 114}, {26, 3, 44, 11, 45}, {26, 17, 21, 4, 22}, {26, 9, 13, 16, 14}}},
        {{6, 34, 62, 90},
         {{28, 3, 107, 5, 108}, {26, 3, 41, 13, 42}, {30, 15, 24, 5, 25}, {28, 15, 15, 10, 16}}},
        {{6, 28, 50, 72, 94},
         {{28, 4, 116, 4, 117}, {26, 17, 42, 0, 0}, {28, 17, 22, 6, 23}, {30, 19, 16, 6, 17}}},
        {{6, 26, 50, 74, 98},
         {{28, 2, 111, 7, 112}, {28, 17, 46, 0, 0}, {30, 7, 24, 16, 25}, {24, 34, 13, 0, 0}}},
        {{6, 30, 54, 78, 102},
         {{30, 4, 121, 5, 122}, {28, 4, 47, 14, 48}, {30, 11, 24, 14, 25}, {30, 16, 15, 14, 16}}},
        {{6, 28, 54, 80, 106},
         {{30, 6, 117, 4, 118}, {28, 6, 45, 14, 46}, {30, 11, 24, 16, 25}, {30, 30, 16, 2, 17}}},
        {{6, 32, 58, 84, 110},
         {{26, 8, 106, 4, 107}, {28, 8, 47, 13, 48}, {30, 7, 24, 22, 25}, {30, 22, 15, 13, 16}}},
        {{6, 30, 58, 86, 114},
         {{28, 10, 114, 2, 115}, {28, 19, 46, 4, 47}, {28, 28, 22, 6, 23}, {30, 33, 16, 4, 17}}},
        {{6, 34, 62, 90, 118},
         {{30, 8, 122, 4, 123}, {28, 22, 45, 3, 46}, {30, 8, 23, 26, 24}, {30, 12, 15, 28, 16}}},
        {{6, 26, 50, 74, 98, 122},
         {{30, 3, 117, 10, 118}, {28, 3, 45, 23, 46}, {30, 4, 24, 31, 25}, {30, 11, 15, 31, 16}}},
        {{6, 30, 54, 78, 102, 126},
         {{30, 7, 116, 7, 117}, {28, 21, 45, 7, 46}, {30, 1, 23, 37, 24}, {30, 19, 15, 26, 16}}},
        {{6, 26, 52, 78, 104, 130},
         {{30, 5, 115, 10, 116}, {28, 19, 47, 10, 48}, {30, 15, 24, 25, 25}, {30, 23, 15, 25, 16}}},
        {{6, 30, 56, 82, 108, 134},
         {{30, 13, 115, 3, 116}, {28, 2, 46, 29, 47}, {30, 42, 24, 1, 25}, {30, 23, 15, 28, 16}}},
        {{6, 34, 60, 86, 112, 138},
         {{30, 17, 115, 0, 0}, {28, 10, 46, 23, 47}, {30, 10, 24, 35, 25}, {30, 19, 15, 35, 16}}},
        {{6, 30, 58, 86, 114, 142},
         {{30, 17, 115, 1, 116}, {28, 14, 46, 21, 47}, {30, 29, 24, 19, 25}, {30, 11, 15, 46, 16}}},
        {{6, 34, 62, 90, 118, 146},
         {{30, 13, 115, 6, 116}, {28, 14, 46, 23, 47}, {30, 44, 24, 7, 25}, {30, 59, 16, 1, 17}}},
        {{6, 30, 54, 78, 102, 126, 150},
         {{30, 12, 121, 7, 122}, {28, 12, 47, 26, 48}, {30, 39, 24, 14, 25}, {30, 22, 15, 41, 16}}},
        {{6, 24, 50, 76, 102, 128, 154},
         {{30, 6, 121, 14, 122}, {28, 6, 47, 34, 48}, {30, 46, 24, 10, 25}, {30, 2, 15, 64, 16}}},
        {{6, 28, 54, 80, 106, 132, 158},
         {{30, 17, 122, 4, 123}, {28, 29, 46, 14, 47}, {30, 49, 24, 10, 25}, {30, 24, 15, 46, 16}}},
        {{6, 32, 58, 84, 110, 136, 162},
         {{30, 4, 122, 18, 123}, {28, 13, 46, 32, 47}, {30, 48, 24, 14, 25}, {30, 42, 15, 32, 16}}},
        {{6, 26, 54, 82, 110, 138, 166},
         {{30, 20, 117, 4, 118}, {28, 40, 47, 7, 48}, {30, 43, 24, 22, 25}, {30, 10, 15, 67, 16}}},
        {{6, 30, 58, 86, 114, 142, 170},
         {{30, 19, 118, 6, 119}, {28, 18, 47, 31, 48}, {30, 34, 24, 34, 25}, {30, 20, 15, 61, 16}}},
    };
    std::vector<TVersion> versions;
    versions.reserve(40);
    for (int i = 0; i < 40; ++i) {
        const VersionRow &r = rows[i];
        versions.emplace_back(i + 1, r.centres, MakeBlocks(r.levels[0]), MakeBlocks(r.levels[1]),
                              MakeBlocks(r.levels[2]), MakeBlocks(r.levels[3]));
    }
    return versions;
}

} // namespace

const TVersion *TVersion::GetVersionForNumber(int versionNum) {
    // Initialised once, on the first call, even if several threads arrive together. The vector is
    // const and never resized, so the returned pointers stay valid until the program ends.
    static const std::vector<TVersion> versions = BuildVersions();
    if (versionNum < 1 || versionNum > 40)
        return nullptr;
    return &versions[static_cast<std::size_t>(versionNum - 1)];
}

// Adds nothing to numInputBits, so mode and count headers must already be in it. As Ordinal is 0
// for every level, the capacity compared is that of level L.
const TVersion *TVersion::ChooseVersion(int numInputBits, const TErrorCorrectionLevel &ecLevel) {
    // Rounds up to whole bytes: 152 bits need 19 and fit version 1, while 153 need 20 and move on
    // to version 2, which holds 34.
    const int neededBytes = (numInputBits + 7) / 8;
    for (int number = 1; number <= 40; ++number) {
        const TVersion *version = GetVersionForNumber(number);
        // No null check is needed, as the loop stays within 1 to 40.
        if (version->GetDataCapacity(ecLevel) >= neededBytes)
            return version;
    }
    return nullptr;
}
