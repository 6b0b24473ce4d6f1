/*
 * Paints the program's icons and logo in code instead of loading images. The icon functions pass a
 * painting lambda to desenhar, which runs it once per resolution, so coordinates are in logical
 * units and the lambda has to set its own pen and brush. Shared helpers draw the QR mark and the
 * key at whatever size they are given. Nothing is cached: each call paints again, and pixmaps need
 * the GUI application to exist first.
 */
#include "shell/classIcones.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace Icones {

namespace {

const QColor kVerde(0, 170, 90);
const QColor kGrafite(50, 55, 60);

// Draws on a square of `lado` logical units, rendered at twice the size for sharp scaling.
QIcon desenhar(int lado, const std::function<void(QPainter &)> &pintar) {
    QIcon icone;
    // A 24-unit icon gets pixmaps of 24 and 48 pixels; the scale below lets the same lambda fill
    // both.
    for (int escala : {1, 2}) {
        QPixmap pm(lado * escala, lado * escala);
        // A new pixmap's pixels are undefined until filled.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(escala, escala);
        pintar(p);
        // Painting has to end before the pixmap is handed to the icon, as a pixmap should not be
        // copied while a painter is active on it.
        p.end();
        icone.addPixmap(pm);
    }
    return icone;
}

// A QR-like mark: three finder squares and a few data modules on a grid of `n` modules.
void marcaQR(QPainter &p, const QRectF &r, const QColor &cor) {
    const int n = 7;
    // The module comes from the width alone, so `r` must be square. A side of 20 gives modules of
    // about 2.86 units.
    const qreal m = r.width() / n;
    p.setPen(Qt::NoPen);
    p.setBrush(cor);
    auto localizador = [&](int cx, int cy) {
        QPainterPath caminho;
        caminho.addRect(r.x() + cx * m, r.y() + cy * m, 3 * m, 3 * m);
        caminho.addRect(r.x() + (cx + 0.5) * m, r.y() + (cy + 0.5) * m, 2 * m, 2 * m);
        // Under the odd-even rule the area inside both rectangles stays unpainted. Taking the
        // 2-module square out of the 3-module one leaves a frame half a module thick, and the full
        // module drawn next is its centre.
        caminho.setFillRule(Qt::OddEvenFill);
        p.drawPath(caminho);
        p.drawRect(QRectF(r.x() + (cx + 1) * m, r.y() + (cy + 1) * m, m, m));
    };
    localizador(0, 0);
    localizador(4, 0);
    localizador(0, 4);
    // Column and row of single modules; none falls in the finder squares, which take up rows and
    // columns 0 to 2 and 4 to 6 in three corners.
    const int dados[][2] = {{4, 4}, {6, 4}, {5, 5}, {4, 6}, {6, 6}, {3, 3}};
    for (const auto &d : dados)
        p.drawRect(QRectF(r.x() + d[0] * m, r.y() + d[1] * m, m, m));
}

void desenharChave(QPainter &p, qreal lado, const QColor &cor) {
    // The key is laid out on a 24-unit grid. With `lado` 16 the factor is 0.67, and the 2.2 pen
    // becomes about 1.5 units.
    const qreal s = lado / 24.0;
    p.setPen(QPen(cor, 2.2 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(7 * s, 12 * s), 4.5 * s, 4.5 * s);
    // The shaft starts where the ring ends: centre 7 plus radius 4.5 is 11.5.
    p.drawLine(QPointF(11.5 * s, 12 * s), QPointF(21 * s, 12 * s));
    p.drawLine(QPointF(18 * s, 12 * s), QPointF(18 * s, 16 * s));
    p.drawLine(QPointF(21 * s, 12 * s), QPointF(21 * s, 15 * s));
}

} // namespace

QPixmap logo() {
    QPixmap pm(500, 195);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    pintarMarca(p, QRectF(20, 22, 150, 150));

    QFont nome(QStringLiteral("Liberation Sans"));
    // A size in pixels fits the text to this fixed pixmap whatever the screen's resolution; a size
    // in points would vary with it.
    nome.setPixelSize(96);
    nome.setBold(true);
    p.setFont(nome);
    p.setPen(kGrafite);
    p.drawText(QRectF(195, 20, 300, 110), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Talvo"));

    QFont sub(QStringLiteral("Liberation Sans"));
    sub.setPixelSize(26);
    p.setFont(sub);
    p.setPen(kVerde);
    p.drawText(QRectF(200, 125, 300, 40), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("QR Code Pix"));
    p.end();
    return pm;
}

QIcon gerarQR() {
    return desenhar(24, [](QPainter &p) { marcaQR(p, QRectF(2, 2, 20, 20), kGrafite); });
}

QIcon chaves() {
    return desenhar(24, [](QPainter &p) { desenharChave(p, 24, QColor(200, 140, 0)); });
}

QIcon faturas() {
    return desenhar(24, [](QPainter &p) {
        p.setPen(QPen(kGrafite, 1.6));
        p.setBrush(Qt::white);
        QPainterPath folha;
        folha.moveTo(5, 2);
        folha.lineTo(15, 2);
        folha.lineTo(20, 7);
        folha.lineTo(20, 22);
        folha.lineTo(5, 22);
        folha.closeSubpath();
        p.drawPath(folha);
        // These two lines draw the folded flap behind the corner that the outline cuts from (15,
        // 2) to (20, 7).
        p.drawLine(QPointF(15, 2), QPointF(15, 7));
        p.drawLine(QPointF(15, 7), QPointF(20, 7));
        p.setPen(QPen(kVerde, 1.6));
        for (qreal y : {10.0, 13.5, 17.0})
            p.drawLine(QPointF(8, y), QPointF(17, y));
    });
}

QIcon lerPix() {
    return desenhar(24, [](QPainter &p) {
        marcaQR(p, QRectF(1, 1, 15, 15), kGrafite);
        // An alpha of 170 out of 255 lets the mark show faintly through the lens.
        p.setBrush(QColor(255, 255, 255, 170));
        p.setPen(QPen(kVerde, 2.2));
        p.drawEllipse(QPointF(13, 13), 6, 6);
        p.setPen(QPen(kVerde, 3, Qt::SolidLine, Qt::RoundCap));
        // The handle begins at the rim: on the diagonal the circle reaches 13 + 6 × 0.707, about
        // 17.2.
        p.drawLine(QPointF(17.5, 17.5), QPointF(22, 22));
    });
}

QIcon tutorial() {
    return desenhar(24, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 40, 40));
        p.drawRoundedRect(QRectF(1, 4, 22, 16), 4, 4);
        p.setBrush(Qt::white);
        const QPointF triangulo[] = {{9.5, 8}, {9.5, 16}, {16.5, 12}};
        p.drawPolygon(triangulo, 3);
    });
}

