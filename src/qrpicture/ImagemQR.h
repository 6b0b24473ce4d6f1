#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

namespace qrpicture {

// Paints the QR symbol of a text: white background, each dark module an escala x escala black
// square, two modules of white border. The symbol stands as readers expect it: its rows run
// down the picture and its columns across. (rows * escala) pixels square, 24-bit RGB. A text
// too long for any version gives an all-white picture of the border alone; an escala below 1
// gives a null image.
QImage imagemQR(const QString &texto, int escala);

// The font a caption is drawn with: fontsize in points at 96 dots per inch, so the caption
// gets the same pixels on every screen.
QFont fonteLegenda(const QString &fontname, int fontsize, bool negrito);

// The picture grown by one line of text under it, centred on its width: a 24-bit copy (a null
// image stays null).
QImage comLegenda(const QImage &img, const QString &texto, bool negrito, int fontsize,
                  const QString &fontname, int margem_cima, int margem_baixo, const QColor &aColor);

// SVG of a symbol given at one pixel per module (as imagemQR(texto, 1) draws it), `escala`
// units per module: a white background and ONE path that holds every dark module (runs of dark
// modules on a row become one rectangle each), so that drawing programs keep the code as one
// shape and it scales without seams.
QString svgQR(const QImage &modulos, int escala);

} // namespace qrpicture
