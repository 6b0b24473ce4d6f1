// The invoice viewer driven offscreen as its opener and the user drive it, with the real
// clipboard, the message windows scripted and folder openings caught.

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include "faturafixture.h"
#include "invoices/classFatura.h"
#include "invoices/unFrmVerFatura.h"
#include "qrimage/unFrmImageView.h"
#include "shell/unFrmMsg.h"
#include "widgets/PictureBox.h"
#include "LeitorZbar.h"

using namespace Qt::StringLiterals;

namespace {

QString decodificar(const QImage &img) {
    const QStringList lidos = zbarDecode(img);
    return lidos.size() == 1 ? lidos.constFirst() : QString();
}

// The payload line of an invoice text, as built or as the text box gives it back.
QString payloadDoTexto(const QString &texto) {
    for (const QString &l : texto.split(QRegularExpression(u"\r?\n"_s))) {
        if (l.startsWith(u"000201"))
            return l;
    }
    return {};
}

} // namespace

class PastasAbertas : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void abrir(const QUrl &url) { urls << url; }
};

class TestVerFatura : public QObject {
    Q_OBJECT

    std::unique_ptr<FaturaFixture> F;
    std::unique_ptr<ScriptedMessages> FMsgs;
    std::unique_ptr<PastasAbertas> FPastas;
    std::unique_ptr<QWidget> FDono;

    // As the invoices window opens it.
    TfrmVerFatura *abrir(int id) {
        auto *w = new TfrmVerFatura(FDono.get());
        w->gIdFatura = id;
        w->mmoFatura->setPlainText(TFatura::GerarTextoFatura(id, 50, false));
        w->show();
        return w;
    }

    QStringList erros() const {
        QStringList out;
        for (const MsgRequest &r : FMsgs->requests())
            out << QString::number(r.kind) + u':' + r.texto;
        return out;
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void init() {
        F = std::make_unique<FaturaFixture>();
        QVERIFY(F->valida());
        FMsgs = std::make_unique<ScriptedMessages>();
        FPastas = std::make_unique<PastasAbertas>();
        QDesktopServices::setUrlHandler(u"file"_s, FPastas.get(), "abrir");
        FDono = std::make_unique<QWidget>();
        QApplication::clipboard()->setText(u"antes"_s);
    }
    void cleanup() {
        FDono.reset();
        QDesktopServices::unsetUrlHandler(u"file"_s);
        FPastas.reset();
        FMsgs.reset();
        F.reset();
    }

    void formulario();
    void copiarComoTexto();
    void copiarSoOCodigoPix();
    void copiarWhats();
    void copiarComoImagem();
    void salvarImagem();
    void verImagem();
    void faturaExcluida();
    void doisVisualizadores();
    void fechar();
};

void TestVerFatura::formulario() {
    TfrmVerFatura *w = abrir(int(F->fatura(F->chaveExemplo())));
    QCOMPARE(frmVerFatura.data(), w);
    QCOMPARE(w->windowTitle(), u"Ver fatura"_s);
    QVERIFY(w->isWindow());
    QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(w->lbTitle->text(), u"Fatura"_s);

    const QList<std::tuple<QPushButton *, QString, QString>> botoes = {
        {w->btnCopiarImagem, u"Copiar como imagem"_s,
         u"Copia a fatura como imagem. Depois é só colar onde quiser"_s},
        {w->btnSalvarImagem, u"Salvar imagem"_s, u"Salva a fatura como imagem"_s},
        {w->btnVerImagem, u"Ver imagem"_s, u"Ver a fatura em formato de imagem"_s},
        {w->btnCopiarTexto, u"Copiar como texto"_s, u"Copia o texto exibido no quadro da fatura"_s},
        {w->btnCopiarPix, u"Copiar só o código Pix"_s,
         u"Copia o código Pix para facilitar o compartilhamento"_s},
        {w->btnCopiarWhatsapp, u"Copiar Whats"_s,
         u"Copia a fatura em um padrão sugerido para colar em uma mensagem via Whatsapp"_s},
        {w->btnFechar, u"&Fechar"_s, QString()}};
    for (const auto &[botao, texto, dica] : botoes) {
        QCOMPARE(botao->text(), texto);
        QCOMPARE(botao->toolTip(), dica);
        QVERIFY(botao->focusPolicy() & Qt::TabFocus);
        QVERIFY(!QAccessible::queryAccessibleInterface(botao)->text(QAccessible::Name).isEmpty());
    }
    QVERIFY(!w->btnCopiarWhatsapp->isVisible());
    QVERIFY(w->btnCopiarPix->isVisible());

    QVERIFY(!w->mmoFatura->isReadOnly());
    QCOMPARE(w->mmoFatura->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(w->mmoFatura->font().pixelSize(), 13);
    QVERIFY(w->mmoFatura->focusPolicy() & Qt::TabFocus);
    QVERIFY(!w->mmoFatura->accessibleName().isEmpty());
    QVERIFY(w->mmoFatura->toPlainText().startsWith(u"### FATURA ###\n"_s));
    QVERIFY(!w->mmoFatura->toPlainText().contains(u'\r'));
}

void TestVerFatura::copiarComoTexto() {
    TfrmVerFatura *w = abrir(int(F->fatura(F->chaveExemplo())));
    w->mmoFatura->moveCursor(QTextCursor::End);
    QTest::keyClick(w->mmoFatura, Qt::Key_Return);
    QTest::keyClicks(w->mmoFatura, u"Obrigado!"_s);
    QTest::mouseClick(w->btnCopiarTexto, Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), w->mmoFatura->toPlainText());
    QVERIFY(QApplication::clipboard()->text().endsWith(u"Obrigado!"_s));
    QVERIFY(erros().isEmpty());
}

void TestVerFatura::copiarSoOCodigoPix() {
    const int id = int(F->fatura(F->chaveExemplo()));
    TfrmVerFatura *w = abrir(id);
    const QString textoAntes = w->mmoFatura->toPlainText();
    QTest::mouseClick(w->btnCopiarPix, Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), payloadDoTexto(textoAntes));

