// Entry point: creates the program's objects in their start-up order and runs the message loop
// until the main window closes.
#include <QPointer>

#include <cstdio>
#include <memory>

#include "app/LinhaDeComando.h"
#include "app/TalvoApplication.h"
#include "app/unFrmPrincipal.h"
#include "app/unFrmSplash.h"
#include "platform/AppData.h"
#include "platform/InstanciaUnica.h"
#include "platform/Localidade.h"
#include "platform/ProgramaAberto.h"
#include "platform/TeclasCompostas.h"
#include "shell/unDtmPrincipal.h"
#include "shell/unFrmMsg.h"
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
    platform::instalarAbridorDeEnderecos();
    platform::corrigirTeclasCompostas();

    // One copy per data folder: a second would keep its own data sets over the same database
    // and overwrite the first one's work. A later start brings the running copy forward.
    platform::InstanciaUnica instancia(platform::appData().path);
    switch (instancia.iniciar()) {
    case platform::InstanciaUnica::Resultado::Entregue:
        return 0;
    case platform::InstanciaUnica::Resultado::SemResposta:
        mostrarErro(QStringLiteral(
            "O Talvo já está aberto com esta pasta de dados e não respondeu. Use a janela "
            "que já está aberta (talvez em outra sessão ou em outro computador) ou feche-a e "
            "abra o Talvo de novo."));
        return 1;
    case platform::InstanciaUnica::Resultado::Primeira:
    case platform::InstanciaUnica::Resultado::SemTrava: // a read-only folder: nothing to guard
        break;
    }
    // The installer replaces no file while this copy runs, and an update it was started for
    // ends this copy the way the update check does, without the closing question.
    platform::ProgramaAberto aberto(QCoreApplication::applicationDirPath());
    QObject::connect(&aberto, &platform::ProgramaAberto::encerramentoPedido, &app,
                     [] { QCoreApplication::exit(0); });
    // The run ends with the main window, even while the splash is still on screen.
    app.setQuitOnLastWindowClosed(false);

    TfrmPrincipal *principal = TalvoApplication::criarJanelasIniciais();
    principal->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(principal, &QObject::destroyed, &app, &QCoreApplication::quit);
    QObject::connect(&instancia, &platform::InstanciaUnica::pedidoRecebido, principal,
                     &TfrmPrincipal::atenderOutraAbertura);

    const int resultado = app.exec();

    // Normally the main window is gone by now; if the loop ended another way, free it here so
    // that it releases what it registered with the system.
    delete frmPrincipal.data();
    delete frmSplash.data();
    delete frmUpdateApps.data();
    delete dtmPrincipal;
    dtmPrincipal = nullptr;
    // The lock goes last, with `instancia`, once the database is closed.
    return resultado;
}
