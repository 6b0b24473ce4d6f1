#include "qrencoder/QRMaskPenalty.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Cell-by-cell scoring

namespace {

int RunPenalty(const TByteMatrix &m, bool horizontal) {
    const int s = m.Width();
    int penalty = 0;
    for (int i = 0; i < s; ++i) {
        int run = 0;
        int previous = -1;
        for (int j = 0; j < s; ++j) {
            const int cell = horizontal ? m.Get(j, i) : m.Get(i, j);
            if (cell == previous) {
                ++run;
            } else {
                if (run >= 5)
                    penalty += 3 + (run - 5);
                run = 1;
                previous = cell;
            }
        }
        if (run >= 5)
            penalty += 3 + (run - 5);
    }
    return penalty;
}

bool IsLight(const TByteMatrix &m, bool horizontal, int line, int from, int to) {
    const int s = m.Width();
    if (from < 0 || to > s)
        return false;
    for (int k = from; k < to; ++k)
        if ((horizontal ? m.Get(k, line) : m.Get(line, k)) != 0)
            return false;
    return true;
}

int FinderPenalty(const TByteMatrix &m, bool horizontal) {
    static constexpr int pattern[7] = {1, 0, 1, 1, 1, 0, 1};
    const int s = m.Width();
    int count = 0;
    for (int line = 0; line < s; ++line) {
        for (int start = 0; start + 6 < s; ++start) {
            bool match = true;
            for (int k = 0; k < 7 && match; ++k)
                match =
                    (horizontal ? m.Get(start + k, line) : m.Get(line, start + k)) == pattern[k];
            if (match && (IsLight(m, horizontal, line, start + 7, start + 11) ||
                          IsLight(m, horizontal, line, start - 4, start)))
                ++count;
        }
    }
    return 40 * count;
}

int ProportionPenalty(int dark, int total) {
    return 10 * ((10 * std::abs(2 * dark - total)) / total);
}

} // namespace

int MaskPenalty(const TByteMatrix &m) {
    const int s = m.Width();
    int penalty = RunPenalty(m, true) + RunPenalty(m, false);
    for (int y = 0; y + 1 < s; ++y)
        for (int x = 0; x + 1 < s; ++x) {
            const int v = m.Get(x, y);
            if (v == m.Get(x + 1, y) && v == m.Get(x, y + 1) && v == m.Get(x + 1, y + 1))
                penalty += 3;
        }
    penalty += FinderPenalty(m, true) + FinderPenalty(m, false);
    int dark = 0;
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x)
            dark += m.Get(x, y) == 1 ? 1 : 0;
    return penalty + ProportionPenalty(dark, s * s);
}

// ---------------------------------------------------------------------------------------------
// Bit-parallel mask search

