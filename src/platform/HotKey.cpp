#include "platform/HotKey.h"

#include <QKeySequence>
#include <QShortcut>

namespace platform {

HotKey::HotKey(int id, QObject *owner) : QObject(owner), FId(id) {
    FNative = registerNative(this);
    FSystemWide = FNative != nullptr;
    if (!FSystemWide && owner) {
        FShortcut = new QShortcut(QKeySequence(Qt::Key_F3), owner);
        FShortcut->setContext(Qt::ApplicationShortcut);
        FShortcut->setAutoRepeat(false);
        connect(FShortcut, &QShortcut::activated, this, [this] { emit activated(FId); });
    }
}

HotKey::~HotKey() {
    if (FNative)
        unregisterNative(FNative);
}

} // namespace platform
