// The invoice viewer driven offscreen as its opener and the user drive it, with the real
// clipboard, the message windows scripted and folder openings caught.

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QUrl>

#include "LeitorZbar.h"
#include "faturafixture.h"
#include "invoices/EnvioFatura.h"
#include "invoices/classFatura.h"
#include "invoices/unFrmVerFatura.h"
#include "qrimage/unFrmImageView.h"
#include "shell/Servicos.h"
#include "shell/classMemoLog.h"
#include "shell/unFrmMsg.h"
#include "support/ScriptedMessages.h"
#include "widgets/PictureBox.h"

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

// Reading a PDF back takes poppler's tools, which have no Windows build here: on Windows the
// tests check the file as written (its name, its place, its header) and stop there.
constexpr bool kLePdf =
#ifdef Q_OS_WIN
    false;
#else
    true;
#endif

// What one of poppler's tools prints; empty when it cannot run or fails.
QByteArray poppler(const QString &programa, const QStringList &argumentos) {
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

QString semEspacos(QString texto) {
    return texto.remove(QRegularExpression(u"\\s"_s));
}

// Every page of a PDF drawn at 150 dots per inch, as a person would print or look at it.
QList<QImage> paginas(const QString &pdf) {
    QTemporaryDir pasta;
    poppler(u"pdftoppm"_s, {u"-r"_s, u"150"_s, u"-png"_s, pdf, pasta.filePath(u"p"_s)});
    QList<QImage> imagens;
    for (const QString &nome :
         QDir(pasta.path()).entryList({u"p-*.png"_s}, QDir::Files, QDir::Name))
        imagens << QImage(pasta.filePath(nome), "PNG");
    return imagens;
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
    void salvarPdf();
    void pdfDeVariasPaginas();
    void pdfStatusEValor_data();
    void pdfStatusEValor();
    void pdfComNomesLongos();
    void pdfComIdentificadorHostil_data();
    void pdfComIdentificadorHostil();
    void pdfRecusadoOuSemGravar();
    void verImagem();
    void enviarPorWhatsappEEmail();
    void faturaExcluida();
    void doisVisualizadores();
    void fechar();
    void tabUmPassoPorVez();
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
        {w->btnSalvarPdf, u"Salvar PDF"_s,
         u"Salva a fatura em PDF, com o QR Code nítido para imprimir"_s},
        {w->btnVerImagem, u"Ver imagem"_s, u"Ver a fatura em formato de imagem"_s},
        {w->btnCopiarTexto, u"Copiar como texto"_s, u"Copia o texto exibido no quadro da fatura"_s},
        {w->btnCopiarPix, u"Copiar só o código Pix"_s,
         u"Copia o código Pix para facilitar o compartilhamento"_s},
        {w->btnCopiarWhatsapp, u"Copiar Whats"_s,
         u"Copia a fatura em um padrão sugerido para colar em uma mensagem via Whatsapp"_s},
        {w->btnEnviarWhatsapp, u"Enviar por WhatsApp"_s,
         u"Abre o WhatsApp com a fatura pronta para enviar ao telefone do cliente"_s},
        {w->btnEnviarEmail, u"Enviar por e-mail"_s,
         u"Abre o programa de e-mail com a fatura pronta para enviar ao e-mail do cliente"_s},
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

// The saved PDF read back by tools that share nothing with ours: an invoice laid out on one
// A4 page (who is paid, the customer, what is sold and for how much, when it is due and how it
// stands, the payment part), and the QR code as vector squares (no picture in the file) that a
// decoder reads from the printed page.
static void lerPdfSalvo(const QString &arquivo, const QString &payload) {
    const QString texto = QString::fromUtf8(poppler(u"pdftotext"_s, {arquivo, u"-"_s}));
    QVERIFY(!texto.isEmpty());
    for (const QString &parte : {u"Loja do João"_s,
                                 u"São Paulo"_s,
                                 u"FATURA"_s,
                                 u"Nº 7ps"_s,
                                 u"Emissão: 14/07/2025"_s,
                                 u"CLIENTE"_s,
                                 u"Maria Souza"_s,
                                 u"(11) 3333-4444"_s,
                                 u"DESCRIÇÃO"_s,
                                 u"Aula de violão"_s,
                                 u"R$ 12,50"_s,
                                 u"VENCIMENTO"_s,
                                 u"15/07/2025"_s,
                                 u"STATUS"_s,
                                 u"VENCIDA em 15/07/2025"_s,
                                 u"TOTAL"_s,
                                 u"Pague com Pix"_s,
                                 u"PIX COPIA E COLA"_s,
                                 u"Chave Pix (telefone): (11) 98765-4321"_s,
                                 u"Página 1 de 1"_s})
        QVERIFY2(texto.contains(parte), qPrintable(parte + u"\n"_s + texto));
    // Nothing of the fixed-width text is left: no dotted labels, no rows of signs.
    QVERIFY(!texto.contains(u"..:"_s));
    QVERIFY(!texto.contains(u"###"_s));
    // The payload whole, broken into lines under the QR code.
    QVERIFY(semEspacos(texto).contains(semEspacos(payload)));

    const QList<QImage> lidas = paginas(arquivo);
    QCOMPARE(lidas.size(), 1);
    QVERIFY(poppler(u"pdfinfo"_s, {arquivo}).contains("(A4)"));
    QCOMPARE(decodificar(lidas.constFirst()), payload);
    // Drawn, not pasted as a picture: no image in the file, so it stays sharp at any zoom.
    const QStringList imagens = QString::fromUtf8(poppler(u"pdfimages"_s, {u"-list"_s, arquivo}))
                                    .split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(imagens.size(), 2); // the table's two heading lines alone
    // Fonts embedded, so that the page looks the same on the customer's machine.
    const QStringList fontes = QString::fromUtf8(poppler(u"pdffonts"_s, {arquivo}))
                                   .split(u'\n', Qt::SkipEmptyParts)
                                   .mid(2);
    QVERIFY(!fontes.isEmpty());
    for (const QString &fonte : fontes)
        QVERIFY2(fonte.contains(u" yes "_s), qPrintable(fonte));
}

void TestVerFatura::salvarPdf() {
    QTextEdit memo;
    TMemoLog log;
    log.gMemo = &memo;
    servicos::registrar(&log, nullptr, nullptr);
    const auto retirar = qScopeGuard([] { servicos::retirar(); });

    const int id = int(F->fatura(F->chaveExemplo()));
    TfrmVerFatura *w = abrir(id);
    QTest::mouseClick(w->btnSalvarPdf, Qt::LeftButton);
    QVERIFY2(erros().isEmpty(), qPrintable(erros().join(u'|')));

    QCOMPARE(QDir(F->pastaFaturas()).entryList(QDir::Files), QStringList{u"7ps_1.pdf"_s});
    const QString arquivo = QDir(F->pastaFaturas()).filePath(u"7ps_1.pdf"_s);
    const QString payload = payloadDoTexto(w->mmoFatura->toPlainText());
    QVERIFY(!payload.isEmpty());

    QFile pdf(arquivo);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
    pdf.close();
    if (kLePdf) {
        lerPdfSalvo(arquivo, payload);
        if (QTest::currentTestFailed())
            return;
    }

    QCOMPARE(FPastas->urls, QList<QUrl>{QUrl::fromLocalFile(F->pastaFaturas())});
    QVERIFY(memo.document()->lastBlock().text().endsWith(u"Fatura salva em PDF: "_s +
                                                         QDir::toNativeSeparators(arquivo)));
    QCOMPARE(QApplication::clipboard()->text(), u"antes"_s);

    // Again: the file is replaced, nothing else is left beside it.
    QTest::mouseClick(w->btnSalvarPdf, Qt::LeftButton);
    QCOMPARE(QDir(F->pastaFaturas()).entryList(QDir::Files), QStringList{u"7ps_1.pdf"_s});
}

// A description and details too long for one page: the table runs on under its heading
// again, every word arrives in order, and the payment part follows whole on the last page.
void TestVerFatura::pdfDeVariasPaginas() {
    DadosFatura d;
    QString descricao;
    for (int i = 0; i < 100; ++i)
        descricao += u"Item %1 da lista de serviços prestados; "_s.arg(i, 3, 10, QChar(u'0'));
    // A word wider than the column, as a pasted link is, breaks instead of running off.
    descricao += u"https://exemplo.com.br/"_s + QString(150, u'x');
    d.descricao = descricao;
    const int id = int(F->fatura(F->chaveExemplo(), d));
    const QString detalhes = u"Pagamento em parcela única.\nGarantia de 90 dias."_s;
    F->conexao()->scalar(u"UPDATE tbfaturas SET detalhes = ?1 WHERE id_fatura = ?2"_s,
                         {detalhes, id});
    const QString arquivo = TFatura::SalvarFaturaComoPdf(id);
    if (!kLePdf)
        QSKIP("no PDF reader on this system");

    const QList<QImage> lidas = paginas(arquivo);
    QVERIFY2(lidas.size() >= 2, qPrintable(QString::number(lidas.size())));
    const QString payload = payloadDoTexto(TFatura::GerarTextoFatura(id, 50, false));
    QCOMPARE(decodificar(lidas.constLast()), payload);
    QVERIFY(decodificar(lidas.constFirst()).isEmpty());

    const QString texto = QString::fromUtf8(poppler(u"pdftotext"_s, {arquivo, u"-"_s}));
    // Every word of the description and the details, in order, headings and footers
    // of the pages between them.
    qsizetype onde = 0;
    const QString corrido = semEspacos(texto);
    for (const QString &palavra :
         (descricao + u' ' + detalhes).split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts)) {
        onde = corrido.indexOf(palavra, onde);
        QVERIFY2(onde >= 0, qPrintable(palavra));
        onde += palavra.size();
    }
    QVERIFY(corrido.contains(semEspacos(payload)));
    QVERIFY(texto.contains(u"DESCRIÇÃO (continuação)"_s));
    const QString total = QString::number(lidas.size());
    for (int i = 1; i <= lidas.size(); ++i)
        QVERIFY(texto.contains(u"Página %1 de %2"_s.arg(i).arg(total)));
    QCOMPARE(texto.count(u"Pague com Pix"_s), 1);
}

// The status and the amount read as in the text document; the e-mail joins the customer.
void TestVerFatura::pdfStatusEValor_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<double>("valor");
    QTest::addColumn<QString>("palavra");
    QTest::addColumn<QString>("quantia");
    QTest::newRow("pago") << 1 << 1234.5 << u"PAGO"_s << u"R$ 1234,50"_s;
    QTest::newRow("vencida") << 2 << 0.1 << u"VENCIDA"_s << u"R$ 0,10"_s;
    QTest::newRow("cancelada") << 3 << 99.999 << u"CANCELADA"_s << u"R$ 100,00"_s;
}

