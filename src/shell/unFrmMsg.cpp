/*
 * Shows the program's messages and gives back how the user closed them. The module functions near
 * the end pick a message kind and hand it to the installed presenter; with none installed, they
 * build a TfrmMsg on the stack, fill it, and run it modally. Error reports use a plain message box
 * in place of that window. Tips first consult a text store of id=true or id=false lines, which
 * decides whether they appear and which the window's check box rewrites. The window must be filled
 * before it runs, because filling it sets the picture, the buttons and the automatic close.
 */
#include "unFrmMsg.h"
#include "db/Error.h"
#include "shell/MessagePresenter.h"
#include "shell/Servicos.h"
#include "shell/classTextoArquivo.h"
#include "widgets/Centralizar.h"
#include "widgets/LembrarFoco.h"

#include "platform/AppData.h"
#include "platform/Arquivos.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QScrollBar>
#include <QStringConverter>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Null means that real windows are shown. The pointer is borrowed: nothing here deletes the
// presenter, so it must outlive its installation.
MessagePresenter *g_presenter = nullptr;

// Title for a message kind. Kinds outside 1 to 6 give an empty string, which exibirMensagem takes
// as "keep the present title".
QString legendaTipo(int tipoMSG) {
    switch (tipoMSG) {
    case 1:
        return u"Informação"_s;
    case 2:
        return u"Erro"_s;
    case 3:
        return u"Aviso"_s;
    case 4:
        return u"Pergunta"_s;
    case 5:
        return u"Dica"_s;
    case 6:
        return u"Ajuda"_s;
    default:
        return {};
    }
}

// The text is stored as UTF-8, which is how mostrarRelatorioErro reads what() back. The single
// arg() call fills the three places in one pass, so a path that itself contains "%3" is left
// intact.
[[noreturn]] void erroArquivo(const QString &acao, const QString &caminho, const QString &motivo) {
    throw std::runtime_error(
        u"Não foi possível %1 o arquivo %2: %3"_s.arg(acao, caminho, motivo).toStdString());
}

// The tip store as lines; a missing file is an empty store.
QStringList lerTipFile(const QString &caminho) {
    QFile f(caminho);
    if (!f.exists())
        return {};
    if (!f.open(QIODevice::ReadOnly))
        erroArquivo(u"ler"_s, caminho, platform::motivoDaFalhaAoLer(caminho));
    // Hand-editable like the other text files: a byte-order mark decides the encoding.
    QStringList linhas = textoDoArquivo(f.readAll()).split(u'\n');
    // With "a=true\r\nb=false\r\n" the split gives "a=true\r", "b=false\r" and an empty tail; the
    // carriage returns go here and the tail below, leaving two lines. An empty file ends as an
    // empty list in the same way.
    for (QString &l : linhas)
        if (l.endsWith(u'\r'))
            l.chop(1);
    // The last line break leaves an empty tail that is not a line of the file.
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}

