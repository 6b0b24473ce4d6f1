#pragma once

#include <cstdint>
#include <vector>

// Encoding option of a QR symbol. The numbering is part of the interface: callers pass it
// around as a plain integer.
enum TQRCodeEncoding : std::uint8_t {
    qrAuto,         // mode chosen from the text
    qrNumeric,      // digits only; anything else is dropped
    qrAlphanumeric, // the QR alphanumeric set only; anything else is dropped
    qrISO88591,     // one byte per character; characters above U+00FF are dropped
    qrUTF8NoBOM,    // UTF-8 preceded by EF BB BF (the name is historical: this one has the prefix)
    qrUTF8BOM       // UTF-8 with nothing in front
};

// Module array of a symbol: element [column][row] is true for a dark module.
using T2DBooleanArray = std::vector<std::vector<bool>>;

using TIntegerArray = std::vector<std::int32_t>;
using TByteArray = std::vector<std::uint8_t>;
