#pragma once

#include <QPointer>
#include <QWidget>

// Remembers, while alive, which window was active and which control had the keyboard focus,
// and gives both back when it ends. A modal window of its own (a message, a picker, a file
// dialog) that closes leaves the choice of the next active window to the window manager, which
// may pick any window of the program; this puts the user back where they were asked.
class LembrarFoco {
public:
    LembrarFoco();
    ~LembrarFoco();
    LembrarFoco(const LembrarFoco &) = delete;
    LembrarFoco &operator=(const LembrarFoco &) = delete;

private:
    QPointer<QWidget> FJanela;
    QPointer<QWidget> FControle;
};
