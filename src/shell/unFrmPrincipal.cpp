/*
 * Sets up the main window from its designed form and publishes it through a global pointer; its
 * close and filter events go straight to QMainWindow.
 */
#include "shell/unFrmPrincipal.h"

// Becomes null by itself when the window is destroyed, so test it before use.
QPointer<TfrmPrincipal> frmPrincipal;

TfrmPrincipal::TfrmPrincipal(QWidget *parent) : QMainWindow(parent) {
    setupUi(this);
    // Set only after setupUi, so the widgets exist for whoever reads the pointer. A window created
    // later would take the place of the earlier one.
    frmPrincipal = this;
}

TfrmPrincipal::~TfrmPrincipal() = default;

bool TfrmPrincipal::teclaAtalhoGlobal() const {
    return false;
}
void TfrmPrincipal::abrirChave() {}
void TfrmPrincipal::pausarSegundos(double) {}
void TfrmPrincipal::FormCreate() {}
void TfrmPrincipal::Novatabela1Click() {}
void TfrmPrincipal::Sair1Click() {}
void TfrmPrincipal::btnIniciarClick() {}
void TfrmPrincipal::btnChavesClick() {}
void TfrmPrincipal::btnFaturasClick() {}
void TfrmPrincipal::tratarTeclaAtalho(int) {}
void TfrmPrincipal::btnTutoriaisClick() {}
void TfrmPrincipal::lbAtualizacaoClick() {}
void TfrmPrincipal::SpeedButton3Click() {}
void TfrmPrincipal::treeTablesClick() {}
void TfrmPrincipal::treeTablesDblClick() {}
void TfrmPrincipal::btnZerarLogClick() {}
void TfrmPrincipal::closeEvent(QCloseEvent *event) {
    QMainWindow::closeEvent(event);
}
bool TfrmPrincipal::eventFilter(QObject *watched, QEvent *event) {
    return QMainWindow::eventFilter(watched, event);
}
bool TfrmPrincipal::selecionarChaveDaArvore() {
    return false;
}
