/*
 * Runs the window that reads a Pix code and shows its verdict, fields and problems. Typed text,
 * pictures, files, the clipboard and drops all end up as text in the code box; `mostrarLeitura`
 * parses that box into `FLeitura` and refreshes the labels, the table and the buttons. Those
 * display methods take their data from `FLeitura`, so it has to be set or reset before they run.
 * `FCodigos` holds the codes of a picture that has several, row for row with the list, and
 * `FPreenchendo` keeps the window's own filling of the box from being handled as the user's
 * typing.
 */
#include "reader/unFrmLerPix.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QUrl>

#include <utility>

#include "db/Connection.h"
#include "qrdecode/AbrirImagem.h"
#include "qrdecode/LerQR.h"
#include "qrimage/unFrmGerarQR.h"
#include "reader/classCamposLidos.h"
#include "shell/GuardaHandler.h"
#include "shell/Servicos.h"
#include "shell/classMemoLog.h"
#include "shell/unDtmPrincipal.h"
#include "shell/unFrmMsg.h"
#include "storage/Repositorios.h"
#include "widgets/JanelaAberta.h"
#include "widgets/LembrarFoco.h"

using namespace Qt::StringLiterals;

QPointer<TfrmLerPix> frmLerPix;

namespace {

// Where a position of the code as read lies in the box: the reading leaves out the blanks
// around the code and the line breaks inside it.
qsizetype posicaoNaCaixa(const QString &caixa, qsizetype posicao) {
    // For the box "  AB\nCD" and position 2, the two blanks are skipped, A and B are counted as 0
    // and 1, the line break is passed over and C is found at index 5. A position past the end
    // gives the size of the box.
    qsizetype i = 0;
    while (i < caixa.size() && caixa[i].isSpace())
        ++i;
    for (qsizetype contados = 0; i < caixa.size(); ++i) {
        if (caixa[i] == u'\r' || caixa[i] == u'\n')
            continue;
        if (contados++ == posicao)
            break;
    }
    return i;
}

QString abrirPorDialogo(QWidget *parent) {
    LembrarFoco lembrar;
    return QFileDialog::getOpenFileName(
        parent, u"Abrir imagem com QR Code"_s, QString(),
        u"Imagens (*.png *.jpg *.jpeg *.bmp);;Todos os arquivos (*)"_s);
}

QString contagem(qsizetype n, const QString &um, const QString &varios) {
    return n == 1 ? u"1 "_s + um : QString::number(n) + u' ' + varios;
}

// The verdict in a few words, for the log and the list of a picture's codes.
QString vereditoCurto(const pix::LeituraBRCode &l) {
    // Errors win over warnings: a code with both is invalid.
    if (l.temErros())
        return u"inválido"_s;
    return l.temAvisos() ? u"válido, com avisos"_s : u"válido"_s;
}

// Links to the web are passed over; the result is empty when nothing in the data is a file of this
// computer.
QString primeiroArquivoLocal(const QMimeData *dados) {
    if (dados == nullptr || !dados->hasUrls())
        return {};
    const QList<QUrl> urls = dados->urls();
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return {};
}

// The object a problem points at: the one with its id at its position, anywhere in the tree.
const pix::ObjetoBRCode *objetoEm(const QList<pix::ObjetoBRCode> &objetos, const QString &id,
                                  int posicao) {
    // Goes depth first, each object before its children. Both id and position must match, since an
    // id can occur again inside another object. The pointer returned leads into the caller's list
    // and lasts only as long as that list is left unchanged.
    for (const pix::ObjetoBRCode &o : objetos) {
        if (o.id == id && o.posicao == posicao)
            return &o;
        if (const pix::ObjetoBRCode *filho = objetoEm(o.filhos, id, posicao))
            return filho;
    }
    return nullptr;
}

// The wait cursor while a picture is searched: a large photograph takes a moment.
class CursorDeEspera {
public:
    // Qt stacks override cursors, so each one set needs exactly one restore. The destructor gives
    // it on every way out of the block, and copying is disabled because a copy would restore
    // twice.
    CursorDeEspera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CursorDeEspera() { QApplication::restoreOverrideCursor(); }
    CursorDeEspera(const CursorDeEspera &) = delete;
    CursorDeEspera &operator=(const CursorDeEspera &) = delete;
};

} // namespace

