#pragma once

// A QR picture made to look photographed: smaller, turned a few degrees on a grey table and
// softened with Qt's blur. Header only, for tests that link Qt Widgets (the blur is a graphics
// effect).

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTransform>

inline QImage borrada(const QImage &imagem, qreal raio) {
    QGraphicsScene cena;
    auto *item = cena.addPixmap(QPixmap::fromImage(imagem));
    auto *blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(raio);
    blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(blur);
    QImage saida(imagem.size(), QImage::Format_RGB32);
    saida.fill(Qt::white);
    QPainter p(&saida);
    cena.render(&p, QRectF(saida.rect()), QRectF(imagem.rect()));
    return saida;
}

// escala: how much of its size the code keeps; graus: how far it is turned; raio: the blur.
inline QImage fotografada(const QImage &qr, qreal escala = 0.6, qreal graus = 7, qreal raio = 2) {
    const QImage menor =
        qr.scaled(qr.size() * escala, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QImage girada = menor.transformed(QTransform().rotate(graus), Qt::SmoothTransformation);
    // The corners the turn uncovers are transparent; a greyish, uneven table shows there.
    QImage mesa(girada.width() + 120, girada.height() + 80, QImage::Format_RGB32);
    QPainter p(&mesa);
    QLinearGradient luz(0, 0, mesa.width(), mesa.height());
    luz.setColorAt(0, QColor(200, 196, 188));
    luz.setColorAt(1, QColor(120, 118, 112));
    p.fillRect(mesa.rect(), luz);
    p.drawImage(70, 35, girada);
    p.end();
    return borrada(mesa, raio);
}
