#pragma once

#include <QApplication>
#include <QString>

#include "TalvoVersao.h"

class TfrmPrincipal;

// The application object. Handlers that can fail guard their own bodies
// (shell/GuardaHandler.h), since Qt leaves an exception thrown through its event loop
// undefined; notify() is only the last net for one that was missed: the user sees the error's
// text in a box and the program goes on.
class TalvoApplication : public QApplication {
    Q_OBJECT
public:
    TalvoApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Installs Qt's own Brazilian Portuguese texts; false when no catalogue was found (the
    // dialogs then stay in English).
    bool carregarTraducoesDoQt();

    // Creates, in this order, the data module (which arms its start-up timer) and the main
    // window (shown maximized); once that has drawn its first frame, the splash window (shown
    // above it) and the hidden update window follow. Returns the main window.
    static TfrmPrincipal *criarJanelasIniciais();

    static QString versao() { return QStringLiteral(TALVO_VERSAO); }

    // Our web address (splash footer, update tip) and the tutorial videos.
    static QString enderecoSite() { return QStringLiteral("www.talvo.app.br"); }
    static QString enderecoPaginaProduto() { return QStringLiteral("https://www.talvo.app.br"); }
    static QString enderecoTutorial() {
        return QStringLiteral("https://www.talvo.app.br/tutoriais");
    }

private:
    static void criarJanelasSecundarias();
};
