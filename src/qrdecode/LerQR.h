#pragma once

#include <QImage>
#include <QStringList>

namespace qrdecode {

// Every QR code found in the picture, each text once, in reading order (top to bottom, then
// left to right). Photographed codes are looked for too: tilted, blurred, small in a large
// picture, light on dark. A code that carries no character set is read as UTF-8 when its bytes
// are valid UTF-8, otherwise as ISO-8859-1 (what Pix payloads use). An empty list when the
// picture is null or holds no readable QR code.
QStringList lerCodigosQR(const QImage &imagem);

} // namespace qrdecode
