// System-wide F3 on Windows: RegisterHotKey without a window handle posts WM_HOTKEY to this
// thread's queue, which Qt's event dispatcher shows to native event filters.
#include "platform/HotKeySystem.h"

#include <cstring>

#include <windows.h>

#ifndef MOD_NOREPEAT
#define MOD_NOREPEAT 0x4000 // older SDK headers lack it; held-down F3 must not repeat
#endif

namespace platform::detail {

struct HotKeyGrab {
    int id = 0;
};

HotKeyGrab *grabF3(int id) {
    if (!RegisterHotKey(nullptr, id, MOD_NOREPEAT, VK_F3))
        return nullptr;
    return new HotKeyGrab{id};
}

void releaseF3(HotKeyGrab *grab) {
    UnregisterHotKey(nullptr, grab->id);
    delete grab;
}

HotKeyEvent classifyEvent(const HotKeyGrab *grab, const char *eventType, void *message) {
    if (std::strcmp(eventType, "windows_dispatcher_MSG") != 0 &&
        std::strcmp(eventType, "windows_generic_MSG") != 0)
        return HotKeyEvent::Other;
    const auto *msg = static_cast<const MSG *>(message);
    if (msg->message != WM_HOTKEY || static_cast<int>(msg->wParam) != grab->id)
        return HotKeyEvent::Other;
    return HotKeyEvent::Pressed;
}

} // namespace platform::detail
