#pragma once

#include <string>
#include <string_view>

#include "qrencoder/QRTypes.h"

// Encodes a text at error-correction level L. option is a TQRCodeEncoding value. The result is
// indexed [column][row] without any quiet zone; it is empty when no QR version holds the text.
T2DBooleanArray EncodeElements(std::u16string_view text, int option);

// A QR symbol with a light border. Every accepted change of a setting encodes the symbol again.
class TQRCodeSymbol {
public:
    TQRCodeSymbol() = default;

    std::u16string Data() const { return FData; }
    void SetData(std::u16string_view value);
    TQRCodeEncoding Encoding() const { return FEncoding; }
    void SetEncoding(TQRCodeEncoding value);
    int QuietZone() const { return FQuietZone; }
    // Widths outside 0..100 are ignored and the current width stays.
    void SetQuietZone(int value);

    // Size including the quiet zone on both sides; 0 until the first setting changes.
    int Rows() const { return FRows; }
    int Columns() const { return FColumns; }
    // Row is the vertical position, Column the horizontal one, both counted with the border;
    // the border and anything outside the symbol read as light.
    bool IsBlack(int Row, int Column) const;

private:
    void Regenerate();

    std::u16string FData;
    int FRows = 0;
    int FColumns = 0;
    TQRCodeEncoding FEncoding = qrAuto;
    int FQuietZone = 4;
    T2DBooleanArray FElements;
};
