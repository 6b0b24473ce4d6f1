/*
 * Turns a UTF-16 text into the codeword stream of a QR symbol and then into a finished matrix.
 * Encode runs EncodeData, which picks a mode, packs the characters into bits, finds a version,
 * pads the stream and hands it to InterleaveWithECBytes for error correction, and then has a mask
 * chosen for the matrix. A text that fits no version stops the work early through a false return.
 * Failed consistency checks instead raise FEncoderError, which nothing here clears, so it stays
 * set for later calls on the same encoder.
 */
#include "qrencoder/QREncoder.h"

#include "qrencoder/QRCodeEncoder.h"
#include "qrencoder/QRGaloisField.h"
#include "qrencoder/QRMaskPenalty.h"

#include <memory>

namespace {

// Value of a character in the alphanumeric table, or -1.
int AlphanumericCode(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    // 'A' gives 10 and 'Z' gives 35. Lower-case letters end at -1, so a single one keeps an
    // automatic text out of alphanumeric mode.
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    switch (c) {
    case u' ':
        return 36;
    case u'$':
        return 37;
    case u'%':
        return 38;
    case u'*':
        return 39;
    case u'+':
        return 40;
    case u'-':
        return 41;
    case u'.':
        return 42;
    case u'/':
        return 43;
    case u':':
        return 44;
    default:
        return -1;
    }
}

// Only ASCII digits count, which is what lets the numeric packing use c - u'0' as a value from 0
// to 9.
bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Each thread keeps one Reed-Solomon encoder, so generator polynomials are built once.
TReedSolomonEncoder &SharedReedSolomon() {
    // One instance per thread means callers need no lock, but the reference must not be handed to
    // another thread.
    static thread_local TReedSolomonEncoder encoder(TGenericGF::QRCodeField256());
    return encoder;
}

} // namespace

