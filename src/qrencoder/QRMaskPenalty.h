#pragma once

#include <array>

#include "qrencoder/QRBitArray.h"
#include "qrencoder/QRMatrix.h"
#include "qrencoder/QRVersion.h"

// Score of a complete symbol under the four penalty rules (runs, 2x2 blocks, finder-like
// patterns, dark proportion), read cell by cell. The mask search below must agree with it.
int MaskPenalty(const TByteMatrix &matrix);

// The same score computed on rows and columns held as bit sets, as the mask search does it.
// Square matrices of up to 192 modules per side, cells 0 and 1.
int MaskPenaltyBitParallel(const TByteMatrix &matrix);

// Chooses the data mask and draws the final symbol into matrix (size x size of the version).
// The choice equals drawing the symbol with BuildMatrix under masks 0 to 7 and keeping the first
// one with the smallest MaskPenalty. The symbol is drawn only once: each trial XORs the mask and
// the format bits into rows and columns held as bit sets and scores whole lines per word.
// penalties, when given, receives the score of every mask.
int ChooseMaskPattern(const TBitArray &dataBits, const TErrorCorrectionLevel &ecLevel, int version,
                      TByteMatrix &matrix, std::array<int, 8> *penalties = nullptr);