// Index of the line "id=…", comparing identifiers without regard to letter case; -1 if none.
qsizetype linhaDoTip(const QStringList &linhas, const QString &id) {
    // Only the text before the first '=' is compared, so "Intro=true" is found by "intro", and
    // lines without '=' are passed over. With duplicate lines the first one counts, both for
    // reading and for updating.
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const qsizetype eq = linhas[i].indexOf(u'=');
        if (eq >= 0 && QStringView(linhas[i]).left(eq).compare(id, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pictures

QPixmap TfrmMsg::desenharFiguraTipo(int tipoMSG) {
    // Coordinates are absolute within the 80 by 80 picture. A kind outside 1 to 6 leaves it fully
    // transparent.
    QPixmap pm(80, 80);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF disco(4, 4, 72, 72);
    // Leaves the painter without a pen, which the information picture relies on to draw its dot
    // and stem without an outline.
    auto circulo = [&](const QColor &c) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(disco);
    };
    // The hook is a stroked curve ending at y 50, reaching 54 with its round cap. The dot, centred
    // at 62 with radius 5, starts at 57, so a gap of 3 keeps the two apart.
    auto interrogacao = [&](const QColor &c) {
        QPainterPath arco;
        arco.moveTo(29, 31);
        arco.cubicTo(29, 18, 51, 16, 51, 30);
        arco.cubicTo(51, 40, 40, 40, 40, 50);
        p.setPen(QPen(c, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arco);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(40, 62), 5, 5);
    };
    switch (tipoMSG) {
    case 1: // information: a white "i" on blue
        circulo(QColor(0, 120, 215));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(40, 22), 5.5, 5.5);
        p.drawRoundedRect(QRectF(35, 33, 10, 31), 3, 3);
        break;
    case 2: { // error: a white cross on red
        circulo(QColor(220, 40, 40));
        p.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(27, 27), QPointF(53, 53));
        p.drawLine(QPointF(53, 27), QPointF(27, 53));
        break;
    }
    case 3: { // warning: a dark "!" in an amber triangle
        QPainterPath tri;
        tri.moveTo(40, 6);
        tri.lineTo(76, 72);
        tri.lineTo(4, 72);
        tri.closeSubpath();
        p.setPen(QPen(QColor(230, 150, 0), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(255, 193, 7));
        p.drawPath(tri);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 60, 60));
        p.drawRoundedRect(QRectF(36, 27, 8, 28), 3, 3);
        p.drawEllipse(QPointF(40, 63), 4.5, 4.5);
        break;
    }
    case 4: // question: a white "?" on teal
        circulo(QColor(0, 150, 136));
        interrogacao(Qt::white);
        break;
    case 5: { // tip: a light bulb
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 214, 0));
        p.drawEllipse(QRectF(16, 6, 48, 48));
        // The neck starts at y 44, inside the bulb that reaches down to 54, so the two yellow
        // shapes join without a seam. The grey pieces below are 24, 20 and 12 wide, all centred on
        // x 40.
        p.drawRect(QRectF(29, 44, 22, 12));
        p.setBrush(QColor(120, 120, 120));
        p.drawRoundedRect(QRectF(28, 58, 24, 6), 2, 2);
        p.drawRoundedRect(QRectF(30, 66, 20, 6), 2, 2);
        p.drawRoundedRect(QRectF(34, 73, 12, 4), 2, 2);
        p.setPen(QPen(QColor(255, 255, 255, 200), 4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: this
        // runs from 100 to 170 degrees, a highlight at the upper left of the bulb.
        p.drawArc(QRectF(24, 14, 32, 32), 100 * 16, 70 * 16);
        break;
    }
    case 6: // help: a purple "?" in a purple ring
        p.setPen(QPen(QColor(103, 58, 183), 6));
        p.setBrush(QColor(237, 231, 246));
        p.drawEllipse(QRectF(7, 7, 66, 66));
        interrogacao(QColor(103, 58, 183));
        break;
    default:
        break;
    }
    return pm;
}

QIcon TfrmMsg::desenharIconeOk() {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 128, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(3, 10), QPointF(8, 15), QPointF(17, 4)}));
    return QIcon(pm);
}

QIcon TfrmMsg::desenharIconeCancelar() {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(16, 16));
    p.drawLine(QPointF(16, 4), QPointF(4, 16));
    return QIcon(pm);
}

// ---------------------------------------------------------------------------------------------
// Window