void TestVerFatura::pdfStatusEValor() {
    QFETCH(int, status);
    QFETCH(double, valor);
    QFETCH(QString, palavra);
    QFETCH(QString, quantia);
    DadosFatura d;
    d.status = status;
    d.valor = valor;
    d.email = u"maria.souza@exemplo.com.br"_s;
    const int id = int(F->fatura(F->chaveExemplo(), d));
    const QString arquivo = TFatura::SalvarFaturaComoPdf(id);
    if (!kLePdf)
        QSKIP("no PDF reader on this system");
    const QString texto = QString::fromUtf8(poppler(u"pdftotext"_s, {arquivo, u"-"_s}));
    const QString documento = TFatura::GerarTextoFatura(id, 50, false);
    QVERIFY(documento.contains(u": "_s + palavra + u"\r\n"_s));
    QVERIFY(documento.contains(u": "_s + quantia + u"\r\n"_s));
    QVERIFY2(texto.contains(palavra), qPrintable(texto));
    QVERIFY(texto.contains(u"maria.souza@exemplo.com.br"_s));
    QCOMPARE(texto.count(quantia), 3); // the item's, the total and the payment part's
    QVERIFY(!texto.contains(u"PENDENTE"_s));
}

// Names no page can hold: the customer's runs on to the next page word for word, the
// beneficiary's stands whole in the header, and the payment part still follows whole.
void TestVerFatura::pdfComNomesLongos() {
    QStringList palavras;
    for (int i = 0; i < 600; ++i)
        palavras << u"Cliente%1"_s.arg(i, 3, 10, QChar(u'0'));
    const QString beneficiario = QStringList(40, u"Recebedora"_s).join(u' ') + u" Fim"_s;
    DadosFatura d;
    d.cliente = palavras.join(u' ');
    const int id =
        int(F->fatura(F->chave(u"+5511912345678"_s, u"TELEFONE"_s, beneficiario, u"Natal"_s), d));
    const QString arquivo = TFatura::SalvarFaturaComoPdf(id);
    if (!kLePdf)
        QSKIP("no PDF reader on this system");

    const QList<QImage> lidas = paginas(arquivo);
    QVERIFY2(lidas.size() >= 2, qPrintable(QString::number(lidas.size())));
    QCOMPARE(decodificar(lidas.constLast()),
             payloadDoTexto(TFatura::GerarTextoFatura(id, 50, false)));
    const QString corrido =
        semEspacos(QString::fromUtf8(poppler(u"pdftotext"_s, {arquivo, u"-"_s})));
    qsizetype onde = 0;
    for (const QString &palavra : palavras) {
        onde = corrido.indexOf(palavra, onde);
        QVERIFY2(onde >= 0, qPrintable(palavra));
    }
    QVERIFY(corrido.contains(semEspacos(beneficiario)));
    // The one-line table starts on the page that holds its row, not under a lone heading.
    QVERIFY(!corrido.contains(u"(continuação)"_s));
    QVERIFY(corrido.contains(u"PaguecomPix"_s));
}

