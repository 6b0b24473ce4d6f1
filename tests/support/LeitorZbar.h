#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QStringList>

// Reads QR codes out of a picture with zbar, so the tests check our symbols and pictures against
// a decoder that shares nothing with the encoder that drew them. zbar's binary mode returns the
// bytes as they are, without guessing a character set.
QList<QByteArray> zbarDecodeBytes(const QImage &picture);

// Every QR code found, each as the Latin-1 reading of its bytes (our symbols carry ISO-8859-1).
QStringList zbarDecode(const QImage &picture);
