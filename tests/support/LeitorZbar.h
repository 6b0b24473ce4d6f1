#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QStringList>

// Reads QR codes out of a picture with zbar (on Windows, which has no zbar here, with ZXing),
// so the tests check our symbols and pictures against a decoder that shares nothing with the
// encoder that drew them. zbar's binary mode returns the
// bytes as they are, without guessing a character set.
QList<QByteArray> zbarDecodeBytes(const QImage &picture);

// The same with ZXing-C++, taking the picture only as it is drawn (pictures of one or two
// pixels per module are enlarged first): a symbol drawn in the wrong orientation or with a
// doubtful format word is not rescued by a second look.
QList<QByteArray> zxingDecodeBytes(const QImage &picture);

// Every QR code found, each as the Latin-1 reading of its bytes (our symbols carry ISO-8859-1).
inline QStringList zbarDecode(const QImage &picture) {
    QStringList found;
    for (const QByteArray &b : zbarDecodeBytes(picture))
        found << QString::fromLatin1(b);
    return found;
}