// The identifier is typed by the user: whatever it holds, the PDF lands in the invoices
// folder under the picture's name, never anywhere else.
void TestVerFatura::pdfComIdentificadorHostil_data() {
    QTest::addColumn<QString>("identificador");
    QTest::addColumn<QString>("nome");
    QTest::newRow("pastas acima") << u"../../fora"_s << u"fora_1"_s;
    QTest::newRow("caminho do Windows") << u"..\\..\\C:\\fora"_s << u"Cfora_1"_s;
    QTest::newRow("caracteres proibidos") << u"a/b*c?d<e>f|g\"h"_s << u"abcdefgh_1"_s;
    QTest::newRow("sublinhado") << u"pedido_12"_s << u"pedido12_1"_s;
    QTest::newRow("vazio") << QString() << u"fatura_1"_s;
}

void TestVerFatura::pdfComIdentificadorHostil() {
    QFETCH(QString, identificador);
    QFETCH(QString, nome);
    DadosFatura d;
    d.identificador = identificador;
    const int id = int(F->fatura(F->chaveExemplo(), d));
    const QString pdf = TFatura::SalvarFaturaComoPdf(id);
    const QString png = TFatura::SalvarFaturaComoImagem(id, 50, false);
    QCOMPARE(QFileInfo(pdf).absolutePath(), QFileInfo(F->pastaFaturas()).absoluteFilePath());
    QCOMPARE(QFileInfo(pdf).fileName(), nome + u".pdf"_s);
    QCOMPARE(QFileInfo(png).completeBaseName(), nome);
    QCOMPARE(QDir(F->pastaFaturas()).entryList(QDir::Files),
             (QStringList{nome + u".pdf"_s, nome + u".png"_s}));
    QCOMPARE(QDir(F->pasta()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{u"faturas"_s, u"talvo.db"_s}));
}