    // Saved again after the viewer opened: the box keeps the old text, the copy is new.
    F->conexao()->scalar(u"UPDATE tbfaturas SET valor = 30 WHERE id_fatura = ?1"_s, {id});
    QTest::mouseClick(w->btnCopiarPix, Qt::LeftButton);
    QCOMPARE(w->mmoFatura->toPlainText(), textoAntes);
    QVERIFY(QApplication::clipboard()->text().contains(u"540530.00"_s));
    QCOMPARE(QApplication::clipboard()->text(),
             payloadDoTexto(TFatura::GerarTextoFatura(id, 50, false)));
    QVERIFY(erros().isEmpty());
}

void TestVerFatura::copiarWhats() {
    const int id = int(F->fatura(F->chaveExemplo()));
    TfrmVerFatura *w = abrir(id);
    w->btnCopiarWhatsapp->click();
    QCOMPARE(QApplication::clipboard()->text(), TFatura::GerarTextoFaturaWhatsapp(id, 32));
}

void TestVerFatura::copiarComoImagem() {
    const int id = int(F->fatura(F->chaveExemplo()));
    TfrmVerFatura *w = abrir(id);
    QTest::mouseClick(w->btnCopiarImagem, Qt::LeftButton);
    const QImage copiada = QApplication::clipboard()->image();
    QCOMPARE(copiada.width(), 470);
    QCOMPARE(decodificar(copiada), payloadDoTexto(w->mmoFatura->toPlainText()));
    QVERIFY(QDir(F->pastaFaturas()).isEmpty());
    QVERIFY(FPastas->urls.isEmpty());
    QVERIFY(erros().isEmpty());
}

