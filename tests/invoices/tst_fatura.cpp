// The invoice documents: text, chat text, payload copy and picture, each read afresh from a
// real database in the case's own data folder. Pictures are read back with zbar.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include "LeitorZbar.h"
#include "faturafixture.h"
#include "invoices/classFatura.h"
#include "pix/RegraChave.h"
#include "pix/classPayload.h"
#include "qrimage/unFrmGerarQR.h"
#include "shell/unFrmMsg.h"
#include "support/ScriptedMessages.h"

using namespace Qt::StringLiterals;

namespace {

// GerarTextoFatura hands this sentence back as its text when the id is missing, while
// SalvarFaturaComoImagem throws it in a FaturaError. faturaInexistente checks both forms against
// this one constant.
const QString kNaoEncontrada = u"Fatura não encontrada."_s;

// Splits on CR LF only. A lone line feed typed inside a value stays within its piece, which
// linhasDeRotulo relies on, and a text ending in CR LF yields an empty last piece, which
// textoDeChat takes off.
QStringList linhas(const QString &texto) {
    return texto.split(u"\r\n"_s);
}

// The payload line of a text built without breaking the payload.
QString payloadDoTexto(const QString &texto) {
    // Returns the first line that starts like a payload, and an empty string if there is none. On
    // a text built with breaking on, it would give just the first piece of the payload, so callers
    // pass false as the last argument of GerarTextoFatura.
    for (const QString &l : linhas(texto)) {
        if (l.startsWith(u"000201"))
            return l;
    }
    return {};
}

// Gives an empty string unless zbar finds exactly one symbol, so a picture with no readable code
// and one with two codes both fail a comparison with a real payload.
QString decodificar(const QImage &img) {
    const QStringList lidos = zbarDecode(img);
    return lidos.size() == 1 ? lidos.constFirst() : QString();
}

QString copiarPayload(int id) {
    // Emptied first, so the text read below can only come from this call. The helper therefore
    // destroys whatever was on the clipboard: a case that inspects a copied picture must fetch it
    // before calling this.
    QApplication::clipboard()->clear();
    if (!TFatura::CopiarPayload(id))
        return {};
    return QApplication::clipboard()->text();
}

// What a label line of the given label and value reads at the given width, pieces and all.
QString linhaEsperada(const QString &prefixo, const QStringList &pedacos) {
    // The first piece follows the label and the others are indented 13 blanks, the length of a
    // label such as "DESCRIÇÃO..: " (9 letters, 2 dots, a colon and a blank). The list must hold
    // at least one piece, because constFirst has no answer for an empty one.
    QString s = prefixo + pedacos.constFirst() + u"\r\n"_s;
    for (qsizetype i = 1; i < pedacos.size(); ++i)
        s += QString(13, u' ') + pedacos.at(i) + u"\r\n"_s;
    return s;
}

} // namespace

// Each case, and each data row, gets its own fixture with a new database. It adds a key and an
// invoice through the fixture, calls the static functions of TFatura with the invoice's id, and
// compares the text, file, clipboard or exception that results. Since the payload reaches the user
// by several routes, many cases check one route against another instead of against a fixed string.
class TestFatura : public QObject {
    Q_OBJECT

    std::unique_ptr<FaturaFixture> F;

private slots:
    // The default locale is shared by the whole process and decides the decimal comma in the
    // expected amounts. valorEmOutroIdioma changes it for a moment and has to put this one back.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    void init() {
        F = std::make_unique<FaturaFixture>();
        QVERIFY(F->valida());
        // The clipboard belongs to the application and outlives the fixture, so what the previous
        // case copied would still be there.
        QApplication::clipboard()->clear();
    }
    void cleanup() {
        // Guarded pointers, because deleting one window may take others in the list with it; their
        // entries then turn null and are passed over instead of being deleted twice.
        QList<QPointer<QWidget>> janelas;
        for (QWidget *w : QApplication::topLevelWidgets())
            janelas << w;
        for (const QPointer<QWidget> &w : janelas) {
            // A window with a parent is left to that parent's destructor. This loop is also what
            // frees a window a case creates and does not delete, such as the one in
            // mesmoPayloadDaJanelaQR, even when a check ended that case early.
            if (w && !w->parentWidget())
                delete w.data();
        }
        // Comes after the windows, so that none of them is still alive when the fixture and its
        // database go.
        F.reset();
    }

    void textoDoExemplo();
    void linhasDeRotulo_data();
    void linhasDeRotulo();
    void valorEStatus_data();
    void valorEStatus();
    void valorEmOutroIdioma();
    void textoDeChat();
    void faturaInexistente();
    void chaveExcluida();
    void payloadQueOLeitorRecusa();
    void payloadRecusadoNaoSaiEmDocumento();
    void chaveQueARegraRecusaNaoFatura();
    void mesmoPayloadDaJanelaQR_data();
    void mesmoPayloadDaJanelaQR();

    void imagemSalva();
    void imagemCopiada();
    void imagemDeQRCodeGrande();
    void qrCodeDaFaturaPedida_data();
    void qrCodeDaFaturaPedida();
    void nomesDeArquivoSeguros_data();
    void nomesDeArquivoSeguros();
    void gravacaoQueFalha();
};

