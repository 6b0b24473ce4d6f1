/*
 * Ties the per-system F3 grab to Qt: the constructor tries the global grab and its event filter,
 * and only when that fails sets up a QShortcut. Either route ends in activated() with the id given
 * to the constructor.
 */
#include "platform/HotKey.h"

#include "platform/HotKeySystem.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QKeySequence>
#include <QShortcut>

namespace platform {

// Picks our key's events out of the native ones before Qt drops them (on X11 they come from
// the root window, which Qt does not know as one of its own).
class HotKey::Native : public QAbstractNativeEventFilter {
public:
    HotKey *owner = nullptr;
    detail::HotKeyGrab *grab = nullptr;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override {
        switch (detail::classifyEvent(grab, eventType.constData(), message)) {
        case detail::HotKeyEvent::Other:
            return false;
        case detail::HotKeyEvent::Pressed:
            emit owner->activated(owner->id());
            break;
        case detail::HotKeyEvent::Swallow:
            break;
        }
        if (result)
            *result = 0;
        // Returning true ends the event here, so neither the press nor the release reaches Qt's
        // own handling.
        return true;
    }
};

HotKey::Native *HotKey::registerNative(HotKey *owner) {
    if (!QCoreApplication::instance())
        return nullptr;
    detail::HotKeyGrab *grab = detail::grabF3(owner->id());
    if (!grab)
        return nullptr;
    auto *native = new Native;
    native->owner = owner;
    native->grab = grab;
    QCoreApplication::instance()->installNativeEventFilter(native);
    return native;
}

void HotKey::unregisterNative(Native *native) {
    // The filter goes first because it hands `grab` to classifyEvent(), which must not see it once
    // releaseF3() has freed it.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(native);
    detail::releaseF3(native->grab);
    delete native;
}

HotKey::HotKey(int id, QObject *owner) : QObject(owner), FId(id) {
    FNative = registerNative(this);
    FSystemWide = FNative != nullptr;
    // Without an owner there is no fallback: if the grab was refused, activated() is never
    // emitted.
    if (!FSystemWide && owner) {
        FShortcut = new QShortcut(QKeySequence(Qt::Key_F3), owner);
        FShortcut->setContext(Qt::ApplicationShortcut);
        // Holding F3 down counts as one press.
        FShortcut->setAutoRepeat(false);
        connect(FShortcut, &QShortcut::activated, this, [this] { emit activated(FId); });
    }
}

HotKey::~HotKey() {
    if (FNative)
        unregisterNative(FNative);
}

} // namespace platform
