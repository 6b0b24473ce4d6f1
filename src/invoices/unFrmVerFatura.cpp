/*
 * Shows one invoice as text and runs the actions on it: copying, saving, sending, charging through
 * the bank and refunding. The opener creates the window, sets gIdFatura and fills the text before
 * showing it; showEvent then calls mostrarCobranca, which decides from the database whether the
 * charge and refund buttons appear. Most button slots read the invoice again by its id inside
 * comRelatorioDeErro. The two bank requests answer later through a callback, which writes the
 * outcome in lbCobranca. Key presses of the window and of its controls both end in FormKeyDown.
 */
#include "invoices/unFrmVerFatura.h"

#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>

#include "apipix/ServicoApiPix.h"
#include "db/Connection.h"
#include "invoices/AbrirEnvio.h"
#include "invoices/CobrancaBanco.h"
#include "invoices/classFatura.h"
#include "pix/ValorDigitado.h"
#include "qrimage/unFrmImageView.h"
#include "shell/GuardaHandler.h"
#include "shell/Servicos.h"
#include "shell/unDtmPrincipal.h"
#include "storage/ApiPix.h"
#include "storage/StatusFatura.h"
#include "widgets/EscFecha.h"
#include "widgets/PictureBox.h"

using namespace Qt::StringLiterals;

QPointer<TfrmVerFatura> frmVerFatura;

// Keeps giving up apart from confirming: Cancel returns nothing, while OK with an empty box
// returns an empty text that btnDevolverClick still has to judge.
TfrmVerFatura::PedirValor TfrmVerFatura::pedirValorDevolucao =
    [](QWidget *parent, const QString &sugestao) -> std::optional<QString> {
    bool ok = false;
    const QString v = QInputDialog::getText(parent, u"Devolver Pix"_s, u"Valor a devolver (R$):"_s,
                                            QLineEdit::Normal, sugestao, &ok);
    if (!ok)
        return std::nullopt;
    return v;
};

