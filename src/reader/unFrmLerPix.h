#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "pix/LeitorBRCode.h"
#include "ui_unFrmLerPix.h"

class QDragEnterEvent;
class QDropEvent;
class QEvent;
class QImage;
class QKeyEvent;
class QMimeData;
class TfrmGerarQR;

// Reads and checks any Pix code, whoever made it: typed or pasted as text, in a picture file,
// in a picture on the clipboard, or dropped on the window. Shows whether banks will take it,
// its fields in plain words and every problem found, and passes it on: copied, drawn again in
// a QR window, or its key stored among the user's keys. Shows itself when created and destroys
// itself when closed.
class TfrmLerPix : public QWidget, public Ui::TfrmLerPix {
    Q_OBJECT
public:
    explicit TfrmLerPix(QWidget *owner = nullptr);
    ~TfrmLerPix() override;

    // Puts the text in the code box, replacing what was there, and reads it.
    void lerTexto(const QString &texto);
    // Reads every QR code of the picture: one is shown at once, several are listed for the
    // user to pick (the first shown). `origem` says where the picture came from, for the
    // messages ("na imagem colada"). Without any code nothing shown changes, a message says so
    // and the result is false.
    bool lerImagem(const QImage &imagem, const QString &origem);
    // A picture file (PNG, JPEG, BMP...). A file that cannot be read as a picture gives a
    // message naming it.
    bool lerArquivo(const QString &caminho);
    // The picture on the clipboard, or the picture file copied there.
    bool colarImagem();

    // The code shown; none while the box is empty.
    const std::optional<pix::LeituraBRCode> &leitura() const { return FLeitura; }

    // The open-picture dialog: the chosen file, or an empty text when cancelled. Tests
    // replace it so that no dialog opens.
    using EscolherArquivo = std::function<QString(QWidget *parent)>;
    static EscolherArquivo escolherArquivoImagem;

signals:
    // "Salvar chave": the keys window is to be opened, owned by `origem`, inserting a row with
    // these values. The keys window sits above this one, so the program opens it.
    void salvarChaveLidaPedida(TfrmLerPix *origem, const QString &chave, const QString &tipo,
                               const QString &nome, const QString &cidade);
    // Passed up from a QR window this one created: see TfrmGerarQR::salvarChavePedida.
    void salvarChavePedida(TfrmGerarQR *origem, const QString &chave, const QString &tipo,
                           const QString &nome, const QString &cidade);

public slots:
    void mmoCodigoChange();
    void lstCodigosChange(int linha);
    void tblProblemasChange();
    void btnLerClick();
    void btnAbrirImagemClick();
    void btnColarImagemClick();
    void btnCopiarCodigoClick();
    void btnGerarQRClick();
    void btnSalvarChaveClick();
    void btnFecharClick();
    void FormKeyDown(QKeyEvent *event);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void mostrarLeitura();
    void limparLeitura();
    void mostrarVeredito();
    void mostrarProblemas();
    void atualizarBotoes();
    void registrarLeitura(const QString &como);
    bool chaveCadastrada(const QString &chave) const;
    bool lerConteudo(const QMimeData *dados, const QString &origemImagem);
    bool colarPeloTeclado();

    std::optional<pix::LeituraBRCode> FLeitura;
    QStringList FCodigos;
    // While the window itself fills the code box, the change is not the user's.
    bool FPreenchendo = false;
    // The last change to the box inserted more than one character at once: a paste or a drop.
    bool FColou = false;
};

// The reader window opened last; null once it is gone.
extern QPointer<TfrmLerPix> frmLerPix;
