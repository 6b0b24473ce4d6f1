// The picture decoder (qrdecode::lerCodigosQR) on any bytes read as a picture file.
//
// Input: the file, in any format Qt reads (PNG, JPEG, BMP, ...). Pictures are kept small by
// the allocation limit set below, so that each run stays short.

#include "FuzzInput.h"

#include "qrdecode/LerQR.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QSet>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    // Never destroyed: the targets run until the process ends, and so must the application.
    new QGuiApplication(*argc, *argv);
    // Headers may claim any size; no picture over 4 MB is decoded.
    QImageReader::setAllocationLimit(4);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > 256 * 1024)
        return 0;
    const QImage imagem =
        QImage::fromData(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QStringList codigos = qrdecode::lerCodigosQR(imagem);
    fuzz::require(!imagem.isNull() || codigos.isEmpty(), "codes read from no picture");
    const QSet<QString> unicos(codigos.begin(), codigos.end());
    fuzz::require(unicos.size() == codigos.size(), "a code listed twice",
                  codigos.join(QChar(u'|')));
    return 0;
}