TfrmLerPix::EscolherArquivo TfrmLerPix::escolherArquivoImagem = abrirPorDialogo;

TfrmLerPix::TfrmLerPix(QWidget *owner) : QWidget(owner, Qt::Window) {
    setupUi(this);
    // `close()` also destroys the window, so it has to be created with `new` and no pointer to it
    // may be used after it closes, unless it is a QPointer such as `frmLerPix`.
    setAttribute(Qt::WA_DeleteOnClose);

    QFont fonte(u"Segoe UI"_s);
    fonte.setPixelSize(13);
    setFont(fonte);
    QFont titulo(u"Tahoma"_s);
    titulo.setPixelSize(21);
    lbTitle->setFont(titulo);
    QFont descricao(u"Tahoma"_s);
    descricao.setPixelSize(13);
    lbDesc->setFont(descricao);
    QFont codigo(u"Consolas"_s);
    codigo.setStyleHint(QFont::TypeWriter);
    codigo.setPixelSize(13);
    mmoCodigo->setFont(codigo);
    // A payload has no blanks; without this it would run off the right edge.
    mmoCodigo->setWordWrapMode(QTextOption::WrapAnywhere);
    // Whatever is dropped on the box is read as a whole by the window, never mixed into the
    // text already there.
    mmoCodigo->setAcceptDrops(false);
    // In a scroll area the viewport is the widget under the mouse, so it has to refuse drops as
    // well as the box itself.
    mmoCodigo->viewport()->setAcceptDrops(false);

    tblProblemas->horizontalHeader()->resizeSection(0, 80);
    tblProblemas->horizontalHeader()->resizeSection(1, 60);
    tblProblemas->horizontalHeader()->resizeSection(2, 65);
    pnCodigos->setVisible(false);

    connect(mmoCodigo, &QPlainTextEdit::textChanged, this, &TfrmLerPix::mmoCodigoChange);
    // The document emits `contentsChange` before the box emits `textChanged`, so `FColou` is
    // already up to date when `mmoCodigoChange` reads it. One typed character gives 1 and a
    // deletion gives 0, both false; a pasted code gives its length, hence true.
    connect(mmoCodigo->document(), &QTextDocument::contentsChange, this,
            [this](int, int, int inseridos) { FColou = inseridos > 1; });
    connect(lstCodigos, &QListWidget::currentRowChanged, this, &TfrmLerPix::lstCodigosChange);
    connect(tblProblemas, &QTableWidget::itemSelectionChanged, this,
            &TfrmLerPix::tblProblemasChange);
    connect(btnLer, &QPushButton::clicked, this, &TfrmLerPix::btnLerClick);
    connect(btnAbrirImagem, &QPushButton::clicked, this, &TfrmLerPix::btnAbrirImagemClick);
    connect(btnColarImagem, &QPushButton::clicked, this, &TfrmLerPix::btnColarImagemClick);
    connect(btnCopiarCodigo, &QPushButton::clicked, this, &TfrmLerPix::btnCopiarCodigoClick);
    connect(btnGerarQR, &QPushButton::clicked, this, &TfrmLerPix::btnGerarQRClick);
    connect(btnSalvarChave, &QPushButton::clicked, this, &TfrmLerPix::btnSalvarChaveClick);
    connect(btnFechar, &QPushButton::clicked, this, &TfrmLerPix::btnFecharClick);

    // The window sees keys before its controls: Esc closes it and Ctrl+V takes a picture from
    // any control.
    const auto filhos = findChildren<QWidget *>();
    // Has to come after `setupUi`, which creates the controls. A control added later would need
    // the filter installed on it too, or Esc and Ctrl+V would go past the window there.
    for (QWidget *w : filhos)
        w->installEventFilter(this);

    resize(760, 700);
    frmLerPix = this;
    // Puts the window in its empty state before it appears: neutral verdict, optional rows hidden,
    // buttons off.
    limparLeitura();
    mostrarJanelaAberta(this, owner);
}

