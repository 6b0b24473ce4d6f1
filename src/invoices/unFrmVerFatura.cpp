#include "invoices/unFrmVerFatura.h"

#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>

#include "invoices/AbrirEnvio.h"
#include "invoices/classFatura.h"
#include "qrimage/unFrmImageView.h"
#include "shell/GuardaHandler.h"
#include "shell/Servicos.h"
#include "shell/unDtmPrincipal.h"
#include "widgets/EscFecha.h"
#include "widgets/PictureBox.h"

using namespace Qt::StringLiterals;

QPointer<TfrmVerFatura> frmVerFatura;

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

    // The window sees key presses before its controls: Esc closes it from the text box too.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);

    resize(416, 520);
    frmVerFatura = this;
}

TfrmVerFatura::~TfrmVerFatura() = default;

void TfrmVerFatura::btnCopiarTextoClick() {
    QGuiApplication::clipboard()->setText(mmoFatura->toPlainText());
}

void TfrmVerFatura::btnCopiarPixClick() {
    comRelatorioDeErro([this] { TFatura::CopiarPayload(gIdFatura); });
}

void TfrmVerFatura::btnCopiarWhatsappClick() {
    comRelatorioDeErro([this] {
        QGuiApplication::clipboard()->setText(TFatura::GerarTextoFaturaWhatsapp(gIdFatura, 32));
    });
}

void TfrmVerFatura::btnCopiarImagemClick() {
    comRelatorioDeErro([this] { TFatura::SalvarFaturaComoImagem(gIdFatura, 50, true); });
}

void TfrmVerFatura::btnSalvarImagemClick() {
    comRelatorioDeErro([this] {
        const QString pasta = TFatura::PastaFaturas();
        TFatura::SalvarFaturaComoImagem(gIdFatura, 50, false);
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
        const TFatura::DadosEnvio d = TFatura::LerDadosEnvio(gIdFatura);
        envio::porWhatsapp(d.telefone, TFatura::GerarTextoFaturaWhatsapp(gIdFatura, 32),
                           u"Fatura "_s + d.identificador + u" pronta para envio"_s);
    });
}

void TfrmVerFatura::btnEnviarEmailClick() {
    comRelatorioDeErro([this] {
        const TFatura::DadosEnvio d = TFatura::LerDadosEnvio(gIdFatura);
        envio::porEmail(d.email, u"Fatura "_s + d.identificador,
                        TFatura::GerarTextoFatura(gIdFatura, 50, false),
                        u"Fatura "_s + d.identificador + u" pronta para envio"_s);
    });
}

void TfrmVerFatura::btnFecharClick() {
    close();
}

void TfrmVerFatura::FormKeyDown(QKeyEvent *event) {
    widgets::escFecha(this, event);
}

void TfrmVerFatura::keyPressEvent(QKeyEvent *event) {
    FormKeyDown(event);
    if (!event->isAccepted())
        QWidget::keyPressEvent(event);
}

bool TfrmVerFatura::eventFilter(QObject *watched, QEvent *event) {
    if (widgets::teclaParaOForm(event, [this](QKeyEvent *tecla) { FormKeyDown(tecla); }))
        return true;
    return QWidget::eventFilter(watched, event);
}
