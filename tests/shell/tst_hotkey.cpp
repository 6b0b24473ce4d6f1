// The system-wide F3 on a real X server: a private Xvfb, keys typed through the XTEST
// extension while another client's window has the focus, as a user typing in another program.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QWidget>
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>

#include "platform/HotKey.h"

namespace {

using FakeKeyFn = int (*)(Display *, unsigned int, Bool, unsigned long);
// Stays null when main can't load the XTEST library, and initTestCase then skips every case. Its
// last argument is a delay in milliseconds.
FakeKeyFn gFakeKey = nullptr;

bool gOutroRecusado = false;
// Xlib's default handler ends the process on an error. This one only notes BadAccess, the server's
// answer when another client already holds the same key combination.
int pegarErro(Display *, XErrorEvent *e) {
    if (e->error_code == BadAccess)
        gOutroRecusado = true;
    return 0;
}

// Another program on the same server: its own connection and a window holding the focus.
struct OutroPrograma {
    // Key grabs belong to a connection, so a second one counts as another program to the server
    // even within this process.
    Display *dpy = XOpenDisplay(nullptr);
    Window janela = 0;

    OutroPrograma() {
        if (!dpy)
            return;
        janela = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 10, 10, 100, 100, 0, 0, 0);
        XMapRaised(dpy, janela);
        // The window has to be mapped before it can take the focus; otherwise XSetInputFocus fails
        // with BadMatch.
        XSync(dpy, False);
        XSetInputFocus(dpy, janela, RevertToParent, CurrentTime);
        XSync(dpy, False);
    }
    ~OutroPrograma() {
        if (dpy)
            XCloseDisplay(dpy);
    }

    void tecla(KeySym sym, bool pressionar) {
        gFakeKey(dpy, XKeysymToKeycode(dpy, sym), pressionar ? True : False, 0);
        // Waits until the server has handled the key, so presses and releases arrive in the order
        // typed.
        XSync(dpy, False);
    }
    void digitar(const QList<KeySym> &segurar, KeySym sym) {
        for (KeySym m : segurar)
            tecla(m, true);
        tecla(sym, true);
        tecla(sym, false);
        for (KeySym m : segurar)
            tecla(m, false);
    }
    // Num Lock and Caps Lock are toggles: one press and release switches them.
    void alternar(KeySym sym) {
        tecla(sym, true);
        tecla(sym, false);
    }

    // True when this client could grab F3 itself (nobody else holds it).
    bool conseguePegarF3() {
        const KeyCode f3 = XKeysymToKeycode(dpy, XK_F3);
        gOutroRecusado = false;
        XErrorHandler anterior = XSetErrorHandler(pegarErro);
        XGrabKey(dpy, f3, 0, DefaultRootWindow(dpy), False, GrabModeAsync, GrabModeAsync);
        // Errors arrive asynchronously. Without this sync a refusal could come after the old
        // handler is back, and the flag would still say the grab had worked.
        XSync(dpy, False);
        XSetErrorHandler(anterior);
        const bool conseguiu = !gOutroRecusado;
        // A successful try is undone at once, so asking the question doesn't itself take F3 away
        // from the program.
        if (conseguiu)
            XUngrabKey(dpy, f3, 0, DefaultRootWindow(dpy));
        XSync(dpy, False);
        return conseguiu;
    }
};

} // namespace

class TestHotKey : public QObject {
    Q_OBJECT

    QWidget dono;

private slots:
    // A skip here skips all the cases. The platform is xcb when main got its Xvfb running, or when
    // the environment already chose it.
    void initTestCase() {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("no X server (Xvfb) to run on");
        if (!gFakeKey)
            QSKIP("the XTEST library is not installed");
    }

    // X matches a grab against the exact modifier state, and Num Lock and Caps Lock count as
    // modifiers. F3 must fire once under each mix of locks, but not with Shift or Ctrl held.
    void f3ChegaComOFocoEmOutroPrograma_data() {
        QTest::addColumn<QList<KeySym>>("travas");
        QTest::addColumn<QList<KeySym>>("segurar");
        QTest::addColumn<int>("disparos");
        QTest::newRow("F3") << QList<KeySym>{} << QList<KeySym>{} << 1;
        QTest::newRow("F3 com Num Lock") << QList<KeySym>{XK_Num_Lock} << QList<KeySym>{} << 1;
        QTest::newRow("F3 com Caps Lock") << QList<KeySym>{XK_Caps_Lock} << QList<KeySym>{} << 1;
        QTest::newRow("F3 com as duas travas")
            << QList<KeySym>{XK_Num_Lock, XK_Caps_Lock} << QList<KeySym>{} << 1;
        QTest::newRow("Shift+F3 nao") << QList<KeySym>{} << QList<KeySym>{XK_Shift_L} << 0;
        QTest::newRow("Ctrl+F3 nao") << QList<KeySym>{} << QList<KeySym>{XK_Control_L} << 0;
    }

