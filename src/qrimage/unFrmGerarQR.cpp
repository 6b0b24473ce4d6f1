#include "qrimage/unFrmGerarQR.h"
#include "platform/Arquivos.h"
#include "widgets/AvisoCidade.h"
#include "widgets/JanelaAberta.h"
#include "widgets/LembrarFoco.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>

#include "db/DataSet.h"
#include "gridutils/unFrmBuscarValor.h"
#include "pix/MontarPayload.h"
#include "pix/RegraChave.h"
#include "pix/ValorDigitado.h"
#include "pix/VerificarPayload.h"
#include "pix/classCamposPix.h"
#include "pix/classPayload.h"
#include "qrimage/classImageEdit.h"
#include "qrimage/classQRCode.h"
#include "qrimage/unFrmImageView.h"
#include "shell/GuardaHandler.h"
#include "shell/Servicos.h"
#include "shell/classConfig.h"
#include "shell/classMemoLog.h"
#include "shell/unDtmPrincipal.h"
#include "shell/unFrmMsg.h"
#include "storage/Esquema.h"
#include "storage/Repositorios.h"

QPointer<TfrmGerarQR> frmGerarQR;

namespace {

const QString kArquivoConfig = QStringLiteral("frmgerarqr.txt");

QString escolherArquivoPorDialogo(QWidget *parent, const QString &titulo, const QString &filtro,
                                  const QString &extensao) {
    LembrarFoco lembrar;
    QFileDialog dlg(parent, titulo, QString(), filtro);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(extensao);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}

// The amount field keeps what was typed, blank becoming "0" and a decimal point typed out of
// habit ("12.50") the comma it meant; the payload gets the amount as read.
QString valorNoCampo(const QString &digitado) {
    const QString limpo = digitado.trimmed();
    if (limpo.isEmpty())
        return QStringLiteral("0");
    static const QRegularExpression pontoDecimal(QStringLiteral("\\.\\d{2}$"));
    if (!limpo.contains(u',') && pontoDecimal.match(limpo).hasMatch()) {
        QString valor = limpo;
        valor[valor.size() - 3] = u',';
        return valor;
    }
    return digitado;
}

} // namespace

TfrmGerarQR::EscolherArquivo TfrmGerarQR::escolherArquivoImagem = escolherArquivoPorDialogo;

TfrmGerarQR::TfrmGerarQR(QWidget *parent) : QWidget(parent) {
    setupUi(this);
    setWindowFlags(Qt::Tool);
    setAttribute(Qt::WA_DeleteOnClose);

    QFont fonte(QStringLiteral("Segoe UI"));
    fonte.setPixelSize(13);
    setFont(fonte);
    QFont titulo(QStringLiteral("Tahoma"));
    titulo.setPixelSize(21);
    lbTitle->setFont(titulo);
    QFont descricao(QStringLiteral("Tahoma"));
    descricao.setPixelSize(13);
    lbDesc->setFont(descricao);

    // The payload has no blanks; without this it would run off the right edge.
    mmoPayload->setWordWrapMode(QTextOption::WrapAnywhere);
    btnSalvar->setVisible(false);
    cmbTipo->setCurrentIndex(-1);
    avisarCidadeCortada(edtCidade);
    avisarNomeCortado(edtNome);

    connect(btnChave, &QToolButton::clicked, this, &TfrmGerarQR::btnChaveClick);
    connect(btnGerar, &QPushButton::clicked, this, &TfrmGerarQR::btnGerarClick);
    connect(btnSalvar, &QPushButton::clicked, this, &TfrmGerarQR::btnSalvarClick);
    connect(btnCopiarQR, &QToolButton::clicked, this, &TfrmGerarQR::btnCopiarQRClick);
    connect(btnSalvarQR, &QToolButton::clicked, this, &TfrmGerarQR::btnSalvarQRClick);
    connect(btnVer, &QToolButton::clicked, this, &TfrmGerarQR::btnVerClick);
    connect(btnCopiarPayload, &QToolButton::clicked, this, &TfrmGerarQR::btnCopiarPayloadClick);
    connect(btnHelp2, &QToolButton::clicked, this, &TfrmGerarQR::btnHelp2Click);
    connect(btnHelp3, &QToolButton::clicked, this, &TfrmGerarQR::btnHelp3Click);
    connect(btnHelp4, &QToolButton::clicked, this, &TfrmGerarQR::btnHelp4Click);
    connect(btnHelp5, &QToolButton::clicked, this, &TfrmGerarQR::btnHelp5Click);

    // A code on screen must be the code of the fields on screen: once one changes, the old
    // code goes until it is generated again.
    for (QLineEdit *campo : {edtChavePix, edtNome, edtCidade, edtValor, edtIdentificador})
        connect(campo, &QLineEdit::textChanged, this, &TfrmGerarQR::camposMudaram);
    connect(cmbTipo, &QComboBox::currentTextChanged, this, &TfrmGerarQR::camposMudaram);
    connect(ckbNomeMostrar, &QCheckBox::toggled, this, &TfrmGerarQR::camposMudaram);
    connect(ckbChaveMostrar, &QCheckBox::toggled, this, &TfrmGerarQR::camposMudaram);
    connect(edtChavePix, &QLineEdit::textChanged, this, &TfrmGerarQR::atualizarSalvarChave);
    connect(cmbTipo, &QComboBox::currentTextChanged, this, &TfrmGerarQR::atualizarSalvarChave);

    // The window sees keys before its controls: Esc must close it from any field.
    installEventFilter(this);
    const auto filhos = findChildren<QWidget *>();
    for (QWidget *w : filhos)
        w->installEventFilter(this);

    setFixedSize(786, 489);

    frmGerarQR = this;
    FormCreate();
    mostrarJanelaAberta(this, parent);
}