// Qt::Window makes it a separate window even though it has an owner, and the owner still destroys
// it if it goes first. As closing deletes the object, whoever keeps a pointer to it needs a
// QPointer.
TfrmVerFatura::TfrmVerFatura(QWidget *owner) : QWidget(owner, Qt::Window) {
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);

    QFont titulo(QStringLiteral("Tahoma"));
    titulo.setPixelSize(21);
    lbTitle->setFont(titulo);
    QFont descricao(QStringLiteral("Tahoma"));
    descricao.setPixelSize(13);
    lbDesc->setFont(descricao);

    QFont texto(QStringLiteral("Consolas"));
    // If Consolas is not installed, the hint makes Qt look for another typewriter font, so text
    // lined up in columns stays aligned.
    texto.setStyleHint(QFont::TypeWriter);
    texto.setPixelSize(13);
    mmoFatura->setFont(texto);
    btnCopiarWhatsapp->setVisible(false);

    connect(btnCopiarTexto, &QPushButton::clicked, this, &TfrmVerFatura::btnCopiarTextoClick);
    connect(btnCopiarPix, &QPushButton::clicked, this, &TfrmVerFatura::btnCopiarPixClick);
    connect(btnCopiarWhatsapp, &QPushButton::clicked, this, &TfrmVerFatura::btnCopiarWhatsappClick);
    connect(btnCopiarImagem, &QPushButton::clicked, this, &TfrmVerFatura::btnCopiarImagemClick);
    connect(btnSalvarImagem, &QPushButton::clicked, this, &TfrmVerFatura::btnSalvarImagemClick);
    connect(btnSalvarPdf, &QPushButton::clicked, this, &TfrmVerFatura::btnSalvarPdfClick);
    connect(btnVerImagem, &QPushButton::clicked, this, &TfrmVerFatura::btnVerImagemClick);
    connect(btnEnviarWhatsapp, &QPushButton::clicked, this, &TfrmVerFatura::btnEnviarWhatsappClick);
    connect(btnEnviarEmail, &QPushButton::clicked, this, &TfrmVerFatura::btnEnviarEmailClick);
    connect(btnFechar, &QPushButton::clicked, this, &TfrmVerFatura::btnFecharClick);

    // The bank controls are made here, before the findChildren loop below, because the event
    // filter reaches only the children that exist at that moment. Both buttons start hidden;
    // mostrarCobranca shows them when they apply.
    btnCobrarBanco = new QPushButton(u"Cobrar pelo &banco"_s, pnRodape);
    btnCobrarBanco->setObjectName(u"btnCobrarBanco"_s);
    btnCobrarBanco->setAccessibleName(u"Cobrar pelo banco"_s);
    btnCobrarBanco->setToolTip(u"Cria no banco a cobrança desta fatura (API Pix): o código "
                               "passa a ser o dinâmico da cobrança"_s);
    btnCobrarBanco->setFocusPolicy(Qt::StrongFocus);
    btnCobrarBanco->setCursor(Qt::PointingHandCursor);
    btnCobrarBanco->setVisible(false);
    layRodape->insertWidget(0, btnCobrarBanco);
    QWidget::setTabOrder(btnCobrarBanco, btnFechar);
    connect(btnCobrarBanco, &QPushButton::clicked, this, &TfrmVerFatura::btnCobrarBancoClick);
    btnDevolver = new QPushButton(u"&Devolver…"_s, pnRodape);
    btnDevolver->setObjectName(u"btnDevolver"_s);
    btnDevolver->setAccessibleName(u"Devolver o Pix"_s);
    btnDevolver->setToolTip(u"Pede ao banco a devolução do Pix que pagou esta fatura"_s);
    btnDevolver->setFocusPolicy(Qt::StrongFocus);
    btnDevolver->setCursor(Qt::PointingHandCursor);
    btnDevolver->setVisible(false);
    layRodape->insertWidget(1, btnDevolver);
    // Puts btnDevolver between the other two in the tab order, matching its place in the footer.
    QWidget::setTabOrder(btnCobrarBanco, btnDevolver);
    QWidget::setTabOrder(btnDevolver, btnFechar);
    connect(btnDevolver, &QPushButton::clicked, this, &TfrmVerFatura::btnDevolverClick);
    lbCobranca = new QLabel(this);
    lbCobranca->setObjectName(u"lbCobranca"_s);
    lbCobranca->setAccessibleName(u"Cobrança pelo banco"_s);
    lbCobranca->setWordWrap(true);
    lbCobranca->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    lbCobranca->setVisible(false);
    // Takes the index of pnRodape, so the bank's answer appears between the text and the footer.
    layJanela->insertWidget(layJanela->indexOf(pnRodape), lbCobranca);

    // The window sees key presses before its controls: Esc closes it from the text box too.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);

    resize(416, 520);
    // The newest window replaces the previous one here. When it is destroyed the QPointer turns
    // null, even if an older viewer is still open.
    frmVerFatura = this;
}

TfrmVerFatura::~TfrmVerFatura() = default;

void TfrmVerFatura::btnCopiarTextoClick() {
    QGuiApplication::clipboard()->setText(mmoFatura->toPlainText());
}

void TfrmVerFatura::btnCopiarPixClick() {
    // Copies the payload by invoice id, not from the text box, so what the box shows has no part
    // in it.
    comRelatorioDeErro([this] { TFatura::CopiarPayload(gIdFatura); });
}

void TfrmVerFatura::btnCopiarWhatsappClick() {
    comRelatorioDeErro([this] {
        QGuiApplication::clipboard()->setText(TFatura::GerarTextoFaturaWhatsapp(gIdFatura, 32));
    });
}

void TfrmVerFatura::btnCopiarImagemClick() {
    // btnSalvarImagemClick makes the same call with false as the last argument; that flag is what
    // separates copying from saving.
    comRelatorioDeErro([this] { TFatura::SalvarFaturaComoImagem(gIdFatura, 50, true); });
}

void TfrmVerFatura::btnSalvarImagemClick() {
    comRelatorioDeErro([this] {
        const QString pasta = TFatura::PastaFaturas();
        TFatura::SalvarFaturaComoImagem(gIdFatura, 50, false);
        // Reached only if saving did not throw, so the folder is not opened after a failure.
        dtmPrincipal->OpenExplorer(pasta);
    });
}

void TfrmVerFatura::btnSalvarPdfClick() {
    comRelatorioDeErro([this] {
        const QString arquivo = TFatura::SalvarFaturaComoPdf(gIdFatura);
        servicos::logAdd(lcSucesso, u"Fatura salva em PDF: "_s + QDir::toNativeSeparators(arquivo));
        // Shown where the picture is shown: the folder the two documents share.
        dtmPrincipal->OpenExplorer(TFatura::PastaFaturas());
    });
}

