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

// ZXing samples a symbol drawn one or two pixels per module, or with no white margin, as
// nothing, where zbar reads it: the same picture, enlarged whole pixels at a time on a white
// margin, reads.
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

} // namespace

QList<QByteArray> zbarDecodeBytes(const QImage &picture) {
    if (picture.isNull())
        return {};
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    QList<QByteArray> found = lerCinza(gray);
    for (const int fator : {2, 4}) {
        if (!found.isEmpty())
            break;
        found = lerCinza(ampliado(gray, fator));
    }
    return found;
}
