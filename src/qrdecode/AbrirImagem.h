#pragma once

#include <QImage>
#include <QString>

namespace qrdecode {

// Opens a picture file (PNG, JPEG, BMP...), turned upright as the phone that took it noted.
// On failure the picture is null and `motivo` says why, in Portuguese, as a clause ending in a
// full stop: the file is missing, cannot be read, is no picture, is damaged, or is too large
// to open (with its size and the limit).
QImage abrirImagem(const QString &caminho, QString &motivo);

} // namespace qrdecode
