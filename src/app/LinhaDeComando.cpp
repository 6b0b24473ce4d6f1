/*
 * Handles the program's start before any window exists: the options that only print text, and the
 * creation of the application object. During that creation a temporary message handler holds Qt's
 * messages in a queue, or ends the process on a fatal one. Once the object exists, the earlier
 * handler returns and the queue is replayed through it.
 */
#include "app/LinhaDeComando.h"

#include "app/TalvoApplication.h"

#include <QDebug>
#include <QList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <utility>

const char *const kSemTela =
    "talvo: não foi possível abrir a janela do programa: não há uma tela (sessão gráfica) "
    "disponível. Abra o Talvo numa área de trabalho; para gerar códigos Pix sem janelas, use o "
    "talvo-cli.\n";

std::optional<RespostaLinhaDeComando>
responderLinhaDeComando(const std::vector<std::string> &args) {
    // Starts at 1 to skip the program's name. The first option recognised wins, so "-v -h" prints
    // the version.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--help" || a == "-h" || a == "--ajuda")
            return RespostaLinhaDeComando{
                "Uso: talvo [--help | --version]\n"
                "Abre o Talvo, que gera QR Codes e códigos Pix \"copia e cola\", guarda as suas "
                "chaves Pix e emite faturas.\n\n"
                "  -h, --help     mostra esta ajuda e sai\n"
                "  -v, --version  mostra a versão e sai\n\n"
                "Para usar na linha de comando, sem janelas, veja talvo-cli --help.\n",
                0};
        if (a == "--version" || a == "-v" || a == "--versao")
            return RespostaLinhaDeComando{
                "Talvo " + TalvoApplication::versao().toStdString() + "\n", 0};
    }
    return std::nullopt;
}

namespace {

bool gCriando = false;
QtMessageHandler gAnterior = nullptr;
QList<std::pair<QtMsgType, QString>> gGuardadas;

void guardarMensagem(QtMsgType tipo, const QMessageLogContext &contexto, const QString &texto) {
    if (!gCriando) {
        if (gAnterior)
            gAnterior(tipo, contexto, texto);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(tipo, contexto, texto)));
        return;
    }
    // A failed start is Qt's fatal message (which aborts): it is replaced by ours, and the
    // exit code says "could not run" instead of a crash.
    if (tipo == QtFatalMsg) {
        std::fputs(kSemTela, stderr);
        std::fflush(stderr);
        // _Exit runs no destructors or exit handlers, which suits an application object that is
        // only half built.
        std::_Exit(kSaidaSemTela);
    }
    // Only type and text are kept; the message's context is not carried over to the replay.
    gGuardadas.append({tipo, texto});
}

} // namespace

template <class App> App *criarAplicacaoOuSair(int &argc, char **argv) {
    // Messages of a start that goes on are passed on afterwards, as they came.
    gCriando = true;
    gAnterior = qInstallMessageHandler(guardarMensagem);
    auto *app = new App(argc, argv);
    gCriando = false;
    // Must come before the replay, so that the messages reach the earlier handler.
    qInstallMessageHandler(gAnterior);
    for (const auto &[tipo, texto] : std::as_const(gGuardadas)) {
        switch (tipo) {
        case QtDebugMsg:
            qDebug().noquote() << texto;
            break;
        case QtInfoMsg:
            qInfo().noquote() << texto;
            break;
        case QtCriticalMsg:
            qCritical().noquote() << texto;
            break;
        // Warnings land here; a fatal message never does, as it ended the process before being
        // queued.
        default:
            qWarning().noquote() << texto;
            break;
        }
    }
    gGuardadas.clear();
    return app;
}

// The template's body is visible only here, so each application type used elsewhere needs its own
// instantiation.
template TalvoApplication *criarAplicacaoOuSair<TalvoApplication>(int &argc, char **argv);
