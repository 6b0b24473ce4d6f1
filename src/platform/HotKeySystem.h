#pragma once

// Per-system pieces behind HotKey.h, defined in HotKey_<system>.cpp. Plain C++, so that the
// Windows file compiles without a Windows build of Qt; HotKey.cpp joins them to Qt's native
// event filter.

namespace platform::detail {

// A system-wide grab of plain F3, owned by the caller until releaseF3().
struct HotKeyGrab;

// Grabs F3 for the whole session, or returns null when the system refuses (no session of a
// kind we know, or another program holds the key). `id` tells our key apart where the system
// delivers hot keys by number.
HotKeyGrab *grabF3(int id);
void releaseF3(HotKeyGrab *grab);

enum class HotKeyEvent {
    Other,   // not ours: let it through
    Pressed, // our key went down: report it
    Swallow, // ours, but nothing to report (the key coming up)
};

// Classifies one native event, as Qt's native event filters receive it.
HotKeyEvent classifyEvent(const HotKeyGrab *grab, const char *eventType, void *message);

} // namespace platform::detail
