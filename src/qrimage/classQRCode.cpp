/*
 * Leaves the drawing to qrpicture::imagemQR, so control and plain image get the same picture; a
 * null Img is ignored.
 */
#include "qrimage/classQRCode.h"

#include "qrpicture/ImagemQR.h"
#include "widgets/PictureBox.h"

QImage TQRCode::gerarImagem(const QString &Valor, int Escala) {
    return qrpicture::imagemQR(Valor, Escala);
}

void TQRCode::GerarQRCode(const QString &Valor, PictureBox *Img, int Escala) {
    if (Img == nullptr)
        return;
    Img->setPicture(gerarImagem(Valor, Escala));
}
