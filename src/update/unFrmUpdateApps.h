#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "ui_unFrmUpdateApps.h"

// The self-update: downloads the newest installer into the data folder with a progress window,
// checks that the publisher signed it, starts it and asks for the program to end so the
// installer can replace it. Created hidden at start-up; shown only while it downloads; closing
// it only hides it.
class TfrmUpdateApps : public QWidget, public Ui::TfrmUpdateApps {
    Q_OBJECT
public:
    explicit TfrmUpdateApps(QWidget *parent = nullptr);

    int gMaxAtual = 0; // content length of the current download, 0 until known
    QString gFileName; // address being downloaded

    // The data folder followed by the installer's file name.
    static QString arquivoInstaladorLocal();

    void zerarProgresso(const QString &titulo, const QString &status, const QString &descricao,
                        int maxTotal, int maxAtual);
    void setMaxTotal(int valor);
    void stepTotal(int valor);
    void setMaxAtual(int valor);
    void stepAtual(int valor, const QString &descricao);
    void mudarStatus(const QString &texto);

    // Downloads `aURL` into `aDestino`. The body goes to a temporary file beside `aDestino` that
    // takes its name only when the transfer ended without a network error, so a cut connection
    // never leaves part of a file under that name. An HTTP error status is not a network error:
    // its page is saved like any body (and fails the signature check). Throws std::runtime_error
    // with the reason otherwise.
    void baixarArquivo(const QString &aURL, const QString &aDestino);

signals:
    // Emitted as the last step of an update the user agreed to, whatever its outcome: the
    // program ends without asking, so that a started installer can replace it.
    void encerrarPrograma();

public slots:
    // The whole update, from the question to the end of the program. Never throws. Does nothing
    // while an update is already under way.
    void updateNow();
    void btnAcaoClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool FAtualizando = false;
};

extern QPointer<TfrmUpdateApps> frmUpdateApps;
