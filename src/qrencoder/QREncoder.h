#pragma once

#include <string_view>

#include "qrencoder/QRBitArray.h"
#include "qrencoder/QRMatrix.h"
#include "qrencoder/QRVersion.h"

// Data and error-correction codewords of one Reed-Solomon block.
class TBlockPair {
public:
    TBlockPair(TByteArray dataBytes, TByteArray errorCorrectionBytes)
        : FDataBytes(std::move(dataBytes)), FErrorCorrectionBytes(std::move(errorCorrectionBytes)) {
    }
    const TByteArray &GetDataBytes() const { return FDataBytes; }
    const TByteArray &GetErrorCorrectionBytes() const { return FErrorCorrectionBytes; }

private:
    TByteArray FDataBytes;
    TByteArray FErrorCorrectionBytes;
};

// The codeword stream of a text, before it is drawn.
struct TEncodedData {
    TMode Mode = qmTerminator;
    int Option = 0;                    // the byte option in force (3, 4 or 5) in byte mode
    const TVersion *Version = nullptr; // null when no version holds the text
    int CharacterCount = 0;            // the value of the count field
    TBitArray DataBits;                // header, count, data, terminator and pad codewords
    TBitArray FinalBits;               // data and error-correction codewords, interleaved
};

// Turns a text into a QR symbol at the given level.
class TEncoder {
public:
    // Set by a failed consistency check; the encoding goes on regardless.
    bool EncoderError() const { return FEncoderError; }

    // option is a TQRCodeEncoding value. When no version holds the text the result keeps no
    // matrix.
    void Encode(std::u16string_view text, int option, const TErrorCorrectionLevel &level,
                TEncodedQRCode &result);
    // The steps before drawing: mode, data bits, version, padding, blocks and interleaving.
    // False when no version holds the text.
    bool EncodeData(std::u16string_view text, int option, const TErrorCorrectionLevel &level,
                    TEncodedData &out);
    // Error-correction codewords per block and interleaving of a padded data stream.
    TBitArray InterleaveWithECBytes(const TBitArray &dataBits, int numTotalBytes, int numDataBytes,
                                    int numRSBlocks);
    // Sizes of block blockID: total codewords, data codewords, error-correction codewords.
    void GetNumDataBytesAndNumECBytesForBlockID(int numTotalBytes, int numDataBytes,
                                                int numRSBlocks, int blockID,
                                                int &numDataBytesInBlock, int &numECBytesInBlock);

private:
    void TerminateBits(int numDataBytes, TBitArray &bits);

    bool FEncoderError = false;
};

// The UTF-8 form of a UTF-16 text; an unpaired surrogate becomes U+FFFD.
TByteArray Utf16ToUtf8(std::u16string_view text);
