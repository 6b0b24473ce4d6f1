#pragma once

#include <QWidget>

class QTimer;

// A spinning ring of dots that says "still working" while the length of the work is unknown.
// It turns only while it is visible.
class IndicadorAtividade : public QWidget {
    Q_OBJECT
public:
    explicit IndicadorAtividade(QWidget *parent = nullptr);

    bool girando() const;
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *m_timer;
    int m_passo = 0;
};