void TestFatura::textoDoExemplo() {
    const int id = int(F->fatura(F->chaveExemplo()));
    const QString texto = TFatura::GerarTextoFatura(id, 50, true);

    // The pattern matches a line feed that follows anything but a carriage return, so passing
    // means the text uses CR LF for its breaks.
    QVERIFY(!texto.contains(QRegularExpression(u"[^\\r]\\n"_s)));
    QVERIFY(!texto.endsWith(u"\n"_s));
    // Built apart from the invoice, from the telephone key in its international form. The text
    // below shows the same key with brackets and hyphen, so the form displayed and the form
    // encoded are checked separately.
    const QString payload = TPayload().GerarPayload(u"+5511987654321"_s, u"Loja do João"_s,
                                                    u"São Paulo"_s, u"12,50"_s, u"7ps"_s);

    QStringList esperado = {u"### FATURA ###"_s,
                            u"EMISSÃO....: 14/07/2025"_s,
                            u"VENCIMENTO.: 15/07/2025"_s,
                            u"COMPRA ID..: 7ps"_s,
                            u"CLIENTE....: Maria Souza"_s,
                            u"TELEFONE...: (11) 3333-4444"_s,
                            u"DESCRIÇÃO..: Aula de violão"_s,
                            u"VALOR......: R$ 12,50"_s,
                            u"STATUS.....: PENDENTE"_s,
                            QString(),
                            u"### CHAVE PIX ###"_s,
                            u"CHAVE......: (11) 98765-4321"_s,
                            u"TIPO.......: TELEFONE"_s,
                            u"NOME.......: Loja do João"_s,
                            u"CIDADE.....: São Paulo"_s,
                            QString(),
                            u"### CÓDIGO PIX ###"_s};
    // With breaking on, the payload is cut every 50 characters and the remainder stands alone: 130
    // characters would give pieces of 50, 50 and 30.
    for (qsizetype i = 0; i < payload.size(); i += 50)
        esperado << payload.mid(i, 50);
    // The closing rule is as wide as the text, so it follows the width argument.
    esperado << QString(50, u'=');
    QCOMPARE(linhas(texto), esperado);

    // Unbroken, the payload stands on one line.
    QCOMPARE(payloadDoTexto(TFatura::GerarTextoFatura(id, 50, false)), payload);
}

void TestFatura::linhasDeRotulo_data() {
    QTest::addColumn<int>("largura");
    QTest::addColumn<QVariant>("descricao");
    QTest::addColumn<QString>("esperado"); // the description's lines, breaks included

    // Forty characters: 10 digits, 26 small letters and 4 capitals. A piece holds the width less
    // 14, so width 50 cuts this into 36 + 4 and width 32 into 18 + 18 + 4.
    const QString d40 = u"0123456789abcdefghijklmnopqrstuvwxyzABCD"_s;
    const QString p = u"DESCRIÇÃO..: "_s;
    // A null, an empty and an all-blank description leave out the line altogether, label included;
    // the empty expectation stands for that.
    QTest::newRow("nula") << 50 << QVariant() << QString();
    QTest::newRow("vazia") << 50 << QVariant(QString()) << QString();
    QTest::newRow("só brancos") << 50 << QVariant(u"   \t "_s) << QString();
    // 36 characters is the longest value that stays in one piece at width 50: 13 for the label
    // plus 36 makes a line of 49.
    QTest::newRow("cabe inteira") << 50 << QVariant(d40.left(36))
                                  << linhaEsperada(p, {d40.left(36)});
    QTest::newRow("40 em 50") << 50 << QVariant(d40)
                              << linhaEsperada(p, {d40.left(36), d40.mid(36)});
    QTest::newRow("40 em 32") << 32 << QVariant(d40)
                              << linhaEsperada(p, {d40.left(18), d40.mid(18, 18), d40.mid(36)});
    // The value is cut as stored: its blanks stay.
    QTest::newRow("brancos em volta")
        << 50 << QVariant(u"  aula  "_s) << linhaEsperada(p, {u"  aula  "_s});
    // A break typed in the value stays inside its piece; what follows starts at the margin.
    QTest::newRow("duas linhas") << 50 << QVariant(u"Aula de violão\nmais uma"_s)
                                 << p + u"Aula de violão\nmais uma\r\n"_s;
}

