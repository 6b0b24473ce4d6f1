#pragma once

// Key handling of the small viewer windows: their FormKeyDown sees every key first, the window's
// own and those of the controls it filters, and Esc closes the window.

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace widgets {

// FormKeyDown of a window that has only Esc to handle: it closes the window and is taken; any
// other key is left for the control that has it.
inline void escFecha(QWidget *janela, QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        janela->close();
        return;
    }
    event->ignore();
}

// For a window's eventFilter: hands a key press to its FormKeyDown (`tratar`); true when that
// took the key, so the control never sees it.
template <class Tratar> bool teclaParaOForm(QEvent *event, Tratar &&tratar) {
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *tecla = static_cast<QKeyEvent *>(event);
    tratar(tecla);
    if (tecla->isAccepted())
        return true;
    // The control gets the key as Qt would have given it: accepted. Left ignored, a key the
    // control handles in its own way (Tab moving the focus) would climb on to each parent and
    // be handled again there.
    tecla->accept();
    return false;
}

} // namespace widgets
