// ZXing-C++, a decoder that shares nothing with our encoder either, reading symbols back: a
// second opinion beside zbar, and the only reader in the Windows build, which has no zbar.
// Same contract as the zbar reader: the bytes as they are.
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

} // namespace

QList<QByteArray> zxingDecodeBytes(const QImage &picture) {
    if (picture.isNull())
        return {};
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    // Symbols drawn one or two pixels per module read once enlarged.
    for (const int fator : {1, 2, 4}) {
        QList<QByteArray> found = lerCinza(fator == 1 ? gray : ampliado(gray, fator));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

#ifdef _WIN32
QList<QByteArray> zbarDecodeBytes(const QImage &picture) {
    return zxingDecodeBytes(picture);
}
#endif