namespace {

// One row or column of at most 64 * N modules; bit p is the module at position p.
template <int N> struct Line { std::uint64_t w[N]; };

template <int N> inline Line<N> operator&(const Line<N> &a, const Line<N> &b) {
    Line<N> r;
    for (int i = 0; i < N; ++i)
        r.w[i] = a.w[i] & b.w[i];
    return r;
}
template <int N> inline Line<N> operator|(const Line<N> &a, const Line<N> &b) {
    Line<N> r;
    for (int i = 0; i < N; ++i)
        r.w[i] = a.w[i] | b.w[i];
    return r;
}
template <int N> inline Line<N> operator^(const Line<N> &a, const Line<N> &b) {
    Line<N> r;
    for (int i = 0; i < N; ++i)
        r.w[i] = a.w[i] ^ b.w[i];
    return r;
}
template <int N> inline Line<N> operator~(const Line<N> &a) {
    Line<N> r;
    for (int i = 0; i < N; ++i)
        r.w[i] = ~a.w[i];
    return r;
}
// Result bit p = bit p + K of a (zeros shifted in at the top).
template <int K, int N> inline Line<N> Next(const Line<N> &a) {
    Line<N> r;
    for (int i = 0; i < N; ++i) {
        r.w[i] = a.w[i] >> K;
        if (i + 1 < N)
            r.w[i] |= a.w[i + 1] << (64 - K);
    }
    return r;
}
// Result bit p = bit p - K of a (zeros shifted in at the bottom).
template <int K, int N> inline Line<N> Prev(const Line<N> &a) {
    Line<N> r;
    for (int i = 0; i < N; ++i) {
        r.w[i] = a.w[i] << K;
        if (i > 0)
            r.w[i] |= a.w[i - 1] >> (64 - K);
    }
    return r;
}
// Set bits of one word. Written out rather than std::popcount: for the baseline x86-64 the
// compiler turns that into a library call per word, which cost a fifth of an encoding.
inline int Bits(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555u);
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

template <int N> inline int Count(const Line<N> &a) {
    int n = 0;
    for (int i = 0; i < N; ++i)
        n += Bits(a.w[i]);
    return n;
}
template <int N> Line<N> FirstBits(int count) {
    Line<N> r{};
    for (int p = 0; p < count && p < 64 * N; ++p)
        r.w[p >> 6] |= std::uint64_t{1} << (p & 63);
    return r;
}
template <int N> inline void Flip(Line<N> &a, int p) {
    a.w[p >> 6] ^= std::uint64_t{1} << (p & 63);
}

template <int N> struct LineMasks {
    Line<N> inside; // positions 0 .. s-1
    Line<N> run5;   // positions where a window of five fits: 0 .. s-5
    Line<N> pair;   // positions where a window of two fits: 0 .. s-2
};

// Runs and finder-like patterns of one line.
template <int N> inline int LinePenalty(const Line<N> &dark, const LineMasks<N> &m) {
    // Windows of five equal modules: a run of k >= 5 holds k - 4 of them and starts once, so
    // windows + 2 * starts = 3 + (k - 5) per run.
    const Line<N> same = ~(dark ^ Next<1>(dark));
    const Line<N> five = same & Next<1>(same) & Next<2>(same) & Next<3>(same) & m.run5;
    const int runs = Count(five) + 2 * Count(five & ~Prev<1>(five));

    // Outside the symbol nothing counts as light, so the four light modules must lie inside.
    const Line<N> light = ~dark & m.inside;
    const Line<N> finder = dark & Next<1>(light) & Next<2>(dark) & Next<3>(dark) & Next<4>(dark) &
                           Next<5>(light) & Next<6>(dark);
    bool anyFinder = false;
    for (int i = 0; i < N; ++i)
        anyFinder = anyFinder || finder.w[i] != 0;
    if (!anyFinder) // the usual line
        return runs;
    const Line<N> light4 = light & Next<1>(light) & Next<2>(light) & Next<3>(light);
    const int finders = Count(finder & (Next<7>(light4) | Prev<4>(light4)));
    return runs + 40 * finders;
}

// 2x2 squares of one colour whose top row is upper.
template <int N>
inline int BlockCount(const Line<N> &upper, const Line<N> &lower, const LineMasks<N> &m) {
    const Line<N> vertical = ~(upper ^ lower);
    return Count(vertical & Next<1>(vertical) & ~(upper ^ Next<1>(upper)) & m.pair);
}

template <int N> LineMasks<N> MakeLineMasks(int s) {
    return {FirstBits<N>(s), FirstBits<N>(s - 4), FirstBits<N>(s - 1)};
}

// All four rules over a symbol given as its rows and its columns.
template <int N>
int ScoreLines(const Line<N> *rows, const Line<N> *cols, int s, const LineMasks<N> &lm) {
    int penalty = 0;
    int blocks = 0;
    int dark = 0;
    for (int i = 0; i < s; ++i) {
        penalty += LinePenalty(rows[i], lm) + LinePenalty(cols[i], lm);
        dark += Count(rows[i]);
        if (i > 0)
            blocks += BlockCount(rows[i - 1], rows[i], lm);
    }
    return penalty + 3 * blocks + ProportionPenalty(dark, s * s);
}

template <int N> int ScoreMatrix(const TByteMatrix &matrix) {
    const int s = matrix.Width();
    std::vector<Line<N>> rows(static_cast<std::size_t>(s), Line<N>{});
    std::vector<Line<N>> cols(static_cast<std::size_t>(s), Line<N>{});
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x)
            if (matrix.Get(x, y) == 1) {
                Flip(rows[static_cast<std::size_t>(y)], x);
                Flip(cols[static_cast<std::size_t>(x)], y);
            }
    return ScoreLines(rows.data(), cols.data(), s, MakeLineMasks<N>(s));
}

// Mask patterns repeat every 12 rows and every 12 columns.
struct MaskTables {
    std::uint64_t rows[8][12][3]; // [mask][y mod 12]: bit x set when (x, y) is inverted
    std::uint64_t cols[8][12][3]; // [mask][x mod 12]: bit y set when (x, y) is inverted
    MaskTables() : rows{}, cols{} {
        for (int mask = 0; mask < 8; ++mask)
            for (int r = 0; r < 12; ++r)
                for (int p = 0; p < 192; ++p) {
                    if (TMaskUtil::GetDataMaskBit(mask, p, r))
                        rows[mask][r][p >> 6] |= std::uint64_t{1} << (p & 63);
                    if (TMaskUtil::GetDataMaskBit(mask, r, p))
                        cols[mask][r][p >> 6] |= std::uint64_t{1} << (p & 63);
                }
    }
};