// A payload banks refuse, and a file that cannot be written: a clear message, no PDF, no
// folder shown.
void TestVerFatura::pdfRecusadoOuSemGravar() {
    // The key was changed to one banks refuse after the viewer opened.
    const qlonglong chave = F->chaveExemplo();
    const int recusada = int(F->fatura(chave));
    TfrmVerFatura *w = abrir(recusada);
    F->conexao()->scalar(u"UPDATE tbchaves SET chave = 'josé@exemplo.com', tipo = 'EMAIL' "
                         "WHERE id_chave = ?1"_s,
                         {chave});
    QString motivo;
    try {
        TFatura::GerarTextoFatura(recusada, 50, false);
    } catch (const FaturaError &e) {
        motivo = QString::fromUtf8(e.what());
    }
    QVERIFY(!motivo.isEmpty());
    QTest::mouseClick(w->btnSalvarPdf, Qt::LeftButton);
    QCOMPARE(erros(), QStringList{u"0:"_s + motivo});
    QVERIFY(QDir(F->pastaFaturas()).entryList({u"*.pdf"_s}, QDir::Files).isEmpty());
    QVERIFY(FPastas->urls.isEmpty());

    // The name taken by a folder: the message names the file, and nothing is shown.
    FMsgs->clear();
    const int id =
        int(F->fatura(F->chave(u"+5511912345678"_s, u"TELEFONE"_s, u"Loja"_s, u"Natal"_s)));
    QVERIFY(QDir().mkpath(QDir(F->pastaFaturas()).filePath(u"7ps_%1.pdf"_s.arg(id))));
    w = abrir(id);
    QTest::mouseClick(w->btnSalvarPdf, Qt::LeftButton);
    QCOMPARE(erros().size(), 1);
    const QString esperado =
        u"0:Não foi possível gravar o PDF da fatura \""_s +
        QDir::toNativeSeparators(QDir(F->pastaFaturas()).filePath(u"7ps_%1.pdf"_s.arg(id))) +
        u"\""_s;
    QVERIFY2(erros().constFirst().startsWith(esperado), qPrintable(erros().constFirst()));
    QVERIFY(FPastas->urls.isEmpty());
}

