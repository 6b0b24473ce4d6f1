/*
 * Holds the picture untouched and works out its place anew at each paint. setPicture and clear
 * both refresh the layout, since sizeHint follows the picture's size, then repaint and emit
 * pictureChanged.
 */
#include "widgets/PictureBox.h"

#include <QPainter>

PictureBox::PictureBox(QWidget *parent) : QWidget(parent) {
    // Transparent: the owner's background shows around the picture.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PictureBox::setPicture(const QImage &picture) {
    m_picture = picture;
    updateGeometry();
    update();
    emit pictureChanged();
}

void PictureBox::clear() {
    // Clearing an empty control emits nothing.
    if (m_picture.isNull())
        return;
    m_picture = QImage();
    updateGeometry();
    update();
    emit pictureChanged();
}

QRect PictureBox::pictureRect() const {
    if (m_picture.isNull())
        return {};
    QSize size = m_picture.size();
    const QSize area = rect().size();
    // A 400x200 picture in a 100x100 control becomes 100x50 and lands at (0, 25); one that fits
    // keeps its size.
    if (size.width() > area.width() || size.height() > area.height())
        size = size.scaled(area, Qt::KeepAspectRatio);
    const int x = (area.width() - size.width()) / 2;
    const int y = (area.height() - size.height()) / 2;
    return {QPoint(x, y), size};
}

QSize PictureBox::sizeHint() const {
    if (m_picture.isNull())
        return {100, 100};
    return m_picture.size();
}

void PictureBox::paintEvent(QPaintEvent *) {
    const QRect target = pictureRect();
    if (target.isEmpty())
        return;
    QPainter painter(this);
    // Drawn at its own size, the picture needs no smoothing and its pixels are shown as they are.
    if (target.size() != m_picture.size()) {
        // A shrunk QR code stays readable on screen only when the modules are averaged.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    painter.drawImage(target, m_picture);
}