const MaskTables &Masks() {
    static const MaskTables tables;
    return tables;
}

template <int N> Line<N> TableLine(const std::uint64_t (&words)[3]) {
    Line<N> r;
    for (int i = 0; i < N; ++i)
        r.w[i] = words[i];
    return r;
}

// Buffers kept per thread so the eight trials and later encodings allocate nothing.
template <int N> struct Scratch {
    std::vector<Line<N>> baseRows, baseCols, dataRows, dataCols, rows, cols;
    void Resize(int s) {
        const std::size_t n = static_cast<std::size_t>(s);
        for (auto *v : {&baseRows, &baseCols, &dataRows, &dataCols, &rows, &cols})
            v->assign(n, Line<N>{});
    }
};

// Lines of a symbol up to 64 modules wide turned from rows into columns: bit x of rows[y]
// becomes bit y of cols[x].
void Transpose(const Line<1> *rows, Line<1> *cols, int s) {
    std::uint64_t a[64] = {};
    for (int y = 0; y < s; ++y)
        a[y] = rows[y].w[0];
    TransposeBits64(a);
    for (int x = 0; x < s; ++x)
        cols[x].w[0] = a[x];
}

// The rows and columns of the cells that hold `empty` (data cells not yet drawn) and of the
// cells that hold 1 (dark). Each line is gathered in registers, with no branch per cell: dark and
// light cells alternate at random.
template <int N> void ReadLines(const TByteMatrix &matrix, std::uint8_t empty, Scratch<N> &b) {
    const int s = matrix.Width();
    if constexpr (N == 1) {
        // Symbols up to 64 modules wide (every Pix code): the rows, and the columns as their
        // transpose.
        for (int y = 0; y < s; ++y) {
            b.dataRows[static_cast<std::size_t>(y)].w[0] = matrix.RowBits(y, empty);
            b.baseRows[static_cast<std::size_t>(y)].w[0] = matrix.RowBits(y, 1);
        }
        return;
    }
    for (int y = 0; y < s; ++y) {
        const std::uint8_t *row = matrix.Row(y);
        Line<N> data{}, dark{};
        for (int x = 0; x < s; ++x) {
            data.w[x >> 6] |= std::uint64_t{row[x] == empty} << (x & 63);
            dark.w[x >> 6] |= std::uint64_t{row[x] == 1} << (x & 63);
        }
        b.dataRows[static_cast<std::size_t>(y)] = data;
        b.baseRows[static_cast<std::size_t>(y)] = dark;
    }
    const std::uint8_t *cells = matrix.Row(0);
    for (int x = 0; x < s; ++x) {
        Line<N> data{}, dark{};
        for (int y = 0; y < s; ++y) {
            const std::uint8_t v = cells[y * s + x];
            data.w[y >> 6] |= std::uint64_t{v == empty} << (y & 63);
            dark.w[y >> 6] |= std::uint64_t{v == 1} << (y & 63);
        }
        b.dataCols[static_cast<std::size_t>(x)] = data;
        b.baseCols[static_cast<std::size_t>(x)] = dark;
    }
}

// Places the data bits unmasked, as TMatrixUtil::EmbedDataBits does with no mask, and adds the
// dark ones to the base lines.
template <int N> void PlaceData(const TBitArray &dataBits, TByteMatrix &matrix, Scratch<N> &b) {
    const int s = matrix.Width();
    const int numBits = dataBits.GetSize();
    int bitIndex = 0;
    int direction = -1;
    int x = s - 1;
    int y = s - 1;
    while (x > 0) {
        if (x == 6)
            x = 5;
        for (; y >= 0 && y < s; y += direction) {
            std::uint8_t *row = matrix.Row(y);
            for (int xx = x; xx > x - 2; --xx) {
                if (row[xx] != 255)
                    continue;
                std::uint64_t bit = 0;
                if (bitIndex < numBits)
                    bit = dataBits.Get(bitIndex++) ? 1u : 0u;
                row[xx] = static_cast<std::uint8_t>(bit);
                b.baseRows[static_cast<std::size_t>(y)].w[xx >> 6] |= bit << (xx & 63);
                if constexpr (N > 1)
                    b.baseCols[static_cast<std::size_t>(xx)].w[y >> 6] |= bit << (y & 63);
            }
        }
        direction = -direction;
        y += direction;
        x -= 2;
    }
}

