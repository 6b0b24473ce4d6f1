// System-wide F3 on X11: a passive grab of the key on the root window, so the server sends the
// press to us whichever window has the focus. Qt reads the events from its xcb connection and
// shows them to native event filters, where HotKey.cpp asks classifyEvent() about them.
#include "platform/HotKeySystem.h"

#include <QGuiApplication>
#include <QList>

#include <cstring>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace platform::detail {

namespace {

bool gGrabRefused = false;

int catchGrabError(Display *, XErrorEvent *e) {
    if (e->error_code == BadAccess)
        gGrabRefused = true;
    return 0;
}

// The modifier bit that Num Lock sets on this server (usually Mod2), or 0 if none.
unsigned int numLockMask(Display *dpy) {
    unsigned int mask = 0;
    KeyCode numLock = XKeysymToKeycode(dpy, XK_Num_Lock);
    XModifierKeymap *map = XGetModifierMapping(dpy);
    if (!map)
        return 0;
    for (int mod = 0; mod < 8 && numLock != 0; ++mod) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (map->modifiermap[mod * map->max_keypermod + k] == numLock)
                mask = 1u << mod;
        }
    }
    XFreeModifiermap(map);
    return mask;
}

} // namespace

struct HotKeyGrab {
    Display *dpy = nullptr;
    Window root = 0;
    KeyCode keycode = 0;
    unsigned int ignoredMods = 0;
    QList<unsigned int> grabbed;
};

HotKeyEvent classifyEvent(const HotKeyGrab *grab, const char *eventType, void *message) {
    if (std::strcmp(eventType, "xcb_generic_event_t") != 0)
        return HotKeyEvent::Other;
    auto *ev = static_cast<xcb_generic_event_t *>(message);
    const uint8_t type = ev->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return HotKeyEvent::Other;
    auto *key = reinterpret_cast<xcb_key_press_event_t *>(ev);
    if (key->detail != grab->keycode || key->event != grab->root)
        return HotKeyEvent::Other;
    const unsigned int mods = key->state & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
    if (mods != 0)
        return HotKeyEvent::Other;
    return type == XCB_KEY_PRESS ? HotKeyEvent::Pressed : HotKeyEvent::Swallow;
}

HotKeyGrab *grabF3(int) {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return nullptr;
    Display *dpy = x11->display();

    auto *grab = new HotKeyGrab;
    grab->dpy = dpy;
    grab->root = DefaultRootWindow(dpy);
    grab->keycode = XKeysymToKeycode(dpy, XK_F3);
    if (grab->keycode == 0) {
        delete grab;
        return nullptr;
    }
    const unsigned int numLock = numLockMask(dpy);
    grab->ignoredMods = LockMask | numLock;

    // Num Lock and Caps Lock are modifiers to the server: a grab of plain F3 would miss the key
    // whenever either is on, so every combination of the two is grabbed as well.
    QList<unsigned int> variants{0, LockMask};
    if (numLock != 0)
        variants << numLock << (numLock | LockMask);

    XSync(dpy, False);
    gGrabRefused = false;
    XErrorHandler previous = XSetErrorHandler(catchGrabError);
    for (unsigned int mods : variants) {
        XGrabKey(dpy, grab->keycode, mods, grab->root, False, GrabModeAsync, GrabModeAsync);
        grab->grabbed << mods;
    }
    XSync(dpy, False);
    XSetErrorHandler(previous);

    if (gGrabRefused) {
        // Another program holds F3: release whatever part we did get.
        for (unsigned int mods : grab->grabbed)
            XUngrabKey(dpy, grab->keycode, mods, grab->root);
        XSync(dpy, False);
        delete grab;
        return nullptr;
    }
    return grab;
}

void releaseF3(HotKeyGrab *grab) {
    for (unsigned int mods : grab->grabbed)
        XUngrabKey(grab->dpy, grab->keycode, mods, grab->root);
    // A round trip, not just a flush: the server handles each client's requests in its own
    // order, so only once it answered is the key free for another program.
    XSync(grab->dpy, False);
    delete grab;
}

} // namespace platform::detail
