#include "qrpicture/ImagemQR.h"

#include <QFontMetrics>
#include <QPainter>

#include <cstring>
#include <string_view>
#include <vector>

#include "qrencoder/QRCodeEncoder.h"

using namespace Qt::StringLiterals;

namespace qrpicture {

namespace {

bool escuro(const QImage &m, int x, int y) {
    if (x < 0 || y < 0 || x >= m.width() || y >= m.height())
        return false;
    return qRed(m.pixel(x, y)) < 128;
}

} // namespace

QImage imagemQR(const QString &texto, int escala) {
    if (escala < 1)
        return {};

    TQRCodeSymbol symbol;
    // Every setting change encodes the symbol anew; fixing the encoding and the border while
    // the text is still empty leaves a single encoding of the real text.
    symbol.SetEncoding(qrISO88591);
    symbol.SetQuietZone(2);
    symbol.SetData(
        std::u16string_view(reinterpret_cast<const char16_t *>(texto.utf16()), texto.size()));

    const int rows = symbol.Rows();
    const int columns = symbol.Columns();
    QImage image(escala * columns, escala * rows, QImage::Format_RGB888);
    if (image.isNull())
        return image;
    image.fill(Qt::white);

    // The symbol as it stands: its column index is the picture's x and its row index the
    // picture's y. A reader expects that orientation first; some take the format word of a
    // mirrored symbol for another mask's and never find the data. The symbol keeps its
    // modules column by column, so they are first read in that order into a grid of rows;
    // then each band of escala pixel rows is one symbol row: one scan line is built and copied
    // down the band.
    std::vector<uchar> escuros(size_t(rows) * size_t(columns));
    for (int column = 0; column < columns; ++column)
        for (int row = 0; row < rows; ++row)
            escuros[size_t(row) * size_t(columns) + size_t(column)] = symbol.IsBlack(row, column);

    const qsizetype lineBytes = qsizetype(image.width()) * 3;
    for (int row = 0; row < rows; ++row) {
        const uchar *linha = escuros.data() + size_t(row) * size_t(columns);
        uchar *first = image.scanLine(row * escala);
        bool any = false;
        for (int column = 0; column < columns; ++column) {
            if (linha[column]) {
                std::memset(first + qsizetype(column) * escala * 3, 0, size_t(escala) * 3);
                any = true;
            }
        }
        if (!any)
            continue;
        for (int k = 1; k < escala; ++k)
            std::memcpy(image.scanLine(row * escala + k), first, size_t(lineBytes));
    }
    return image;
}

QFont fonteLegenda(const QString &fontname, int fontsize, bool negrito) {
    QFont font(fontname);
    // Points at a fixed 96 dots per inch: the caption gets the same pixels on every screen.
    font.setPixelSize(qMax(1, qRound(fontsize * 96 / 72.0)));
    font.setBold(negrito);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

QImage comLegenda(const QImage &img, const QString &texto, bool negrito, int fontsize,
                  const QString &fontname, int margem_cima, int margem_baixo,
                  const QColor &aColor) {
    if (img.isNull())
        return img;
    const QImage source = img.convertToFormat(QImage::Format_RGB888);
    const int W = source.width();
    const int H = source.height();

    const QFont font = fonteLegenda(fontname, fontsize, negrito);
    const QFontMetrics metrics(font, &source);
    const int TW = metrics.horizontalAdvance(texto);
    const int TH = metrics.height();

    // Margins so negative that nothing would be left must not wipe the picture out.
    const int height = TH + margem_cima + H + margem_baixo;
    if (height < 1)
        return source;

    QImage result(W, height, QImage::Format_RGB888);
    result.fill(Qt::white);
    QPainter painter(&result);
    painter.drawImage(0, 0, source);
    painter.setFont(font);
    painter.setPen(aColor);
    // Transparent background: a caption moved up into the picture leaves what is under it.
    painter.setBackgroundMode(Qt::TransparentMode);
    const int x = (W - TW) / 2;
    const int y = H + margem_cima;
    painter.drawText(QPoint(x, y + metrics.ascent()), texto);
    painter.end();
    return result;
}

QString svgQR(const QImage &modulos, int escala) {
    const int n = modulos.width();
    QString d;
    d.reserve(n * n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n;) {
            if (!escuro(modulos, x, y)) {
                ++x;
                continue;
            }
            int fim = x;
            while (fim < n && escuro(modulos, fim, y))
                ++fim;
            d += u"M%1 %2h%3v1h-%3z"_s.arg(x).arg(y).arg(fim - x);
            x = fim;
        }
    }
    const int lado = n * escala;
    return u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           u"<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%1\" "
           u"height=\"%1\" viewBox=\"0 0 %2 %2\" shape-rendering=\"crispEdges\">\n"
           u"<rect width=\"%2\" height=\"%2\" fill=\"#ffffff\"/>\n"
           u"<path fill=\"#000000\" d=\"%3\"/>\n"
           u"</svg>\n"_s.arg(lado)
               .arg(n)
               .arg(d);
}

} // namespace qrpicture
