#pragma once

#include <QImage>
#include <QWidget>

// An image control that keeps the picture it is given at full resolution and only scales it
// for display: centred, shrunk proportionally when the control is smaller, never enlarged.
// Whoever copies or saves the picture gets the original pixels, not what is on screen.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }
    bool hasPicture() const { return !m_picture.isNull(); }
    void clear();

    // Where the picture lands inside the control's rectangle; empty without a picture.
    QRect pictureRect() const;

    QSize sizeHint() const override;

signals:
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
};