TByteArray Utf16ToUtf8(std::u16string_view text) {
    TByteArray out;
    // Three bytes per UTF-16 unit is the upper bound: a surrogate pair takes four bytes for its
    // two units.
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The extra ++i skips the low half, which would otherwise be read again as a
            // lone surrogate.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A lone surrogate has no UTF-8 form; encoding it anyway would put bytes into the
            // symbol that no reader accepts as text, so it becomes the replacement character.
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<std::uint8_t>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<std::uint8_t>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<std::uint8_t>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<std::uint8_t>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<std::uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<std::uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<std::uint8_t>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

bool TEncoder::EncodeData(std::u16string_view text, int option, const TErrorCorrectionLevel &level,
                          TEncodedData &out) {
    // Options outside the known range are read as automatic.
    if (option < qrAuto || option > qrUTF8BOM)
        option = qrAuto;

    // Mode choice; in automatic mode it also fixes the byte option for this call.
    TMode mode = qmByte;
    if (option == qrNumeric) {
        mode = qmNumeric;
    } else if (option == qrAlphanumeric) {
        mode = qmAlphanumeric;
    } else if (option == qrAuto) {
        // Starting from false for an empty text matters: with no character to disprove them, all
        // three would stay true and the text would pass as numeric. It goes to byte mode instead.
        bool allDigits = !text.empty();
        bool allAlphanumeric = !text.empty();
        bool allLatin1 = !text.empty();
        for (const char16_t c : text) {
            allDigits = allDigits && IsDigit(c);
            allAlphanumeric = allAlphanumeric && AlphanumericCode(c) >= 0;
            allLatin1 = allLatin1 && c <= 0xFF;
        }
        // The tests run from the densest mode to the loosest, since digits are alphanumeric too.
        // "123" takes 10 bits as numeric, 17 as alphanumeric and 24 as plain bytes.
        if (allDigits) {
            mode = qmNumeric;
        } else if (allAlphanumeric) {
            mode = qmAlphanumeric;
        } else {
            mode = qmByte;
            option = allLatin1 ? qrISO88591 : qrUTF8NoBOM;
        }
    }

    // Filter the text and turn it into data bits.
    TBitArray dataBits;
    // Counts what is really packed, not text.size(): characters that the mode filters out must not
    // be announced in the count field.
    int count = 0;
    if (mode == qmNumeric) {
        int group = 0;
        int inGroup = 0;
        for (const char16_t c : text) {
            if (!IsDigit(c))
                continue;
            // Three digits are at most 999 and fit 10 bits; a leftover pair fits 7 and a single
            // digit 4. "12345" becomes 123 in 10 bits and 45 in 7, 17 bits in all.
            group = group * 10 + (c - u'0');
            ++count;
            if (++inGroup == 3) {
                dataBits.AppendBits(static_cast<std::uint32_t>(group), 10);
                group = 0;
                inGroup = 0;
            }
        }
        if (inGroup == 2)
            dataBits.AppendBits(static_cast<std::uint32_t>(group), 7);
        else if (inGroup == 1)
            dataBits.AppendBits(static_cast<std::uint32_t>(group), 4);
    } else if (mode == qmAlphanumeric) {
        // Holds the first code of a pair, with -1 for none, because 0 is the valid code of '0'.
        // "AB" gives 45 * 10 + 11 = 461, and the largest pair, 45 * 44 + 44 = 2024, still fits 11
        // bits.
        int pending = -1;
        for (const char16_t c : text) {
            const int code = AlphanumericCode(c);
            if (code < 0)
                continue;
            ++count;
            if (pending < 0) {
                pending = code;
            } else {
                dataBits.AppendBits(static_cast<std::uint32_t>(45 * pending + code), 11);
                pending = -1;
            }
        }
        if (pending >= 0)
            dataBits.AppendBits(static_cast<std::uint32_t>(pending), 6);
    } else {
        TByteArray bytes;
        // The automatic choice comes here only when every character is at most 0xFF, so characters
        // are dropped only if the caller asked for this option outright.
        if (option == qrISO88591) {
            bytes.reserve(text.size());
            for (const char16_t c : text)
                if (c <= 0xFF)
                    bytes.push_back(static_cast<std::uint8_t>(c));
        } else {
            if (option == qrUTF8NoBOM)
                bytes = {0xEF, 0xBB, 0xBF};
            const TByteArray utf8 = Utf16ToUtf8(text);
            bytes.insert(bytes.end(), utf8.begin(), utf8.end());
        }
        for (const std::uint8_t byte : bytes)
            dataBits.AppendBits(byte, 8);
        // In byte mode the count field holds bytes, not characters: one accented letter in UTF-8
        // counts as two.
        count = static_cast<int>(bytes.size());
    }

    out.Mode = mode;
    out.Option = mode == qmByte ? option : 0;
    out.CharacterCount = count;
    // Cleared before the version search so that both early returns below leave it null, even if
    // the caller reuses the structure.
    out.Version = nullptr;

    // The count width depends on the version, hence two passes.
    const int headerBits = 4;
    // Version 1 has the narrowest count field, so if even this length fits nowhere, no version
    // will do. For 231 bytes it asks for 4 + 8 + 1848 = 1860 bits; if that gives version 10, whose
    // count takes 16 bits, the second pass asks for 1868.
    const TVersion *provisional = TVersion::ChooseVersion(
        headerBits + GetCharacterCountBits(mode, 1) + dataBits.GetSize(), level);
    if (!provisional)
        return false;
    const TVersion *version = TVersion::ChooseVersion(
        headerBits + GetCharacterCountBits(mode, provisional->GetVersionNumber()) +
            dataBits.GetSize(),
        level);
    if (!version)
        return false;
    out.Version = version;

    TBitArray &bits = out.DataBits;
    bits = TBitArray();
    bits.AppendBits(static_cast<std::uint32_t>(GetModeBits(mode)), 4);
    // Asked for again because the second pass may have settled on a larger version than the
    // provisional one.
    const int countBits = GetCharacterCountBits(mode, version->GetVersionNumber());
    if (count >= (1 << countBits))
        FEncoderError = true;
    else
        bits.AppendBits(static_cast<std::uint32_t>(count), countBits);
    bits.AppendBitArray(dataBits);

    const TECBlocks &blocks = version->GetECBlocksForLevel(level);
    const int numDataBytes = version->GetTotalCodewords() - blocks.GetTotalECCodewords();
    TerminateBits(numDataBytes, bits);
    out.FinalBits = InterleaveWithECBytes(bits, version->GetTotalCodewords(), numDataBytes,
                                          blocks.GetNumBlocks());
    return true;
}

// Fills the stream to exactly numDataBytes. With room for 19 bytes, 41 bits get 4 terminator zeros
// (45), 3 more to end the byte (48), then 13 pad bytes alternating from 0xEC.
void TEncoder::TerminateBits(int numDataBytes, TBitArray &bits) {
    const int capacity = numDataBytes * 8;
    if (bits.GetSize() > capacity) {
        FEncoderError = true;
        return;
    }
    // The terminator is cut short when fewer than four bits are left. Rounding up to a byte
    // afterwards cannot pass the capacity, which is a multiple of 8.
    for (int i = 0; i < 4 && bits.GetSize() < capacity; ++i)
        bits.AppendBit(false);
    const int extra = bits.GetSize() & 7;
    if (extra > 0)
        bits.AppendBits(0, 8 - extra);
    const int padBytes = numDataBytes - bits.GetSizeInBytes();
    for (int i = 0; i < padBytes; ++i)
        bits.AppendBits((i & 1) == 0 ? 0xEC : 0x11, 8);
    if (bits.GetSize() != capacity)
        FEncoderError = true;
}

void TEncoder::GetNumDataBytesAndNumECBytesForBlockID(int numTotalBytes, int numDataBytes,
                                                      int numRSBlocks, int blockID,
                                                      int &numDataBytesInBlock,
                                                      int &numECBytesInBlock) {
    if (blockID >= numRSBlocks)
        FEncoderError = true;
    // The leftover codewords go one each to the last blocks. With 134 codewords, 62 of them data,
    // in 4 blocks: 134 % 4 = 2, so blocks 0 and 1 hold 33 (15 data) and blocks 2 and 3 hold 34 (16
    // data), each with 18 for error correction. numRSBlocks must not be 0.
    const int numRsBlocksInGroup2 = numTotalBytes % numRSBlocks;
    const int numRsBlocksInGroup1 = numRSBlocks - numRsBlocksInGroup2;
    const int numTotalBytesInGroup1 = numTotalBytes / numRSBlocks;
    const int numTotalBytesInGroup2 = numTotalBytesInGroup1 + 1;
    const int numDataBytesInGroup1 = numDataBytes / numRSBlocks;
    const int numDataBytesInGroup2 = numDataBytesInGroup1 + 1;
    const int numEcBytesInGroup1 = numTotalBytesInGroup1 - numDataBytesInGroup1;
    const int numEcBytesInGroup2 = numTotalBytesInGroup2 - numDataBytesInGroup2;
    if (numEcBytesInGroup1 != numEcBytesInGroup2)
        FEncoderError = true;
    if (numRSBlocks != numRsBlocksInGroup1 + numRsBlocksInGroup2)
        FEncoderError = true;
    if (numTotalBytes != (numDataBytesInGroup1 + numEcBytesInGroup1) * numRsBlocksInGroup1 +
                             (numDataBytesInGroup2 + numEcBytesInGroup2) * numRsBlocksInGroup2)
        FEncoderError = true;
    if (blockID < numRsBlocksInGroup1) {
        numDataBytesInBlock = numDataBytesInGroup1;
        numECBytesInBlock = numEcBytesInGroup1;
    } else {
        numDataBytesInBlock = numDataBytesInGroup2;
        numECBytesInBlock = numEcBytesInGroup2;
    }
}

TBitArray TEncoder::InterleaveWithECBytes(const TBitArray &dataBits, int numTotalBytes,
                                          int numDataBytes, int numRSBlocks) {
    TBitArray result;
    // The stream must already be padded by TerminateBits; any other length gives an empty result
    // and raises the flag.
    if (dataBits.GetSizeInBytes() != numDataBytes) {
        FEncoderError = true;
        return result;
    }
    std::vector<TBlockPair> blocks;
    blocks.reserve(static_cast<std::size_t>(numRSBlocks));
    int dataBytesOffset = 0;
    int maxNumDataBytes = 0;
    int maxNumEcBytes = 0;
    TReedSolomonEncoder &rs = SharedReedSolomon();
    for (int i = 0; i < numRSBlocks; ++i) {
        int numDataBytesInBlock = 0;
        int numEcBytesInBlock = 0;
        GetNumDataBytesAndNumECBytesForBlockID(numTotalBytes, numDataBytes, numRSBlocks, i,
                                               numDataBytesInBlock, numEcBytesInBlock);
        TByteArray data(static_cast<std::size_t>(numDataBytesInBlock));
        // ToBytes takes its position in bits, hence the factor 8. Blocks are consecutive slices of
        // the stream, so the offset must advance by each block's own size.
        dataBits.ToBytes(8 * dataBytesOffset, data, 0, numDataBytesInBlock);
        TByteArray ec(static_cast<std::size_t>(numEcBytesInBlock));
        rs.EncodeBlock(data.data(), numDataBytesInBlock, ec.data(), numEcBytesInBlock);
        maxNumDataBytes = std::max(maxNumDataBytes, numDataBytesInBlock);
        maxNumEcBytes = std::max(maxNumEcBytes, numEcBytesInBlock);
        blocks.emplace_back(std::move(data), std::move(ec));
        dataBytesOffset += numDataBytesInBlock;
    }
    // Block sizes apply the remainder of the total to the data as well, so this sum confirms that
    // the slices cover the data exactly.
    if (numDataBytes != dataBytesOffset) {
        FEncoderError = true;
        return result;
    }
    // Takes byte i of every block before byte i + 1 of any. Shorter blocks sit out the last round:
    // with sizes 15, 15, 16 and 16, round 15 draws only from the last two.
    for (int i = 0; i < maxNumDataBytes; ++i)
        for (const TBlockPair &block : blocks)
            if (i < static_cast<int>(block.GetDataBytes().size()))
                result.AppendBits(block.GetDataBytes()[static_cast<std::size_t>(i)], 8);
    for (int i = 0; i < maxNumEcBytes; ++i)
        for (const TBlockPair &block : blocks)
            if (i < static_cast<int>(block.GetErrorCorrectionBytes().size()))
                result.AppendBits(block.GetErrorCorrectionBytes()[static_cast<std::size_t>(i)], 8);
    if (numTotalBytes != result.GetSizeInBytes())
        FEncoderError = true;
    return result;
}

void TEncoder::Encode(std::u16string_view text, int option, const TErrorCorrectionLevel &level,
                      TEncodedQRCode &result) {
    TEncodedData data;
    // Returns before touching result, so a fresh one keeps its null matrix, which EncodeElements
    // reads as failure; a reused one would keep its earlier symbol.
    if (!EncodeData(text, option, level, data))
        return;
    result.SetECLevel(level);
    result.SetMode(data.Mode);
    const int version = data.Version->GetVersionNumber();
    result.SetVersion(version);
    const int size = data.Version->GetDimensionForVersion();
    auto matrix = std::make_unique<TByteMatrix>(size, size);
    // Needs SetECLevel to have run, since ECLevel() is dereferenced here, and must come before
    // SetMatrix, because the move leaves the local pointer empty.
    result.SetMaskPattern(ChooseMaskPattern(data.FinalBits, *result.ECLevel(), version, *matrix));
    result.SetMatrix(std::move(matrix));
}
