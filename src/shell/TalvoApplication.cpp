#include "shell/TalvoApplication.h"

#include <exception>

#include "shell/unDtmPrincipal.h"
#include "shell/unFrmMsg.h"
#include "shell/unFrmPrincipal.h"
#include "shell/unFrmSplash.h"

TalvoApplication::TalvoApplication(int &argc, char **argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Talvo"));
    setApplicationVersion(QStringLiteral("1.0.500"));
}

bool TalvoApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        mostrarRelatorioErro(QString::fromUtf8(e.what()));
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

    frmSplash = new TfrmSplash;
    frmSplash->show();
    frmSplash->raise();
    frmSplash->activateWindow();

    // The text and extraction utilities and the embedded browser are used by nothing in this
    // program, and the viewers are created fresh whenever one is opened, so none of them is
    // created here. The update window joins once the self-update exists.
    return principal;
}
