// Letters composed with dead keys, as Wine hands them to a program: a press of VK_NONAME with
// the letter in the character message and no release. Each composed letter must reach the
// text box as itself, not as a repeat of the first one. Run by teclas-mortas.sh on a display of
// its own with the Brazilian ABNT2 layout, the same box is typed into for real, dead keys and
// all, by xdotool.
#include "platform/TeclasCompostas.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <windows.h>

using namespace Qt::StringLiterals;

class TestTeclasCompostas : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { platform::corrigirTeclasCompostas(); }

    void letrasCompostasUmaAUma() {
        QWidget janela;
        auto *layout = new QVBoxLayout(&janela);
        auto *caixa = new QLineEdit(&janela);
        layout->addWidget(caixa);
        janela.show();
        janela.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&janela));
        caixa->setFocus();
        const HWND h = reinterpret_cast<HWND>(janela.winId());
        // "ã é ô ç" on ABNT2: the three accented letters composed, "ç" a key of its own.
        const QString esperado = u"ãéôç"_s;
        for (qsizetype i = 0; i < esperado.size(); ++i) {
            const wchar_t letra = wchar_t(esperado.at(i).unicode());
            if (letra == L'ç') {
                PostMessageW(h, WM_CHAR, letra, 1);
                continue;
            }
            // A key Wine believes still held the second time on: bit 30 set.
            PostMessageW(h, WM_KEYDOWN, VK_NONAME, i == 0 ? 1 : 0x40000001);
            PostMessageW(h, WM_CHAR, letra, i == 0 ? 1 : 0x40000001);
        }
        QTRY_COMPARE(caixa->text(), esperado);
    }

    // The keys are typed from outside (teclas-mortas.sh): "Goiânia ã é ô ç" through the dead
    // keys of the layout, then Enter.
    void digitadoNoTeclado() {
        if (qEnvironmentVariableIsEmpty("TALVO_TECLADO_REAL"))
            QSKIP("só com teclas-mortas.sh, que digita no teclado ABNT2 de uma tela própria");
        QWidget janela;
        janela.setWindowTitle(u"Teclas mortas"_s);
        auto *layout = new QVBoxLayout(&janela);
        auto *caixa = new QLineEdit(&janela);
        layout->addWidget(caixa);
        bool fim = false;
        connect(caixa, &QLineEdit::returnPressed, this, [&fim] { fim = true; });
        janela.show();
        caixa->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(fim, 60000);
        QCOMPARE(caixa->text(), u"Goiânia ã é ô ç"_s);
    }
};

QTEST_MAIN(TestTeclasCompostas)
#include "tst_teclascompostas_win.moc"