TfrmGerarQR::~TfrmGerarQR() = default;

void TfrmGerarQR::FormCreate() {
    gConfig = std::make_unique<TFormConfig>();
    // A broken settings file must not keep the window from opening: it opens with its
    // designed values and the error goes to the default report.
    comRelatorioDeErro([this] { loadControles(); });
}

void TfrmGerarQR::closeEvent(QCloseEvent *event) {
    if (gGuardarCampos)
        comRelatorioDeErro([this] { salvarControles(); });
    event->accept();
}

void TfrmGerarQR::salvarControles() {
    const QList<QWidget *> controles = {edtChavePix,    cmbTipo,        edtNome,
                                        edtCidade,      edtValor,       edtIdentificador,
                                        ckbNomeMostrar, ckbChaveMostrar};
    for (QWidget *c : controles)
        gConfig->SaveControl(c);
    gConfig->Commit(kArquivoConfig);
}

void TfrmGerarQR::loadControles() {
    gConfig->LoadConfig(kArquivoConfig, this);
}

TPayload &TfrmGerarQR::payload() {
    return servicos::gPayLoad();
}

TMemoLog *TfrmGerarQR::log() const {
    return gLogDestino ? gLogDestino : servicos::gLog();
}

void TfrmGerarQR::selecionarTipo(const QString &tipo) {
    cmbTipo->setCurrentIndex(tipo.isEmpty() ? -1 : cmbTipo->findText(tipo, Qt::MatchExactly));
}

bool TfrmGerarQR::validarCampos() {
    if (edtChavePix->text().trimmed().isEmpty()) {
        mostrarErro(QStringLiteral("Não tem como gerar um QR Pix sem a chave Pix"));
        return false;
    }
    if (edtValor->text().trimmed().isEmpty())
        edtValor->setText(QStringLiteral("0"));
    return true;
}

pix::CamposPix TfrmGerarQR::camposPix() const {
    return {edtChavePix->text(), cmbTipo->currentText(), edtNome->text(),
            edtCidade->text(),   edtValor->text(),       edtIdentificador->text()};
}

QString TfrmGerarQR::estadoDosCampos() const {
    const pix::CamposPix c = camposPix();
    return QStringList{c.chave,
                       c.tipo,
                       c.nome,
                       c.cidade,
                       c.valor,
                       c.identificador,
                       ckbNomeMostrar->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                       ckbChaveMostrar->isChecked() ? QStringLiteral("1") : QStringLiteral("0")}
        .join(QChar(0));
}

void TfrmGerarQR::limparCodigo() {
    const bool tinhaCodigo = imgQR->hasPicture() || !mmoPayload->toPlainText().isEmpty();
    imgQR->clear();
    mmoPayload->clear();
    FCamposDoCodigo.reset();
    if (tinhaCodigo)
        mmoPayload->setPlaceholderText(QStringLiteral(
            "Os dados mudaram: clique em \"Gerar QR Pix\" para fazer o código de novo."));
}

void TfrmGerarQR::camposMudaram() {
    // The fields the code was made from, rewritten by the generation itself, are no change.
    if (FCamposDoCodigo && *FCamposDoCodigo != estadoDosCampos())
        limparCodigo();
}

bool TfrmGerarQR::chaveCadastrada() const {
    if (!dtmPrincipal || !dtmPrincipal->fdConnection)
        return false;
    const QString digitada = edtChavePix->text().trimmed();
    const pix::ChaveLida lida = pix::lerChave(digitada, cmbTipo->currentText());
    storage::RepositorioChaves chaves(*dtmPrincipal->fdConnection);
    return chaves.existe(digitada) || (lida.ok() && chaves.existe(lida.chave));
}