TfrmLerPix::~TfrmLerPix() = default;

// --- reading -------------------------------------------------------------------------------

void TfrmLerPix::lerTexto(const QString &texto) {
    // `FCodigos` is emptied before the list, so that a row change signalled by the clearing finds
    // no code in `lstCodigosChange` and cannot put an old one back in the box.
    FCodigos.clear();
    lstCodigos->clear();
    pnCodigos->setVisible(false);
    {
        // Makes `mmoCodigoChange` ignore this change; the reading is done once, by the call below.
        // The flag gets its old value back at the end of the block, even when an exception leaves
        // it.
        const QScopedValueRollback preenchendo(FPreenchendo, true);
        mmoCodigo->setPlainText(texto);
    }
    mostrarLeitura();
}

bool TfrmLerPix::lerImagem(const QImage &imagem, const QString &origem) {
    QStringList codigos;
    {
        // The inner block ends the wait cursor before any message is shown.
        CursorDeEspera espera;
        codigos = qrdecode::lerCodigosQR(imagem);
    }
    // Counted before the blank codes are removed, to choose the right message: a picture with one
    // blank code has 1 found and 0 left, which is not the same as no code at all.
    const qsizetype achados = codigos.size();
    // A code of blanks alone shows nothing and could not be told from no reading at all.
    codigos.removeIf([](const QString &c) { return c.trimmed().isEmpty(); });
    if (codigos.isEmpty()) {
        if (achados > 0)
            mostrarErro(u"O QR Code encontrado %1 não traz texto nenhum."_s.arg(origem));
        else
            mostrarErro(u"Nenhum QR Code foi encontrado %1. Confira se o código aparece inteiro "
                        u"e nítido na imagem."_s.arg(origem));
        return false;
    }

    // Comes before `FCodigos` is filled, because `lerTexto` empties both it and the list.
    lerTexto(codigos.constFirst());
    if (codigos.size() > 1) {
        FCodigos = codigos;
        // The first code is already in the box; without the blocker, making its row current would
        // read it a second time.
        const QSignalBlocker bloqueio(lstCodigos);
        for (qsizetype i = 0; i < codigos.size(); ++i) {
            // This reading serves only the summary in the list. `FLeitura` keeps the first code
            // until the user picks another row.
            const pix::LeituraBRCode l = pix::lerBRCode(codigos[i]);
            QString resumo = l.nome;
            if (!l.valor.isEmpty())
                resumo +=
                    (resumo.isEmpty() ? QString() : u", "_s) + TCamposLidos::valorEmReais(l.valor);
            // With a name and an amount the summary is like "LOJA, R$ 10,00"; with one of them,
            // just that one; with neither, the first 40 characters of the code.
            if (resumo.isEmpty())
                resumo = codigos[i].left(40) + (codigos[i].size() > 40 ? u"…"_s : QString());
            // The list passed as parent adds the item at its end and owns it, so row i stays the
            // code at `FCodigos[i]`. Verdict and summary go in through one `arg` call, so a "%3"
            // inside a name is not taken for a place marker.
            auto *item = new QListWidgetItem(
                u"Código %1 (%2): %3"_s.arg(i + 1).arg(vereditoCurto(l), resumo), lstCodigos);
            item->setToolTip(codigos[i]);
        }
        lstCodigos->setCurrentRow(0);
        pnCodigos->setVisible(true);
        servicos::logAdd(lcInfo,
                         u"%1 encontrados %2"_s.arg(
                             contagem(codigos.size(), u"QR Code"_s, u"QR Codes"_s), origem));
    }
    registrarLeitura(origem);
    return true;
}

bool TfrmLerPix::lerArquivo(const QString &caminho) {
    // Phones store the picture sideways with a note to turn it; the code is read as seen.
    QString motivo;
    const QImage imagem = qrdecode::abrirImagem(caminho, motivo);
    const QString nome = QFileInfo(caminho).fileName();
    if (imagem.isNull()) {
        // Looked at only after opening has failed, to tell a missing file from one that does not
        // open as a picture.
        if (!QFileInfo::exists(caminho))
            mostrarErro(u"O arquivo \"%1\" não foi encontrado."_s.arg(nome));
        else
            mostrarErro(
                u"Não foi possível abrir o arquivo \"%1\" como imagem: %2"_s.arg(nome, motivo));
        return false;
    }
    return lerImagem(imagem, u"no arquivo \"%1\""_s.arg(nome));
}

