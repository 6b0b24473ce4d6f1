#include "app/TalvoApplication.h"

#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <exception>

#include "app/unFrmPrincipal.h"
#include "app/unFrmSplash.h"
#include "shell/unDtmPrincipal.h"
#include "shell/unFrmMsg.h"
#include "update/unFrmUpdateApps.h"
#include "widgets/CaberNaTela.h"
#include "widgets/EnterNoBotao.h"

namespace {

// Runs `acao` once, on the loop's next turn after `janela` first paints; or after a second if
// it never does (a window started minimised).
class AposPrimeiroQuadro : public QObject {
public:
    AposPrimeiroQuadro(QWidget *janela, void (*acao)()) : QObject(janela), FAcao(acao) {
        janela->installEventFilter(this);
        QTimer::singleShot(1000, this, &AposPrimeiroQuadro::executar);
    }

    bool eventFilter(QObject *, QEvent *evento) override {
        if (evento->type() == QEvent::Paint)
            QTimer::singleShot(0, this, &AposPrimeiroQuadro::executar);
        return false;
    }

private:
    void executar() {
        if (FFeito)
            return;
        FFeito = true;
        parent()->removeEventFilter(this);
        FAcao();
        deleteLater();
    }

    void (*FAcao)();
    bool FFeito = false;
};

} // namespace

TalvoApplication::TalvoApplication(int &argc, char **argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Talvo"));
    setApplicationVersion(versao());
    // Lets the desktop match our windows to the installed desktop entry and its icon.
    setDesktopFileName(QStringLiteral("br.app.talvo.Talvo"));
    // The windows are drawn in faces only Windows ships (Tahoma, Segoe UI, Arial, Consolas,
    // Courier New). Where one is missing (Linux, Wine) its nearest installed relative stands
    // in: the metric twins Liberation Sans and Liberation Mono. Without this, fontconfig picks
    // a much wider face and the splash lines no longer fit, and Wine draws a serif face.
    const QStringList sans = {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    const QStringList mono = {QStringLiteral("Liberation Mono"),
                              QStringLiteral("DejaVu Sans Mono")};
    for (const char *familia : {"Tahoma", "Segoe UI", "Arial"})
        QFont::insertSubstitutions(QString::fromLatin1(familia), sans);
    QFont::insertSubstitutions(QStringLiteral("Arial Narrow"),
                               QStringList{QStringLiteral("Liberation Sans Narrow")} + sans);
    for (const char *familia : {"Consolas", "Courier New"})
        QFont::insertSubstitutions(QString::fromLatin1(familia), mono);
    carregarTraducoesDoQt();
    instalarEnterNoBotao(this);
    instalarCaberNaTela(this);
}

bool TalvoApplication::carregarTraducoesDoQt() {
    // Qt's own windows (the save dialog, the context menu of a text box) speak the program's
    // language whatever the system's. Qt's catalogues live where this Qt keeps them, or beside
    // the executable in a deployed copy.
    const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
    const QStringList pastas = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                applicationDirPath() + QStringLiteral("/translations")};
    for (const QString &pasta : pastas) {
        auto *tradutor = new QTranslator(this);
        if (tradutor->load(ptBR, QStringLiteral("qtbase"), QStringLiteral("_"), pasta)) {
            installTranslator(tradutor);
            return true;
        }
        delete tradutor;
    }
    return false;
}

bool TalvoApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        mostrarRelatorioErro(e);
    } catch (...) {
        mostrarRelatorioErro(QStringLiteral("Erro inesperado."));
    }
    return false;
}

TfrmPrincipal *TalvoApplication::criarJanelasIniciais() {
    // The data module comes first so that every window created after it can reach it.
    if (!dtmPrincipal)
        new TdtmPrincipal(qApp);

    auto *principal = new TfrmPrincipal;
    principal->show();

    // The splash and the hidden update window come once the main window has drawn its first
    // frame: the user sees the program's own window as soon as Qt can draw it.
    new AposPrimeiroQuadro(principal, &criarJanelasSecundarias);
    return principal;
}

void TalvoApplication::criarJanelasSecundarias() {
    if (!frmSplash) {
        frmSplash = new TfrmSplash;
        frmSplash->show();
        frmSplash->raise();
        frmSplash->activateWindow();
    }
    // Hidden until an update downloads. The update ends the program without the main window's
    // question, so that the installer it started can replace the program: exit() leaves the loop
    // at once, where quit() would first close every window and so ask that question.
    if (!frmUpdateApps) {
        new TfrmUpdateApps;
        QObject::connect(frmUpdateApps, &TfrmUpdateApps::encerrarPrograma, qApp,
                         [] { QCoreApplication::exit(0); });
    }

    // The text and extraction utilities and the embedded browser are used by nothing in this
    // program, and the viewers are created fresh whenever one is opened, so none of them is
    // created here.
}