void TestVerFatura::verImagem() {
    const int id = int(F->fatura(F->chaveExemplo()));
    TfrmVerFatura *w = abrir(id);
    // Looking at the picture leaves the clipboard alone.
    QApplication::clipboard()->setText(u"antes"_s);
    QTest::mouseClick(w->btnVerImagem, Qt::LeftButton);
    QVERIFY(erros().isEmpty());

    QVERIFY(frmImageView);
    QVERIFY(frmImageView->isVisible());
    QCOMPARE(frmImageView->parent(), w);
    QVERIFY(frmImageView->Image1->hasPicture());
    QTRY_COMPARE(QApplication::clipboard()->text(), u"antes"_s);
    QVERIFY(QApplication::clipboard()->image().isNull());
    QCOMPARE(decodificar(frmImageView->Image1->picture()),
             payloadDoTexto(w->mmoFatura->toPlainText()));
    QVERIFY(QDir(F->pastaFaturas()).isEmpty());
}

void TestVerFatura::enviarPorWhatsappEEmail() {
    QTextEdit memo;
    TMemoLog log;
    log.gMemo = &memo;
    servicos::registrar(&log, nullptr, nullptr);
    PastasAbertas abertos;
    QDesktopServices::setUrlHandler(u"https"_s, &abertos, "abrir");
    QDesktopServices::setUrlHandler(u"mailto"_s, &abertos, "abrir");
    const auto retirar = qScopeGuard([] {
        QDesktopServices::unsetUrlHandler(u"https"_s);
        QDesktopServices::unsetUrlHandler(u"mailto"_s);
        servicos::retirar();
    });
    const auto ultimaLinha = [&memo] { return memo.document()->lastBlock().text(); };
    // What the links must carry, encoded here by hand: every byte of UTF-8 but A-Z a-z 0-9
    // - . _ ~ as %XX.
    const auto codificar = [](const QString &texto) {
        QString r;
        for (const char b : texto.toUtf8()) {
            const auto u = static_cast<unsigned char>(b);
            if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                u == '-' || u == '.' || u == '_' || u == '~')
                r += QLatin1Char(char(u));
            else
                r += u"%%1"_s.arg(u, 2, 16, QChar(u'0')).toUpper();
        }
        return r;
    };

    // The example invoice: a landline, no e-mail.
    const qlonglong chave = F->chaveExemplo();
    const int id = int(F->fatura(chave));
    TfrmVerFatura *w = abrir(id);
    // The chat text without its last line break, lines joined by LF.
    QString chat = TFatura::GerarTextoFaturaWhatsapp(id, 32).replace(u"\r\n"_s, u"\n"_s);
    chat.chop(1);
    QVERIFY(chat.contains(u"`VALOR......: R$ 12,50`"_s));
    QTest::mouseClick(w->btnEnviarWhatsapp, Qt::LeftButton);
    QCOMPARE(abertos.urls.size(), 1);
    QCOMPARE(abertos.urls[0].toString(QUrl::FullyEncoded),
             u"https://wa.me/551133334444?text="_s + codificar(chat));
    QVERIFY2(ultimaLinha().endsWith(u"Fatura 7ps pronta para envio por WhatsApp"_s),
             qPrintable(ultimaLinha()));

    // No e-mail: the mail program opens without an address, for the person to type one.
    QString corpo = TFatura::GerarTextoFatura(id, 50, false);
    QTest::mouseClick(w->btnEnviarEmail, Qt::LeftButton);
    QCOMPARE(abertos.urls.size(), 2);
    QCOMPARE(abertos.urls[1].toString(QUrl::FullyEncoded),
             u"mailto:?subject=Fatura%207ps&body="_s + codificar(corpo));
    QVERIFY(abertos.urls[1]
                .toString(QUrl::FullyEncoded)
                .contains(u"%0D%0AVALOR......%3A%20R%24%2012%2C50%0D%0A"_s));
    QVERIFY2(ultimaLinha().endsWith(
                 u"Fatura 7ps pronta para envio por e-mail (escolha o destinatário)"_s),
             qPrintable(ultimaLinha()));

    // A mobile and an address; a telephone without DDD goes without a number.
    DadosFatura d;
    d.identificador = u"8aa"_s;
    d.email = u"maria@exemplo.com.br"_s;
    d.telefone = u"(21) 99876-5432"_s;
    TfrmVerFatura *w2 = abrir(int(F->fatura(chave, d)));
    w2->btnEnviarWhatsapp->click();
    QVERIFY(abertos.urls.constLast()
                .toString(QUrl::FullyEncoded)
                .startsWith(u"https://wa.me/5521998765432?text=%60%23%23%23%20FATURA"_s));
    w2->btnEnviarEmail->click();
    QVERIFY(abertos.urls.constLast()
                .toString(QUrl::FullyEncoded)
                .startsWith(u"mailto:maria@exemplo.com.br?subject=Fatura%208aa&body="_s));
    QVERIFY2(ultimaLinha().endsWith(u"Fatura 8aa pronta para envio por e-mail"_s),
             qPrintable(ultimaLinha()));
    QVERIFY(FMsgs->requests().isEmpty());

    // A system that opens nothing: said so, and no line claims the invoice is on its way.
    QDesktopServices::unsetUrlHandler(u"https"_s);
    const QString linhaPronta = ultimaLinha();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"openUrl"_s));
    w2->btnEnviarWhatsapp->click();
    QCOMPARE(ultimaLinha(), linhaPronta);
    QCOMPARE(FMsgs->requests().size(), 1);
    QVERIFY(
        FMsgs->requests().constFirst().texto.startsWith(u"Não foi possível abrir o WhatsApp."_s));
    FMsgs->clear();

    // The invoice deleted meanwhile: the message, nothing opened, nothing logged.
    F->conexao()->exec(u"DELETE FROM tbfaturas"_s);
    const qsizetype antes = abertos.urls.size();
    const QString linhaAntes = ultimaLinha();
    w2->btnEnviarWhatsapp->click();
    QCOMPARE(abertos.urls.size(), antes);
    QCOMPARE(ultimaLinha(), linhaAntes);
    QCOMPARE(FMsgs->requests().size(), 1);
    QCOMPARE(FMsgs->requests().constFirst().texto, u"Fatura não encontrada."_s);
}