bool TfrmLerPix::colarImagem() {
    const QMimeData *dados = QGuiApplication::clipboard()->mimeData();
    // Text alone is not accepted here, though `lerConteudo` would read it: this command is for
    // pictures, and the message sends the user to the code box.
    if (dados != nullptr && (dados->hasImage() || !primeiroArquivoLocal(dados).isEmpty()))
        return lerConteudo(dados, u"na imagem colada"_s);
    mostrarErro(u"Não há imagem na área de transferência. Copie a imagem do QR Code; um código "
                u"copiado como texto se cola no quadro do código."_s);
    return false;
}

// A picture, a picture file or a text, in that order of preference.
bool TfrmLerPix::lerConteudo(const QMimeData *dados, const QString &origemImagem) {
    if (dados == nullptr)
        return false;
    // Comes first because copied content can carry a picture and a text together; the text is then
    // ignored, even if the picture holds no QR code.
    if (dados->hasImage())
        return lerImagem(qvariant_cast<QImage>(dados->imageData()), origemImagem);
    const QString arquivo = primeiroArquivoLocal(dados);
    if (!arquivo.isEmpty())
        return lerArquivo(arquivo);
    if (dados->hasText()) {
        lerTexto(dados->text());
        // A text of blanks leaves no reading, so nothing is logged, yet the result is true because
        // the box was replaced.
        if (FLeitura)
            registrarLeitura(QString());
        return true;
    }
    return false;
}

void TfrmLerPix::mostrarLeitura() {
    // The box is the one source of the reading, so what is shown always answers to the text in it,
    // whichever path filled it.
    const QString texto = mmoCodigo->toPlainText();
    if (texto.trimmed().isEmpty()) {
        // Reset first: `limparLeitura` calls display methods that would otherwise show the old
        // reading again.
        FLeitura.reset();
        limparLeitura();
        return;
    }
    FLeitura = pix::lerBRCode(texto);
    const TCamposLidos campos = TCamposLidos::de(*FLeitura);
    const QList<QPair<QLineEdit *, QString>> valores = {{edtChave, campos.chave},
                                                        {edtTipoChave, campos.tipoChave},
                                                        {edtNome, campos.nome},
                                                        {edtCidade, campos.cidade},
                                                        {edtValor, campos.valor},
                                                        {edtIdentificador, campos.identificador},
                                                        {edtTipoCodigo, campos.tipoCodigo},
                                                        {edtUrl, campos.url},
                                                        {edtUrlRecorrencia, campos.urlRecorrencia},
                                                        {edtSaque, campos.saque},
                                                        {edtVersaoBRCode, campos.versaoBRCode}};
    for (const auto &[campo, valor] : valores) {
        campo->setText(valor);
        // `setText` leaves the cursor at the end, which would show only the tail of a value longer
        // than its field, such as a URL.
        campo->setCursorPosition(0);
    }
    // Without a key, `TCamposLidos::de` leaves the kind empty, so the whole row goes.
    layCampos->setRowVisible(edtTipoChave, !FLeitura->chave.isEmpty());
    layCampos->setRowVisible(edtUrl, !campos.url.isEmpty());
    layCampos->setRowVisible(edtUrlRecorrencia, !campos.urlRecorrencia.isEmpty());
    layCampos->setRowVisible(edtSaque, !campos.saque.isEmpty());
    layCampos->setRowVisible(edtVersaoBRCode, !campos.versaoBRCode.isEmpty());
    mostrarVeredito();
    mostrarProblemas();
    atualizarBotoes();
}

void TfrmLerPix::limparLeitura() {
    for (QLineEdit *campo : {edtChave, edtTipoChave, edtNome, edtCidade, edtValor, edtIdentificador,
                             edtTipoCodigo, edtUrl, edtUrlRecorrencia, edtSaque, edtVersaoBRCode})
        campo->clear();
    for (QLineEdit *opcional : {edtUrl, edtUrlRecorrencia, edtSaque, edtVersaoBRCode})
        layCampos->setRowVisible(opcional, false);
    mostrarVeredito();
    mostrarProblemas();
    atualizarBotoes();
}