void TestVerFatura::salvarImagem() {
    const int id = int(F->fatura(F->chaveExemplo()));
    TfrmVerFatura *w = abrir(id);
    QTest::mouseClick(w->btnSalvarImagem, Qt::LeftButton);
    QTest::mouseClick(w->btnSalvarImagem, Qt::LeftButton);
    QVERIFY(erros().isEmpty());

    const QString arquivo = QDir(F->pastaFaturas()).filePath(u"7ps_1.png"_s);
    QCOMPARE(QDir(F->pastaFaturas()).entryList(QDir::Files), QStringList{u"7ps_1.png"_s});
    QCOMPARE(decodificar(QImage(arquivo, "PNG")), payloadDoTexto(w->mmoFatura->toPlainText()));
    QCOMPARE(QApplication::clipboard()->text(), u"antes"_s);
    const QUrl pasta = QUrl::fromLocalFile(F->pastaFaturas());
    QCOMPARE(FPastas->urls, (QList<QUrl>{pasta, pasta}));
}

void TestVerFatura::verImagem() {
    const int id = int(F->fatura(F->chaveExemplo()));
    TfrmVerFatura *w = abrir(id);
    QTest::mouseClick(w->btnVerImagem, Qt::LeftButton);
    QVERIFY(erros().isEmpty());

    QVERIFY(frmImageView);
    QVERIFY(frmImageView->isVisible());
    QCOMPARE(frmImageView->parent(), w);
    QVERIFY(frmImageView->Image1->hasPicture());
    const QImage copiada = QApplication::clipboard()->image();
    QCOMPARE(frmImageView->Image1->picture().size(), copiada.size());
    QCOMPARE(decodificar(frmImageView->Image1->picture()),
             payloadDoTexto(w->mmoFatura->toPlainText()));
    QVERIFY(QDir(F->pastaFaturas()).isEmpty());
}

void TestVerFatura::faturaExcluida() {
    const int id = int(F->fatura(F->chaveExemplo()));
    TfrmVerFatura *w = abrir(id);
    F->conexao()->scalar(u"DELETE FROM tbfaturas WHERE id_fatura = ?1"_s, {id});

    for (QPushButton *b : {w->btnCopiarImagem, w->btnSalvarImagem, w->btnVerImagem}) {
        FMsgs->clear();
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(erros(), QStringList{u"0:Fatura não encontrada."_s});
    }
    QVERIFY(FPastas->urls.isEmpty());
    QVERIFY(!frmImageView || frmImageView->parent() != w);
    QCOMPARE(QApplication::clipboard()->text(), u"antes"_s);

    FMsgs->clear();
    QTest::mouseClick(w->btnCopiarPix, Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), u"antes"_s);
    QTest::mouseClick(w->btnCopiarTexto, Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), w->mmoFatura->toPlainText());
    QVERIFY(erros().isEmpty());
}

void TestVerFatura::doisVisualizadores() {
    const qlonglong chave = F->chaveExemplo();
    DadosFatura d;
    d.identificador = u"um"_s;
    d.valor = 10.0;
    TfrmVerFatura *a = abrir(int(F->fatura(chave, d)));
    d.identificador = u"dois"_s;
    d.valor = 20.0;
    TfrmVerFatura *b = abrir(int(F->fatura(chave, d)));
    QCOMPARE(frmVerFatura.data(), b);

    for (TfrmVerFatura *w : {a, b}) {
        const QString payload = payloadDoTexto(w->mmoFatura->toPlainText());
        QTest::mouseClick(w->btnCopiarPix, Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), payload);
        QTest::mouseClick(w->btnCopiarImagem, Qt::LeftButton);
        QCOMPARE(decodificar(QApplication::clipboard()->image()), payload);
    }
}

void TestVerFatura::fechar() {
    const qlonglong chave = F->chaveExemplo();
    QPointer<TfrmVerFatura> w = abrir(int(F->fatura(chave)));
    w->mmoFatura->setFocus();
    QTest::keyClick(w->mmoFatura, Qt::Key_Escape);
    QTRY_VERIFY(!w);
    QVERIFY(!frmVerFatura);

    w = abrir(int(F->fatura(chave)));
    QTest::mouseClick(w->btnFechar, Qt::LeftButton);
    QTRY_VERIFY(!w);

    // Alt+F reaches the close button from the keyboard.
    w = abrir(int(F->fatura(chave)));
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(!w);
}

QTEST_MAIN(TestVerFatura)
#include "tst_verfatura.moc"
