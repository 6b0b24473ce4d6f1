#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "pix/MontarPayload.h"
#include "ui_unFrmGerarQR.h"

class QEvent;
class QImage;
class QKeyEvent;
class TFormConfig;
class TMemoLog;
class TPayload;

// Raised when a picture cannot be saved (unknown extension, unwritable file).
class SalvarImagemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TfrmGerarQR;
// The QR window opened last; null once it is gone.
extern QPointer<TfrmGerarQR> frmGerarQR;

// The window that produces one Pix QR code: fields, payload text, picture with optional
// key and name captions, and the actions on them. Remembers its fields between openings
// in "frmgerarqr.txt".
class TfrmGerarQR : public QWidget, public Ui::TfrmGerarQR {
    Q_OBJECT
public:
    explicit TfrmGerarQR(QWidget *parent = nullptr);
    ~TfrmGerarQR() override;

    // Opens a new QR window owned by `dono` (it goes when `dono` goes); the window shows
    // itself and becomes frmGerarQR. Its "Salvar Chave" requests go to `pedido` on `receptor`:
    // a signal that passes them up, or the slot of the window that opens the keys window.
    // The caller fills the fields.
    template <class Receptor, class Pedido>
    static TfrmGerarQR *abrir(QWidget *dono, Receptor *receptor, Pedido pedido) {
        auto *janela = new TfrmGerarQR(dono);
        frmGerarQR = janela;
        connect(janela, &TfrmGerarQR::salvarChavePedida, receptor, pedido);
        return janela;
    }

    // Remembers the fields between windows.
    std::unique_ptr<TFormConfig> gConfig;

    // False for a window filled from someone else's code (the reader's "Gerar QR igual"):
    // its fields must never become the next QR window's starting fields.
    bool gGuardarCampos = true;

    // Where the success lines go; when null, the shared activity log (shell/Servicos.h).
    TMemoLog *gLogDestino = nullptr;

    // Normalises the fields and generates. A key the key rule refuses, an amount that is no
    // amount or a payload banks would refuse (see VerificarPayload) is not generated: the
    // reason is shown, the fields stay as they were, any earlier code is cleared and the
    // result is false.
    bool gerarQRCode();
    void gerarViaDados(double valor, const QString &chave, const QString &tipo,
                       const QString &identificador, const QString &nome, const QString &cidade);
    // Reads an invoice and its key; an id without such an invoice changes nothing.
    void gerarViaFaturaID(int id_fatura);
    void detectarPix();

    void salvarControles();
    void loadControles();

    // Asks for a file name through escolherArquivoImagem and writes Img's full-resolution
    // picture there. Nothing happens without a picture or when the choice is cancelled.
    // Throws SalvarImagemError for an unsupported extension or a failed write.
    static void SalvarImagem(const PictureBox *Img);
    // Writes picture to arquivo in the format its extension names (png, jpg, jpeg, bmp, any
    // letter case). The file appears whole or not at all.
    static void gravarImagem(const QImage &picture, const QString &arquivo);
    static void CopiarImagemParaClipboard(const PictureBox *Img);

    // The save dialog: returns the chosen file name, or an empty text when cancelled.
    // Tests replace it so that no dialog opens.
    using EscolherArquivo = std::function<QString(QWidget *parent, const QString &titulo,
                                                  const QString &filtro, const QString &extensao)>;
    static EscolherArquivo escolherArquivoImagem;

signals:
    // "Salvar Chave" for a key not stored yet: the keys window is to be opened, owned by
    // `origem`, inserting a row with these values. The keys window sits above this one, so the
    // window that created this one passes the request up to the program, which opens it.
    void salvarChavePedida(TfrmGerarQR *origem, const QString &chave, const QString &tipo,
                           const QString &nome, const QString &cidade);

public slots:
    void FormCreate();
    void FormKeyDown(QKeyEvent *event);
    void edtChavePixExit();
    void edtChavePixDblClick();
    void edtChavePixKeyPress(QKeyEvent *event);
    void btnChaveClick();
    void btnGerarClick();
    void btnSalvarClick();
    void btnCopiarQRClick();
    void btnSalvarQRClick();
    void btnVerClick();
    void btnCopiarPayloadClick();
    void btnHelp2Click();
    void btnHelp3Click();
    void btnHelp4Click();
    void btnHelp5Click();

protected:
    // FormClose: saves the remembered fields; the window then deletes itself.
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void escolherChave();
    void gerarPeloBotao();
    // The fields as typed, for the payload path.
    pix::CamposPix camposPix() const;
    bool validarCampos();
    void selecionarTipo(const QString &tipo);
    // Every field a code is made from, in one text, to tell whether the code on screen is
    // still the code of the fields.
    QString estadoDosCampos() const;
    void camposMudaram();
    // The picture and the payload go; the payload box says why.
    void limparCodigo();
    bool chaveCadastrada() const;
    void atualizarSalvarChave();

    // The fields of the code on screen; none when no code is shown.
    std::optional<QString> FCamposDoCodigo;
    // "Gerar QR Pix" was pressed: "Salvar Chave" may be offered.
    bool FSalvarOferecido = false;
    TPayload &payload();
    TMemoLog *log() const;
};
