#pragma once

#include <QImage>
#include <QString>

class PictureBox;

// Paints a QR symbol into a picture: white background, each dark module an Escala x Escala
// black square, two modules of white border. The symbol stands as readers expect it: its
// rows run down the picture and its columns across.
class TQRCode {
public:
    // Replaces the picture of Img (8 pixels per module in the QR window, 5 for invoices).
    void GerarQRCode(const QString &Valor, PictureBox *Img, int Escala);

    // The same picture without a control: (Rows * Escala) pixels square, 24-bit RGB.
    // A text too long for any version gives an all-white picture of the border alone;
    // an Escala below 1 gives a null image.
    static QImage gerarImagem(const QString &Valor, int Escala);
};