void TestFatura::linhasDeRotulo() {
    QFETCH(int, largura);
    QFETCH(QVariant, descricao);
    QFETCH(QString, esperado);
    DadosFatura d;
    d.descricao = descricao;
    const QString texto =
        TFatura::GerarTextoFatura(int(F->fatura(F->chaveExemplo(), d)), largura, false);
    // The description's lines are whatever lies between its label and the one for the amount. A
    // negative start means the label was left out, which is compared as an empty string; the
    // amount's line must be present, since it marks the end.
    const qsizetype inicio = texto.indexOf(u"DESCRIÇÃO"_s);
    const qsizetype fim = texto.indexOf(u"VALOR......: "_s);
    QVERIFY(fim > 0);
    QCOMPARE(inicio < 0 ? QString() : texto.mid(inicio, fim - inicio), esperado);
    for (const QString &l : linhas(texto)) {
        // Two kinds of line may exceed the width: the payload, left unbroken here, and a piece
        // holding a typed line feed, which linhas does not split and so measures as one long line.
        if (!l.startsWith(u"000201") && !l.contains(u'\n'))
            QVERIFY2(l.size() <= largura, qPrintable(l));
    }
}

void TestFatura::valorEStatus_data() {
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<QVariant>("status");
    QTest::addColumn<QString>("linhaValor");
    QTest::addColumn<QString>("linhaStatus");
    QTest::addColumn<QString>("objetoValor"); // in the payload; empty: no amount object

    // The last column is the amount object as it stands in the payload: 54, a two-digit length,
    // then the value with a point. 12.50 has 5 characters and gives 540512.50; 1234.50 has 7 and
    // gives 54071234.50.
    QTest::newRow("pendente") << QVariant(12.5) << QVariant(0) << u"R$ 12,50"_s << u"PENDENTE"_s
                              << u"540512.50"_s;
    QTest::newRow("pago") << QVariant(1234.5) << QVariant(1) << u"R$ 1234,50"_s << u"PAGO"_s
                          << u"54071234.50"_s;
    QTest::newRow("vencida") << QVariant(0.0) << QVariant(2) << u"R$ 0,00"_s << u"VENCIDA"_s
                             << QString();
    // A null amount reads like zero: the text shows R$ 0,00 and the payload carries no amount
    // object.
    QTest::newRow("cancelada") << QVariant() << QVariant(3) << u"R$ 0,00"_s << u"CANCELADA"_s
                               << QString();
    // A null status counts as pending, while a number outside the known ones, such as the 9 below,
    // gets a word of its own.
    QTest::newRow("sem status") << QVariant(7.0) << QVariant() << u"R$ 7,00"_s << u"PENDENTE"_s
                                << u"54047.00"_s;
    QTest::newRow("desconhecido") << QVariant(1.0) << QVariant(9) << u"R$ 1,00"_s
                                  << u"DESCONHECIDO"_s << u"54041.00"_s;
    // The text rounds as the payload does, so the two never disagree by a cent.
    QTest::newRow("meio centavo") << QVariant(12.345) << QVariant(0) << u"R$ 12,35"_s
                                  << u"PENDENTE"_s << u"540512.35"_s;
}

void TestFatura::valorEStatus() {
    QFETCH(QVariant, valor);
    QFETCH(QVariant, status);
    QFETCH(QString, linhaValor);
    QFETCH(QString, linhaStatus);
    QFETCH(QString, objetoValor);
    DadosFatura d;
    d.valor = valor;
    d.status = status;
    const QStringList l =
        linhas(TFatura::GerarTextoFatura(int(F->fatura(F->chaveExemplo(), d)), 50, false));
    QVERIFY(l.contains(u"VALOR......: "_s + linhaValor));
    QVERIFY(l.contains(u"STATUS.....: "_s + linhaStatus));
    // The lines are joined again because payloadDoTexto takes a whole text, not a list.
    const QString payload = payloadDoTexto(l.join(u"\r\n"_s));
    const qsizetype pais = payload.indexOf(u"5802BR"_s);
    // The amount object must stand right before the country object, so as many characters as it
    // has are read backwards from there: 9 for 540512.50.
    QCOMPARE(payload.mid(pais - objetoValor.size(), objetoValor.size()), objetoValor);
    // With no object expected, the comparison above sets an empty string against an empty string
    // and proves nothing. Finding currency and country side by side is what shows that no amount
    // lies between them.
    if (objetoValor.isEmpty())
        QVERIFY(payload.contains(u"53039865802BR"_s));
}

void TestFatura::valorEmOutroIdioma() {
    // The payload's amount does not depend on the user's number format.
    const int id = int(F->fatura(F->chaveExemplo()));
    // Under this locale the line for people must change to a decimal point, while the payload must
    // come out the same in the text and on the clipboard.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString texto = TFatura::GerarTextoFatura(id, 50, false);
    const QString copiado = copiarPayload(id);
    // Put back before the checks: a failing QVERIFY returns from the function at once, and later
    // cases would then run with the wrong decimal sign.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QVERIFY(linhas(texto).contains(u"VALOR......: R$ 12.50"_s));
    QVERIFY(payloadDoTexto(texto).contains(u"540512.505802BR"_s));
    QCOMPARE(copiado, payloadDoTexto(texto));
}