void TfrmGerarQR::atualizarSalvarChave() {
    // Offered once a code was asked for, and only for a key, one the key rule accepts, that is
    // not in the list yet.
    comRelatorioDeErro([this] {
        btnSalvar->setVisible(FSalvarOferecido &&
                              pix::lerChave(edtChavePix->text(), cmbTipo->currentText()).ok() &&
                              !chaveCadastrada());
    });
}

bool TfrmGerarQR::gerarQRCode() {
    const pix::PayloadPix r = pix::montarPayload(camposPix());
    // An amount that cannot be read must not become "no amount": the payer would then type
    // whatever they like. A refused key or code leaves no earlier code looking like this one.
    if (!r.ok()) {
        limparCodigo();
        mostrarErro(r.erro());
        return false;
    }
    const QString codigo = r.payload;
    FCamposDoCodigo.reset();
    edtChavePix->setText(r.chave);
    edtIdentificador->setText(r.identificador);
    edtValor->setText(valorNoCampo(edtValor->text()));
    mmoPayload->setPlaceholderText(QString());
    mmoPayload->setPlainText(codigo);

    TQRCode qr;
    qr.GerarQRCode(codigo, imgQR, 8);
    if (ckbChaveMostrar->isChecked())
        TImageEdit::adicionarTexto(imgQR, payload().FormatarBonito(edtChavePix->text()), true, 20,
                                   QStringLiteral("Arial"), -5, 0, Qt::black);
    if (ckbNomeMostrar->isChecked())
        TImageEdit::adicionarTexto(imgQR, edtNome->text(), false, 16, QStringLiteral("Arial"), 0,
                                   20, Qt::black);
    FCamposDoCodigo = estadoDosCampos();
    return true;
}

void TfrmGerarQR::gerarViaDados(double valor, const QString &chave, const QString &tipo,
                                const QString &identificador, const QString &nome,
                                const QString &cidade) {
    // Written as the amount field reads it back.
    QLocale local(QLocale::Portuguese, QLocale::Brazil);
    local.setNumberOptions(QLocale::OmitGroupSeparator);
    QString texto = local.toString(valor, 'g', 15);
    // A stored amount with fractions of a cent goes in rounded as every invoice document
    // rounds it, rather than being refused as a typed one would be.
    const qsizetype virgula = texto.indexOf(u',');
    if (virgula >= 0 && texto.size() - virgula - 1 > 2 && !texto.contains(u'e'))
        texto = TPayload::FormatMoeda(pix::textoValor(valor)).replace(u'.', u',');
    edtValor->setText(texto);
    edtChavePix->setText(chave);
    selecionarTipo(tipo);
    edtIdentificador->setText(identificador);
    edtNome->setText(nome);
    edtCidade->setText(cidade);
    gerarQRCode();
}

void TfrmGerarQR::gerarViaFaturaID(int id_fatura) {
    if (!dtmPrincipal || !dtmPrincipal->fdConnection)
        return;
    db::DataSet qry(dtmPrincipal->fdConnection);
    storage::RepositorioFaturas::abrirPagamentoComChave(qry, id_fatura);
    if (qry.isEmpty())
        return;
    gerarViaDados(
        qry.value(QStringLiteral("valor")).toDouble(), qry.asString(QStringLiteral("chave")),
        qry.asString(QStringLiteral("tipo")), qry.asString(QStringLiteral("identificador")),
        qry.asString(QStringLiteral("nome_chave")), qry.asString(QStringLiteral("cidade")));
}

void TfrmGerarQR::detectarPix() {
    // A refused key stays as typed, so that the person sees what to correct, and no type is
    // chosen for it.
    const pix::ChaveLida lida = pix::lerChave(edtChavePix->text());
    if (lida.ok())
        edtChavePix->setText(lida.chave);
    selecionarTipo(lida.tipo);
}

void TfrmGerarQR::edtChavePixExit() {
    detectarPix();
    const pix::ChaveLida lida = pix::lerChave(edtChavePix->text());
    if (!lida.ok())
        mostrarErro(lida.erro);
}

void TfrmGerarQR::edtChavePixDblClick() {
    btnChaveClick();
}

void TfrmGerarQR::edtChavePixKeyPress(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        btnChaveClick();
    }
}

void TfrmGerarQR::btnChaveClick() {
    // Reached from a click, a double click and a key press inside an event filter: a database
    // error must end here, in the default report, rather than unwind through Qt.
    comRelatorioDeErro([this] { escolherChave(); });
}

