/*
 * Centres the whole frame, title bar included, falling back to the primary screen; without a
 * window or a screen nothing moves.
 */
#include "widgets/Centralizar.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void centralizarNaTela(QWidget *janela, const QWidget *referencia) {
    if (!janela)
        return;
    const QScreen *tela = referencia ? referencia->screen() : janela->screen();
    if (!tela)
        tela = QGuiApplication::primaryScreen();
    if (!tela)
        return;
    QRect quadro = janela->frameGeometry();
    quadro.moveCenter(tela->availableGeometry().center());
    janela->move(quadro.topLeft());
}