// The chat text is checked against the plain text of the same width, line by line: the payload and
// blank lines are the same in both, and the other lines gain a backtick at each end. The payload
// stays bare and unbroken, so it can be copied as it is.
void TestFatura::textoDeChat() {
    const qlonglong chave = F->chaveExemplo();
    const int id = int(F->fatura(chave));
    const QString chat = TFatura::GerarTextoFaturaWhatsapp(id, 32);
    QVERIFY(chat.endsWith(u"\r\n"_s));
    const QStringList texto = linhas(TFatura::GerarTextoFatura(id, 32, false));
    QStringList l = linhas(chat);
    // The chat text ends in a break, unlike the plain one, so splitting it leaves one empty piece
    // too many. Taking it off makes the two lists equally long.
    QCOMPARE(l.takeLast(), QString());
    QCOMPARE(l.size(), texto.size());
    for (qsizetype i = 0; i < l.size(); ++i) {
        if (texto.at(i).startsWith(u"000201"))
            QCOMPARE(l.at(i), texto.at(i));
        else if (texto.at(i).isEmpty())
            QCOMPARE(l.at(i), QString());
        else
            QCOMPARE(l.at(i), u'`' + texto.at(i) + u'`');
    }
    QCOMPARE(l.constFirst(), u"`### FATURA ###`"_s);
    QCOMPARE(l.constLast(), u'`' + QString(32, u'=') + u'`');
    // Width 32 cuts values every 18 characters.
    QVERIFY(l.contains(u"`CHAVE......: (11) 98765-4321`"_s));
    // This value has 14 characters, under the 18 a piece may hold at width 32, so it stays on its
    // label's line.
    QVERIFY(l.contains(u"`DESCRIÇÃO..: Aula de violão`"_s));

    // A break typed inside a value starts a line of its own in the chat.
    DadosFatura d;
    // In the plain text this line feed would stay inside one CR LF line. The chat text splits
    // there, because each line needs its own pair of backticks; the label goes to the first part
    // only.
    d.descricao = u"primeira\nsegunda"_s;
    const QStringList l2 = linhas(TFatura::GerarTextoFaturaWhatsapp(int(F->fatura(chave, d)), 50));
    QVERIFY(l2.contains(u"`DESCRIÇÃO..: primeira`"_s));
    QVERIFY(l2.contains(u"`segunda`"_s));
}

void TestFatura::faturaInexistente() {
    // One invoice exists, so the id 99 used below is missing from a table that is not empty.
    F->fatura(F->chaveExemplo());
    QCOMPARE(TFatura::GerarTextoFatura(99, 50, false), kNaoEncontrada);
    QCOMPARE(TFatura::GerarTextoFaturaWhatsapp(99, 32), u'`' + kNaoEncontrada + u"`\r\n"_s);

    // A marker text: finding it again at the end shows that the refused calls neither replaced nor
    // cleared the clipboard.
    QApplication::clipboard()->setText(u"antes"_s);
    QVERIFY(!TFatura::CopiarPayload(99));
    QCOMPARE(QApplication::clipboard()->text(), u"antes"_s);

    try {
        TFatura::SalvarFaturaComoImagem(99, 50, false);
        // QFAIL records the failure and returns from the function; it does not throw, so the
        // handler below is not reached by it.
        QFAIL("a missing invoice must not give a picture");
    } catch (const FaturaError &e) {
        QCOMPARE(QString::fromUtf8(e.what()), kNaoEncontrada);
    }
    // The folder itself must be absent: an unknown invoice is refused before anything is created
    // on disk.
    QVERIFY(!QFileInfo::exists(F->pastaFaturas()));
    QCOMPARE(QApplication::clipboard()->text(), u"antes"_s);
}

