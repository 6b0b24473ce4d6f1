// The anchor of the start-up benchmark: a Qt Widgets program that shows one empty main window
// and nothing else, built with the same Qt and flags as the program.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QMainWindow janela;
    janela.setWindowTitle(QStringLiteral("Vazio"));
    janela.show();
    return app.exec();
}