void TfrmLerPix::mostrarVeredito() {
    QString texto;
    QString cores;
    if (!FLeitura) {
        texto = u"Cole um código Pix, abra uma imagem ou arraste um arquivo para esta janela."_s;
        cores = u"background-color: rgb(242,242,242); color: rgb(90,90,90); "
                u"border: 1px solid rgb(210,210,210); font-weight: normal;"_s;
    } else {
        qsizetype erros = 0, avisos = 0;
        // The conditional yields the counter itself, so one expression increments either of them.
        // Whatever is not an error counts as a warning.
        for (const pix::ProblemaBRCode &p : FLeitura->problemas)
            ++(p.gravidade == pix::Gravidade::Erro ? erros : avisos);
        // One error is enough to make the code invalid whatever the warnings; with 1 error and 2
        // warnings the text ends in "(1 erro e 2 avisos)".
        if (erros > 0) {
            texto = u"Código inválido — os bancos vão recusar este código (%1)."_s.arg(
                avisos > 0 ? contagem(erros, u"erro"_s, u"erros"_s) + u" e "_s +
                                 contagem(avisos, u"aviso"_s, u"avisos"_s)
                           : contagem(erros, u"erro"_s, u"erros"_s));
            cores = u"background-color: rgb(255,228,228); color: rgb(170,0,0); "
                    u"border: 1px solid rgb(220,120,120); font-weight: bold;"_s;
        } else if (avisos > 0) {
            texto = u"Válido, com avisos — os bancos aceitam, mas alguns podem recusar ou "
                    u"mostrar dados errados (%1)."_s.arg(contagem(avisos, u"aviso"_s, u"avisos"_s));
            cores = u"background-color: rgb(255,243,205); color: rgb(135,80,0); "
                    u"border: 1px solid rgb(225,175,60); font-weight: bold;"_s;
        } else {
            texto = u"Código válido — nenhum problema encontrado."_s;
            cores = u"background-color: rgb(222,245,222); color: rgb(0,105,0); "
                    u"border: 1px solid rgb(110,185,110); font-weight: bold;"_s;
        }
    }
    lbVeredito->setText(texto);
    // The selector names the label, so border and padding apply to it alone and are not passed on
    // to other widgets, such as its tooltip.
    lbVeredito->setStyleSheet(u"QLabel#lbVeredito { "_s + cores +
                              u" border-radius: 4px; padding: 6px; }"_s);
}

void TfrmLerPix::mostrarProblemas() {
    // Keeps `tblProblemasChange` from running while the rows are being replaced. Since it does not
    // run, the mark in the code box has to be removed by hand below.
    const QSignalBlocker bloqueio(tblProblemas);
    tblProblemas->clearContents();
    mmoCodigo->setExtraSelections({});
    const QList<pix::ProblemaBRCode> problemas =
        FLeitura ? FLeitura->problemas : QList<pix::ProblemaBRCode>();
    // The rows must exist before they are filled, as `setItem` cannot place an item outside the
    // table. Row i is problem i of the reading, which `tblProblemasChange` relies on to find it
    // again.
    tblProblemas->setRowCount(int(problemas.size()));
    for (int i = 0; i < problemas.size(); ++i) {
        const pix::ProblemaBRCode &p = problemas[i];
        const bool erro = p.gravidade == pix::Gravidade::Erro;
        auto *gravidade = new QTableWidgetItem(erro ? u"Erro"_s : u"Aviso"_s);
        gravidade->setForeground(erro ? QColor(170, 0, 0) : QColor(135, 80, 0));
        QFont negrito = tblProblemas->font();
        negrito.setBold(true);
        gravidade->setFont(negrito);
        tblProblemas->setItem(i, 0, gravidade);
        tblProblemas->setItem(
            i, 1, new QTableWidgetItem(p.objeto.isEmpty() ? u"texto todo"_s : p.objeto));
        // Counted from 1, as people count the characters of a text.
        tblProblemas->setItem(
            i, 2, new QTableWidgetItem(p.posicao < 0 ? u"—"_s : QString::number(p.posicao + 1)));
        tblProblemas->setItem(i, 3, new QTableWidgetItem(p.mensagem));
    }
    tblProblemas->resizeRowsToContents();
    if (!FLeitura)
        lbProblemas->setText(u"P&roblemas encontrados"_s);
    else if (problemas.isEmpty())
        lbProblemas->setText(u"P&roblemas encontrados: nenhum"_s);
    else
        lbProblemas->setText(u"P&roblemas encontrados (%1)"_s.arg(problemas.size()));
}

