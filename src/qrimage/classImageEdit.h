#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

class PictureBox;

// Appends caption lines below a picture.
class TImageEdit {
public:
    // Adds one line of text under the picture of aImg, centred on its width; a control
    // without a picture is left alone.
    static void adicionarTexto(PictureBox *aImg, const QString &texto, bool negrito, int fontsize,
                               const QString &fontname, int margem_cima, int margem_baixo,
                               const QColor &aColor);

    // The same on a picture: returns the grown 24-bit copy (a null image stays null).
    // fontsize is in points at 96 dots per inch, so the result does not depend on the screen.
    static QImage adicionarTexto(const QImage &img, const QString &texto, bool negrito,
                                 int fontsize, const QString &fontname, int margem_cima,
                                 int margem_baixo, const QColor &aColor);

    // The font a caption is drawn with.
    static QFont fonteLegenda(const QString &fontname, int fontsize, bool negrito);
};