void TestVerFatura::faturaExcluida() {
    const int id = int(F->fatura(F->chaveExemplo()));
    TfrmVerFatura *w = abrir(id);
    F->conexao()->scalar(u"DELETE FROM tbfaturas WHERE id_fatura = ?1"_s, {id});

    for (QPushButton *b :
         {w->btnCopiarImagem, w->btnSalvarImagem, w->btnSalvarPdf, w->btnVerImagem}) {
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

// Each Tab press moves the focus one control along the window's chain, from every button.
void TestVerFatura::tabUmPassoPorVez() {
    TfrmVerFatura *w = abrir(int(F->fatura(F->chaveExemplo())));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    const auto proximo = [w](QWidget *de) {
        QWidget *p = de->nextInFocusChain();
        while (p != de && (!(p->focusPolicy() & Qt::TabFocus) || !p->isVisible() ||
                           !p->isEnabled() || p->window() != w))
            p = p->nextInFocusChain();
        return p;
    };
    const QList<QPushButton *> botoes = w->findChildren<QPushButton *>();
    QVERIFY(botoes.size() >= 7);
    for (QPushButton *b : botoes) {
        if (!b->isVisible())
            continue;
        b->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), b);
        QWidget *esperado = proximo(b);
        QTest::keyClick(b, Qt::Key_Tab);
        QVERIFY2(QApplication::focusWidget() == esperado,
                 qPrintable(b->objectName() + u" -> "_s +
                            (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                         : u"nada"_s)));
    }
}

QTEST_MAIN(TestVerFatura)
#include "tst_verfatura.moc"
