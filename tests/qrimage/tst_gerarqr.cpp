// The QR window driven as a user would, offscreen, with the message windows scripted and
// every case in its own data folder. Pictures are read back with zbar.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include "LeitorZbar.h"
#include "PastaDeDados.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "gridutils/unFrmBuscarValor.h"
#include "pix/RegraChave.h"
#include "pix/classPayload.h"
#include "qrimage/classQRCode.h"
#include "qrimage/unFrmGerarQR.h"
#include "qrimage/unFrmImageView.h"
#include "shell/classMemoLog.h"
#include "shell/unDtmPrincipal.h"
#include "shell/unFrmMsg.h"
#include "support/ScriptedMessages.h"
#include "widgets/EnterNoBotao.h"
#include "widgets/PictureBox.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Compared whole with the text of a kind 3 message, so a changed word or space fails the cases.
// The two literals are joined as they stand: the blank after "Alguns" is what separates it from
// "bancos".
const QString kSemIdentificador =
    u"O QR Pix vai ser gerado, mas note que você não definiu um identificador para ele. Alguns "
    "bancos exigem o preenchimento completo dos dados e poderá falhar ao usar este QR Pix"_s;
const QString kSemTipo = u"Selecione o tipo da chave Pix"_s;
const QString kSemChave = u"Digite a chave Pix"_s;

// "kind:text" of every message asked for, in order.
QStringList pedidos(const ScriptedMessages &msgs) {
    // Comparing the returned list checks number, order, kind and wording at once; an empty list
    // means no message was asked for. In these cases kind 0 goes with errors, 2 with refusals, 3
    // with warnings that still let the code be generated and 6 with help texts. A missing key, for
    // example, gives "2:Digite a chave Pix".
    QStringList out;
    for (const MsgRequest &r : msgs.requests())
        out << QString::number(r.kind) + u':' + r.texto;
    return out;
}

// Gives the text only when zbar finds exactly one code. A picture with none, or with two, gives an
// empty string, which then fails the comparison with a payload, so callers need no separate check
// on the count.
QString decodificar(const QImage &img) {
    const QStringList lidos = zbarDecode(img);
    return lidos.size() == 1 ? lidos.constFirst() : QString();
}

} // namespace

// Fixture for the window cases: init() makes the data folder, the scripted messages and a
// cancelling save dialog; the case builds its windows and, if it needs one, the database;
// cleanup() takes them down again. Nothing made in one case may be counted on by the next.
class TstGerarQR : public QObject {
    Q_OBJECT

    std::unique_ptr<PastaDeDados> FPasta;
    // Held by pointer so that a case can drop it halfway and get the real message window, as
    // mensagemDevolveOFocoAoTipo does; cleanup() then resets an empty pointer, which does nothing.
    std::unique_ptr<ScriptedMessages> FMsgs;
    // Null unless the case calls abrirBanco(), which must come before chave(), fatura() or a
    // direct use of the queries, since these dereference it unchecked.
    std::unique_ptr<TdtmPrincipal> FDtm;

    // The program's database in this case's data folder, without the start-up timer.
    void abrirBanco() {
        // Needs the folder made by init(). The timer is stopped straight after construction,
        // before the case runs an event loop in which its timeout could be delivered.
        FDtm = std::make_unique<TdtmPrincipal>();
        FDtm->tmInicio->stop();
        FDtm->abrirBD();
    }
    // Stores a Pix key and returns its row id, which fatura() takes as the link. The id is read
    // right after the insert, before another insert can replace it.
    qlonglong chave(const QString &c, const QString &tipo, const QString &nome,
                    const QString &cidade) {
        FDtm->fdConnection->scalar(
            u"INSERT INTO tbchaves (chave, tipo, nome, cidade) VALUES (?1, ?2, ?3, ?4)"_s,
            {c, tipo, nome, cidade});
        const qlonglong id = FDtm->fdConnection->lastInsertRowId();
        // Closed and opened again so that the dataset runs its query anew and holds the row just
        // inserted through the connection behind its back.
        FDtm->qryChaves->close();
        FDtm->qryChaves->open();
        return id;
    }
    // Stores an invoice and returns its id. Nothing here checks that idChave belongs to a stored
    // key, and gerarViaFaturaID uses that to build an invoice whose key does not exist.
    qlonglong fatura(qlonglong idChave, double valor, const QString &ident) {
        FDtm->fdConnection->scalar(
            u"INSERT INTO tbfaturas (id_chave, valor, identificador) VALUES (?1, ?2, ?3)"_s,
            {idChave, valor, ident});
        return FDtm->fdConnection->lastInsertRowId();
    }

    // Ends in a slash, so callers append a bare file name, as in pasta() + "qr.png".
    QString pasta() const { return FPasta->path() + u'/'; }

    // A window as the user gets it, with a key, type, name, city, amount and identifier typed.
    TfrmGerarQR *novaJanela() {
        // Must run after init(), since the window reads its saved fields while it is being built.
        // It has no owner: a case either holds it in a QScopedPointer or leaves it to cleanup(). A
        // case that closes it must not use a QScopedPointer, because WA_DeleteOnClose deletes the
        // window and the pointer would delete it a second time.
        auto *w = new TfrmGerarQR();
        return w;
    }
    // Sets the fields from code without moving the focus, so the detection that runs on leaving
    // the key field is not started from here. Name and city are fixed, and expected payloads built
    // elsewhere repeat "Maria Souza" and "Campinas".
    static void preencher(TfrmGerarQR *w, const QString &chave, const QString &tipo,
                          const QString &ident, const QString &valor = u"10,00"_s) {
        w->edtChavePix->setText(chave);
        // An empty type clears the selection. findText also gives -1 for a text not in the list,
        // so a misspelt type in a data row would behave as "no type" instead of failing here.
        w->cmbTipo->setCurrentIndex(tipo.isEmpty() ? -1 : w->cmbTipo->findText(tipo));
        w->edtNome->setText(u"Maria Souza"_s);
        w->edtCidade->setText(u"Campinas"_s);
        w->edtValor->setText(valor);
        w->edtIdentificador->setText(ident);
    }

private slots:
    void initTestCase() {
        // Runs once, before the first window exists. The expected amounts are written with a
        // decimal comma, as in "12,5", so the result must not depend on the locale of the machine
        // running the tests.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        // Installed on the application object, so it serves the windows of all later cases;
        // enterNoBotaoComFoco presses Return and keypad Enter on focused buttons.
        instalarEnterNoBotao(qApp);
    }

    // Runs before each data row too, not just before each function, so every row starts with an
    // empty folder and no recorded messages.
    void init() {
        FPasta = std::make_unique<PastaDeDados>();
        QVERIFY(FPasta->isValid());
        FMsgs = std::make_unique<ScriptedMessages>();
        // The save dialog is a static function object, replaced here by one that returns an empty
        // name, which means cancelled. Setting it anew for each case also matters because some
        // cases leave a lambda there that refers to their own local variables; called later, it
        // would read variables that are gone.
        TfrmGerarQR::escolherArquivoImagem = [](QWidget *, const QString &, const QString &,
                                                const QString &) { return QString(); };
    }

    // Runs also when a case stopped at a failed check, so windows held by a plain pointer are
    // still removed and cannot take the focus from the next case.
    void cleanup() {
        // Owned windows go with their owners; only the ownerless ones are deleted here.
        QList<QPointer<QWidget>> janelas;
        // Collected as QPointer because deleting one window also deletes those it owns, which may
        // stand further on in this same list; their entries then turn null instead of dangling.
        for (QWidget *w : QApplication::topLevelWidgets())
            janelas << w;
        for (const QPointer<QWidget> &w : janelas) {
            // The null test has to come first: the entry may have gone with a window deleted
            // earlier in the loop.
            if (w && !w->parentWidget())
                delete w.data();
        }
        // Taken down in the reverse order of their making, after the windows: the database goes
        // while the folder holding its file still exists, and the folder goes last.
        FDtm.reset();
        FMsgs.reset();
        FPasta.reset();
    }

    void layout() {
        // The scoped pointer deletes the window on any way out, also after a failed check. This is
        // a deletion, not a close, so the window's fields are not written to the data folder.
        QScopedPointer<TfrmGerarQR> w(novaJanela());
        QCOMPARE(w->windowTitle(), u"QR Pix"_s);
        QCOMPARE(w->size(), QSize(786, 489));
        // No show() was called: building the window is enough to show it, and the cases that click
        // straight after novaJanela() count on that.
        QVERIFY(w->isVisible());
        QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
        QStringList tipos;
        for (int i = 0; i < w->cmbTipo->count(); ++i)
            tipos << w->cmbTipo->itemText(i);
        // Compares order as well as content, so the list offered on screen has to be the one the
        // payload class declares.
        QCOMPARE(tipos, TPayload::tiposChave());
        // The window starts with no type chosen rather than with the first of the list; otherwise
        // a forgotten type could not be told from a chosen one.
        QCOMPARE(w->cmbTipo->currentIndex(), -1);
        QVERIFY(!w->cmbTipo->isEditable());
        QVERIFY(!w->btnSalvar->isVisible());
        QCOMPARE(w->btnSalvar->toolTip(), u"Salva a chave Pix usada"_s);
        QCOMPARE(w->btnSalvarQR->toolTip(), u"Salva a imagem no seu computador"_s);
        QCOMPARE(w->btnVer->toolTip(), u"Ver no tamanho original"_s);
        QCOMPARE(w->imgQR->size(), QSize(200, 232));
        QCOMPARE(w->mmoPayload->size(), QSize(316, 73));
        QCOMPARE(w->lbDesc->text(),
                 u"Compartilhe com seu cliente a imagem e/ou o código \"copia e cola\", que podem "
                 "ser usados direto no app bancário"_s);
        QVERIFY(!w->imgQR->hasPicture());
        QVERIFY(w->mmoPayload->toPlainText().isEmpty());
    }

