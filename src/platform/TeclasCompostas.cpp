#include "platform/TeclasCompostas.h"

#include <QByteArray>
#include <QCoreApplication>

#ifdef Q_OS_WIN
#include <QAbstractNativeEventFilter>

#include <windows.h>
#endif

namespace platform {

#ifdef Q_OS_WIN
namespace {

class FiltroTeclasCompostas : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray &tipo, void *mensagem, qintptr *) override {
        if (tipo != "windows_generic_MSG")
            return false;
        MSG *m = static_cast<MSG *>(mensagem);
        if ((m->message != WM_KEYDOWN && m->message != WM_KEYUP) || m->wParam != VK_NONAME)
            return false;
        if (m->message == WM_KEYDOWN) {
            // The character message, unless the system already made it (a loop of its own,
            // as a native dialog runs, translates before the window sees the press).
            MSG pendente;
            if (!PeekMessageW(&pendente, m->hwnd, WM_CHAR, WM_CHAR, PM_NOREMOVE))
                TranslateMessage(m);
        }
        return true;
    }
};

} // namespace
#endif

void corrigirTeclasCompostas() {
#ifdef Q_OS_WIN
    static FiltroTeclasCompostas filtro;
    static bool instalado = false;
    if (!instalado && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(&filtro);
        instalado = true;
    }
#endif
}

} // namespace platform