void TfrmGerarQR::escolherChave() {
    // The picker lives for this one use, whichever way it ends; the focus comes back after it.
    LembrarFoco lembrar;
    auto picker = std::make_unique<TfrmBuscarValor>(this);
    picker->gListaCampos.add(QStringLiteral("chave"), QStringLiteral("Chave Pix"));
    picker->gListaCampos.add(QStringLiteral("tipo"), QStringLiteral("Tipo"));
    picker->gListaCampos.add(QStringLiteral("nome"), QStringLiteral("Nome"));
    picker->gListaCampos.add(QStringLiteral("cidade"), QStringLiteral("Cidade"));
    picker->gConexao = dtmPrincipal ? dtmPrincipal->fdConnection : nullptr;
    picker->gTabela = storage::tabelaChaves();
    picker->gDistinct = QStringLiteral("chave");
    picker->ativarBusca();
    // "Ok" over a list with no row (a search that found nothing) chose no key: clearing the
    // fields the user had filled would only lose them.
    if (picker->exec() != QDialog::Accepted || picker->gValores.isEmpty())
        return;
    edtChavePix->setText(picker->gValores.value(QStringLiteral("chave")));
    selecionarTipo(picker->gValores.value(QStringLiteral("tipo")));
    edtNome->setText(picker->gValores.value(QStringLiteral("nome")));
    edtCidade->setText(picker->gValores.value(QStringLiteral("cidade")));
}

void TfrmGerarQR::btnGerarClick() {
    comRelatorioDeErro([this] { gerarPeloBotao(); });
}

void TfrmGerarQR::gerarPeloBotao() {
    if (edtChavePix->text().trimmed().isEmpty()) {
        limparCodigo();
        mostrarErro(pix::lerChave(QString()).erro);
        edtChavePix->setFocus();
        return;
    }
    if (edtIdentificador->text().trimmed().isEmpty())
        mostrarAviso(QStringLiteral(
            "O QR Pix vai ser gerado, mas note que você não definiu um identificador para ele. "
            "Alguns bancos exigem o preenchimento completo dos dados e poderá falhar ao usar este "
            "QR Pix"));
    if (cmbTipo->currentText().trimmed().isEmpty()) {
        limparCodigo();
        mostrarErro(QStringLiteral("Selecione o tipo da chave Pix"));
        cmbTipo->setFocus();
        return;
    }
    const QString avisoNome = AvisoNomeBeneficiario(edtNome->text());
    if (!avisoNome.isEmpty())
        mostrarAviso(avisoNome);
    if (validarCampos() && gerarQRCode()) {
        if (TMemoLog *l = log())
            l->LogAdd(lcSucesso,
                      QStringLiteral("QR Pix Gerado para a chave ") + edtChavePix->text(), true);
    }
    FSalvarOferecido = true;
    atualizarSalvarChave();
}

void TfrmGerarQR::btnSalvarClick() {
    comRelatorioDeErro([this] {
        if (!dtmPrincipal || !dtmPrincipal->qryChaves)
            return;
        db::DataSet *chaves = dtmPrincipal->qryChaves;
        if (chaves->isOpen() &&
            chaves->locate(QStringLiteral("chave"), edtChavePix->text().trimmed(),
                           Qt::CaseInsensitive)) {
            mostrarErro(QStringLiteral("Esta chave Pix já está cadastrada"));
            return;
        }
        // The keys window sits above this one: whoever placed this window opens it.
        emit salvarChavePedida(this, edtChavePix->text(), cmbTipo->currentText(), edtNome->text(),
                               edtCidade->text());
    });
}

void TfrmGerarQR::CopiarImagemParaClipboard(const PictureBox *Img) {
    TfrmImageView::CopiarImagemParaClipboard(Img);
}

void TfrmGerarQR::btnCopiarQRClick() {
    CopiarImagemParaClipboard(imgQR);
}