    void ordemTab() {
        // Left to cleanup(), which deletes it as a window with no parent.
        TfrmGerarQR *w = novaJanela();
        // "Salvar Chave" shows once a code was made for a key that is not stored.
        preencher(w, u"(11) 98765-4321"_s, u"TELEFONE"_s, u"A1"_s);
        w->btnGerarClick();
        // isVisibleTo(w) asks whether the button would show along with its window, so the answer
        // does not depend on the window being on screen yet. The button has to be there, or the
        // walk below would be one stop short.
        QVERIFY(w->btnSalvar->isVisibleTo(w));
        w->activateWindow();
        // Until the window is active there may be no focus widget, and the next lines use
        // QApplication::focusWidget() without testing it for null.
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->edtChavePix->setFocus();
        QStringList visitados{QApplication::focusWidget()->objectName()};
        // Nineteen widgets take part, so 19 presses after the starting name give 20 names, the
        // last being edtChavePix again: the walk must come full circle. A new widget that accepts
        // Tab needs its name in the list and one more turn here. The payload box must let Tab pass
        // instead of typing it.
        for (int i = 0; i < 19; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visitados << QApplication::focusWidget()->objectName();
        }
        // The flat picture and text buttons and the help buttons come after the fields.
        QCOMPARE(visitados,
                 QStringList({u"edtChavePix"_s,    u"cmbTipo"_s,         u"edtNome"_s,
                              u"edtCidade"_s,      u"edtValor"_s,        u"edtIdentificador"_s,
                              u"btnGerar"_s,       u"mmoPayload"_s,      u"btnSalvar"_s,
                              u"ckbNomeMostrar"_s, u"ckbChaveMostrar"_s, u"btnCopiarQR"_s,
                              u"btnSalvarQR"_s,    u"btnVer"_s,          u"btnCopiarPayload"_s,
                              u"btnHelp2"_s,       u"btnHelp3"_s,        u"btnHelp4"_s,
                              u"btnHelp5"_s,       u"edtChavePix"_s}));
    }

    void abreAtivaComFocoNaChave() {
        QWidget dono;
        // The owner gets the same size the window has, so only the position can keep the new
        // window from covering it exactly; the last check asks for that difference.
        dono.resize(786, 489);
        dono.show();
        QVERIFY(QTest::qWaitForWindowActive(&dono));
        TfrmGerarQR *w = new TfrmGerarQR(&dono);
        // Activation and focus arrive through the event loop, so both are retried instead of read
        // once. The window is a child of the owner on the stack and is deleted with it.
        QTRY_COMPARE(QApplication::activeWindow(), w);
        QTRY_COMPARE(QApplication::focusWidget(), w->edtChavePix);
        QVERIFY(w->pos() != dono.pos());
    }

    void enterNoBotaoComFoco() {
        TfrmGerarQR *w = novaJanela();
        QVERIFY(QTest::qWaitForWindowActive(w));
        preencher(w, u"a@b.com"_s, u"EMAIL"_s, u"P1"_s);
        // Focus is given as if by Tab, then the key goes to the button itself: Return must act on
        // the focused button, here generating the code.
        w->btnGerar->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w->btnGerar, Qt::Key_Return);
        QVERIFY(w->mmoPayload->toPlainText().startsWith(u"000201"_s));