void TfrmVerFatura::btnVerImagemClick() {
    comRelatorioDeErro([this] {
        // Looking at the picture leaves the clipboard as the user had it.
        const QImage imagem = TFatura::ImagemFatura(gIdFatura, 50);
        auto *viewer = new TfrmImageView(this);
        viewer->Image1->setPicture(imagem);
        viewer->show();
    });
}

void TfrmVerFatura::btnEnviarWhatsappClick() {
    comRelatorioDeErro([this] {
        // The contact is read at the click, so a phone corrected after this window was opened is
        // the one used.
        const TFatura::DadosEnvio d = TFatura::LerDadosEnvio(gIdFatura);
        envio::porWhatsapp(d.telefone, TFatura::GerarTextoFaturaWhatsapp(gIdFatura, 32),
                           u"Fatura "_s + d.identificador + u" pronta para envio"_s);
    });
}

void TfrmVerFatura::btnEnviarEmailClick() {
    comRelatorioDeErro([this] {
        // Address, subject and message come from the same reading, so they agree with each other.
        const TFatura::DadosEnvio d = TFatura::LerDadosEnvio(gIdFatura);
        envio::porEmail(d.email, u"Fatura "_s + d.identificador,
                        TFatura::GerarTextoFatura(gIdFatura, 50, false),
                        u"Fatura "_s + d.identificador + u" pronta para envio"_s);
    });
}

// Decides the two bank buttons, each starting from "hidden" and shown only if every condition is
// met. The charge needs a status other than paid and the refund needs paid, so a given status
// allows one of them at most.
void TfrmVerFatura::mostrarCobranca() {
    bool cobravel = false;
    if (dtmPrincipal && dtmPrincipal->fdConnection && dtmPrincipal->fdConnection->isOpen() &&
        cobrancaBanco::faturaDeConexao(*dtmPrincipal->fdConnection, gIdFatura)) {
        try {
            db::Connection &banco = *dtmPrincipal->fdConnection;
            const int status =
                banco.scalar(u"SELECT status FROM tbfaturas WHERE id_fatura = ?1"_s, {gIdFatura})
                    .toInt();
            // An invoice can be charged if it is neither paid nor cancelled and has no charge code
            // yet. One that is open but already has a code keeps the button hidden, which avoids a
            // second charge.
            cobravel = status != storage::codigo(storage::StatusFatura::Pago) &&
                       status != storage::codigo(storage::StatusFatura::Cancelado) &&
                       storage::RepositorioApiPix(banco).codigoDaCobranca(gIdFatura).isEmpty();
        } catch (const std::exception &) {
            // A failed reading just hides the button; opening the invoice to read or copy it
            // should not depend on this.
            cobravel = false;
        }
    }
    btnCobrarBanco->setVisible(cobravel);
    bool devolvivel = false;
    if (dtmPrincipal && dtmPrincipal->fdConnection && dtmPrincipal->fdConnection->isOpen()) {
        try {
            db::Connection &banco = *dtmPrincipal->fdConnection;
            // Being paid is not enough: the payment must also be on record as a Pix, since
            // btnDevolverClick needs that Pix to name it to the bank and to limit the amount.
            devolvivel =
                banco.scalar(u"SELECT status FROM tbfaturas WHERE id_fatura = ?1"_s, {gIdFatura})
                        .toInt() == storage::codigo(storage::StatusFatura::Pago) &&
                storage::RepositorioApiPix(banco).pixQuePagou(gIdFatura).has_value();
        } catch (const std::exception &) {
            devolvivel = false;
        }
    }
    btnDevolver->setVisible(devolvivel);
}

