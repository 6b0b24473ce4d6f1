#include "qrimage/classQRCode.h"

#include <cstring>
#include <string_view>

#include "qrencoder/QRCodeEncoder.h"
#include "widgets/PictureBox.h"

QImage TQRCode::gerarImagem(const QString &Valor, int Escala) {
    if (Escala < 1)
        return {};

    TQRCodeSymbol symbol;
    // Every setting change encodes the symbol anew; fixing the encoding and the border while
    // the text is still empty leaves a single encoding of the real text.
    symbol.SetEncoding(qrISO88591);
    symbol.SetQuietZone(2);
    symbol.SetData(
        std::u16string_view(reinterpret_cast<const char16_t *>(Valor.utf16()), Valor.size()));

    const int rows = symbol.Rows();
    const int columns = symbol.Columns();
    QImage image(Escala * columns, Escala * rows, QImage::Format_RGB888);
    if (image.isNull())
        return image;
    image.fill(Qt::white);

    // The symbol as it stands: its column index is the picture's x and its row index the
    // picture's y. A reader expects that orientation first; some take the format word of a
    // mirrored symbol for another mask's and never find the data. Each band of Escala pixel
    // rows is one symbol row, so one scan line is built and copied down the band.
    const qsizetype lineBytes = qsizetype(image.width()) * 3;
    for (int row = 0; row < rows; ++row) {
        uchar *first = image.scanLine(row * Escala);
        bool any = false;
        for (int column = 0; column < columns; ++column) {
            if (symbol.IsBlack(row, column)) {
                std::memset(first + qsizetype(column) * Escala * 3, 0, size_t(Escala) * 3);
                any = true;
            }
        }
        if (!any)
            continue;
        for (int k = 1; k < Escala; ++k)
            std::memcpy(image.scanLine(row * Escala + k), first, size_t(lineBytes));
    }
    return image;
}

void TQRCode::GerarQRCode(const QString &Valor, PictureBox *Img, int Escala) {
    if (Img == nullptr)
        return;
    Img->setPicture(gerarImagem(Valor, Escala));
}
