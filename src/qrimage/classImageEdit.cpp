/*
 * Puts captions under pictures by handing the font choice and the drawing to qrpicture. The
 * PictureBox overload reads the control's picture, runs it through the QImage overload and stores
 * the result back, so repeated calls stack their lines, each below the one before.
 */
#include "qrimage/classImageEdit.h"

#include "qrpicture/ImagemQR.h"
#include "widgets/PictureBox.h"

QFont TImageEdit::fonteLegenda(const QString &fontname, int fontsize, bool negrito) {
    return qrpicture::fonteLegenda(fontname, fontsize, negrito);
}

QImage TImageEdit::adicionarTexto(const QImage &img, const QString &texto, bool negrito,
                                  int fontsize, const QString &fontname, int margem_cima,
                                  int margem_baixo, const QColor &aColor) {
    return qrpicture::comLegenda(img, texto, negrito, fontsize, fontname, margem_cima, margem_baixo,
                                 aColor);
}

void TImageEdit::adicionarTexto(PictureBox *aImg, const QString &texto, bool negrito, int fontsize,
                                const QString &fontname, int margem_cima, int margem_baixo,
                                const QColor &aColor) {
    // A null control is accepted too, and returns before its picture is read.
    if (aImg == nullptr || !aImg->hasPicture())
        return;
    aImg->setPicture(adicionarTexto(aImg->picture(), texto, negrito, fontsize, fontname,
                                    margem_cima, margem_baixo, aColor));
}