QIcon recarregar() {
    return desenhar(16, [](QPainter &p) {
        p.setPen(QPen(kVerde, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock. The arc
        // runs from 60 to 350 degrees, leaving a gap of 70, and the arrowhead below sits on its
        // 60-degree end.
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 60 * 16, 290 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(kVerde);
        const QPointF seta[] = {{9.5, 0.5}, {14.5, 3.0}, {9.8, 6.6}};
        p.drawPolygon(seta, 3);
    });
}

QIcon apagarLog() {
    return desenhar(20, [](QPainter &p) {
        p.setPen(QPen(kGrafite, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(3, 5), QPointF(17, 5));
        p.drawLine(QPointF(8, 5), QPointF(8, 3));
        p.drawLine(QPointF(8, 3), QPointF(12, 3));
        p.drawLine(QPointF(12, 3), QPointF(12, 5));
        QPainterPath lixeira;
        lixeira.moveTo(4.5, 5);
        lixeira.lineTo(5.5, 18);
        lixeira.lineTo(14.5, 18);
        lixeira.lineTo(15.5, 5);
        // The path is left open at the top, where the lid line already closes the bin.
        p.drawPath(lixeira);
        for (qreal x : {8.0, 10.0, 12.0})
            p.drawLine(QPointF(x, 8), QPointF(x, 15));
    });
}

QIcon noChave() {
    // Drawn for 16 units instead of shrinking the 24-unit icon, so the strokes are rendered at the
    // final size.
    return desenhar(16, [](QPainter &p) { desenharChave(p, 16, QColor(200, 140, 0)); });
}

QIcon noDetalhe() {
    return desenhar(16, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(130, 130, 130));
        p.drawRoundedRect(QRectF(5, 5, 6, 6), 1.5, 1.5);
    });
}

void pintarMarca(QPainter &p, const QRectF &quadrado) {
    const qreal lado = quadrado.width();
    // The pen and brush are put back at the end, so a caller can go on with its own painter
    // settings.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(kVerde);
    p.drawRoundedRect(quadrado, lado * 0.17, lado * 0.17);
    // For the logo's side of 150 the margin is 25.5, which leaves 99 for the mark, about 14 per
    // module.
    const qreal margem = lado * 0.17;
    marcaQR(p, quadrado.adjusted(margem, margem, -margem, -margem), Qt::white);
    p.restore();
}

QIcon aplicacao() {
    // The mark fills the whole square, with only its rounded corners left transparent.
    return desenhar(32, [](QPainter &p) { pintarMarca(p, QRectF(0, 0, 32, 32)); });
}

} // namespace Icones
