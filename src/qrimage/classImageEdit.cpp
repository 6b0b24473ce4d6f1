#include "qrimage/classImageEdit.h"

#include <QFontMetrics>
#include <QPainter>

#include "widgets/PictureBox.h"

QFont TImageEdit::fonteLegenda(const QString &fontname, int fontsize, bool negrito) {
    QFont font(fontname);
    // Points at a fixed 96 dots per inch: the caption gets the same pixels on every screen.
    font.setPixelSize(qMax(1, qRound(fontsize * 96 / 72.0)));
    font.setBold(negrito);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

QImage TImageEdit::adicionarTexto(const QImage &img, const QString &texto, bool negrito,
                                  int fontsize, const QString &fontname, int margem_cima,
                                  int margem_baixo, const QColor &aColor) {
    if (img.isNull())
        return img;
    const QImage source = img.convertToFormat(QImage::Format_RGB888);
    const int W = source.width();
    const int H = source.height();

    const QFont font = fonteLegenda(fontname, fontsize, negrito);
    const QFontMetrics metrics(font, &source);
    const int TW = metrics.horizontalAdvance(texto);
    const int TH = metrics.height();

    // Margins so negative that nothing would be left must not wipe the picture out.
    const int height = TH + margem_cima + H + margem_baixo;
    if (height < 1)
        return source;

    QImage result(W, height, QImage::Format_RGB888);
    result.fill(Qt::white);
    QPainter painter(&result);
    painter.drawImage(0, 0, source);
    painter.setFont(font);
    painter.setPen(aColor);
    // Transparent background: a caption moved up into the picture leaves what is under it.
    painter.setBackgroundMode(Qt::TransparentMode);
    const int x = (W - TW) / 2;
    const int y = H + margem_cima;
    painter.drawText(QPoint(x, y + metrics.ascent()), texto);
    painter.end();
    return result;
}

void TImageEdit::adicionarTexto(PictureBox *aImg, const QString &texto, bool negrito, int fontsize,
                                const QString &fontname, int margem_cima, int margem_baixo,
                                const QColor &aColor) {
    if (aImg == nullptr || !aImg->hasPicture())
        return;
    aImg->setPicture(adicionarTexto(aImg->picture(), texto, negrito, fontsize, fontname,
                                    margem_cima, margem_baixo, aColor));
}