void TfrmGerarQR::gravarImagem(const QImage &picture, const QString &arquivo) {
    const QString sufixo = QFileInfo(arquivo).suffix().toLower();
    const QString extensao =
        QFileInfo(arquivo).fileName().contains(u'.') ? QStringLiteral(".") + sufixo : QString();
    QByteArray formato;
    QImage saida = picture;
    if (extensao == u".png") {
        formato = "PNG";
    } else if (extensao == u".jpg" || extensao == u".jpeg") {
        formato = "JPEG";
        saida = picture.convertToFormat(QImage::Format_RGB888);
    } else if (extensao == u".bmp") {
        formato = "BMP";
    } else {
        throw SalvarImagemError("Formato não suportado.");
    }

    // Written beside the target under a temporary name and renamed at the end, so a failure
    // never leaves a half-written picture behind.
    QSaveFile arquivoFinal(arquivo);
    const QString nome = QDir::toNativeSeparators(arquivo);
    if (!arquivoFinal.open(QIODevice::WriteOnly))
        throw SalvarImagemError(
            QStringLiteral("Não foi possível salvar a imagem em \"%1\": %2")
                .arg(nome, platform::motivoDaFalhaAoGravar(arquivo, arquivoFinal.errorString()))
                .toStdString());
    QImageWriter escritor(&arquivoFinal, formato);
    if (!escritor.write(saida)) {
        arquivoFinal.cancelWriting();
        throw SalvarImagemError(
            QStringLiteral("Não foi possível salvar a imagem em \"%1\": %2")
                .arg(nome, platform::motivoDaFalhaAoGravar(arquivo, escritor.errorString()))
                .toStdString());
    }
    if (const QString erro = platform::concluirGravacao(arquivoFinal); !erro.isEmpty())
        throw SalvarImagemError(QStringLiteral("Não foi possível salvar a imagem em \"%1\": %2")
                                    .arg(nome, platform::motivoDaFalhaAoGravar(arquivo, erro))
                                    .toStdString());
}

void TfrmGerarQR::SalvarImagem(const PictureBox *Img) {
    if (Img == nullptr || !Img->hasPicture())
        return;
    const QString arquivo = escolherArquivoImagem(
        const_cast<PictureBox *>(Img)->window(), QStringLiteral("Salvar imagem como"),
        QStringLiteral("Imagem PNG (*.png);;Imagem JPEG (*.jpg *.jpeg);;Bitmap (*.bmp)"),
        QStringLiteral("png"));
    if (arquivo.isEmpty())
        return;
    gravarImagem(Img->picture(), arquivo);
}

void TfrmGerarQR::btnSalvarQRClick() {
    comRelatorioDeErro([this] { SalvarImagem(imgQR); });
}

void TfrmGerarQR::btnVerClick() {
    auto *viewer = new TfrmImageView(this);
    frmImageView = viewer;
    viewer->Image1->setPicture(imgQR->hasPicture() ? imgQR->picture() : QImage());
    mostrarJanelaAberta(viewer, this);
}

void TfrmGerarQR::btnCopiarPayloadClick() {
    // No code on screen: what the user had on the clipboard stays there.
    if (mmoPayload->toPlainText().isEmpty())
        return;
    QGuiApplication::clipboard()->setText(mmoPayload->toPlainText());
}

void TfrmGerarQR::btnHelp2Click() {
    mostrarAjuda(QStringLiteral("Coloque neste campo o seu nome ou o nome do seu negócio"), 0, 0);
}

void TfrmGerarQR::btnHelp3Click() {
    mostrarAjuda(QStringLiteral("A sua cidade também deve constar no código QR Pix"), 0, 0);
}

void TfrmGerarQR::btnHelp4Click() {
    mostrarAjuda(QStringLiteral("Deixando o valor 0,00 (zero), o pagador poderá editar o valor. "
                                "Ideal para pagamentos avulsos. Se preferir, você pode definir um "
                                "valor fixo para este QR Code Pix"),
                 0, 0);
}

void TfrmGerarQR::btnHelp5Click() {
    mostrarAjuda(QStringLiteral("Este identificador aparecerá no extrato da sua conta bancária "
                                "quando um pagamento for efetuado. O sistema gera um número "
                                "aleatório, mas você pode alterar para outro código de sua "
                                "preferência"),
                 0, 0);
}

void TfrmGerarQR::FormKeyDown(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
    }
}

bool TfrmGerarQR::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *tecla = static_cast<QKeyEvent *>(event);
        // A list that is dropped down takes its own Esc; everything else passes here first.
        if (tecla->key() == Qt::Key_Escape && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == this) {
            FormKeyDown(tecla);
            return true;
        }
        if (watched == edtChavePix &&
            (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter)) {
            edtChavePixKeyPress(tecla);
            return true;
        }
        if (watched == edtValor &&
            (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter)) {
            btnGerarClick();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (watched == edtChavePix) {
            edtChavePixDblClick();
            return true;
        }
        break;
    case QEvent::FocusOut:
        if (watched == edtChavePix) {
            // Only a move to another control of this window counts as leaving the field,
            // not a message box or another window taking the focus.
            const auto motivo = static_cast<QFocusEvent *>(event)->reason();
            if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason &&
                isVisible())
                edtChavePixExit();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
