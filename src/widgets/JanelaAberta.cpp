#include "widgets/JanelaAberta.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {

// Windows that can stand where a new window would go: the program's ordinary windows on
// screen. A maximized or full-screen window fills the whole area and takes no one place.
bool ocupaUmLugar(const QWidget *w) {
    if (!w->isWindow() || !w->isVisible() || w->isMinimized())
        return false;
    if (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return false;
    const Qt::WindowType tipo = w->windowType();
    return tipo == Qt::Window || tipo == Qt::Dialog || tipo == Qt::Tool;
}

} // namespace

QPoint posicaoEmCascata(const QRect &area, const QSize &tamanho, const QList<QPoint> &ocupados,
                        int passo) {
    QRect quadro(QPoint(), tamanho);
    quadro.moveCenter(area.center());
    // A window larger than the area keeps its title bar on screen.
    QPoint lugar(std::max(quadro.left(), area.left()), std::max(quadro.top(), area.top()));

    const auto tomado = [&](const QPoint &p) {
        for (const QPoint &o : ocupados) {
            if (std::abs(o.x() - p.x()) < passo && std::abs(o.y() - p.y()) < passo)
                return true;
        }
        return false;
    };
    // Bounded: with every place of the cascade taken the window simply shares the last one.
    for (int i = 0; i < 64 && tomado(lugar); ++i) {
        lugar += QPoint(passo, passo);
        if (lugar.x() + tamanho.width() - 1 > area.right() ||
            lugar.y() + tamanho.height() - 1 > area.bottom())
            lugar = area.topLeft();
    }
    return lugar;
}

QWidget *primeiroCampo(QWidget *janela) {
    if (!janela)
        return nullptr;
    for (QWidget *w = janela->nextInFocusChain(); w && w != janela; w = w->nextInFocusChain()) {
        if (w->window() == janela && w->isVisibleTo(janela) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus))
            return w;
    }
    return nullptr;
}

void mostrarJanelaAberta(QWidget *janela, QWidget *abridor) {
    if (!janela)
        return;
    if (!abridor)
        abridor = janela->parentWidget();
    const QWidget *referencia = abridor ? abridor->window() : nullptr;
    const QScreen *tela = referencia ? referencia->screen() : janela->screen();
    if (!tela)
        tela = QGuiApplication::primaryScreen();

    if (tela) {
        QList<QPoint> ocupados;
        const auto janelas = QApplication::topLevelWidgets();
        for (const QWidget *w : janelas) {
            if (w != janela && ocupaUmLugar(w))
                ocupados << w->frameGeometry().topLeft();
        }
        janela->move(
            posicaoEmCascata(tela->availableGeometry(), janela->frameGeometry().size(), ocupados));
    }

    janela->show();
    janela->raise();
    janela->activateWindow();

    // A window that already put its focus somewhere keeps that choice; in a window not yet
    // active this only names the control that gets the focus once the activation arrives.
    QWidget *foco = janela->focusWidget();
    if (!foco || !foco->isVisibleTo(janela) || !foco->isEnabled())
        foco = primeiroCampo(janela);
    if (foco)
        foco->setFocus();
}