TfrmMsg::TfrmMsg(QWidget *parent)
    : QDialog(parent), tmFechar(new QTimer(this)), tmTopo(new QTimer(this)) {
    setupUi(this);
    // Its own top-level window with a taskbar button, never hidden with the main window, and
    // kept above the others so that a message is not lost behind a window that comes up later.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    setSizeGripEnabled(false);

    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // The scroll area and its content are not filled, so the white of the window shows through
    // them.
    sbMsg->viewport()->setAutoFillBackground(false);
    sbConteudo->setAutoFillBackground(false);
    pnTopo->setStyleSheet(u"background-color: rgb(233,233,233);"_s);
    pnLinha->setStyleSheet(u"background-color: rgb(192,192,192);"_s);

    QFont fonteMsg(u"Tahoma"_s);
    fonteMsg.setPixelSize(16);
    lbMsg->setFont(fonteMsg);
    QPalette palMsg = lbMsg->palette();
    palMsg.setColor(QPalette::WindowText, QColor(96, 96, 96));
    lbMsg->setPalette(palMsg);

    QFont fonteBotao(u"Tahoma"_s);
    fonteBotao.setPixelSize(15);
    // Neither button may be the dialog's default, because Enter is decided in keyPressEvent: it
    // closes a plain message with 1 and leaves a question open.
    for (QPushButton *b : {btnOk, btnCancelar}) {
        b->setFont(fonteBotao);
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    btnOk->setIcon(desenharIconeOk());
    btnCancelar->setIcon(desenharIconeCancelar());

    // Appended in kind order, since exibirMensagem finds the picture at kind minus 1.
    for (int k = 1; k <= 6; ++k)
        imgs.append(desenharFiguraTipo(k));

    sbMsg->setFocusPolicy(Qt::StrongFocus);
    // Without this attribute the label gets no hover events, one of the two kinds on which
    // eventFilter moves the focus to the text.
    lbMsg->setAttribute(Qt::WA_Hover);
    lbMsg->installEventFilter(this);
    sbMsg->viewport()->installEventFilter(this);

    connect(btnOk, &QPushButton::clicked, this, &TfrmMsg::btnOkClick);
    connect(btnCancelar, &QPushButton::clicked, this, &TfrmMsg::btnCancelarClick);
    connect(ckbHide, &QCheckBox::clicked, this, &TfrmMsg::ckbHideClick);

    // Repeats by itself, so tmFecharTimer has to stop it.
    tmFechar->setSingleShot(false);
    connect(tmFechar, &QTimer::timeout, this, &TfrmMsg::tmFecharTimer);
    tmTopo->setSingleShot(true);
    connect(tmTopo, &QTimer::timeout, this, &TfrmMsg::tmTopoTimer);
    // Counts from construction, not from the moment the window appears, so tmTopoTimer must cope
    // with a window that is not visible yet.
    tmTopo->start(1000);
}

TfrmMsg::~TfrmMsg() = default;

// Fills the window for one message without showing it. The check box is hidden here, so showTip
// has to call this first and reveal the box afterwards.
void TfrmMsg::exibirMensagem(const QString &texto, int tipoMSG, int tempoSeg) {
    ckbHide->setVisible(false);

    const QString legenda = legendaTipo(tipoMSG);
    if (!legenda.isEmpty())
        setWindowTitle(legenda);

    // Callers write line breaks as backslash + n, in either case.
    QString msg = texto;
    msg.replace(u"\\n"_s, u"\n"_s, Qt::CaseInsensitive);

    imgTipo->clear();
    if (tipoMSG >= 1 && tipoMSG <= imgs.size())
        imgTipo->setPixmap(imgs.at(tipoMSG - 1));

    // Whether this button is hidden is also how keyPressEvent tells a plain message from a
    // question, so it must stay visible for kind 4 alone.
    btnCancelar->setVisible(true);
    if (tipoMSG == 4) {
        btnOk->setText(u"&Sim"_s);
        btnCancelar->setText(u"&Não"_s);
    } else {
        btnOk->setText(u"Ok"_s);
        btnCancelar->setVisible(false);
    }

    lbMsg->setText(msg);

    // Zero or less means no automatic close; 5 gives 5000 ms. A question that runs out of time
    // ends with 7, the same result as pressing "Não".
    if (tempoSeg > 0)
        tmFechar->start(tempoSeg * 1000);
}

// No separator is added, so the data folder's path must already end in one.
QString TfrmMsg::tipFilePath() {
    return platform::appData().path + u"tipfile.txt"_s;
}

bool TfrmMsg::tipSilenciada(const QString &id) {
    const QStringList linhas = lerTipFile(tipFilePath());
    const qsizetype i = linhaDoTip(linhas, id);
    if (i < 0)
        return false;
    // Only the exact lower-case text "true" silences a tip; another value, or even a trailing
    // space, lets it show.
    return QStringView(linhas[i]).mid(linhas[i].indexOf(u'=') + 1) == u"true";
}

// Returns false with the window untouched when the tip is silenced, and the caller must then not
// run it. Tips are given no automatic close.
bool TfrmMsg::showTip(const QString &id, const QString &texto, int tipoMSG) {
    if (tipSilenciada(id))
        return false;
    exibirMensagem(texto, tipoMSG, 0);
    gTipID = id;
    // Setting the state from code does not emit clicked, the signal ckbHideClick is connected to,
    // so preparing the window never writes to the store.
    ckbHide->setChecked(false);
    ckbHide->setVisible(true);
    return true;
}

// Mind the direction of the flag: naoexibir false writes "true", which tipSilenciada reads as
// silenced, and naoexibir true writes "false", which lets the tip show again. The other lines of
// the store are kept in their order.
void TfrmMsg::updateTip(const QString &id, bool naoexibir) {
    const QString caminho = tipFilePath();
    QStringList linhas = lerTipFile(caminho);
    const QString linha = id + u'=' + (naoexibir ? u"false"_s : u"true"_s);
    const qsizetype i = linhaDoTip(linhas, id);
    if (i >= 0)
        linhas[i] = linha;
    else
        linhas.append(linha);

    // Written whole to a temporary file and renamed, so a failed write never leaves a
    // truncated store behind.
    QSaveFile f(caminho);
    // Unbuffered: QSaveFile::commit() misses a write that fails while it flushes its buffer (a
    // full disk) and would put a short file in place; unbuffered, every failed write is seen.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        erroArquivo(u"gravar"_s, caminho,
                    platform::motivoDaFalhaAoGravar(caminho, f.errorString()));
    // The store is always written back as UTF-8 with plain line feeds, whatever encoding or line
    // breaks it was read with.
    const QByteArray dados = (linhas.join(u'\n') + u'\n').toUtf8();
    // A short write skips commit(), and the uncommitted QSaveFile then drops its temporary file,
    // leaving the old store in place.
    if (f.write(dados) != dados.size() || !f.commit())
        erroArquivo(u"gravar"_s, caminho,
                    platform::motivoDaFalhaAoGravar(caminho, f.errorString()));
}

