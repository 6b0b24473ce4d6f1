// Entry point: creates the program's objects in their start-up order and runs the message loop
// until the main window closes.
#include <QPointer>

#include <cstdio>
#include <memory>

#include "app/LinhaDeComando.h"
#include "app/TalvoApplication.h"
#include "app/unFrmPrincipal.h"
#include "app/unFrmSplash.h"
#include "shell/Localidade.h"
#include "shell/unDtmPrincipal.h"
#include "update/unFrmUpdateApps.h"

int main(int argc, char *argv[]) {
    // Answered before Qt starts: neither needs a window, nor a display to show one.
    if (const auto resposta = responderLinhaDeComando({argv, argv + argc})) {
        std::fputs(resposta->texto.c_str(), stdout);
        return resposta->saida;
    }
    const std::unique_ptr<TalvoApplication> aplicacao(
        criarAplicacaoOuSair<TalvoApplication>(argc, argv));
    TalvoApplication &app = *aplicacao;
    definirLocalidadeBrasileira();
    // The run ends with the main window, even while the splash is still on screen.
    app.setQuitOnLastWindowClosed(false);

    TfrmPrincipal *principal = TalvoApplication::criarJanelasIniciais();
    principal->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(principal, &QObject::destroyed, &app, &QCoreApplication::quit);

    const int resultado = app.exec();

    // Normally the main window is gone by now; if the loop ended another way, free it here so
    // that it releases what it registered with the system.
    delete frmPrincipal.data();
    delete frmSplash.data();
    delete frmUpdateApps.data();
    delete dtmPrincipal;
    dtmPrincipal = nullptr;
    return resultado;
}
