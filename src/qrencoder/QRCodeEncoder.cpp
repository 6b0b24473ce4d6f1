#include "qrencoder/QRCodeEncoder.h"

T2DBooleanArray EncodeElements(std::u16string_view text, int option) {
    (void)text;
    (void)option;
    return {};
}

void TQRCodeSymbol::SetData(std::u16string_view value) {
    if (value == FData)
        return;
    FData.assign(value);
    Regenerate();
}

void TQRCodeSymbol::SetEncoding(TQRCodeEncoding value) {
    if (value == FEncoding)
        return;
    FEncoding = value;
    Regenerate();
}

void TQRCodeSymbol::SetQuietZone(int value) {
    if (value == FQuietZone || value < 0 || value > 100)
        return;
    FQuietZone = value;
    Regenerate();
}

void TQRCodeSymbol::Regenerate() {
    FElements = EncodeElements(FData, FEncoding);
    FRows = FColumns = static_cast<int>(FElements.size()) + 2 * FQuietZone;
}

bool TQRCodeSymbol::IsBlack(int Row, int Column) const {
    const int r = Row - FQuietZone;
    const int c = Column - FQuietZone;
    const int n = static_cast<int>(FElements.size());
    if (r < 0 || c < 0 || r >= n || c >= n)
        return false;
    return FElements[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
}
