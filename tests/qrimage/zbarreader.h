#pragma once

// Reads QR codes out of a picture with zbar, so the tests check our pictures against a decoder
// that shares nothing with the encoder that drew them.

#include <QImage>
#include <QStringList>
#include <zbar.h>

#include <cstdlib>
#include <cstring>

// Every QR code zbar finds, each as the Latin-1 reading of its raw bytes (our symbols carry
// ISO-8859-1 bytes; binary mode stops zbar from guessing another character set).
inline QStringList zbarDecode(const QImage &picture) {
    using namespace zbar; // the C++ view of zbar.h puts the C API in this namespace
    QStringList found;
    if (picture.isNull())
        return found;
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    const int w = gray.width();
    const int h = gray.height();
    // zbar frees the buffer through the cleanup handler.
    auto *buffer = static_cast<unsigned char *>(std::malloc(size_t(w) * size_t(h)));
    for (int y = 0; y < h; ++y)
        std::memcpy(buffer + size_t(y) * w, gray.constScanLine(y), size_t(w));

    zbar_image_scanner_t *scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    zbar_image_t *image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, unsigned(w), unsigned(h));
    zbar_image_set_data(image, buffer, size_t(w) * size_t(h), zbar_image_free_data);
    if (zbar_scan_image(scanner, image) > 0) {
        for (const zbar_symbol_t *s = zbar_image_first_symbol(image); s != nullptr;
             s = zbar_symbol_next(s)) {
            found << QString::fromLatin1(zbar_symbol_get_data(s),
                                         qsizetype(zbar_symbol_get_data_length(s)));
        }
    }
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return found;
}
