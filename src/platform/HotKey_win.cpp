// System-wide F3 on Windows: RegisterHotKey without a window handle posts WM_HOTKEY to this
// thread's queue, which Qt's event dispatcher shows to native event filters.
#include "platform/HotKey.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>

#ifndef MOD_NOREPEAT
#define MOD_NOREPEAT 0x4000 // older SDK headers lack it; held-down F3 must not repeat
#endif

namespace platform {

class HotKey::Native : public QAbstractNativeEventFilter {
public:
    HotKey *owner = nullptr;
    int id = 0;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override {
        if (eventType != "windows_dispatcher_MSG" && eventType != "windows_generic_MSG")
            return false;
        auto *msg = static_cast<MSG *>(message);
        if (msg->message != WM_HOTKEY || static_cast<int>(msg->wParam) != id)
            return false;
        if (result)
            *result = 0;
        emit owner->activated(id);
        return true;
    }
};

HotKey::Native *HotKey::registerNative(HotKey *owner) {
    if (!RegisterHotKey(nullptr, owner->id(), MOD_NOREPEAT, VK_F3))
        return nullptr;
    auto *native = new Native;
    native->owner = owner;
    native->id = owner->id();
    QCoreApplication::instance()->installNativeEventFilter(native);
    return native;
}

void HotKey::unregisterNative(Native *native) {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(native);
    UnregisterHotKey(nullptr, native->id);
    delete native;
}

} // namespace platform
