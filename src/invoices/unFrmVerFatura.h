#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "ui_unFrmVerFatura.h"

class QCloseEvent;
class QEvent;
class QKeyEvent;
class QLabel;
class QShowEvent;

// Shows one invoice as text and passes it on: text, payload or picture to the clipboard, the
// picture or a PDF saved (and their folder shown), the picture shown in the image viewer, or the
// invoice sent by WhatsApp or e-mail through the system's opener. The
// opener creates it, sets gIdFatura, fills mmoFatura, places and shows it; the window destroys
// itself when closed.
class TfrmVerFatura : public QWidget, public Ui::TfrmVerFatura {
    Q_OBJECT
public:
    // Owned by the window that opens it, as a separate top-level window.
    explicit TfrmVerFatura(QWidget *owner = nullptr);
    ~TfrmVerFatura() override;

    // The invoice every button reads afresh, except "Copiar como texto", which copies the box.
    int gIdFatura = 0;

    // "Cobrar pelo banco", shown for an open invoice whose key belongs to a bank connection and
    // that has no charge yet; what the bank answered, or why not, goes under the text.
    QPushButton *btnCobrarBanco = nullptr;
    QLabel *lbCobranca = nullptr;
    // "Devolver…", shown for a paid invoice whose payment came as a Pix through a connection:
    // asks for the amount (the whole payment offered) and asks the bank for the refund.
    QPushButton *btnDevolver = nullptr;
    // Asks the amount to refund, offering `sugestao`; nothing when the person gave up. Tests
    // replace it.
    using PedirValor =
        std::function<std::optional<QString>(QWidget *parent, const QString &sugestao)>;
    static PedirValor pedirValorDevolucao;

public slots:
    void btnCopiarTextoClick();
    void btnCopiarPixClick();
    void btnCopiarWhatsappClick();
    void btnCopiarImagemClick();
    void btnSalvarImagemClick();
    void btnSalvarPdfClick();
    void btnVerImagemClick();
    void btnEnviarWhatsappClick();
    void btnEnviarEmailClick();
    void btnFecharClick();
    void btnCobrarBancoClick();
    void btnDevolverClick();
    void FormKeyDown(QKeyEvent *event);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void mostrarCobranca();
};

// The viewer opened last; null once it is closed.
extern QPointer<TfrmVerFatura> frmVerFatura;