void TfrmMsg::btnOkClick() {
    done(6);
}

void TfrmMsg::btnCancelarClick() {
    done(7);
}

// Saved at the click, whichever way the window is closed later. The negation matches updateTip's
// flag: a ticked box stores "true", silencing the tip.
void TfrmMsg::ckbHideClick(bool checked) {
    updateTip(gTipID, !checked);
}

void TfrmMsg::tmFecharTimer() {
    tmFechar->stop();
    done(7);
}

void TfrmMsg::tmTopoTimer() {
    // Changing the widget's flags would re-create (and hide) a visible window; the platform
    // window takes the topmost state as it is.
    if (QWindow *w = windowHandle()) {
        w->setFlags(w->flags() | Qt::WindowStaysOnTopHint);
    } else {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    // A window not yet on screen only gets the flag; showEvent raises and activates it when it
    // appears.
    if (isVisible()) {
        raise();
        activateWindow();
    }
}

// QDialog turns the title bar's close button into a call to reject(), whose own version would end
// with 0.
void TfrmMsg::reject() {
    done(2);
}

void TfrmMsg::keyPressEvent(QKeyEvent *e) {
    switch (e->key()) {
    case Qt::Key_Escape:
        done(2);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A question must be answered with one of its buttons.
        if (btnCancelar->isHidden())
            done(1);
        // Enter stops here even when a question ignores it; passed on, QDialog could look for a
        // default button to press.
        e->accept();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

// The height is applied before centring, so that the position is worked out for the final size.
void TfrmMsg::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    if (gAltura != 0)
        resize(width(), gAltura);
    centralizarNaTela(this);
    QCoreApplication::processEvents();
    raise();
    activateWindow();
}

bool TfrmMsg::eventFilter(QObject *obj, QEvent *e) {
    if (obj == lbMsg && (e->type() == QEvent::Enter || e->type() == QEvent::HoverEnter)) {
        // With the focus on the scroll area, the arrow and page keys scroll a long text as soon as
        // the mouse is over it.
        sbMsg->setFocus();
    } else if (e->type() == QEvent::Wheel) {
        auto *we = static_cast<QWheelEvent *>(e);
        QScrollBar *sb = sbMsg->verticalScrollBar();
        // One ordinary wheel notch is 120, so it moves the text by 12: from 50 a notch up goes to
        // 38, and from 5 it stops at 0. Returning true keeps the scroll area from scrolling a
        // second time.
        sb->setValue(std::clamp(sb->value() - we->angleDelta().y() / 10, 0, sb->maximum()));
        we->accept();
        return true;
    }
    return QDialog::eventFilter(obj, e);
}

// ---------------------------------------------------------------------------------------------
// Presenter and module functions

MessagePresenter *setMessagePresenter(MessagePresenter *p) {
    MessagePresenter *anterior = g_presenter;
    g_presenter = p;
    return anterior;
}

MessagePresenter *messagePresenter() {
    return g_presenter;
}

namespace {

// Blocks until the message is closed. A presenter's return value goes to the caller as if it were
// the window's result, so it must use the same codes: perguntar's callers look for 6.
int exibir(int kind, const QString &texto, int tempoSeg, int altura) {
    if (g_presenter)
        return g_presenter->present(MsgRequest{kind, texto, tempoSeg, altura, {}});
    // Declared first so that it gives the focus back after the window is gone.
    LembrarFoco lembrar;
    TfrmMsg frm;
    if (altura != 0)
        frm.gAltura = altura;
    frm.exibirMensagem(texto, kind, tempoSeg);
    return frm.exec();
}

} // namespace

void mostrarInformacao(const QString &texto, int tempoSeg) {
    exibir(1, texto, tempoSeg, 0);
}

void mostrarErro(const QString &texto, int tempoSeg) {
    exibir(2, texto, tempoSeg, 0);
}

void mostrarAviso(const QString &texto, int tempoSeg) {
    exibir(3, texto, tempoSeg, 0);
}

int perguntar(const QString &texto, int tempoSeg) {
    return exibir(4, texto, tempoSeg, 0);
}

void mostrarAjuda(const QString &texto, int tempoSeg, int altura) {
    exibir(6, texto, tempoSeg, altura);
}

void mostrarDica(const QString &id, const QString &texto, int altura) {
    if (g_presenter) {
        // A silenced tip is withheld from the presenter too, just as showTip withholds it from the
        // window.
        if (!TfrmMsg::tipSilenciada(id))
            g_presenter->present(MsgRequest{5, texto, 0, altura, id});
        return;
    }
    LembrarFoco lembrar;
    TfrmMsg frm;
    if (frm.showTip(id, texto, 5)) {
        // 0 would squash the window; it keeps the designed height instead.
        if (altura > 0)
            frm.gAltura = altura;
        frm.exec();
    }
}

namespace {

// The detail of an error shown to the user, for whoever needs to know more.
void registrarDetalhe(const QString &texto, const QString &detalhe) {
    if (!detalhe.trimmed().isEmpty() && detalhe != texto)
        servicos::logAdd(lcErro, u"Detalhe do erro: "_s + detalhe);
}

} // namespace

void mostrarRelatorioErro(const QString &texto) {
    if (g_presenter) {
        // Kind 0, which no window kind uses, tells the presenter that this is an error report.
        g_presenter->present(MsgRequest{0, texto, 0, 0, {}});
        return;
    }
    QString titulo = QGuiApplication::applicationDisplayName();
    if (titulo.isEmpty())
        titulo = u"Erro"_s;
    LembrarFoco lembrar;
    QMessageBox box(QMessageBox::Critical, titulo, texto, QMessageBox::Ok);
    box.exec();
}

void mostrarRelatorioErro(const std::exception &e) {
    // Only a database error carries a separate detail to log; other exceptions show their text
    // alone.
    const auto *banco = dynamic_cast<const db::Error *>(&e);
    const QString texto = QString::fromUtf8(e.what());
    if (banco)
        registrarDetalhe(texto, banco->detalhe());
    mostrarRelatorioErro(texto);
}

void mostrarErro(const QString &texto, const QString &detalhe) {
    // Logged first, because the message blocks until the user closes it. The call below has no
    // second argument and so picks the overload with the closing time, not this one.
    registrarDetalhe(texto, detalhe);
    mostrarErro(texto);
}
