// The system-wide F3 on Windows: RegisterHotKey holds the key while the object lives (another
// program cannot take it), a WM_HOTKEY for its id reaches activated(), and the key is free again
// once the object is gone.
#include "platform/HotKey.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <windows.h>

namespace {

// Another program asking for the same key, as Windows would see it: a second registration.
bool outroConseguePegarF3() {
    if (!RegisterHotKey(nullptr, 0xBEEF, 0x4000 /* MOD_NOREPEAT */, VK_F3))
        return false;
    UnregisterHotKey(nullptr, 0xBEEF);
    return true;
}

} // namespace

class TestHotKeyWin : public QObject {
    Q_OBJECT
    QWidget dono;

private slots:
    void registraESolta() {
        {
            platform::HotKey hk(7, &dono);
            QVERIFY(hk.isSystemWide());
            QVERIFY(!outroConseguePegarF3());
        }
        QVERIFY(outroConseguePegarF3());
    }

    void mensagemDaTeclaChegaAoSinal() {
        platform::HotKey hk(7, &dono);
        QVERIFY(hk.isSystemWide());
        QSignalSpy ativado(&hk, &platform::HotKey::activated);
        // What Windows posts when F3 is pressed in any program; another id is not ours.
        PostThreadMessageW(GetCurrentThreadId(), WM_HOTKEY, 8, MAKELPARAM(0, VK_F3));
        PostThreadMessageW(GetCurrentThreadId(), WM_HOTKEY, 7, MAKELPARAM(0, VK_F3));
        QTRY_COMPARE(ativado.count(), 1);
        QCOMPARE(ativado.at(0).at(0).toInt(), 7);
    }
};

QTEST_MAIN(TestHotKeyWin)
#include "tst_hotkey_win.moc"
