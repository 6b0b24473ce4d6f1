/*
 * Draws eight dots on a circle and moves the darkest one a step every 100 ms. The show and hide
 * events start and stop the timer; each tick advances m_passo and asks for a repaint.
 */
#include "widgets/IndicadorAtividade.h"

#include <QPainter>
#include <QTimer>

namespace {
constexpr int kPontos = 8;
}

IndicadorAtividade::IndicadorAtividade(QWidget *parent)
    : QWidget(parent), m_timer(new QTimer(this)) {
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_passo = (m_passo + 1) % kPontos;
        update();
    });
}

bool IndicadorAtividade::girando() const {
    return m_timer->isActive();
}

void IndicadorAtividade::showEvent(QShowEvent *event) {
    m_timer->start();
    QWidget::showEvent(event);
}

void IndicadorAtividade::hideEvent(QHideEvent *event) {
    m_timer->stop();
    QWidget::hideEvent(event);
}

void IndicadorAtividade::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal lado = qMin(width(), height());
    const qreal raioPonto = lado / 10.0;
    // Keeps the dots inside the widget: at 32 pixels the dot radius is 3.2 and the ring's 12.8,
    // together half the side.
    const qreal raio = lado / 2.0 - raioPonto;
    p.translate(width() / 2.0, height() / 2.0);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < kPontos; ++i) {
        // The dot at the current step is darkest; the ones behind it fade.
        const int atras = (m_passo - i + kPontos) % kPontos;
        QColor cor(0, 160, 40);
        // With m_passo 2, dot 7 is (2 - 7 + 8) % 8 = 3 steps behind, so its opacity is 0.67.
        cor.setAlphaF(1.0 - atras * 0.11);
        p.setBrush(cor);
        p.save();
        p.rotate(360.0 * i / kPontos);
        p.drawEllipse(QPointF(0, -raio), raioPonto, raioPonto);
        p.restore();
    }
}