// The key of an invoice was deleted (in a database of an earlier release): no document is
// made with an empty key, each says why, and nothing is written or copied.
void TestFatura::chaveExcluida() {
    const qlonglong chave = F->chaveExemplo();
    const int id = int(F->fatura(chave));
    F->conexao()->scalar(u"DELETE FROM tbchaves WHERE id_chave = ?1"_s, {chave});
    QApplication::clipboard()->setText(u"antes"_s);
    // Runs a call and returns the message of the FaturaError it throws, or an empty string if it
    // returns normally. A call that wrongly succeeds thus shows up as a mismatch with the reason
    // expected.
    const auto recusa = [](auto &&chamada) {
        try {
            chamada();
        } catch (const FaturaError &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    // The text function's message becomes the reference, and the other documents must give exactly
    // the same one. Unlike a missing invoice, which yields a text, a missing key makes this
    // function throw.
    const QString motivo = recusa([&] { TFatura::GerarTextoFatura(id, 50, false); });
    QVERIFY2(motivo.contains(u"sem chave Pix"_s), qPrintable(motivo));
    QCOMPARE(recusa([&] { TFatura::GerarTextoFaturaWhatsapp(id, 32); }), motivo);
    QCOMPARE(recusa([&] { TFatura::SalvarFaturaComoImagem(id, 50, false); }), motivo);
    QCOMPARE(recusa([&] { TFatura::SalvarFaturaComoImagem(id, 50, true); }), motivo);
    QCOMPARE(recusa([&] { TFatura::SalvarFaturaComoPdf(id); }), motivo);
    QCOMPARE(recusa([&] { TFatura::CopiarPayload(id); }), motivo);
    QCOMPARE(recusa([&] { TFatura::LerDadosEnvio(id); }), motivo);
    QCOMPARE(recusa([&] { TFatura::GerarTextoLembrete(id); }), motivo);
    // The folder may or may not have been made before the refusal; what counts is that it holds no
    // file.
    QVERIFY(!QFileInfo::exists(F->pastaFaturas()) || QDir(F->pastaFaturas()).isEmpty());
    QCOMPARE(QApplication::clipboard()->text(), u"antes"_s);
}

// A key stored before keys were checked, of no type a bank looks up, makes no document: the
// key rule refuses it before the reader would call its code invalid.
void TestFatura::payloadQueOLeitorRecusa() {
    const int id = int(F->fatura(F->chave(u"12345"_s, u"CPF"_s, u"Ana"_s, u"Recife"_s)));
    QApplication::clipboard()->setText(u"antes"_s);
    try {
        TFatura::CopiarPayload(id);
        QFAIL("the payload was copied");
    } catch (const FaturaError &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(u"não é um CPF"_s), e.what());
    }
    // Passes only if the call throws a FaturaError; returning normally or throwing another type
    // fails the case.
    QVERIFY_THROWS_EXCEPTION(FaturaError, TFatura::GerarTextoFatura(id, 50, false));
    QVERIFY_THROWS_EXCEPTION(FaturaError, TFatura::SalvarFaturaComoPdf(id));
    QCOMPARE(QApplication::clipboard()->text(), u"antes"_s);
    // The same rule asked directly, with plain values and no database. RecusaPagamento returns the
    // reason as text, so an empty result means the payment is accepted.
    QCOMPARE(TFatura::RecusaPagamento(u"12345"_s, u"CPF"_s, u"Ana"_s, u"Recife"_s, 10, u"7ps"_s)
                 .isEmpty(),
             false);
}

// An invoice is saved and shared only for a key the one key rule accepts, read as its type.
void TestFatura::chaveQueARegraRecusaNaoFatura() {
    const auto recusa = [](const QString &chave, const QString &tipo) {
        return TFatura::RecusaPagamento(chave, tipo, u"Ana"_s, u"Rio"_s, 10.0, u"7ps"_s);
    };
    // The refusal must be the key rule's own message, passed on unchanged. The country code stands
    // twice in this number.
    QCOMPARE(recusa(u"+555511987654321"_s, u"TELEFONE"_s),
             pix::lerChave(u"+555511987654321"_s, u"TELEFONE"_s).erro);
    // The check digits are wrong: for these first nine digits they come to 0 and 9, not 0 and 0.
    QVERIFY(!recusa(u"12345678900"_s, u"CPF"_s).isEmpty());
    QVERIFY(!recusa(u"98765-4321"_s, QString()).isEmpty());
    QCOMPARE(recusa(u"(11) 98765-4321"_s, u"TELEFONE"_s), QString());
    // A zero between the country code and the area code is tolerated, as are the brackets and
    // hyphen of the line above.
    QCOMPARE(recusa(u"+55011987654321"_s, u"TELEFONE"_s), QString());
}

// A key banks refuse (an accented letter) gives a clear message in every document and neither a
// file nor a clipboard change.
void TestFatura::payloadRecusadoNaoSaiEmDocumento() {
    const int id =
        int(F->fatura(F->chave(u"josé@exemplo.com"_s, u"EMAIL"_s, u"José"_s, u"Goiânia"_s)));
    QApplication::clipboard()->setText(u"antes"_s);
    const auto recusa = [](auto &&chamada) {
        try {
            chamada();
        } catch (const FaturaError &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    // The picture is asked first and its message kept as the reference, so copying, saving and
    // text must all refuse for the same reason.
    const QString motivo = recusa([&] { TFatura::SalvarFaturaComoImagem(id, 50, false); });
    QVERIFY(!motivo.isEmpty());
    QCOMPARE(recusa([&] { TFatura::SalvarFaturaComoImagem(id, 50, true); }), motivo);
    QCOMPARE(recusa([&] { TFatura::CopiarPayload(id); }), motivo);
    QCOMPARE(recusa([&] { TFatura::GerarTextoFatura(id, 50, false); }), motivo);
    QVERIFY(!QFileInfo::exists(F->pastaFaturas()) || QDir(F->pastaFaturas()).isEmpty());
    QCOMPARE(QApplication::clipboard()->text(), u"antes"_s);
}

void TestFatura::mesmoPayloadDaJanelaQR_data() {
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("cidade");
    QTest::addColumn<double>("valor");
    QTest::addColumn<QString>("identificador");

    // The rows give keys as people type them, with brackets, capitals, dots or a leading blank,
    // and identifiers with signs such as "_" or "/". The window and the document functions must
    // bring each to the same payload.
    QTest::newRow("telefone digitado") << u"(11) 98765-4321"_s << u"TELEFONE"_s << u"Loja do João"_s
                                       << u"São Paulo"_s << 12.5 << u"7ps"_s;
    QTest::newRow("email em maiúsculas") << u"Ana.Avila@Exemplo.COM"_s << u"EMAIL"_s
                                         << u"Ana Ávila"_s << u"Maceió"_s << 0.0 << QString();
    QTest::newRow("cpf com pontos")
        << u"529.982.247-25"_s << u"CPF"_s << u"José"_s << u"Goiânia"_s << 12.345 << u"pedido_12"_s;
    QTest::newRow("aleatória") << u" 123E4567-E89B-12D3-A456-426614174000"_s << u"ALEATORIA"_s
                               << u"Conceição"_s << u"Rio"_s << 1234.5 << u"a/b:*"_s;
}

void TestFatura::mesmoPayloadDaJanelaQR() {
    QFETCH(QString, chave);
    QFETCH(QString, tipo);
    QFETCH(QString, nome);
    QFETCH(QString, cidade);
    QFETCH(double, valor);
    QFETCH(QString, identificador);
    ScriptedMessages msgs;
    DadosFatura d;
    d.valor = valor;
    d.identificador = identificador;
    const int id = int(F->fatura(F->chave(chave, tipo, nome, cidade), d));

    // Created without a parent and not deleted here: cleanup finds it among the top-level windows.
    auto *qr = new TfrmGerarQR();
    qr->gerarViaFaturaID(id);
    const QString daJanela = qr->mmoPayload->toPlainText();
    QVERIFY(!daJanela.isEmpty());

    const QString doTexto = payloadDoTexto(TFatura::GerarTextoFatura(id, 50, false));
    QCOMPARE(doTexto, daJanela);
    QCOMPARE(copiarPayload(id), daJanela);
    // Accents folded, no identifier as "***", no amount object for zero.
    QVERIFY(!doTexto.contains(QRegularExpression(u"[^\\x20-\\x7E]"_s)));
    // 05 is followed by the length 03 and the three asterisks that stand for no identifier.
    if (identificador.isEmpty())
        QVERIFY(doTexto.contains(u"0503***"_s));
    if (valor == 0)
        QVERIFY(!doTexto.contains(u"530398654"_s));
}

void TestFatura::imagemSalva() {
    const int id = int(F->fatura(F->chaveExemplo()));
    const QString caminho = TFatura::SalvarFaturaComoImagem(id, 50, false);
    // The name is the identifier, an underscore and the invoice's id, so two invoices with the
    // same identifier still get different files.
    QCOMPARE(caminho, QDir(F->pastaFaturas()).filePath(u"7ps_1.png"_s));

    const QImage img(caminho, "PNG");
    QVERIFY(!img.isNull());
    // Counted with breaking on, because the picture draws the payload cut into lines; the unbroken
    // text has fewer lines and the division below would not come out even.
    const int nLinhas = int(linhas(TFatura::GerarTextoFatura(id, 50, true)).size());
    // 8 pixels for each of the 50 characters plus the margins; the text's height plus 320.
    QCOMPARE(img.width(), 8 * 50 + 70);
    const int T = img.height() - 320;
    QCOMPARE(T % nLinhas, 0);
    // The line height comes from the font in use, so a range is accepted instead of one number;
    // the exact division above already shows that the lines are equally high.
    QVERIFY2(T / nLinhas >= 12 && T / nLinhas <= 20, qPrintable(QString::number(T / nLinhas)));
    // The text starts 35 pixels in, in black on white.
    QCOMPARE(img.pixelColor(0, 0), QColor(Qt::white));
    // Looks for one dark pixel in the box of the title "### FATURA ###": 14 characters of 8
    // pixels, one line high, starting at the margin.
    bool tinta = false;
    for (int y = 35; y < 35 + T / nLinhas && !tinta; ++y)
        for (int x = 35; x < 35 + 8 * 14 && !tinta; ++x)
            tinta = img.pixelColor(x, y).lightness() < 100;
    QVERIFY(tinta);

    QCOMPARE(decodificar(img), copiarPayload(id));

    // Saved again, the file is replaced.
    F->conexao()->scalar(u"UPDATE tbfaturas SET valor = 99 WHERE id_fatura = ?1"_s, {id});
    QCOMPARE(TFatura::SalvarFaturaComoImagem(id, 50, false), caminho);
    // The amount was changed in between, so a picture left over from the first save would decode
    // to the old payload and fail here.
    QCOMPARE(decodificar(QImage(caminho, "PNG")), copiarPayload(id));
    QCOMPARE(QDir(F->pastaFaturas()).entryList(QDir::Files), QStringList{u"7ps_1.png"_s});
}

void TestFatura::imagemCopiada() {
    const int id = int(F->fatura(F->chaveExemplo()));
    // With the last argument true the picture goes to the clipboard only. The path returned is the
    // one a saved file would have, and the folder is made but stays empty.
    const QString caminho = TFatura::SalvarFaturaComoImagem(id, 50, true);
    QCOMPARE(caminho, QDir(F->pastaFaturas()).filePath(u"7ps_1.png"_s));
    QVERIFY(QFileInfo(F->pastaFaturas()).isDir());
    QVERIFY(QDir(F->pastaFaturas()).isEmpty());

    // Fetched before copiarPayload is called, since that helper clears the clipboard.
    const QImage copiada = QApplication::clipboard()->image();
    QCOMPARE(copiada.width(), 470);
    QCOMPARE(decodificar(copiada), copiarPayload(id));
    TFatura::SalvarFaturaComoImagem(id, 50, false);
    // The file holds the very picture that was copied.
    QCOMPARE(QImage(caminho).convertToFormat(QImage::Format_RGB888),
             copiada.convertToFormat(QImage::Format_RGB888));
}

void TestFatura::imagemDeQRCodeGrande() {
    // A long key, name and city need a larger symbol than the 250 pixels the picture keeps
    // under the text: the picture grows so that the whole symbol and a margin fit.
    const QString chave = u"cobrancas.departamento.financeiro.matriz@empresa-exemplo.com.br"_s;
    const qlonglong idChave = F->chave(chave, u"EMAIL"_s, u"Empresa de Exemplo Comercial Ltda"_s,
                                       u"São José dos Campos"_s);
    const qlonglong idCurta = F->chave(u"a@b.co"_s, u"EMAIL"_s, u"Ana"_s, u"Rio"_s);
    DadosFatura d;
    // 25 characters, as many as the editing card accepts. Together with the long key, name and
    // amount it makes the payload long and so the symbol large.
    d.identificador = u"PEDIDO2025ABCDEFGHIJKLMNO"_s;
    d.valor = 1234567.89;
    const int id = int(F->fatura(idChave, d));
    const QImage img(TFatura::SalvarFaturaComoImagem(id, 50, false), "PNG");
    QVERIFY(!img.isNull());

    const int nLinhas = int(linhas(TFatura::GerarTextoFatura(id, 50, true)).size());
    // The line height, from an invoice whose picture keeps the fixed measures.
    const int comum = int(F->fatura(idCurta));
    const QImage img0(TFatura::SalvarFaturaComoImagem(comum, 50, false), "PNG");
    // The height less the fixed 320 pixels, divided by the number of lines, gives the height of
    // one line, whatever font is in use.
    const int h =
        (img0.height() - 320) / int(linhas(TFatura::GerarTextoFatura(comum, 50, true)).size());
    QVERIFY(h > 0);
    // The fixed measures would give exactly this height; being taller shows that the picture grew
    // for its symbol.
    QVERIFY2(img.height() > nLinhas * h + 320, qPrintable(QString::number(img.height())));
    QCOMPARE(decodificar(img), copiarPayload(id));
    // The last dark pixel stands at least 35 pixels above the bottom edge.
    int ultimaEscura = -1;
    // Scans upwards from the bottom row. The break leaves only the inner loop; the outer one stops
    // because the row found is no longer negative.
    for (int y = img.height() - 1; y >= 0 && ultimaEscura < 0; --y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y).lightness() < 100) {
                ultimaEscura = y;
                break;
            }
    QVERIFY(ultimaEscura > 0);
    QVERIFY2(img.height() - 1 - ultimaEscura >= 35, qPrintable(QString::number(ultimaEscura)));
}

void TestFatura::qrCodeDaFaturaPedida_data() {
    QTest::addColumn<QString>("primeiro");
    QTest::addColumn<QString>("segundo");
    // With ids 1 and 2 a careless match could take "pedido_1", the first invoice's file name, for
    // the start of "pedido_12".
    QTest::newRow("sublinhado") << u"pedido"_s << u"pedido_12"_s;
    QTest::newRow("repetido") << u"abc"_s << u"abc"_s;
}

void TestFatura::qrCodeDaFaturaPedida() {
    // Identifiers are typed by the user: neither an "_" in one nor two alike may put another
    // invoice's QR code under a text.
    QFETCH(QString, primeiro);
    QFETCH(QString, segundo);
    const qlonglong chave = F->chaveExemplo();
    DadosFatura d;
    d.identificador = primeiro;
    d.valor = 10.0;
    const int a = int(F->fatura(chave, d));
    d.identificador = segundo;
    // The two amounts differ so that the payloads do too; in the row with equal identifiers
    // nothing else would tell one invoice's code from the other's.
    d.valor = 20.0;
    const int b = int(F->fatura(chave, d));
    // Both invoices exist before the first picture is made, so looking one up by its identifier
    // alone could already hit the wrong one.
    for (int id : {a, b}) {
        TFatura::SalvarFaturaComoImagem(id, 50, true);
        const QString lido = decodificar(QApplication::clipboard()->image());
        QCOMPARE(lido, copiarPayload(id));
        QVERIFY(decodificar(QImage(TFatura::SalvarFaturaComoImagem(id, 50, false)))
                    .contains(id == a ? u"540510.00"_s : u"540520.00"_s));
    }
}

void TestFatura::nomesDeArquivoSeguros_data() {
    QTest::addColumn<QVariant>("identificador");
    QTest::addColumn<QString>("arquivo");
    // The file name keeps only unaccented letters and digits, up to 25, and becomes "fatura" if
    // nothing is left. "Ávila nº 3" loses its accented capital, the blanks and the ordinal sign
    // and leaves "vilan3".
    QTest::newRow("comum") << QVariant(u"7ps"_s) << u"7ps_1.png"_s;
    QTest::newRow("sublinhado") << QVariant(u"pedido_12"_s) << u"pedido12_1.png"_s;
    QTest::newRow("pasta acima") << QVariant(u"../x"_s) << u"x_1.png"_s;
    QTest::newRow("subpasta") << QVariant(u"a/b"_s) << u"ab_1.png"_s;
    QTest::newRow("barra invertida") << QVariant(u"..\\..\\c"_s) << u"c_1.png"_s;
    QTest::newRow("dois pontos") << QVariant(u":"_s) << u"fatura_1.png"_s;
    QTest::newRow("asterisco") << QVariant(u"*"_s) << u"fatura_1.png"_s;
    QTest::newRow("acentos") << QVariant(u"Ávila nº 3"_s) << u"vilan3_1.png"_s;
    QTest::newRow("vazio") << QVariant() << u"fatura_1.png"_s;
    QTest::newRow("longo") << QVariant(QString(40, u'z')) << QString(25, u'z') + u"_1.png"_s;
}

void TestFatura::nomesDeArquivoSeguros() {
    QFETCH(QVariant, identificador);
    QFETCH(QString, arquivo);
    DadosFatura d;
    d.identificador = identificador;
    const int id = int(F->fatura(F->chaveExemplo(), d));
    // The expected names end in _1, so they hold only while the case's database gives its first
    // invoice the id 1.
    QCOMPARE(id, 1);
    const QString caminho = TFatura::SalvarFaturaComoImagem(id, 50, false);
    QCOMPARE(QFileInfo(caminho).fileName(), arquivo);
    // An identifier with ".." or a slash must not move the file out of the invoices folder.
    QCOMPARE(QFileInfo(caminho).absolutePath(), QDir(F->pastaFaturas()).absolutePath());
    QCOMPARE(QDir(F->pastaFaturas()).entryList(QDir::Files), QStringList{arquivo});
    // The data folder holds the database and the invoices folder and nothing else, so no stray or
    // temporary file was written beside them.
    QCOMPARE(QDir(F->pasta()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             (QStringList{u"faturas"_s, u"talvo.db"_s}));
}

void TestFatura::gravacaoQueFalha() {
    const int id = int(F->fatura(F->chaveExemplo()));
    // A folder stands where the picture should go: the write fails, names the file and
    // leaves nothing behind.
    QVERIFY(QDir().mkpath(F->pastaFaturas() + u"/7ps_1.png"_s));
    try {
        TFatura::SalvarFaturaComoImagem(id, 50, false);
        QFAIL("the write must fail");
    } catch (const FaturaError &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(u"7ps_1.png"_s), e.what());
    }
    // Only the obstructing folder is listed: the failed write left no partial or temporary file
    // next to it.
    QCOMPARE(QDir(F->pastaFaturas()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{u"7ps_1.png"_s});
    QVERIFY(QFileInfo(F->pastaFaturas() + u"/7ps_1.png"_s).isDir());

    // A file stands where the folder should be.
    QVERIFY(QDir(F->pastaFaturas()).removeRecursively());
    QFile bloqueio(F->pastaFaturas());
    QVERIFY(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    try {
        // Copying fails too, although it writes no picture, because it also makes the folder, as
        // imagemCopiada shows.
        TFatura::SalvarFaturaComoImagem(id, 50, true);
        QFAIL("the folder cannot be made");
    } catch (const FaturaError &e) {
        QVERIFY2(QString::fromUtf8(e.what()).contains(u"faturas"_s), e.what());
    }
}

// The macro starts a QApplication, which the clipboard and the windows need. The include after it
// brings in the meta-object code of the test class, which is declared in a .cpp file and not in a
// header.
QTEST_MAIN(TestFatura)
#include "tst_fatura.moc"
