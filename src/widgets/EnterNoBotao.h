#pragma once

class QCoreApplication;
class QKeyEvent;
class QObject;

// Enter (and the keypad's Enter) presses the push or tool button that has the keyboard focus,
// as Space does and as users of the program's main platform expect. Dialogs are left alone:
// there Qt's default-button rules, or the dialog itself, decide what Enter means (a question
// must be answered with one of its buttons). Installed once, on the application object, so
// that every window, present and future, behaves the same. A flat push button is drawn raised
// while it has the focus, so that the focus shows on it as on any other button.
void instalarEnterNoBotao(QCoreApplication *app);

// The rule itself: true when the key press was taken as a click on `alvo`.
bool enterPressionaBotao(QObject *alvo, const QKeyEvent *tecla);
