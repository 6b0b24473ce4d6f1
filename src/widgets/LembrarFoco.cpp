#include "widgets/LembrarFoco.h"

#include <QApplication>

LembrarFoco::LembrarFoco()
    : FJanela(QApplication::activeWindow()), FControle(QApplication::focusWidget()) {}

LembrarFoco::~LembrarFoco() {
    // The window may have gone while the modal one was up (closed by a timer, say).
    if (!FJanela || !FJanela->isVisible())
        return;
    if (FControle && FControle->window() == FJanela && FControle->isVisible() &&
        FControle->isEnabled())
        FControle->setFocus(Qt::ActiveWindowFocusReason);
    FJanela->raise();
    FJanela->activateWindow();
}