    void f3ChegaComOFocoEmOutroPrograma() {
        QFETCH(QList<KeySym>, travas);
        QFETCH(QList<KeySym>, segurar);
        QFETCH(int, disparos);

        platform::HotKey hk(1, &dono);
        QVERIFY(hk.isSystemWide());
        QSignalSpy spy(&hk, &platform::HotKey::activated);

        OutroPrograma outro;
        QVERIFY(outro.dpy);
        for (KeySym t : travas)
            outro.alternar(t);
        outro.digitar(segurar, XK_F3);
        // The locks live in the server, not in this client, so they are switched back before the
        // next row starts.
        for (KeySym t : travas)
            outro.alternar(t);

        if (disparos > 0) {
            QTRY_COMPARE(spy.count(), disparos);
            QCOMPARE(spy.first().first().toInt(), 1);
        } else {
            // A signal that must not come can only be given time to come: 300 ms with the event
            // loop running.
            QTest::qWait(300);
            QCOMPARE(spy.count(), 0);
        }
    }

    void f3DeOutroProgramaCaiNoAtalhoInterno() {
        OutroPrograma outro;
        QVERIFY(outro.dpy);
        const KeyCode f3 = XKeysymToKeycode(outro.dpy, XK_F3);
        XGrabKey(outro.dpy, f3, 0, DefaultRootWindow(outro.dpy), False, GrabModeAsync,
                 GrabModeAsync);
        // Makes sure the other program's grab is in place before HotKey asks for the key.
        XSync(outro.dpy, False);

        platform::HotKey hk(1, &dono);
        QVERIFY(!hk.isSystemWide());
        // Whatever part of the grab was obtained before the refusal was given back.
        XUngrabKey(outro.dpy, f3, 0, DefaultRootWindow(outro.dpy));
        XSync(outro.dpy, False);
        // hk still exists here, so success shows that it holds no grab on plain F3.
        QVERIFY(outro.conseguePegarF3());
    }

    void destruirLiberaATecla() {
        OutroPrograma outro;
        QVERIFY(outro.dpy);
        {
            platform::HotKey hk(1, &dono);
            QVERIFY(hk.isSystemWide());
            QVERIFY(!outro.conseguePegarF3());
        }
        QVERIFY(outro.conseguePegarF3());
    }
};

// Written out instead of QTEST_MAIN because DISPLAY and the platform must be set before
// QApplication connects to a server.
int main(int argc, char *argv[]) {
    // A private X server, so the test neither needs nor disturbs the user's display.
    QProcess xvfb;
    const QString programa = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (!programa.isEmpty()) {
        // Starts between 40 and 439 depending on the process id, so parallel runs seldom try the
        // same number. Process 1234 starts at 74, then tries 81 and 88, passing over numbers whose
        // socket or lock file exists.
        for (int n = 40 + int(QCoreApplication::applicationPid() % 400); n < 1000; n += 7) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
                QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            xvfb.start(programa, {QStringLiteral(":%1").arg(n), QStringLiteral("-nolisten"),
                                  QStringLiteral("tcp"), QStringLiteral("-screen"),
                                  QStringLiteral("0"), QStringLiteral("640x480x24")});
            if (!xvfb.waitForStarted(3000))
                break;
            // The process having started doesn't mean it accepts clients yet; its socket shows
            // that. Waits at most 100 times 50 ms, 5 seconds.
            for (int i = 0;
                 i < 100 && !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)); ++i)
                QThread::msleep(50);
            if (xvfb.state() == QProcess::Running) {
                qputenv("DISPLAY", QStringLiteral(":%1").arg(n).toUtf8());
                qputenv("QT_QPA_PLATFORM", "xcb");
            }
            break;
        }
    }
    // Loaded at run time, so the test builds and starts without the library.
    if (void *xtst = dlopen("libXtst.so.6", RTLD_NOW))
        gFakeKey = reinterpret_cast<FakeKeyFn>(dlsym(xtst, "XTestFakeKeyEvent"));

    QApplication app(argc, argv);
    int resultado = 0;
    {
        // The test owns a QWidget, which needs a living QApplication. The block destroys it before
        // the server is stopped.
        TestHotKey t;
        resultado = QTest::qExec(&t, argc, argv);
    }
    xvfb.terminate();
    xvfb.waitForFinished(3000);
    return resultado;
}
#include "tst_hotkey.moc"