// Asks for an amount, checks it against the payment and sends the request. The payment is read
// again here, and its absence ends the action quietly, as does giving up in the dialog.
void TfrmVerFatura::btnDevolverClick() {
    comRelatorioDeErro([this] {
        if (!dtmPrincipal || !dtmPrincipal->fdConnection)
            return;
        const std::optional<std::pair<QString, qint64>> pago =
            storage::RepositorioApiPix(*dtmPrincipal->fdConnection).pixQuePagou(gIdFatura);
        if (!pago)
            return;
        // The amount is kept in centavos and offered whole: 12345 becomes 123.45, then "123,45".
        // QString::number writes a point in any locale, hence the replacement before LerValor
        // reads it.
        const std::optional<QString> digitado = pedirValorDevolucao(
            this,
            LerValor(QString::number(pago->second / 100.0, 'f', 2).replace(u'.', u',')).texto);
        if (!digitado)
            return;
        const ValorLido valor = LerValor(*digitado);
        lbCobranca->setVisible(true);
        // Partial refunds are accepted. For a payment of 12345 centavos, 1 and 12345 pass, while 0
        // and 12346 are refused. Text that LerValor could not read shows its own error instead of
        // the limit message.
        if (!valor.ok() || valor.centavos <= 0 || valor.centavos > pago->second) {
            lbCobranca->setText(
                valor.ok()
                    ? u"O valor a devolver deve ser maior que zero e no máximo o que foi pago."_s
                    : valor.erro);
            return;
        }
        // Stays disabled until the answer arrives, so a second click can't ask for the same refund
        // twice.
        btnDevolver->setEnabled(false);
        lbCobranca->setText(u"Pedindo a devolução ao banco…"_s);
        // The person may close the window while the bank is answering, and closing deletes it. The
        // callback therefore holds a QPointer and returns when it has become null.
        QPointer<TfrmVerFatura> eu(this);
        cobrancaBanco::servico().devolver(pago->first, valor.centavos, QString(),
                                          [eu](const apipix::Resultado &r) {
                                              if (!eu)
                                                  return;
                                              eu->btnDevolver->setEnabled(true);
                                              eu->lbCobranca->setText(r.texto);
                                              if (!r.ok)
                                                  servicos::logAdd(lcErro, r.texto);
                                          });
    });
}

// The check is made here and not in the constructor because the opener sets gIdFatura after
// creating the window; in the constructor it would still be 0. It also runs again each time the
// window is shown.
void TfrmVerFatura::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    comRelatorioDeErro([this] { mostrarCobranca(); });
}

void TfrmVerFatura::btnCobrarBancoClick() {
    comRelatorioDeErro([this] {
        // Disabled while the request is pending, so that one invoice is not charged twice by
        // repeated clicks; the callback enables it again for success and failure alike.
        btnCobrarBanco->setEnabled(false);
        lbCobranca->setText(u"Pedindo a cobrança ao banco…"_s);
        lbCobranca->setVisible(true);
        cobrancaBanco::cobrar(this, gIdFatura, [this](const apipix::Resultado &r) {
            btnCobrarBanco->setEnabled(true);
            if (!r.ok) {
                lbCobranca->setText(u"O banco não fez a cobrança: "_s + r.texto);
                return;
            }
            lbCobranca->setText(u"Cobrança criada no banco. O código Pix desta fatura agora é o "
                                "da cobrança (dinâmico), em todos os documentos dela."_s);
            // The box holds text made before the charge, and btnCopiarTextoClick copies the box as
            // it stands. Without this the old Pix code would go on being shown and copied.
            mmoFatura->setPlainText(TFatura::GerarTextoFatura(gIdFatura, 50, false));
            // Evaluates the buttons again now that the invoice may have a charge code, which is
            // what hides btnCobrarBanco.
            mostrarCobranca();
        });
    });
}

void TfrmVerFatura::btnFecharClick() {
    // With WA_DeleteOnClose set, this also destroys the window, so nothing may use its members
    // afterwards.
    close();
}

// One place for the window's keys, reached from keyPressEvent when the window itself has the focus
// and from eventFilter when a control has it.
void TfrmVerFatura::FormKeyDown(QKeyEvent *event) {
    widgets::escFecha(this, event);
}

void TfrmVerFatura::keyPressEvent(QKeyEvent *event) {
    FormKeyDown(event);
    // A key that was not accepted goes on to QWidget, so the usual handling is kept for whatever
    // the form does not use.
    if (!event->isAccepted())
        QWidget::keyPressEvent(event);
}

// Returning true stops the event here and the control never gets the key; everything else follows
// its normal way to the control.
bool TfrmVerFatura::eventFilter(QObject *watched, QEvent *event) {
    if (widgets::teclaParaOForm(event, [this](QKeyEvent *tecla) { FormKeyDown(tecla); }))
        return true;
    return QWidget::eventFilter(watched, event);
}
