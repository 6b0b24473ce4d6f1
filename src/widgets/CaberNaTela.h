#pragma once

class QCoreApplication;
class QRect;
class QWidget;

// Every top-level window fits the usable area of its screen (the screen less the taskbar),
// whatever the scale: a window laid out at 100 % grows by half at 150 % and, on a laptop's
// 1366 x 768, would leave its buttons below the screen's edge. Installed once, on the
// application object: as a window is shown for the first time it is made no larger than the
// usable area (its contents scroll where its layout cannot shrink that far) and moved so that its
// frame lies inside it.
// Maximized and full-screen windows, menus, tool tips and the like are left alone.
void instalarCaberNaTela(QCoreApplication *app);

// The rule itself, for `janela` on the usable area `area`. Returns whether it fits now.
bool caberNaTela(QWidget *janela, const QRect &area);
