// talvo-cli, the command-line program: builds, draws and checks Pix codes with the same
// libraries as the windows.
//
// A QCoreApplication is enough, and is chosen on purpose: the pictures are painted module by
// module, with no text on them, so neither fonts nor a display are needed, and the program
// runs on a server or in a script without a graphical session.
#include "cli/ComandosCli.h"
#include "cli/SaidaPadrao.h"
#include "cli/TradutorCli.h"
#include "platform/Localidade.h"
#include "platform/Terminal.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("talvo-cli"));
    definirLocalidadeBrasileira();
    cli::TradutorCli tradutor;
    QCoreApplication::installTranslator(&tradutor);

    const bool cores = platform::prepararTerminal();
    cli::SaidaPadrao saidaPadrao(false);
    cli::SaidaPadrao errosPadrao(true);
    QTextStream saida(&saidaPadrao);
    QTextStream erros(&errosPadrao);
    QTextStream entrada(stdin);
    cli::Terminal terminal{saida, erros, &entrada, cores, platform::errosEhTerminal()};
    const int codigo = cli::executar(QCoreApplication::arguments(), terminal);
    saida.flush();
    erros.flush();
    return codigo;
}
