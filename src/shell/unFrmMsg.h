#pragma once

#include <exception>

#include "ui_unFrmMsg.h"

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QString>

class QTimer;

// The one window that shows information, errors, warnings, questions, tips and help.
// Results: 6 left button, 7 right button or automatic close, 2 Esc or title-bar close,
// 1 Enter while the right button is hidden.
class TfrmMsg : public QDialog, public Ui::TfrmMsg {
    Q_OBJECT
public:
    explicit TfrmMsg(QWidget *parent = nullptr);
    ~TfrmMsg() override;

    QString gTipID;  // identifier of the tip on show, empty otherwise
    int gAltura = 0; // height to take when shown; 0 keeps the designed height

    QTimer *tmFechar;    // automatic close after tempoSeg
    QTimer *tmTopo;      // brings the window to the front again one second after creation
    QList<QPixmap> imgs; // kind pictures, index kind - 1

    void exibirMensagem(const QString &texto, int tipoMSG, int tempoSeg);
    bool showTip(const QString &id, const QString &texto, int tipoMSG);
    void updateTip(const QString &id, bool naoexibir);

    // Tip store helpers: the file `tipfile.txt` in the data folder.
    static QString tipFilePath();
    static bool tipSilenciada(const QString &id);

    // The 80x80 picture of a message kind (1..6) and the icons of the two buttons.
    static QPixmap desenharFiguraTipo(int tipoMSG);
    static QIcon desenharIconeOk();
    static QIcon desenharIconeCancelar();

public slots:
    void btnOkClick();
    void btnCancelarClick();
    void ckbHideClick(bool checked);
    void tmFecharTimer();
    void tmTopoTimer();
    void reject() override; // Esc and the title bar's close button: result 2

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *e) override;
};

void mostrarInformacao(const QString &texto, int tempoSeg = 0);
void mostrarErro(const QString &texto, int tempoSeg = 0);
void mostrarAviso(const QString &texto, int tempoSeg = 0);
int perguntar(const QString &texto, int tempoSeg = 0); // 6 = Sim
void mostrarDica(const QString &id, const QString &texto, int altura);
void mostrarAjuda(const QString &texto, int tempoSeg = 0, int altura = 0);
// The application's default error report: a plain box with the text; the program goes on.
void mostrarRelatorioErro(const QString &texto);
// The same for a failure: its text in the box; the technical detail of a database failure (the
// SQL, SQLite's own message) goes to the activity log instead.
void mostrarRelatorioErro(const std::exception &e);
// An error message whose technical detail (a system's or the database's own text, which is
// often English) is written to the activity log rather than shown; nothing is logged when the
// detail is empty or the text itself.
void mostrarErro(const QString &texto, const QString &detalhe);
