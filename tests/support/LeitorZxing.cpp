// The Windows build has no zbar: there ZXing, a decoder that shares nothing with our encoder
// either, reads the symbols back. Same contract as the zbar reader: the bytes as they are.
#include "LeitorZbar.h"

#include <ZXing/ReadBarcode.h>

QList<QByteArray> zbarDecodeBytes(const QImage &picture) {
    QList<QByteArray> found;
    if (picture.isNull())
        return found;
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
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