template <int N>
int ChooseMask(const TBitArray &dataBits, const TErrorCorrectionLevel &ecLevel, int version,
               TByteMatrix &matrix, std::array<int, 8> *penalties) {
    static thread_local Scratch<N> b;
    const int s = matrix.Width();
    b.Resize(s);
    const MaskTables &tables = Masks();

    // Everything but the mask and the format word is the same in every trial.
    TMatrixUtil util;
    util.ClearMatrix(matrix);
    util.EmbedBasicPatterns(version, matrix);
    util.EmbedTypeInfo(ecLevel, 0, matrix);
    util.MaybeEmbedVersionInfo(version, matrix);
    int formatCells[30][2];
    for (int i = 0; i < 15; ++i) {
        formatCells[i][0] = TMatrixUtil::TypeInfoCoordinates[i][0];
        formatCells[i][1] = TMatrixUtil::TypeInfoCoordinates[i][1];
        TMatrixUtil::TypeInfoSecondCopy(i, s, formatCells[15 + i][0], formatCells[15 + i][1]);
    }
    // The format word is added per trial; the base holds it light.
    for (const auto &cell : formatCells)
        matrix.SetInteger(cell[0], cell[1], 0);
    ReadLines(matrix, 255, b);
    PlaceData(dataBits, matrix, b);
    if constexpr (N == 1) {
        Transpose(b.dataRows.data(), b.dataCols.data(), s);
        Transpose(b.baseRows.data(), b.baseCols.data(), s);
    }

    const LineMasks<N> lm = MakeLineMasks<N>(s);
    int best = 0;
    int bestPenalty = 0;
    for (int mask = 0; mask < 8; ++mask) {
        for (int y = 0; y < s; ++y) {
            const std::size_t i = static_cast<std::size_t>(y);
            b.rows[i] = b.baseRows[i] ^ (TableLine<N>(tables.rows[mask][y % 12]) & b.dataRows[i]);
            b.cols[i] = b.baseCols[i] ^ (TableLine<N>(tables.cols[mask][y % 12]) & b.dataCols[i]);
        }
        // The format word: level and mask, their BCH code, XORed with 0x5412; bit i from the
        // least significant end goes to format cell i.
        const int typeInfo = (ecLevel.Bits() << 3) | mask;
        const int format =
            ((typeInfo << 10) | TMatrixUtil::CalculateBCHCode(typeInfo, 0x537)) ^ 0x5412;
        for (int i = 0; i < 15; ++i) {
            if (((format >> i) & 1) == 0)
                continue;
            for (const int copy : {i, 15 + i}) {
                const int x = formatCells[copy][0];
                const int y = formatCells[copy][1];
                Flip(b.rows[static_cast<std::size_t>(y)], x);
                Flip(b.cols[static_cast<std::size_t>(x)], y);
            }
        }
        const int penalty = ScoreLines(b.rows.data(), b.cols.data(), s, lm);
        if (penalties)
            (*penalties)[static_cast<std::size_t>(mask)] = penalty;
        if (mask == 0 || penalty < bestPenalty) {
            best = mask;
            bestPenalty = penalty;
        }
    }

    // The final symbol: the winning mask over the data cells, then its format word.
    for (int y = 0; y < s; ++y) {
        std::uint8_t *row = matrix.Row(y);
        const Line<N> flip =
            TableLine<N>(tables.rows[best][y % 12]) & b.dataRows[static_cast<std::size_t>(y)];
        for (int i = 0; i < N; ++i)
            for (std::uint64_t m = flip.w[i]; m != 0; m &= m - 1)
                row[64 * i + std::countr_zero(m)] ^= 1u;
    }
    util.EmbedTypeInfo(ecLevel, best, matrix);
    return best;
}

} // namespace

int MaskPenaltyBitParallel(const TByteMatrix &matrix) {
    const int s = matrix.Width();
    if (s <= 64)
        return ScoreMatrix<1>(matrix);
    if (s <= 128)
        return ScoreMatrix<2>(matrix);
    return ScoreMatrix<3>(matrix);
}

int ChooseMaskPattern(const TBitArray &dataBits, const TErrorCorrectionLevel &ecLevel, int version,
                      TByteMatrix &matrix, std::array<int, 8> *penalties) {
    const int s = matrix.Width();
    if (s <= 64)
        return ChooseMask<1>(dataBits, ecLevel, version, matrix, penalties);
    if (s <= 128)
        return ChooseMask<2>(dataBits, ecLevel, version, matrix, penalties);
    return ChooseMask<3>(dataBits, ecLevel, version, matrix, penalties);
}
