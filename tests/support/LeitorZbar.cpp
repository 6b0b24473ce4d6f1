/*
 * Turns a picture into a tightly packed 8-bit grey buffer, has zbar scan it for QR codes alone and
 * returns the bytes of each symbol found; a null picture gives an empty list.
 */
#include "LeitorZbar.h"

#include <zbar.h>

#include <cstring>
#include <vector>

QList<QByteArray> zbarDecodeBytes(const QImage &picture) {
    using namespace zbar; // the C++ view of zbar.h puts the C API in this namespace
    QList<QByteArray> found;
    if (picture.isNull())
        return found;
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    const int w = gray.width();
    const int h = gray.height();
    std::vector<unsigned char> buffer(size_t(w) * size_t(h));
    // QImage pads its lines to four bytes and zbar's Y800 has no padding, so lines are copied one
    // by one; a width of 30 takes 32 bytes in QImage.
    for (int y = 0; y < h; ++y)
        std::memcpy(buffer.data() + size_t(y) * size_t(w), gray.constScanLine(y), size_t(w));

    zbar_image_scanner_t *scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    zbar_image_t *image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, unsigned(w), unsigned(h));
    // With no cleanup handler the buffer stays ours and must outlive the image.
    zbar_image_set_data(image, buffer.data(), buffer.size(), nullptr);
    if (zbar_scan_image(scanner, image) > 0) {
        for (const zbar_symbol_t *s = zbar_image_first_symbol(image); s != nullptr;
             s = zbar_symbol_next(s))
            found << QByteArray(zbar_symbol_get_data(s), qsizetype(zbar_symbol_get_data_length(s)));
    }
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return found;
}
