// The Windows build has no zbar: there ZXing, a decoder that shares nothing with our encoder
// either, reads the symbols back. Same contract as the zbar reader: the bytes as they are.
#include "LeitorZbar.h"

#include <QPainter>

#include <ZXing/ReadBarcode.h>

namespace {

QList<QByteArray> lerCinza(const QImage &gray) {
    QList<QByteArray> found;
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                ZXing::ImageFormat::Lum, int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    for (const ZXing::Result &r : ZXing::ReadBarcodes(view, hints)) {
        const ZXing::ByteArray &bytes = r.bytes();
        found << QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    }
    return found;
}

// The same picture enlarged whole pixels at a time, on a white margin.
QImage ampliado(const QImage &gray, int fator) {
    const int margem = 16 * fator;
    QImage maior(gray.width() * fator + 2 * margem, gray.height() * fator + 2 * margem,
                 QImage::Format_Grayscale8);
    maior.fill(Qt::white);
    QPainter p(&maior);
    p.drawImage(QRect(margem, margem, gray.width() * fator, gray.height() * fator), gray);
    p.end();
    return maior;
}

// The symbol mirrored about its diagonal, as it stood before the picture mirrored it.
QImage transposto(const QImage &gray) {
    QImage t(gray.height(), gray.width(), QImage::Format_Grayscale8);
    for (int y = 0; y < gray.height(); ++y) {
        const uchar *linha = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x)
            t.scanLine(x)[y] = linha[x];
    }
    return t;
}

} // namespace

QList<QByteArray> zbarDecodeBytes(const QImage &picture) {
    if (picture.isNull())
        return {};
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    // Our pictures draw the symbol mirrored about its diagonal. zbar reads a mirrored symbol
    // as it reads any; ZXing 1.4 reads most, but takes the format word of some for another
    // mask's and gives up: those read once turned back. Symbols drawn one or two pixels per
    // module read once enlarged.
    for (const QImage &imagem : {gray, transposto(gray)}) {
        for (const int fator : {1, 2, 4}) {
            QList<QByteArray> found = lerCinza(fator == 1 ? imagem : ampliado(imagem, fator));
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}