// Queries the database on each call and dereferences the data module and its connection without a
// test: callers need both to exist.
bool TfrmLerPix::chaveCadastrada(const QString &chave) const {
    // Compared as the QR window's "Salvar Chave" compares: trimmed, without regard to case.
    return storage::RepositorioChaves(*dtmPrincipal->fdConnection).existe(chave);
}

void TfrmLerPix::atualizarBotoes() {
    const bool temCodigo = FLeitura.has_value();
    // True only when there is a reading, so the expressions that test it first may dereference
    // `FLeitura`.
    const bool temChave = temCodigo && !FLeitura->chave.trimmed().isEmpty();
    btnCopiarCodigo->setEnabled(temCodigo);
    btnGerarQR->setEnabled(temChave);
    const bool bancoAberto =
        dtmPrincipal && dtmPrincipal->fdConnection && dtmPrincipal->fdConnection->isOpen();
    // The order of the tests matters: `bancoAberto` comes before `chaveCadastrada`, which needs
    // the connection. The button shows only for a valid, non-dynamic code whose key is not stored
    // yet.
    btnSalvarChave->setVisible(temChave && FLeitura->valido() && !FLeitura->dinamico &&
                               bancoAberto && !chaveCadastrada(FLeitura->chave));
}

void TfrmLerPix::registrarLeitura(const QString &como) {
    if (!FLeitura)
        return;
    const QString veredito = vereditoCurto(*FLeitura);
    // Same precedence as `vereditoCurto`, so colour and words agree.
    const TLogColor cor = FLeitura->temErros()    ? lcErro
                          : FLeitura->temAvisos() ? lcAlerta
                                                  : lcSucesso;
    servicos::logAdd(cor,
                     (como.isEmpty() ? u"Leu um código Pix"_s : u"Leu um código Pix "_s + como) +
                         u": "_s + veredito);
}

// --- handlers ------------------------------------------------------------------------------

void TfrmLerPix::mmoCodigoChange() {
    // The window is filling the box itself, and whoever set the flag calls `mostrarLeitura`
    // afterwards.
    if (FPreenchendo)
        return;
    comRelatorioDeErro([this] {
        // Taken and cleared in one step, so a paste is logged once. Typed characters refresh the
        // reading each time but are not logged.
        const bool colou = std::exchange(FColou, false);
        // The box no longer holds the code picked from the picture's list.
        const int linha = lstCodigos->currentRow();
        // After an edit the row no longer stands for the box. Deselecting it also lets a click on
        // that same row count as a change, which brings the original code back.
        if (linha >= 0 && FCodigos.value(linha) != mmoCodigo->toPlainText()) {
            const QSignalBlocker bloqueio(lstCodigos);
            lstCodigos->setCurrentRow(-1);
        }
        mostrarLeitura();
        if (colou)
            registrarLeitura(u"colado"_s);
    });
}

void TfrmLerPix::lstCodigosChange(int linha) {
    // Row -1 means that nothing is selected, and then the box keeps its text.
    if (linha < 0 || linha >= FCodigos.size())
        return;
    comRelatorioDeErro([this, linha] {
        {
            const QScopedValueRollback preenchendo(FPreenchendo, true);
            mmoCodigo->setPlainText(FCodigos[linha]);
        }
        mostrarLeitura();
    });
}

