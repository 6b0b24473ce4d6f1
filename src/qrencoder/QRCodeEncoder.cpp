#include "qrencoder/QRCodeEncoder.h"

#include "qrencoder/QREncoder.h"
#include "qrencoder/QRMatrix.h"

#include <algorithm>
#include <bit>

T2DBooleanArray EncodeElements(std::u16string_view text, int option) {
    const TErrorCorrectionLevel level(1);
    TEncoder encoder;
    TEncodedQRCode holder;
    encoder.Encode(text, option, level, holder);
    const TByteMatrix *matrix = holder.Matrix();
    if (!matrix)
        return {};
    const int s = matrix->Width();
    const std::size_t n = static_cast<std::size_t>(s);
    // Each column's dark cells gathered as bit masks (no branch per cell: data cells are dark or
    // light at random), then set one by one.
    T2DBooleanArray elements(n, std::vector<bool>(n));
    if (s <= 64) {
        // Every Pix code: the rows' dark cells as bit masks, turned into the columns'.
        std::uint64_t dark[64] = {};
        for (int row = 0; row < s; ++row)
            dark[row] = matrix->RowBits(row, 1);
        TransposeBits64(dark);
        for (std::size_t column = 0; column < n; ++column)
            for (std::uint64_t m = dark[column]; m != 0; m &= m - 1)
                elements[column][static_cast<std::size_t>(std::countr_zero(m))] = true;
        return elements;
    }
    const std::uint8_t *cells = matrix->Row(0);
    for (std::size_t column = 0; column < n; ++column) {
        std::vector<bool> &dark = elements[column];
        for (std::size_t first = 0; first < n; first += 64) {
            const std::size_t last = std::min(n, first + 64);
            std::uint64_t m = 0;
            for (std::size_t row = first; row < last; ++row)
                m |= std::uint64_t{cells[row * n + column] == 1} << (row - first);
            for (; m != 0; m &= m - 1)
                dark[first + static_cast<std::size_t>(std::countr_zero(m))] = true;
        }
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
