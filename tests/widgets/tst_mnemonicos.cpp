// Keyboard letters for menus: which letter a caption gets, and a menu bar whose entries and
// items each get a letter of their own, reached with Alt and the letter.
#include "widgets/Mnemonicos.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using namespace Qt::StringLiterals;

class TestMnemonicos : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a caption, the letters already taken, the caption expected back and the taken
    // letters expected afterwards. The last two differ from the first two only when a letter was
    // found.
    void comLetra_data() {
        QTest::addColumn<QString>("legenda");
        QTest::addColumn<QString>("usadas");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QString>("depois");
        QTest::newRow("acento na inicial") << u"Opções"_s << QString() << u"&Opções"_s << u"O"_s;
        QTest::newRow("inicial tomada, outra palavra")
            << u"Local de instalação"_s << u"L"_s << u"Local de &instalação"_s << u"LI"_s;
        // The initials of "a" and "um" are free but not used. The search goes letter by letter
        // from the start instead, and finds the r of "Ir".
        QTest::newRow("só palavras curtas: qualquer letra")
            << u"Ir a um"_s << u"I"_s << u"I&r a um"_s << u"IR"_s;
        QTest::newRow("nenhuma inicial livre: qualquer letra")
            << u"Fazer cópia"_s << u"FC"_s << u"F&azer cópia"_s << u"FCA"_s;
        QTest::newRow("cedilha vale c") << u"ção"_s << QString() << u"&ção"_s << u"C"_s;
        QTest::newRow("já marcada") << u"Sa&ir"_s << u"S"_s << u"Sa&ir"_s << u"S"_s;
        // The doubled ampersand is not taken for a mark, so the caption still gets a letter.
        QTest::newRow("e comercial literal")
            << u"P&&D novo"_s << QString() << u"P&&D &novo"_s << u"N"_s;
        QTest::newRow("sem letra livre") << u"Ab"_s << u"AB"_s << u"Ab"_s << u"AB"_s;
    }
    void comLetra() {
        QFETCH(QString, legenda);
        QFETCH(QString, usadas);
        QFETCH(QString, esperado);
        QFETCH(QString, depois);
        // This must run before the next check, because the call appends the chosen letter to
        // usadas in place.
        QCOMPARE(mnemonicos::comLetra(legenda, usadas), esperado);
        QCOMPARE(usadas, depois);
    }

    void barraComLetrasDistintas() {
        QMainWindow janela;
        auto *menu = janela.menuBar()->addMenu(u"Opções"_s);
        QAction *ler = menu->addAction(u"Ler código Pix"_s);
        QAction *local = menu->addAction(u"Local de instalação"_s);
        menu->addSeparator();
        QAction *copia = menu->addAction(u"Fazer cópia de segurança…"_s);
        QAction *importar = janela.menuBar()->addAction(u"Importar extrato"_s);
        QAction *fechar = janela.menuBar()->addAction(u"Fechar"_s);
        mnemonicos::atribuir(janela.menuBar());
        QCOMPARE(menu->title(), u"&Opções"_s);
        QCOMPARE(importar->text(), u"&Importar extrato"_s);
        QCOMPARE(fechar->text(), u"&Fechar"_s);
        QCOMPARE(ler->text(), u"&Ler código Pix"_s);
        QCOMPARE(local->text(), u"Local de &instalação"_s);
        QCOMPARE(copia->text(), u"&Fazer cópia de segurança…"_s);
        // Shown as before: the letter is only underlined.
        QCOMPARE(QString(local->text()).remove(u'&'), u"Local de instalação"_s);

        // Alt+O opens the menu, L there picks its item.
        int lidos = 0;
        connect(ler, &QAction::triggered, this, [&lidos] { ++lidos; });
        janela.show();
        janela.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&janela));
        QTest::keyClick(&janela, Qt::Key_O, Qt::AltModifier);
        // The popup has to be up before L is sent, since that key goes to the menu itself and not
        // to the window.
        QTRY_VERIFY(menu->isVisible());
        QTest::keyClick(menu, Qt::Key_L);
        QTRY_COMPARE(lidos, 1);
        QTRY_VERIFY(!menu->isVisible());
    }
};

QTEST_MAIN(TestMnemonicos)
#include "tst_mnemonicos.moc"
