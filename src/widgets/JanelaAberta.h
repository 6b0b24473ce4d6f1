#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

class QWidget;

// Shows a top-level window that another window opened, the way a person expects it to come
// up: on the opener's screen, centred, or moved down and right in steps (a cascade) while
// another window of the program already sits in that place, so that it never hides its opener
// or a twin exactly; in front, active, with the keyboard focus in its first field (or in the
// control the window already chose for it). Call it in place of show().
void mostrarJanelaAberta(QWidget *janela, QWidget *abridor = nullptr);

// The first control of janela that Tab would reach: visible, enabled and taking Tab focus,
// in the window's tab order. Null when there is none.
QWidget *primeiroCampo(QWidget *janela);

// Where a frame of `tamanho` goes inside `area`: centred, then stepped by `passo` down and
// right past every place in `ocupados` (the top-left corners of the windows already shown)
// that is closer than one step in both directions; back to the area's top-left corner when a
// step would leave the area.
QPoint posicaoEmCascata(const QRect &area, const QSize &tamanho, const QList<QPoint> &ocupados,
                        int passo = 32);