void TfrmLerPix::tblProblemasChange() {
    // The problem picked is marked in the code box, where it lies.
    QList<QTextEdit::ExtraSelection> marcas;
    const int linha = tblProblemas->currentRow();
    // The current row can remain after the selection is gone, so both are checked; with nothing
    // selected the mark is removed.
    const QList<QTableWidgetItem *> selecionados = tblProblemas->selectedItems();
    if (FLeitura && !selecionados.isEmpty() && linha >= 0 && linha < FLeitura->problemas.size()) {
        const pix::ProblemaBRCode &p = FLeitura->problemas[linha];
        if (p.posicao >= 0) {
            const QString texto = mmoCodigo->toPlainText();
            // Takes the last part of a dotted path: "26.01" gives "01", and "54" stays "54".
            const QString id = p.objeto.section(u'.', -1);
            const pix::ObjetoBRCode *o = objetoEm(FLeitura->objetos, id, p.posicao);
            // Marks the whole raw text of the object, or two characters when no object matches the
            // problem.
            const qsizetype tamanho = o ? o->bruto.size() : 2;
            QTextEdit::ExtraSelection marca;
            marca.cursor = QTextCursor(mmoCodigo->document());
            marca.cursor.setPosition(int(posicaoNaCaixa(texto, p.posicao)));
            // The end is mapped by itself, so a line break inside the object is covered: in
            // "AB\nCD", position 1 with length 2 goes from index 1 to 4. At least one character is
            // marked, unless the text ends there.
            marca.cursor.setPosition(
                int(posicaoNaCaixa(texto, p.posicao + qMax<qsizetype>(tamanho, 1))),
                QTextCursor::KeepAnchor);
            marca.format.setBackground(QColor(255, 230, 120));
            marcas << marca;
        }
    }
    // Replaces the earlier mark, and an empty list just removes it. Extra selections do not change
    // the document, so no new reading starts.
    mmoCodigo->setExtraSelections(marcas);
}

void TfrmLerPix::btnLerClick() {
    comRelatorioDeErro([this] {
        if (mmoCodigo->toPlainText().trimmed().isEmpty()) {
            mostrarErro(u"Cole ou digite um código Pix no quadro, ou abra uma imagem com o QR "
                        u"Code."_s);
            mmoCodigo->setFocus();
            return;
        }
        // The box is already read at each change; pressing the button reads it again and adds the
        // line in the log.
        mostrarLeitura();
        registrarLeitura(QString());
    });
}

void TfrmLerPix::btnAbrirImagemClick() {
    comRelatorioDeErro([this] {
        // Called through the replaceable function; an empty name means that the user cancelled.
        const QString arquivo = escolherArquivoImagem(this);
        if (!arquivo.isEmpty())
            lerArquivo(arquivo);
    });
}

void TfrmLerPix::btnColarImagemClick() {
    comRelatorioDeErro([this] { colarImagem(); });
}

void TfrmLerPix::btnCopiarCodigoClick() {
    comRelatorioDeErro([this] {
        if (!FLeitura)
            return;
        // Copies the text kept in the reading, not the contents of the box.
        QGuiApplication::clipboard()->setText(FLeitura->texto);
        servicos::logAdd(lcSucesso, u"Código Pix copiado"_s);
    });
}

void TfrmLerPix::btnGerarQRClick() {
    comRelatorioDeErro([this] {
        if (!FLeitura || FLeitura->chave.trimmed().isEmpty())
            return;
        // A copy, so the values stay the same while the other window opens, even if `FLeitura` is
        // replaced.
        const pix::LeituraBRCode l = *FLeitura;
        bool numero = false;
        const double valor = l.valor.toDouble(&numero);
        // Its "Salvar Chave" asks for a keys window, which only the program may open.
        auto *qr = TfrmGerarQR::abrir(this, this, &TfrmLerPix::salvarChavePedida);
        // The fields are someone else's: remembered, they would start the next QR window
        // with a stranger's key.
        qr->gGuardarCampos = false;
        qr->gerarViaDados(numero ? valor : 0, l.chave, l.tipoChave, l.identificador, l.nome,
                          l.cidade);
        servicos::logAdd(lcSucesso, u"QR Pix igual ao código lido, para a chave "_s + l.chave);
    });
}

