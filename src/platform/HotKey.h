#pragma once

#include <QObject>

class QShortcut;

namespace platform {

// The F3 key, pressed without modifier keys, reported even while another program has the focus.
// Where the system refuses a global grab (no X11 or Windows session, offscreen, Wayland, or the
// key already grabbed by another program) it falls back to a shortcut that works only while one
// of our windows is active; isSystemWide() then says false so the caller can tell the user.
class HotKey : public QObject {
    Q_OBJECT
public:
    // `owner` keeps the fallback shortcut (a widget for a widgets application) and owns this
    // object. `id` is passed back by activated().
    HotKey(int id, QObject *owner);
    ~HotKey() override;

    int id() const { return FId; }
    bool isSystemWide() const { return FSystemWide; }

signals:
    void activated(int id);

private:
    class Native;
    friend class Native;

    // The system-wide grab and its event filter; null when the system offers none.
    static Native *registerNative(HotKey *owner);
    static void unregisterNative(Native *native);

    int FId;
    bool FSystemWide = false;
    Native *FNative = nullptr;
    QShortcut *FShortcut = nullptr;
};

} // namespace platform
