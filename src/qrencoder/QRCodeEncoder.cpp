#include "qrencoder/QRCodeEncoder.h"

#include "qrencoder/QREncoder.h"

T2DBooleanArray EncodeElements(std::u16string_view text, int option) {
    const TErrorCorrectionLevel level(1);
    TEncoder encoder;
    TEncodedQRCode holder;
    encoder.Encode(text, option, level, holder);
    const TByteMatrix *matrix = holder.Matrix();
    if (!matrix)
        return {};
    const int s = matrix->Width();
    T2DBooleanArray elements(static_cast<std::size_t>(s),
                             std::vector<bool>(static_cast<std::size_t>(s)));
    for (int row = 0; row < s; ++row) {
        const std::uint8_t *cells = matrix->Row(row);
        for (int column = 0; column < s; ++column)
            if (cells[column] == 1)
                elements[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)] = true;
    }
    return elements;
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
    // In a wider type: any int is a valid question, and the answer outside is "light".
    const long long r = static_cast<long long>(Row) - FQuietZone;
    const long long c = static_cast<long long>(Column) - FQuietZone;
    const auto n = static_cast<long long>(FElements.size());
    if (r < 0 || c < 0 || r >= n || c >= n)
        return false;
    return FElements[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
}