void TfrmLerPix::btnSalvarChaveClick() {
    comRelatorioDeErro([this] {
        if (!FLeitura || FLeitura->chave.trimmed().isEmpty())
            return;
        // Asked again because the key may have been stored since the button was last updated;
        // `atualizarBotoes` then hides the button.
        if (chaveCadastrada(FLeitura->chave)) {
            mostrarErro(u"Esta chave Pix já está cadastrada"_s);
            atualizarBotoes();
            return;
        }
        // The keys window sits above this one: whoever placed this window opens it.
        const pix::LeituraBRCode l = *FLeitura;
        // The strings go by reference, so they come from the local copy: a slot that makes this
        // window read another code does not change them halfway.
        emit salvarChaveLidaPedida(this, l.chave, l.tipoChave, l.nome, l.cidade);
    });
}

void TfrmLerPix::btnFecharClick() {
    close();
}

// `eventFilter` passes Esc on to this method from any control of the window.
void TfrmLerPix::FormKeyDown(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
    }
}

// Ctrl+V: in the code box a text is pasted as usual; a picture, or a picture file copied in
// a file manager, is read wherever the focus is; outside the box a text replaces the code.
bool TfrmLerPix::colarPeloTeclado() {
    const QMimeData *dados = QGuiApplication::clipboard()->mimeData();
    if (dados == nullptr)
        return false;
    const bool temArquivo = !primeiroArquivoLocal(dados).isEmpty();
    const bool naCaixa = mmoCodigo->hasFocus();
    // False leaves the key to the control. With a picture and a text on the clipboard, the box
    // pastes the text, while with the focus elsewhere the picture is read.
    if (naCaixa && !temArquivo && (dados->hasText() || !dados->hasImage()))
        return false;
    if (!dados->hasImage() && !temArquivo && !dados->hasText())
        return false;
    comRelatorioDeErro([&] {
        if (dados->hasImage() || temArquivo)
            lerConteudo(dados, u"na imagem colada"_s);
        else
            lerConteudo(dados, QString());
    });
    // True even when no QR code was found: the key has been dealt with, and the control must not
    // paste as well.
    return true;
}

// --- events --------------------------------------------------------------------------------

void TfrmLerPix::dragEnterEvent(QDragEnterEvent *event) {
    const QMimeData *dados = event->mimeData();
    // Qt sends no drop unless the entry is accepted. Any link passes here; `dropEvent` sorts out
    // which ones are local files.
    if (dados->hasUrls() || dados->hasImage() || dados->hasText())
        event->acceptProposedAction();
}

void TfrmLerPix::dropEvent(QDropEvent *event) {
    const QMimeData *dados = event->mimeData();
    event->acceptProposedAction();
    comRelatorioDeErro([&] {
        if (dados->hasImage() || !primeiroArquivoLocal(dados).isEmpty()) {
            lerConteudo(dados, u"na imagem arrastada"_s);
        } else if (dados->hasText()) {
            // Does not go through `lerConteudo`, so that the log can say the text was dragged.
            lerTexto(dados->text());
            registrarLeitura(u"arrastado"_s);
        } else {
            mostrarErro(u"Arraste um arquivo de imagem do computador, uma imagem ou o texto de "
                        u"um código Pix."_s);
        }
    });
}

// The event comes both when the window gains activation and when it loses it; the buttons are
// updated only on the gain.
void TfrmLerPix::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Back from a keys window that may have stored the key: "Salvar chave" goes.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        comRelatorioDeErro([this] { atualizarBotoes(); });
}

bool TfrmLerPix::eventFilter(QObject *watched, QEvent *event) {
    // A child that is a window of its own keeps its keys, so Esc there does not close this one.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this) {
        auto *tecla = static_cast<QKeyEvent *>(event);
        if (tecla->key() == Qt::Key_Escape) {
            FormKeyDown(tecla);
            return true;
        }
        // When `colarPeloTeclado` returns false the event goes on, and the code box does its usual
        // paste.
        if (tecla->matches(QKeySequence::Paste) && colarPeloTeclado())
            return true;
    }
    return QWidget::eventFilter(watched, event);
}
