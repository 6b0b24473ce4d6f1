#pragma once

#include <QImage>
#include <QString>

// The QR picture of a payload in the forms the command line writes. All start from the
// program's own renderer (qrpicture::imagemQR at one pixel per module), so every form shows
// the same symbol, in the same orientation, with the same two-module border.
namespace cli {

// The symbol at one pixel per module, border included; null when the text fits no QR version.
QImage modulosQR(const QString &payload);

// The symbol in half-block characters, two module rows per text line, with a four-module
// border (two more than the picture's, since terminal cells are not square and line spacing
// varies). With `cores`, the text carries colour sequences for black on bright white, so the
// code reads the same on dark and light terminals; without (a file or a pipe), a dark module
// is a block, as for black print on a light page.
QString terminalQR(const QImage &modulos, bool cores);

enum class Gravacao {
    // An existing file is replaced only by a complete new one, safely on the disk.
    Segura,
    // Written in place, without waiting for the disk: for the many pictures of a batch, which
    // running the batch again makes anew. A write that fails leaves no file.
    Rapida,
};

// Writes the picture: .png, .jpg/.jpeg, .bmp at 8 pixels per module, or .svg. Returns an
// empty text, or the reason in Portuguese; "Formato não suportado." for another extension.
QString gravarQR(const QString &payload, const QString &arquivo, Gravacao modo = Gravacao::Segura);

// Whether gravarQR writes pictures with this extension (any letter case, without the dot).
bool formatoQRSuportado(const QString &extensao);

} // namespace cli