        // Emptied first, so the text found afterwards can only have come from the key press below.
        QGuiApplication::clipboard()->clear();
        w->btnCopiarPayload->setFocus(Qt::TabFocusReason);
        // The keypad's Enter is another key code than Return and carries a modifier, so it is
        // tried on its own.
        QTest::keyClick(w->btnCopiarPayload, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), w->mmoPayload->toPlainText());
    }

    void botoesPlanosMostramOFoco() {
        TfrmGerarQR *w = novaJanela();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Many Qt styles draw the focus frame only once the window has seen keyboard navigation.
        // Setting the attribute brings about that state without pressing Tab.
        w->setAttribute(Qt::WA_KeyboardFocusChange);
        // Each flat button is painted twice, without and with the focus, and the two images must
        // differ. The focus is first parked in the name field, so the earlier image is known to be
        // without it; a button that shows no focus fails by its object name.
        for (QToolButton *b : {w->btnCopiarQR, w->btnSalvarQR, w->btnVer, w->btnCopiarPayload}) {
            w->edtNome->setFocus();
            QTRY_VERIFY(!b->hasFocus());
            const QImage sem = b->grab().toImage();
            b->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(b->hasFocus());
            QVERIFY2(b->grab().toImage() != sem, qPrintable(b->objectName()));
        }
    }

    void mensagemDevolveOFocoAoTipo() {
        TfrmGerarQR *w = novaJanela();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // The window opens in the key field; leaving it now, before the key is typed, keeps
        // its detection out of the way.
        w->btnGerar->setFocus(Qt::TabFocusReason);
        preencher(w, u"a@b.com"_s, QString(), u"P1"_s);
        // A real message window this time, closed as a user would close it.
        FMsgs.reset();
        // Becomes true only if the real message window appeared with the missing-type text, so a
        // click that showed nothing fails instead of passing quietly.
        bool mostrou = false;
        QTimer fechar;
        // Runs inside the event loop of the modal message, which is where the key press below is
        // held up. While no message is open the cast gives null and the timer just tries again 50
        // ms later.
        connect(&fechar, &QTimer::timeout, [&] {
            if (auto *m = qobject_cast<TfrmMsg *>(QApplication::activeModalWidget())) {
                mostrou = m->lbMsg->text() == kSemTipo;
                m->done(6);
            }
        });
        fechar.start(50);
        // Returns only after the message has been closed, which is why the timer had to be started
        // before it.
        QTest::keyClick(w->btnGerar, Qt::Key_Return);
        fechar.stop();
        QVERIFY(mostrou);
        // Once the message is gone the window must be active again with the focus on the type, the
        // field the user has to fill in next.
        QTRY_COMPARE(QApplication::activeWindow(), w);
        QTRY_COMPARE(QApplication::focusWidget(), w->cmbTipo);
    }

    // Rows hold what is typed (type, key, identifier, amount) and then what the fields must show
    // after generating (key, identifier, amount). All seven columns are strings, so two values in
    // the wrong order would not be caught by their type.
    void normalizacao_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("ident");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("chaveEsperada");
        QTest::addColumn<QString>("identEsperado");
        QTest::addColumn<QString>("valorEsperado");

        // Only the digits count: "(11) 98765-4321" becomes 11987654321 and then gets the country
        // prefix, giving +5511987654321.
        QTest::newRow("telefone com DDD entre parenteses")
            << u"TELEFONE"_s << u"(11) 98765-4321"_s << u"A1"_s << u"12,5"_s << u"+5511987654321"_s
            << u"A1"_s << u"12,5"_s;
        // The zero dialled before the area code is dropped: 55, 021, 998765432 becomes +55, 21,
        // 998765432.
        QTest::newRow("telefone com +55 e 0 do DDD")
            << u"TELEFONE"_s << u"+55 (021) 99876-5432"_s << u"A1"_s << u"1"_s
            << u"+5521998765432"_s << u"A1"_s << u"1"_s;
        // The thirteen digits already start with the country code, so only the plus sign is added;
        // a second 55 in front would be wrong.
        QTest::newRow("telefone com 55 sem +")
            << u"TELEFONE"_s << u"5521998765432"_s << u"A1"_s << u"1"_s << u"+5521998765432"_s
            << u"A1"_s << u"1"_s;
        QTest::newRow("email em minusculas e aparado")
            << u"EMAIL"_s << u" Fulano.SILVA@Exemplo.COM "_s << u"A1"_s << u"1"_s
            << u"fulano.silva@exemplo.com"_s << u"A1"_s << u"1"_s;
        // The 32 hexadecimal digits are put in lower case and split 8-4-4-4-12 with hyphens.
        QTest::newRow("aleatoria sem hifens")
            << u"ALEATORIA"_s << u"123E4567E89B12D3A456426614174000"_s << u"A1"_s << u"1"_s
            << u"123e4567-e89b-12d3-a456-426614174000"_s << u"A1"_s << u"1"_s;
        QTest::newRow("cpf com pontuacao") << u"CPF"_s << u"529.982.247-25"_s << u"A1"_s << u"1"_s
                                           << u"52998224725"_s << u"A1"_s << u"1"_s;
        QTest::newRow("cnpj com pontuacao") << u"CNPJ"_s << u"11.222.333/0001-81"_s << u"A1"_s
                                            << u"1"_s << u"11222333000181"_s << u"A1"_s << u"1"_s;
        QTest::newRow("aleatoria aparada e em minusculas")
            << u"ALEATORIA"_s << u"  123E4567-E89B-12D3-A456-426614174000 "_s << u"A1"_s << u"1"_s
            << u"123e4567-e89b-12d3-a456-426614174000"_s << u"A1"_s << u"1"_s;
        // Works because normalizacao() calls gerarQRCode() directly: the refusal of a missing type
        // is met on the button's path, as gerarClick shows, while here the form of the key itself
        // decides how it is read.
        QTest::newRow("sem tipo a chave e lida pela regra")
            << QString() << u"(11) 98765-4321"_s << u"A1"_s << u"1"_s << u"+5511987654321"_s
            << u"A1"_s << u"1"_s;
        // Blank, slash and hyphen are taken out and the rest closes up, with the case of the
        // letters kept.
        QTest::newRow("identificador Pedido 12/3-A")
            << u"CPF"_s << u"52998224725"_s << u"Pedido 12/3-A"_s << u"1"_s << u"52998224725"_s
            << u"Pedido123A"_s << u"1"_s;
        // Accented letters are removed, not replaced: "ação!" loses ç, ã and the mark and leaves
        // "ao". Name and city are treated otherwise, keeping the plain letter, as the two cases on
        // cut fields show.
        QTest::newRow("identificador com acentos e so pontuacao")
            << u"CPF"_s << u"52998224725"_s << u"ação!"_s << u"1"_s << u"52998224725"_s << u"ao"_s
            << u"1"_s;
        QTest::newRow("identificador so de pontuacao fica vazio")
            << u"CPF"_s << u"52998224725"_s << u"#/-."_s << u"1"_s << u"52998224725"_s << QString()
            << u"1"_s;
        // 36 characters are cut to the first 25, A to Y, and the field shows the cut text, so the
        // user sees just what the payload carries.
        QTest::newRow("identificador cortado no que o payload leva")
            << u"CPF"_s << u"52998224725"_s << u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"_s << u"1"_s
            << u"52998224725"_s << u"ABCDEFGHIJKLMNOPQRSTUVWXY"_s << u"1"_s;
        QTest::newRow("valor com milhar e decimal")
            << u"CPF"_s << u"52998224725"_s << u"A1"_s << u"1.234,56"_s << u"52998224725"_s
            << u"A1"_s << u"1.234,56"_s;
        // A point followed by three digits separates thousands: this is 1234 reais, not 1.234, and
        // the field is left as typed.
        QTest::newRow("valor so com milhar")
            << u"CPF"_s << u"52998224725"_s << u"A1"_s << u"1.234"_s << u"52998224725"_s << u"A1"_s
            << u"1.234"_s;
        // A point followed by two digits is a decimal point, and the field is rewritten with the
        // comma.
        QTest::newRow("valor com ponto decimal vira virgula")
            << u"CPF"_s << u"52998224725"_s << u"A1"_s << u"12.50"_s << u"52998224725"_s << u"A1"_s
            << u"12,50"_s;
        // An empty amount counts as zero and the field says so afterwards; text that cannot be
        // read is refused instead, as the refusal cases show.
        QTest::newRow("valor vazio vira 0") << u"CPF"_s << u"52998224725"_s << u"A1"_s << QString()
                                            << u"52998224725"_s << u"A1"_s << u"0"_s;
        // The blanks do not keep the amount from being read, and the field is not rewritten just
        // to remove them.
        QTest::newRow("valor com brancos em volta")
            << u"CPF"_s << u"52998224725"_s << u"A1"_s << u" 7,25 "_s << u"52998224725"_s << u"A1"_s
            << u" 7,25 "_s;
    }

    void normalizacao() {
        QFETCH(QString, tipo);
        QFETCH(QString, chave);
        QFETCH(QString, ident);
        QFETCH(QString, valor);
        QFETCH(QString, chaveEsperada);
        QFETCH(QString, identEsperado);
        QFETCH(QString, valorEsperado);

        QScopedPointer<TfrmGerarQR> w(novaJanela());
        preencher(w.data(), chave, tipo, ident, valor);
        // Called directly, not through the button, so the checks for a blank identifier or a
        // missing type stay out of play; that is why the rows with no identifier also end without
        // messages.
        w->gerarQRCode();

        QCOMPARE(w->edtChavePix->text(), chaveEsperada);
        QCOMPARE(w->edtIdentificador->text(), identEsperado);
        QCOMPARE(w->edtValor->text(), valorEsperado);
        // Built from the expected values, not from the window's fields, so a wrong field cannot
        // spoil both sides of the comparison alike. The same text must be in the box and be
        // readable from the picture.
        const QString esperado = TPayload().GerarPayload(
            chaveEsperada, u"Maria Souza"_s, u"Campinas"_s, valorEsperado, identEsperado);
        QCOMPARE(w->mmoPayload->toPlainText(), esperado);
        QCOMPARE(decodificar(w->imgQR->picture()), esperado);
        QVERIFY(FMsgs->requests().isEmpty());
    }

    void valorNoPayload_data() {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("objeto54");
        // Payload objects are written as identifier, two-digit length and value: 54, then 05 for
        // the five characters of "12.50". The payload uses a point and two decimals whatever was
        // typed.
        QTest::newRow("12,5") << u"12,5"_s << u"540512.50"_s;
        QTest::newRow("12.50") << u"12.50"_s << u"540512.50"_s;
        // The thousands point disappears and the decimals are filled in: "1234.00" has seven
        // characters, hence 54 07 1234.00.
        QTest::newRow("1.234") << u"1.234"_s << u"54071234.00"_s;
        QTest::newRow("1.234,56") << u"1.234,56"_s << u"54071234.56"_s;
    }

    void valorNoPayload() {
        QFETCH(QString, valor);
        QFETCH(QString, objeto54);
        QScopedPointer<TfrmGerarQR> w(novaJanela());
        preencher(w.data(), u"52998224725"_s, u"CPF"_s, u"A1"_s, valor);
        w->gerarQRCode();
        QVERIFY2(w->mmoPayload->toPlainText().contains(objeto54),
                 qPrintable(w->mmoPayload->toPlainText()));
    }

    // Each row gives the fields, the exact messages in order, whether a code comes out and whether
    // the button that saves the key is visible afterwards.
    void gerarClick_data() {
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("ident");
        QTest::addColumn<QStringList>("mensagens");
        QTest::addColumn<bool>("gera");
        QTest::addColumn<bool>("salvarVisivel");

        const QString tel = u"(11) 98765-4321"_s;
        QTest::newRow("tudo certo")
            << tel << u"TELEFONE"_s << u"PED1"_s << QStringList() << true << true;
        // Blanks alone count as no identifier. The message is a warning: it is shown and the code
        // is made all the same.
        QTest::newRow("identificador em branco avisa e gera")
            << tel << u"TELEFONE"_s << u"   "_s << QStringList{u"3:"_s + kSemIdentificador} << true
            << true;
        // The blank test looks at the text as typed, and "--" is not blank, so there is no warning
        // even though normalising removes both characters.
        QTest::newRow("identificador de pontuacao nao avisa")
            << tel << u"TELEFONE"_s << u"--"_s << QStringList() << true << true;
        QTest::newRow("sem tipo") << tel << QString() << u"PED1"_s
                                  << QStringList{u"2:"_s + kSemTipo} << false << false;
        // Shows the order of the checks: the identifier warning comes first and does not stop the
        // click, then the missing type does.
        QTest::newRow("sem tipo e sem identificador")
            << tel << QString() << QString()
            << QStringList{u"3:"_s + kSemIdentificador, u"2:"_s + kSemTipo} << false << false;
        QTest::newRow("chave em branco") << u"   "_s << u"TELEFONE"_s << u"PED1"_s
                                         << QStringList{u"2:"_s + kSemChave} << false << false;
        // Key and type are both missing, but only the key is asked for: its check comes before the
        // one on the type and ends the attempt.
        QTest::newRow("chave em branco sem tipo")
            << QString() << QString() << u"PED1"_s << QStringList{u"2:"_s + kSemChave} << false
            << false;
    }

    void gerarClick() {
        QFETCH(QString, chave);
        QFETCH(QString, tipo);
        QFETCH(QString, ident);
        QFETCH(QStringList, mensagens);
        QFETCH(bool, gera);
        QFETCH(bool, salvarVisivel);

        QScopedPointer<TfrmGerarQR> w(novaJanela());
        QTextEdit memo;
        TMemoLog log;
        // The log writes into this text box, so reading the box tells whether the window recorded
        // a generated code.
        log.gMemo = &memo;
        w->gLogDestino = &log;
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.data()));
        // The window opens in the key field: leave it before the key is typed, so that the
        // type stays as the case sets it.
        w->btnGerar->setFocus();
        // Leaving the key field while it is empty asks for a message of its own, as sairDaChave
        // shows; it is thrown away here so that only those of the click are compared.
        FMsgs->clear();
        preencher(w.data(), chave, tipo, ident);
        // Plays the part of an earlier code, so a refused click has something to erase; without it
        // an empty box would prove nothing.
        w->mmoPayload->setPlainText(u"anterior"_s);

        QTest::mouseClick(w->btnGerar, Qt::LeftButton);

        // Whole lists are compared, so an extra message fails as much as a missing one.
        QCOMPARE(pedidos(*FMsgs), mensagens);
        QCOMPARE(w->btnSalvar->isVisible(), salvarVisivel);
        if (gera) {
            QVERIFY(w->mmoPayload->toPlainText().startsWith(u"000201"_s));
            QVERIFY(w->imgQR->hasPicture());
            QVERIFY(memo.toPlainText().contains(u"QR Pix Gerado para a chave "_s +
                                                w->edtChavePix->text()));
            QCOMPARE(w->edtChavePix->text(), u"+5511987654321"_s);
        } else {
            // Nothing generated, and no earlier code left looking like one for these fields.
            QVERIFY(w->mmoPayload->toPlainText().isEmpty());
            QVERIFY(!w->imgQR->hasPicture());
            QVERIFY(memo.toPlainText().isEmpty());
        }
        // The focus goes to the first thing missing: the key field when the key is blank, even if
        // the type is missing too, and otherwise the type list.
        if (chave.trimmed().isEmpty())
            QCOMPARE(QApplication::focusWidget(), w->edtChavePix);
        else if (tipo.isEmpty())
            QCOMPARE(QApplication::focusWidget(), w->cmbTipo);
    }

    void salvarChaveContinuaVisivel() {
        QScopedPointer<TfrmGerarQR> w(novaJanela());
        preencher(w.data(), u"52998224725"_s, u"CPF"_s, u"A1"_s);
        QTest::mouseClick(w->btnGerar, Qt::LeftButton);
        QVERIFY(w->btnSalvar->isVisible());
        // With no type the second click is refused. The refusal must not take away the offer to
        // save the key, which the first click had brought up.
        w->cmbTipo->setCurrentIndex(-1);
        QTest::mouseClick(w->btnGerar, Qt::LeftButton);
        QVERIFY(w->btnSalvar->isVisible());
    }

    void legendas_data() {
        QTest::addColumn<bool>("chave");
        QTest::addColumn<bool>("nome");
        QTest::newRow("nenhuma") << false << false;
        QTest::newRow("so o nome") << false << true;
        QTest::newRow("as duas") << true << true;
    }

    // Compares the finished picture with the bare code made from the same payload: captions may
    // only add height below it.
    void legendas() {
        QFETCH(bool, chave);
        QFETCH(bool, nome);
        QScopedPointer<TfrmGerarQR> w(novaJanela());
        preencher(w.data(), u"529.982.247-25"_s, u"CPF"_s, u"A1"_s);
        w->ckbChaveMostrar->setChecked(chave);
        w->ckbNomeMostrar->setChecked(nome);
        w->gerarQRCode();
        const QImage img = w->imgQR->picture();
        // The reference is drawn with the same size argument as the window's picture, 8, so the
        // widths must be equal and divisible by 8.
        const QImage soQR = TQRCode::gerarImagem(w->mmoPayload->toPlainText(), 8);
        QCOMPARE(img.width(), soQR.width());
        QCOMPARE(img.width() % 8, 0);
        // Without captions the heights are the same; with at least one, more than 20 rows must
        // have been added.
        if (!chave && !nome)
            QCOMPARE(img.height(), soQR.height());
        else
            QVERIFY(img.height() > soQR.height() + 20);
        // The code itself is untouched above the captions.
        QCOMPARE(img.copy(0, 0, soQR.width(), soQR.height() - 16).convertToFormat(soQR.format()),
                 soQR.copy(0, 0, soQR.width(), soQR.height() - 16));
        if (nome) {
            // 20 white rows at the bottom.
            const QImage rodape = img.copy(0, img.height() - 20, img.width(), 20)
                                      .convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < rodape.width(); ++x)
                    QCOMPARE(rodape.pixel(x, y), qRgb(255, 255, 255));
        }
        // The code must still be readable with the captions in the same picture, and must give the
        // payload shown in the box.
        QCOMPARE(decodificar(img), w->mmoPayload->toPlainText());
    }

    // What banks refuse is reported and not generated; the fields stay as the user typed them.
    void recusaOQueOsBancosRecusam_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("motivo"); // a word of the message

        // A sample of the four columns: type, key and amount as typed, then a part of the message
        // that tells this refusal from the others. Only that part is looked for, so the rest of
        // the wording may change.
        QTest::newRow("valor negativo")
            << u"TELEFONE"_s << u"(11) 98765-4321"_s << u"-5"_s << u"negativo"_s;
        QTest::newRow("valor de 120 digitos")
            << u"TELEFONE"_s << u"(11) 98765-4321"_s << QString(120, u'9') << u"grande demais"_s;
        // Ten thousand million takes 14 characters once written with decimals, "10000000000.00",
        // and is refused although it reads as a number.
        QTest::newRow("valor de 14 caracteres no payload")
            << u"TELEFONE"_s << u"(11) 98765-4321"_s << u"10.000.000.000"_s << u"grande demais"_s;
        // An amount that cannot be read is refused, never taken as "no amount".
        const QString naoEValor = u"não é um valor em reais"_s;
        // One digit after a point fits neither reading, thousands (three digits) nor decimals
        // (two), so the amount is refused rather than guessed.
        QTest::newRow("valor com ponto e um decimal")
            << u"TELEFONE"_s << u"(11) 98765-4321"_s << u"1.5"_s << naoEValor;
        QTest::newRow("valor texto")
            << u"TELEFONE"_s << u"(11) 98765-4321"_s << u"abc"_s << naoEValor;
        // The last character is the letter O, not a zero. Reading only the part that looks like a
        // number would charge another amount, so the whole text is refused.
        QTest::newRow("valor com letra O")
            << u"TELEFONE"_s << u"(11) 98765-4321"_s << u"12,5O"_s << naoEValor;
        QTest::newRow("valor infinito")
            << u"TELEFONE"_s << u"(11) 98765-4321"_s << u"inf"_s << naoEValor;
        // After a comma the digits are decimals, and three are too many; "1.234" with a point
        // passes because there the three digits are thousands.
        QTest::newRow("valor com tres casas")
            << u"TELEFONE"_s << u"(11) 98765-4321"_s << u"12,505"_s << u"duas casas"_s;
        // Keys no bank can find.
        QTest::newRow("cpf pontuado com digitos errados")
            << u"CPF"_s << u"123.456.789-00"_s << u"1"_s << u"O CPF 123.456.789-00"_s;
        QTest::newRow("email sem dominio") << u"EMAIL"_s << u"ana@"_s << u"1"_s << u"e-mail"_s;
        QTest::newRow("chave com acento")
            << u"EMAIL"_s << u"JOÃO@X.COM"_s << u"1"_s << u"caracteres"_s;
        QTest::newRow("chave com quebra de linha")
            << u"EMAIL"_s << u"Ana\n@X.com"_s << u"1"_s << u"caracteres"_s;
        // 66 letters and the 12 characters of "@exemplo.com" make 78.
        QTest::newRow("chave de 78")
            << u"EMAIL"_s << QString(66, u'K') + u"@exemplo.com"_s << u"1"_s << u"longa demais"_s;
        QTest::newRow("chave de 3000")
            << u"EMAIL"_s << QString(2988, u'K') + u"@exemplo.com"_s << u"1"_s << u"longa demais"_s;
        // Nine digits are a number without its area code, and the message says so instead of
        // calling the key invalid in general.
        QTest::newRow("telefone sem DDD")
            << u"TELEFONE"_s << u"98765-4321"_s << u"1"_s << u"Falta o DDD"_s;
        QTest::newRow("telefone de outro pais")
            << u"TELEFONE"_s << u"+1 415 555 1234"_s << u"1"_s << u"outro país"_s;
    }

    void recusaOQueOsBancosRecusam() {
        QFETCH(QString, tipo);
        QFETCH(QString, chave);
        QFETCH(QString, valor);
        QFETCH(QString, motivo);

        QScopedPointer<TfrmGerarQR> w(novaJanela());
        QTextEdit memo;
        TMemoLog log;
        log.gMemo = &memo;
        w->gLogDestino = &log;
        // The identifier holds a blank and a slash, which a successful run would remove; finding
        // it unchanged later shows that the refusal came before any field was rewritten.
        preencher(w.data(), chave, tipo, u"Ped 12/3"_s, valor);
        // Clicked without moving the focus, so leaving the key field does not rewrite it.
        w->mmoPayload->setPlainText(u"anterior"_s);

        // The handler is called directly, so no focus change takes place.
        w->btnGerarClick();

        // Exactly one message: the refusal ends the attempt, and the identifier is filled in, so
        // its warning does not come on top.
        QCOMPARE(FMsgs->requests().size(), 1);
        QCOMPARE(FMsgs->requests().constFirst().kind, 2);
        QVERIFY2(FMsgs->requests().constFirst().texto.contains(motivo),
                 qPrintable(FMsgs->requests().constFirst().texto));
        // The fields keep what was typed for the user to correct, while code, picture and log show
        // no trace of the refused attempt.
        QCOMPARE(w->edtChavePix->text(), chave);
        QCOMPARE(w->edtValor->text(), valor);
        QCOMPARE(w->edtIdentificador->text(), u"Ped 12/3"_s);
        QVERIFY(w->mmoPayload->toPlainText().isEmpty());
        QVERIFY(!w->imgQR->hasPicture());
        QVERIFY(memo.toPlainText().isEmpty());

        // Put right, the same window generates.
        preencher(w.data(), u"(11) 98765-4321"_s, u"TELEFONE"_s, u"Ped 12/3"_s, u"1"_s);
        w->btnGerarClick();
        // The recorded messages were not cleared, so a count still at 1 means the second attempt
        // asked for none.
        QCOMPARE(FMsgs->requests().size(), 1);
        QVERIFY(w->imgQR->hasPicture());
        QVERIFY(!memo.toPlainText().isEmpty());
    }

    // An invoice whose amount banks refuse opens the window with the reason, not a code.
    void recusaViaDados() {
        QScopedPointer<TfrmGerarQR> w(novaJanela());
        // Filling the window from data must go through the same refusal as the button, with the
        // same single message and nothing left on screen.
        w->gerarViaDados(-5, u"52998224725"_s, u"CPF"_s, u"FAT1"_s, u"Loja X"_s, u"Recife"_s);
        QCOMPARE(FMsgs->requests().size(), 1);
        QVERIFY(FMsgs->requests().constFirst().texto.contains(u"negativo"_s));
        QVERIFY(w->mmoPayload->toPlainText().isEmpty());
        QVERIFY(!w->imgQR->hasPicture());
    }

    // Enter in the amount field generates, as the button does.
    void enterNoValorGera() {
        QScopedPointer<TfrmGerarQR> w(novaJanela());
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.data()));
        // Moved off the key field before it is filled, and the message this may cause is cleared,
        // so the later check sees only what Enter in the amount field brings.
        w->btnGerar->setFocus();
        FMsgs->clear();
        preencher(w.data(), u"52998224725"_s, u"CPF"_s, u"A1"_s, u"12.50"_s);
        w->edtValor->setFocus();
        QTest::keyClick(w->edtValor, Qt::Key_Return);
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(pedidos(*FMsgs).join(u'|')));
        // Both sides of the rewriting are checked: the payload has a point, 54 05 12.50, and the
        // field a comma.
        QVERIFY(w->mmoPayload->toPlainText().contains(u"540512.50"_s));
        QCOMPARE(w->edtValor->text(), u"12,50"_s);
        QVERIFY(w->imgQR->hasPicture());
    }

    // A blank name goes into the payload as "n/i": generated, with a warning.
    void nomeVazioAvisa() {
        QScopedPointer<TfrmGerarQR> w(novaJanela());
        preencher(w.data(), u"52998224725"_s, u"CPF"_s, u"A1"_s);
        // Set after preencher(), which would otherwise put the fixed name back.
        w->edtNome->setText(u"  "_s);
        w->btnGerarClick();
        QCOMPARE(FMsgs->requests().size(), 1);
        QCOMPARE(FMsgs->requests().constFirst().kind, 3);
        QVERIFY(FMsgs->requests().constFirst().texto.contains(u"\"n/i\""_s));
        // The name travels in object 59; "n/i" has three characters, hence 5903n/i.
        QVERIFY(w->mmoPayload->toPlainText().contains(u"5903n/i"_s));
    }

    // The city field says when the payload will carry only part of it.
    void cidadeCortadaDizOnde() {
        QScopedPointer<TfrmGerarQR> w(novaJanela());
        // Exactly 15 characters, the longest city that fits, so no notice may appear. The accents
        // do not count extra, since each accented letter becomes one plain letter.
        w->edtCidade->setText(u"São José do Rio"_s);
        QVERIFY(w->edtCidade->accessibleDescription().isEmpty());
        w->edtCidade->setText(u"São José dos Campos"_s);
        // "Sao Jose dos Ca" is what the 15 places hold: 3 + 1 + 4 + 1 + 3 + 1 + 2 characters,
        // blanks included. The notice quotes it so that the user can shorten the name in a better
        // place.
        QVERIFY2(w->edtCidade->toolTip().contains(u"15 caracteres"_s),
                 qPrintable(w->edtCidade->toolTip()));
        QVERIFY(w->edtCidade->toolTip().contains(u"\"Sao Jose dos Ca\""_s));
        // The same notice is given as accessible description, for users who cannot see the
        // tooltip.
        QCOMPARE(w->edtCidade->accessibleDescription(), w->edtCidade->toolTip());
    }

    void nomeCortadoDizOnde() {
        QScopedPointer<TfrmGerarQR> w(novaJanela());
        // 23 characters, within the 25 a name may have, so there is no notice.
        w->edtNome->setText(u"Padaria Pão Quente Ltda"_s);
        QVERIFY(w->edtNome->accessibleDescription().isEmpty());
        w->edtNome->setText(u"Mercearia Irmãos Conceição Ltda"_s);
        QVERIFY2(w->edtNome->toolTip().contains(u"25 caracteres"_s),
                 qPrintable(w->edtNome->toolTip()));
        // Cut after 25 characters: "Mercearia" 9, "Irmaos" 6, "Conceica" 8 and two blanks.
        QVERIFY(w->edtNome->toolTip().contains(u"\"Mercearia Irmaos Conceica\""_s));
        QCOMPARE(w->edtNome->accessibleDescription(), w->edtNome->toolTip());
    }

    // Once a field changes, the code on screen is no longer the code of the fields: it goes,
    // and nothing of it can be copied or saved until "Gerar QR Pix" runs again.
    void codigoVelhoSai_data() {
        // The text picks the branch in codigoVelhoSai(). A text it does not know falls into the
        // last branch, which toggles the name caption, so a new row needs a branch of its own.
        QTest::addColumn<QString>("campo");
        QTest::newRow("valor") << u"valor"_s;
        QTest::newRow("valor recusado") << u"valor recusado"_s;
        QTest::newRow("chave") << u"chave"_s;
        QTest::newRow("tipo") << u"tipo"_s;
        QTest::newRow("nome") << u"nome"_s;
        QTest::newRow("cidade") << u"cidade"_s;
        QTest::newRow("identificador") << u"identificador"_s;
        QTest::newRow("legenda do nome") << u"legenda"_s;
    }

    void codigoVelhoSai() {
        QFETCH(QString, campo);
        QScopedPointer<TfrmGerarQR> w(novaJanela());
        preencher(w.data(), u"(11) 98765-4321"_s, u"TELEFONE"_s, u"PED1"_s, u"10,00"_s);
        w->btnGerarClick();
        // Kept to tell afterwards whether the old code is still there or a new one was made.
        const QString velho = w->mmoPayload->toPlainText();
        QVERIFY(velho.startsWith(u"000201"_s));
        QVERIFY(w->imgQR->hasPicture());
        // Generating rewrote the key and the amount: that is no change of the fields.
        QCOMPARE(w->edtChavePix->text(), u"+5511987654321"_s);
        // The key is already in its final form, so detecting it again changes nothing and must
        // leave the code standing.
        w->detectarPix();
        QCOMPARE(w->mmoPayload->toPlainText(), velho);
        FMsgs->clear();

        if (campo == u"valor")
            w->edtValor->setText(u"20,00"_s);
        else if (campo == u"valor recusado") {
            // Besides the edit, this row also tries to generate and is refused once; the refused
            // attempt must not bring the old code back.
            w->edtValor->setText(u"abc"_s);
            w->btnGerarClick();
            QCOMPARE(FMsgs->requests().size(), 1);
        } else if (campo == u"chave")
            w->edtChavePix->setText(u"+5511987654322"_s);
        else if (campo == u"tipo")
            w->cmbTipo->setCurrentIndex(w->cmbTipo->findText(u"EMAIL"_s));
        else if (campo == u"nome")
            w->edtNome->setText(u"Maria Sousa"_s);
        else if (campo == u"cidade")
            w->edtCidade->setText(u"Campinas "_s);
        else if (campo == u"identificador")
            w->edtIdentificador->setText(u"PED2"_s);
        else
            w->ckbNomeMostrar->setChecked(!w->ckbNomeMostrar->isChecked());

        // From here on all rows expect the same: box and picture empty, and the box telling how to
        // get a code again.
        QVERIFY(w->mmoPayload->toPlainText().isEmpty());
        QVERIFY(!w->imgQR->hasPicture());
        QVERIFY2(w->mmoPayload->placeholderText().contains(u"Gerar QR Pix"_s),
                 qPrintable(w->mmoPayload->placeholderText()));
        // Neither copy nor save hands out the old code.
        QGuiApplication::clipboard()->setText(u"o que estava"_s);
        QTest::mouseClick(w->btnCopiarPayload, Qt::LeftButton);
        QTest::mouseClick(w->btnCopiarQR, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"o que estava"_s);
        int dialogos = 0;
        // Kept so that it can be put back below: the replacement refers to the local counter and
        // must not outlive it.
        const auto dialogo = TfrmGerarQR::escolherArquivoImagem;
        TfrmGerarQR::escolherArquivoImagem = [&](QWidget *, const QString &, const QString &,
                                                 const QString &) {
            ++dialogos;
            return pasta() + u"velho.png"_s;
        };
        QTest::mouseClick(w->btnSalvarQR, Qt::LeftButton);
        TfrmGerarQR::escolherArquivoImagem = dialogo;
        // The dialog must not even open: with no picture there is nothing to choose a file name
        // for.
        QCOMPARE(dialogos, 0);
        QVERIFY(!QFile::exists(pasta() + u"velho.png"_s));

        // Generated again, the code is the one of the fields now on screen.
        if (campo == u"valor recusado")
            w->edtValor->setText(u"10,00"_s);
        // A telephone key under the type EMAIL would be refused, so the type is put back before
        // generating.
        if (campo == u"tipo")
            w->cmbTipo->setCurrentIndex(w->cmbTipo->findText(u"TELEFONE"_s));
        FMsgs->clear();
        w->btnGerarClick();
        QVERIFY(w->mmoPayload->toPlainText().startsWith(u"000201"_s));
        QVERIFY(w->imgQR->hasPicture());
        // The new code must differ from the old one, with three exceptions: in two rows the field
        // was put back to its first value, and the caption changes the picture but not the
        // payload.
        QVERIFY(w->mmoPayload->toPlainText() != velho || campo == u"valor recusado" ||
                campo == u"tipo" || campo == u"legenda");
    }

    // "Salvar Chave" is offered once a code was asked for, and only for a key not in the list.
    void salvarChaveSoParaChaveNova() {
        abrirBanco();
        // Stored in its normalised form; the window below is given "(11) 98765-4321" and must
        // recognise it as the same key.
        chave(u"+5511987654321"_s, u"TELEFONE"_s, u"Ana"_s, u"Natal"_s);
        QScopedPointer<TfrmGerarQR> w(novaJanela());
        w->show();
        preencher(w.data(), u"(11) 98765-4321"_s, u"TELEFONE"_s, u"A1"_s);
        QVERIFY(!w->btnSalvar->isVisible());
        w->btnGerarClick();
        QVERIFY(w->mmoPayload->toPlainText().startsWith(u"000201"_s));
        QVERIFY(!w->btnSalvar->isVisible());
        // No new click is needed: once a code has been asked for, the button follows the key field
        // as it changes, appearing for an unknown key and hiding for a stored one.
        preencher(w.data(), u"bia@exemplo.com"_s, u"EMAIL"_s, u"A1"_s);
        QVERIFY(w->btnSalvar->isVisible());
        w->btnGerarClick();
        QVERIFY(w->btnSalvar->isVisible());
        w->edtChavePix->setText(u"+5511987654321"_s);
        QVERIFY(!w->btnSalvar->isVisible());
        // Nor for a key the rule refuses.
        w->edtChavePix->setText(u"98765-4321"_s);
        QVERIFY(!w->btnSalvar->isVisible());
    }

    // A window filled from someone else's code never becomes the next window's start.
    void camposDeOutroNaoSaoGuardados() {
        TfrmGerarQR *w = novaJanela();
        // Set before closing, since the fields are written when the window closes.
        w->gGuardarCampos = false;
        preencher(w, u"52998224725"_s, u"CPF"_s, u"A1"_s);
        QPointer<TfrmGerarQR> guarda(w);
        w->close();
        // Closing deletes the window later, from the event loop. Waiting for that makes sure the
        // file is looked for after the window has done all it does on its way out.
        QTRY_VERIFY(guarda.isNull());
        QVERIFY(!QFile::exists(pasta() + u"frmgerarqr.txt"_s));
    }

    void sairDaChave_data() {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QStringList>("mensagens");
        // Columns are the text typed, the key and type expected after leaving the field, and the
        // messages. An empty type means that none may be selected.
        QTest::newRow("telefone") << u"(11) 98765-4321"_s << u"+5511987654321"_s << u"TELEFONE"_s
                                  << QStringList();
        QTest::newRow("email") << u"  Ana@X.com "_s << u"ana@x.com"_s << u"EMAIL"_s
                               << QStringList();
        QTest::newRow("aleatoria")
            << u"123E4567-E89B-12D3-A456-426614174000"_s
            << u"123e4567-e89b-12d3-a456-426614174000"_s << u"ALEATORIA"_s << QStringList();
        QTest::newRow("aleatoria sem hifens")
            << u"123E4567E89B12D3A456426614174000"_s << u"123e4567-e89b-12d3-a456-426614174000"_s
            << u"ALEATORIA"_s << QStringList();
        QTest::newRow("celular com 0 do DDD")
            << u"(011) 98765-4321"_s << u"+5511987654321"_s << u"TELEFONE"_s << QStringList();
        // The refusal names the rule broken; the key stays as typed, to be corrected.
        QTest::newRow("sem DDD") << u"98765-4321"_s << u"98765-4321"_s << QString()
                                 << QStringList{u"2:"_s + pix::lerChave(u"98765-4321"_s).erro};
        // Eleven digits, but not a CPF: 123456789 calls for the check digits 09, not 00.
        QTest::newRow("cpf errado") << u"12345678900"_s << u"12345678900"_s << QString()
                                    << QStringList{u"2:"_s + pix::lerChave(u"12345678900"_s).erro};
        QTest::newRow("vazia") << QString() << QString() << QString()
                               << QStringList{u"2:"_s + kSemChave};
    }

    void sairDaChave() {
        QFETCH(QString, digitado);
        QFETCH(QString, chave);
        QFETCH(QString, tipo);
        QFETCH(QStringList, mensagens);
        TfrmGerarQR *w = novaJanela();
        // A type is chosen beforehand, so the rows expecting none show that a refused key clears
        // the selection and not merely that it was empty from the start.
        w->cmbTipo->setCurrentIndex(1);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->edtChavePix->setFocus();
        w->edtChavePix->setText(digitado);
        // Tab makes the focus leave the field, and that starts the detection; setting the text
        // alone does not.
        QTest::keyClick(w->edtChavePix, Qt::Key_Tab);
        QCOMPARE(w->edtChavePix->text(), chave);
        QCOMPARE(w->cmbTipo->currentText(), tipo);
        QCOMPARE(pedidos(*FMsgs), mensagens);
    }

    void escNaChaveSoFecha() {
        QPointer<TfrmGerarQR> w = novaJanela();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->edtChavePix->setFocus();
        w->edtChavePix->setText(u"123"_s);
        // "123" is no complete key. Closing with Esc also takes the focus from the field, and the
        // check that belongs to leaving it must not hold the user back with a message.
        QTest::keyClick(w->edtChavePix, Qt::Key_Escape);
        QTRY_VERIFY(w.isNull());
        QVERIFY(FMsgs->requests().isEmpty());
    }

    void gerarViaDados_data() {
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("valorCampo");
        QTest::addColumn<QString>("tipoCampo");
        QTest::newRow("zero") << 0.0 << u"CPF"_s << u"0"_s << u"CPF"_s;
        QTest::newRow("decimal") << 12.5 << u"CPF"_s << u"12,5"_s << u"CPF"_s;
        // Written without a thousands point, with only the comma for the decimals.
        QTest::newRow("sem milhar") << 1234.56 << u"CPF"_s << u"1234,56"_s << u"CPF"_s;
        // A type not in the list leaves the selection empty, yet the code is still made from the
        // key.
        QTest::newRow("tipo desconhecido") << 1.0 << u"OUTRO"_s << u"1"_s << QString();
    }

    void gerarViaDados() {
        QFETCH(double, valor);
        QFETCH(QString, tipo);
        QFETCH(QString, valorCampo);
        QFETCH(QString, tipoCampo);
        QScopedPointer<TfrmGerarQR> w(novaJanela());
        w->gerarViaDados(valor, u"52998224725"_s, tipo, u"FAT1"_s, u"Loja X"_s, u"Recife"_s);
        QCOMPARE(w->edtValor->text(), valorCampo);
        QCOMPARE(w->cmbTipo->currentText(), tipoCampo);
        QCOMPARE(w->mmoPayload->toPlainText(),
                 TPayload().GerarPayload(u"52998224725"_s, u"Loja X"_s, u"Recife"_s, valorCampo,
                                         u"FAT1"_s));
        QVERIFY(FMsgs->requests().isEmpty());
        // Filling the window from data does not offer to save the key; that comes with the
        // button's own path.
        QVERIFY(!w->btnSalvar->isVisible());
    }

    void configuracaoGuardadaAoFechar() {
        TfrmGerarQR *w = novaJanela();
        preencher(w, u"52998224725"_s, u"CPF"_s, u"A1"_s, u"3,5"_s);
        w->edtNome->setText(u"José Açaí"_s);
        w->ckbNomeMostrar->setChecked(true);
        w->ckbChaveMostrar->setChecked(false);
        // A code is made on purpose, so that the reopened window can be seen to bring back the
        // fields but not the code.
        w->gerarQRCode();
        QPointer<TfrmGerarQR> guarda(w);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->edtNome->setFocus();
        QTest::keyClick(w->edtNome, Qt::Key_Escape); // Esc from any field closes the window
        QTRY_VERIFY(guarda.isNull());

        QFile arquivo(pasta() + u"frmgerarqr.txt"_s);
        QVERIFY(arquivo.open(QIODevice::ReadOnly));
        const QByteArray bytes = arquivo.readAll();
        // The file starts with the UTF-8 byte order mark; after its three bytes only ASCII may
        // follow, so "José Açaí" has to be stored with its accents escaped.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        for (char c : bytes.mid(3))
            QVERIFY(uchar(c) < 128);

        // A second window in the same data folder reads the file the first one wrote. Accents, the
        // typed form "3,5" and both check boxes must survive the round trip.
        QScopedPointer<TfrmGerarQR> n(novaJanela());
        QCOMPARE(n->edtChavePix->text(), u"52998224725"_s);
        QCOMPARE(n->cmbTipo->currentText(), u"CPF"_s);
        QCOMPARE(n->edtNome->text(), u"José Açaí"_s);
        QCOMPARE(n->edtCidade->text(), u"Campinas"_s);
        QCOMPARE(n->edtValor->text(), u"3,5"_s);
        QCOMPARE(n->edtIdentificador->text(), u"A1"_s);
        QVERIFY(n->ckbNomeMostrar->isChecked());
        QVERIFY(!n->ckbChaveMostrar->isChecked());
        QVERIFY(n->mmoPayload->toPlainText().isEmpty());
        QVERIFY(!n->imgQR->hasPicture());
        QVERIFY(!n->btnSalvar->isVisible());
        QVERIFY(FMsgs->requests().isEmpty());
    }

    void configuracaoInvalida() {
        {
            // The block ends the file's life, and so closes and flushes it, before the window
            // reads it.
            QFile f(pasta() + u"frmgerarqr.txt"_s);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[1]");
        }
        TfrmGerarQR *w = novaJanela();
        // Unusable contents cost one error message and empty fields; the window opens
        // nevertheless.
        QCOMPARE(FMsgs->requests().size(), 1);
        QCOMPARE(FMsgs->requests().constFirst().kind, 0);
        QVERIFY(w->edtChavePix->text().isEmpty());
        QCOMPARE(w->cmbTipo->currentIndex(), -1);
        w->edtNome->setText(u"Novo"_s);
        // The next window is built at once, without waiting for this one to be deleted, so the
        // fields have to be written during close() itself. That write also replaces the unusable
        // file, which is why the count stays at 1.
        w->close();
        QScopedPointer<TfrmGerarQR> n(novaJanela());
        QCOMPARE(n->edtNome->text(), u"Novo"_s);
        QCOMPARE(FMsgs->requests().size(), 1);
    }

    void destruidaPeloDonoNaoGuarda() {
        auto *dono = new QWidget;
        auto *w = new TfrmGerarQR(dono);
        w->edtNome->setText(u"Perdido"_s);
        // Deleting the owner destroys the window without closing it, and only closing saves the
        // fields.
        delete dono;
        QVERIFY(!QFile::exists(pasta() + u"frmgerarqr.txt"_s));
    }

    void salvarImagem_data() {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QByteArray>("formato");
        // The extension decides the format, whatever its case; the second column is the name
        // QImageReader uses, which is "jpeg" for both spellings.
        QTest::newRow("png") << u"qr.png"_s << QByteArray("png");
        QTest::newRow("jpg") << u"qr.jpg"_s << QByteArray("jpeg");
        QTest::newRow("jpeg maiusculo") << u"QR.JPEG"_s << QByteArray("jpeg");
        QTest::newRow("bmp") << u"qr.Bmp"_s << QByteArray("bmp");
    }

    void salvarImagem() {
        QFETCH(QString, arquivo);
        QFETCH(QByteArray, formato);
        QScopedPointer<TfrmGerarQR> w(novaJanela());
        preencher(w.data(), u"fulano@exemplo.com"_s, u"EMAIL"_s, u"A1"_s);
        w->ckbChaveMostrar->setChecked(true);
        w->ckbNomeMostrar->setChecked(true);
        w->gerarQRCode();
        QStringList perguntas;
        const QString destino = pasta() + arquivo;
        // Notes what the dialog was asked, as title, filter and default extension in this order,
        // and answers with the target path.
        TfrmGerarQR::escolherArquivoImagem = [&](QWidget *, const QString &titulo,
                                                 const QString &filtro, const QString &extensao) {
            perguntas << titulo << filtro << extensao;
            return destino;
        };

        QTest::mouseClick(w->btnSalvarQR, Qt::LeftButton);

        QCOMPARE(perguntas.value(0), u"Salvar imagem como"_s);
        QCOMPARE(perguntas.value(2), u"png"_s);
        QVERIFY(FMsgs->requests().isEmpty());
        // Read back from disk, so format, size and contents are those of the saved file and not of
        // the picture in the window.
        QImageReader leitor(destino);
        QCOMPARE(leitor.format(), formato);
        const QImage lida = leitor.read();
        QCOMPARE(lida.size(), w->imgQR->picture().size());
        QCOMPARE(decodificar(lida), w->mmoPayload->toPlainText());
        // The picture must be the only file there: no temporary file left beside it.
        QCOMPARE(QDir(pasta()).entryList(QDir::Files), QStringList{arquivo});
    }

    void salvarFormatoNaoSuportado_data() {
        QTest::addColumn<QString>("arquivo");
        QTest::newRow("gif") << u"qr.gif"_s;
        QTest::newRow("sem extensao") << u"qr"_s;
        // Only what follows the last point counts, so a "png" in the middle of the name does not
        // help.
        QTest::newRow("png no meio") << u"qr.png.txt"_s;
    }

    void salvarFormatoNaoSuportado() {
        QFETCH(QString, arquivo);
        QScopedPointer<TfrmGerarQR> w(novaJanela());
        preencher(w.data(), u"52998224725"_s, u"CPF"_s, u"A1"_s);
        w->gerarQRCode();
        const QString destino = pasta() + arquivo;
        TfrmGerarQR::escolherArquivoImagem = [&](QWidget *, const QString &, const QString &,
                                                 const QString &) { return destino; };
        QTest::mouseClick(w->btnSalvarQR, Qt::LeftButton);
        QCOMPARE(pedidos(*FMsgs), QStringList{u"0:Formato não suportado."_s});
        // The refusal comes before anything is written, so not even an empty file may be left.
        QVERIFY(QDir(pasta()).entryList(QDir::Files).isEmpty());
    }

    void salvarFalhaNaoDeixaRestos() {
        QScopedPointer<TfrmGerarQR> w(novaJanela());
        preencher(w.data(), u"52998224725"_s, u"CPF"_s, u"A1"_s);
        w->gerarQRCode();
        // A folder stands where the file should go, so the final rename cannot happen.
        QVERIFY(QDir(pasta()).mkdir(u"ocupado.png"_s));
        // Two ways to fail: the target name is taken by a folder, and the target's folder does not
        // exist.
        const QStringList destinos{pasta() + u"ocupado.png"_s, pasta() + u"nao/existe/qr.png"_s};
        for (const QString &destino : destinos) {
            FMsgs->clear();
            TfrmGerarQR::escolherArquivoImagem = [&](QWidget *, const QString &, const QString &,
                                                     const QString &) { return destino; };
            QTest::mouseClick(w->btnSalvarQR, Qt::LeftButton);
            QCOMPARE(FMsgs->requests().size(), 1);
            QCOMPARE(FMsgs->requests().constFirst().kind, 0);
            // The message must name the path the user chose, with the separators of the system.
            QVERIFY2(
                FMsgs->requests().constFirst().texto.contains(QDir::toNativeSeparators(destino)),
                qPrintable(FMsgs->requests().constFirst().texto));
        }
        // Hidden entries are listed too, so a temporary file with a hidden name would show up; the
        // only entry allowed is the folder made above.
        QCOMPARE(QDir(pasta()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{u"ocupado.png"_s});
        QVERIFY(QDir(pasta() + u"ocupado.png"_s).isEmpty());
    }

    void semImagemNaoPerguntaNemCopia() {
        QScopedPointer<TfrmGerarQR> w(novaJanela());
        int perguntas = 0;
        TfrmGerarQR::escolherArquivoImagem = [&](QWidget *, const QString &, const QString &,
                                                 const QString &) {
            ++perguntas;
            return pasta() + u"x.png"_s;
        };
        // A text known beforehand, so a copy without a picture that emptied or replaced the
        // clipboard would be noticed.
        QApplication::clipboard()->setText(u"antes"_s);
        QTest::mouseClick(w->btnSalvarQR, Qt::LeftButton);
        QTest::mouseClick(w->btnCopiarQR, Qt::LeftButton);
        QCOMPARE(perguntas, 0);
        QCOMPARE(QApplication::clipboard()->text(), u"antes"_s);
        QVERIFY(FMsgs->requests().isEmpty());
    }

    void salvarCancelado() {
        QScopedPointer<TfrmGerarQR> w(novaJanela());
        preencher(w.data(), u"52998224725"_s, u"CPF"_s, u"A1"_s);
        w->gerarQRCode();
        QTest::mouseClick(w->btnSalvarQR, Qt::LeftButton); // the default seam cancels
        QVERIFY(QDir(pasta()).entryList(QDir::Files).isEmpty());
        // Cancelling is a normal answer: no file and no message.
        QVERIFY(FMsgs->requests().isEmpty());
    }

    void copiar() {
        QScopedPointer<TfrmGerarQR> w(novaJanela());
        preencher(w.data(), u"52998224725"_s, u"CPF"_s, u"A1"_s);
        w->ckbNomeMostrar->setChecked(true);
        w->gerarQRCode();

        QTest::mouseClick(w->btnCopiarQR, Qt::LeftButton);
        // The size includes the caption, so it is the whole picture that is copied and not just
        // the code.
        const QImage copiada = QApplication::clipboard()->image();
        QCOMPARE(copiada.size(), w->imgQR->picture().size());
        QCOMPARE(decodificar(copiada), w->mmoPayload->toPlainText());

        // The button copies what the box shows now, including what the user changed in it, and not
        // the payload as it was generated.
        w->mmoPayload->setPlainText(w->mmoPayload->toPlainText() + u" editado"_s);
        QTest::mouseClick(w->btnCopiarPayload, Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), w->mmoPayload->toPlainText());
    }

    void verOQR() {
        TfrmGerarQR *w = novaJanela();
        // Without a code the viewer still opens, only empty.
        QTest::mouseClick(w->btnVer, Qt::LeftButton);
        QVERIFY(frmImageView);
        QCOMPARE(frmImageView->parent(), w);
        QVERIFY(frmImageView->isVisible());
        QVERIFY(!frmImageView->Image1->hasPicture());

        preencher(w, u"52998224725"_s, u"CPF"_s, u"A1"_s);
        w->gerarQRCode();
        QTest::mouseClick(w->btnVer, Qt::LeftButton);
        QCOMPARE(frmImageView->Image1->picture(), w->imgQR->picture());
        // A second click opens another viewer and leaves the first one; frmImageView points to the
        // newest, which is why its picture is compared above.
        QCOMPARE(w->findChildren<TfrmImageView *>().size(), 2);
        QPointer<TfrmImageView> viewer = frmImageView.data();
        delete w; // the viewers go with the window that owns them
        QVERIFY(viewer.isNull());
    }

    void gerarViaFaturaID() {
        abrirBanco();
        const qlonglong idChave = chave(u"52998224725"_s, u"CPF"_s, u"Loja da Ana"_s, u"Recife"_s);
        const qlonglong id = fatura(idChave, 12.5, u"fat9"_s);
        const qlonglong orfa = fatura(idChave + 100, 3, u"orfa"_s);

        QScopedPointer<TfrmGerarQR> w(novaJanela());
        // Recognisable values, to show that the two failed look-ups below leave the fields alone.
        preencher(w.data(), u"restaurada"_s, QString(), u"R1"_s);
        // No invoice has this number. Both this and the orphan invoice are passed over without a
        // message, as the check at the end of the case confirms.
        w->gerarViaFaturaID(999);
        w->gerarViaFaturaID(int(orfa)); // its key no longer exists
        QCOMPARE(w->edtChavePix->text(), u"restaurada"_s);
        QVERIFY(w->mmoPayload->toPlainText().isEmpty());

        w->gerarViaFaturaID(int(id));
        QCOMPARE(w->edtChavePix->text(), u"52998224725"_s);
        QCOMPARE(w->cmbTipo->currentText(), u"CPF"_s);
        QCOMPARE(w->edtNome->text(), u"Loja da Ana"_s);
        QCOMPARE(w->edtCidade->text(), u"Recife"_s);
        // The stored number 12.5 appears with the decimal comma, and the payload is expected to be
        // built from that text.
        QCOMPARE(w->edtValor->text(), u"12,5"_s);
        QCOMPARE(w->edtIdentificador->text(), u"fat9"_s);
        QCOMPARE(decodificar(w->imgQR->picture()),
                 TPayload().GerarPayload(u"52998224725"_s, u"Loja da Ana"_s, u"Recife"_s, u"12,5"_s,
                                         u"fat9"_s));
        QVERIFY(FMsgs->requests().isEmpty());
    }

    void salvarChaveJaCadastrada() {
        abrirBanco();
        chave(u"ana@exemplo.com"_s, u"EMAIL"_s, u"Ana"_s, u"Natal"_s);
        QScopedPointer<TfrmGerarQR> w(novaJanela());
        QSignalSpy pedido(w.data(), &TfrmGerarQR::salvarChavePedida);
        // Differs from the stored key in case and blanks, so it is found only if the typed key is
        // normalised before it is looked up.
        preencher(w.data(), u"  ANA@Exemplo.com "_s, u"EMAIL"_s, u"A1"_s);
        // The handler is called directly, because the button is hidden until a code has been asked
        // for.
        w->btnSalvarClick();
        QCOMPARE(pedidos(*FMsgs), QStringList{u"2:Esta chave Pix já está cadastrada"_s});
        QCOMPARE(pedido.count(), 0);
    }

    // A new key: the window asks for a keys window inserting the fields as shown; the program
    // opens it (the keys window sits above this one).
    void salvarChavePedeCadastro() {
        abrirBanco();
        chave(u"ana@exemplo.com"_s, u"EMAIL"_s, u"Ana"_s, u"Natal"_s);
        QScopedPointer<TfrmGerarQR> w(novaJanela());
        // Watches the signal that hands the work over; here it must come exactly once, in the case
        // above not at all.
        QSignalSpy pedido(w.data(), &TfrmGerarQR::salvarChavePedida);
        preencher(w.data(), u"+5511987654321 "_s, u"TELEFONE"_s, u"A1"_s);
        w->btnSalvarClick();
        QVERIFY(FMsgs->requests().isEmpty());
        QCOMPARE(pedido.count(), 1);
        const QList<QVariant> args = pedido.takeFirst();
        // The window sends itself along, then key, type, name and city in this order; a receiver
        // depends on these positions.
        QCOMPARE(args.at(0).value<TfrmGerarQR *>(), w.data());
        QCOMPARE(args.at(1).toString(), u"+5511987654321 "_s); // as shown, not trimmed
        QCOMPARE(args.at(2).toString(), u"TELEFONE"_s);
        QCOMPARE(args.at(3).toString(), u"Maria Souza"_s);
        QCOMPARE(args.at(4).toString(), u"Campinas"_s);
        // The window only asks. The keys query must not be left inserting and the table must still
        // hold the one key stored above.
        QCOMPARE(FDtm->qryChaves->state(), db::DataSet::State::Browse);
        QCOMPARE(FDtm->fdConnection->scalar(u"SELECT count(*) FROM tbchaves"_s).toInt(), 1);
    }

    void seletorDeChave_data() {
        QTest::addColumn<QString>("como");
        QTest::addColumn<bool>("confirma");
        QTest::addColumn<QString>("busca");
        // The columns are the way to open the picker, whether the choice must reach the fields,
        // and the text to search for. "ana" finds the first stored key.
        QTest::newRow("botao, Ok") << u"botao"_s << true << u"ana"_s;
        QTest::newRow("botao, Cancelar") << u"botao"_s << false << u"ana"_s;
        QTest::newRow("duplo clique na chave") << u"duplo"_s << true << u"ana"_s;
        QTest::newRow("Enter na chave") << u"enter"_s << true << u"ana"_s;
        // Ok over a search that found nothing chose no key: the fields stay.
        QTest::newRow("Ok sem linha") << u"botao"_s << false << u"zzz"_s;
    }

    void seletorDeChave() {
        QFETCH(QString, como);
        QFETCH(bool, confirma);
        QFETCH(QString, busca);
        abrirBanco();
        chave(u"52998224725"_s, u"CPF"_s, u"Ana"_s, u"Natal"_s);
        chave(u"bruno@x.com"_s, u"EMAIL"_s, u"Bruno"_s, u"Olinda"_s);
        TfrmGerarQR *w = novaJanela();
        preencher(w, u"antiga"_s, u"TELEFONE"_s, u"A1"_s);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->edtChavePix->setFocus();

        QStringList titulos;
        QPointer<TfrmBuscarValor> aberto;
        // Queued before the picker is opened, because that call returns only when the picker
        // closes; the function then runs inside the picker's own event loop.
        QTimer::singleShot(0, [&] {
            auto *p = qobject_cast<TfrmBuscarValor *>(QApplication::activeModalWidget());
            QVERIFY(p);
            aberto = p;
            QCOMPARE(p->parent(), w);
            for (int c = 0; c < p->dbgBusca->model()->columnCount(); ++c)
                titulos << p->dbgBusca->model()->headerData(c, Qt::Horizontal).toString();
            // Typed and confirmed as a user would, so the search itself selects the row; gValores
            // stays empty when nothing was found.
            QTest::keyClicks(p->edtBusca, busca);
            QTest::keyClick(p->edtBusca, Qt::Key_Return);
            const bool semLinha = p->gValores.isEmpty();
            // Ok is pressed when the row expects a choice, and also when the search found nothing;
            // Cancel only when there was a row to choose. So "zzz" tries Ok with no row, though
            // the fields must stay.
            QTest::mouseClick(confirma || semLinha ? p->btnOk : p->btnCancelar, Qt::LeftButton);
        });
        if (como == u"botao")
            QTest::mouseClick(w->btnChave, Qt::LeftButton);
        else if (como == u"duplo")
            QTest::mouseDClick(w->edtChavePix, Qt::LeftButton);
        else
            QTest::keyClick(w->edtChavePix, Qt::Key_Return);

        // Filled inside the picker; if the picker had never opened, the list would be empty and
        // fail here.
        QCOMPARE(titulos, QStringList({u"Chave Pix"_s, u"Tipo"_s, u"Nome"_s, u"Cidade"_s}));
        QTRY_VERIFY(aberto.isNull()); // destroyed after use
        if (confirma) {
            QCOMPARE(w->edtChavePix->text(), u"52998224725"_s);
            QCOMPARE(w->cmbTipo->currentText(), u"CPF"_s);
            QCOMPARE(w->edtNome->text(), u"Ana"_s);
            QCOMPARE(w->edtCidade->text(), u"Natal"_s);
        } else {
            // Cancel, or Ok with no row, leaves what was there, even though "antiga" is no valid
            // key.
            QCOMPARE(w->edtChavePix->text(), u"antiga"_s);
            QCOMPARE(w->cmbTipo->currentText(), u"TELEFONE"_s);
            QCOMPARE(w->edtNome->text(), u"Maria Souza"_s);
        }
        QVERIFY(w->mmoPayload->toPlainText().isEmpty()); // picking generates nothing
        QVERIFY(FMsgs->requests().isEmpty());
    }

    void seletorSemBancoRelataErro() {
        QScopedPointer<TfrmGerarQR> w(novaJanela());
        // abrirBanco() was not called, so there is no database: the click must end in one error
        // message and leave no half-made picker among the window's children.
        QTest::mouseClick(w->btnChave, Qt::LeftButton);
        QCOMPARE(FMsgs->requests().size(), 1);
        QCOMPARE(FMsgs->requests().constFirst().kind, 0);
        QVERIFY(w->findChildren<TfrmBuscarValor *>().isEmpty());
    }

    void ajuda_data() {
        // Buttons are given by object name and looked up in ajuda(); the long texts are joined
        // from pieces whose final blanks are part of the text.
        QTest::addColumn<QString>("botao");
        QTest::addColumn<QString>("texto");
        QTest::newRow("nome") << u"btnHelp2"_s
                              << u"Coloque neste campo o seu nome ou o nome do seu negócio"_s;
        QTest::newRow("cidade") << u"btnHelp3"_s
                                << u"A sua cidade também deve constar no código QR Pix"_s;
        QTest::newRow("valor")
            << u"btnHelp4"_s
            << u"Deixando o valor 0,00 (zero), o pagador poderá editar o valor. Ideal para "
               "pagamentos avulsos. Se preferir, você pode definir um valor fixo para este QR "
               "Code Pix"_s;
        QTest::newRow("identificador")
            << u"btnHelp5"_s
            << u"Este identificador aparecerá no extrato da sua conta bancária quando um "
               "pagamento for efetuado. O sistema gera um número aleatório, mas você pode "
               "alterar para outro código de sua preferência"_s;
    }

    void ajuda() {
        QFETCH(QString, botao);
        QFETCH(QString, texto);
        QScopedPointer<TfrmGerarQR> w(novaJanela());
        auto *b = w->findChild<QToolButton *>(botao);
        // Stops here if the object name was changed, before the click would use a null pointer.
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(FMsgs->requests().size(), 1);
        const MsgRequest r = FMsgs->requests().constFirst();
        QCOMPARE(r.kind, 6);
        QCOMPARE(r.texto, texto);
        // Both are asked for as 0, so the help texts pass no time and no height of their own.
        QCOMPARE(r.tempoSeg, 0);
        QCOMPARE(r.altura, 0);
    }
};

// Makes the main() that builds the application and runs the slots above. The include after it is
// needed because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(TstGerarQR)
#include "tst_gerarqr.moc"
