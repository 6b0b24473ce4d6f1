// System-wide F3 on X11: a passive grab of the key on the root window, so the server sends the
// press to us whichever window has the focus. Qt reads the events from its xcb connection; a
// native event filter picks ours out before Qt drops them as events of a foreign window.
#include "platform/HotKey.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace platform {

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

class HotKey::Native : public QAbstractNativeEventFilter {
public:
    HotKey *owner = nullptr;
    Display *dpy = nullptr;
    Window root = 0;
    KeyCode keycode = 0;
    unsigned int ignoredMods = 0;
    QList<unsigned int> grabbed;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto *ev = static_cast<xcb_generic_event_t *>(message);
        const uint8_t type = ev->response_type & ~0x80;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return false;
        auto *key = reinterpret_cast<xcb_key_press_event_t *>(ev);
        if (key->detail != keycode || key->event != root)
            return false;
        const unsigned int mods = key->state & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
        if (mods != 0)
            return false;
        if (type == XCB_KEY_PRESS)
            emit owner->activated(owner->id());
        return true;
    }
};

HotKey::Native *HotKey::registerNative(HotKey *owner) {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return nullptr;
    Display *dpy = x11->display();

    auto *native = new Native;
    native->owner = owner;
    native->dpy = dpy;
    native->root = DefaultRootWindow(dpy);
    native->keycode = XKeysymToKeycode(dpy, XK_F3);
    if (native->keycode == 0) {
        delete native;
        return nullptr;
    }
    const unsigned int numLock = numLockMask(dpy);
    native->ignoredMods = LockMask | numLock;

    // Num Lock and Caps Lock are modifiers to the server: a grab of plain F3 would miss the key
    // whenever either is on, so every combination of the two is grabbed as well.
    QList<unsigned int> variants{0, LockMask};
    if (numLock != 0)
        variants << numLock << (numLock | LockMask);

    XSync(dpy, False);
    gGrabRefused = false;
    XErrorHandler previous = XSetErrorHandler(catchGrabError);
    for (unsigned int mods : variants) {
        XGrabKey(dpy, native->keycode, mods, native->root, False, GrabModeAsync, GrabModeAsync);
        native->grabbed << mods;
    }
    XSync(dpy, False);
    XSetErrorHandler(previous);

    if (gGrabRefused) {
        // Another program holds F3: release whatever part we did get.
        for (unsigned int mods : native->grabbed)
            XUngrabKey(dpy, native->keycode, mods, native->root);
        XSync(dpy, False);
        delete native;
        return nullptr;
    }
    QCoreApplication::instance()->installNativeEventFilter(native);
    return native;
}

void HotKey::unregisterNative(Native *native) {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(native);
    for (unsigned int mods : native->grabbed)
        XUngrabKey(native->dpy, native->keycode, mods, native->root);
    XFlush(native->dpy);
    delete native;
}

} // namespace platform
