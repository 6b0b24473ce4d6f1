// The reader window driven as a user would, offscreen: codes pasted, typed and dropped,
// pictures opened, pasted and dropped; messages scripted, each case in its own data folder.

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QUrl>

#include "BancoDeTeste.h"
#include "CabecalhoBmp.h"
#include "Fotografada.h"
#include "db/Connection.h"
#include "pix/classPayload.h"
#include "qrimage/classQRCode.h"
#include "qrimage/unFrmGerarQR.h"
#include "reader/classCamposLidos.h"
#include "reader/unFrmLerPix.h"
#include "shell/Servicos.h"
#include "shell/classMemoLog.h"
#include "shell/unFrmMsg.h"
#include "support/ScriptedMessages.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Builds one tag-length-value object as BR Code lays it out: objeto("00", "01") gives 000201.
// Templates are made by nesting, with the inner objects passed as valor, so the outer length
// counts their ids and lengths as well. Inner objects must therefore be complete before the outer
// call.
QString objeto(const QString &id, const QString &valor) {
    return id + TPayload::FormatarTamanho(valor) + valor;
}

// A text of objects closed by its right CRC.
QString comCRC(const QString &corpo) {
    // The checksum covers its own id and length, so "6304" has to be in the text before the CRC is
    // computed. Together with the four CRC digits it forms the closing object of 8 characters,
    // which problemasListadosEMarcados looks for with right(8).
    const QString semCRC = corpo + u"6304"_s;
    return semCRC + TPayload::CalcularCRC16(semCRC);
}

// The reference code of the suite: static, with a phone key, an amount and an identifier. Its
// texts are repeated literally in the expectations of other cases, such as "(11) 98765-4321" and
// "R$ 1.234,50", so a change here must be carried to them.
QString codigoValido() {
    return TPayload().GerarPayload(u"+5511987654321"_s, u"Fulano de Tal"_s, u"Sao Paulo"_s,
                                   u"1234,50"_s, u"PEDIDO42"_s);
}

// No additional data (62): banks take it, some ask for the identifier.
QString codigoComAvisos() {
    // There is no object 54 either, so the window shows the amount as not defined. The only
    // problem expected from this code is one "Aviso"; another missing or odd object would add rows
    // to the table and break codigoColado.
    return comCRC(objeto(u"00"_s, u"01"_s) +
                  objeto(u"26"_s, objeto(u"00"_s, u"br.gov.bcb.pix"_s) +
                                      objeto(u"01"_s, u"fulano@exemplo.com.br"_s)) +
                  objeto(u"52"_s, u"0000"_s) + objeto(u"53"_s, u"986"_s) +
                  objeto(u"58"_s, u"BR"_s) + objeto(u"59"_s, u"Fulano de Tal"_s) +
                  objeto(u"60"_s, u"RECIFE"_s));
}

// The valid code with its last CRC digit changed.
QString codigoInvalido() {
    QString c = codigoValido();
    // Any last digit other than 0 becomes 0, and 0 becomes 1, so the result differs from the right
    // CRC whatever that was. The length and the objects stay intact, which leaves the CRC as the
    // single error reported.
    c[c.size() - 1] = c.back() == u'0' ? u'1' : u'0';
    return c;
}

// A dynamic code: object 01 holds 12, and template 26 carries a URL in 25 where a static code has
// its key in 01. With no key in it, the window can neither draw the QR again nor offer to save
// anything.
QString codigoDinamico() {
    return comCRC(objeto(u"00"_s, u"01"_s) + objeto(u"01"_s, u"12"_s) +
                  objeto(u"26"_s, objeto(u"00"_s, u"br.gov.bcb.pix"_s) +
                                      objeto(u"25"_s, u"pix.exemplo.com.br/qr/v2/9d36b84f"_s)) +
                  objeto(u"52"_s, u"0000"_s) + objeto(u"53"_s, u"986"_s) +
                  objeto(u"58"_s, u"BR"_s) + objeto(u"59"_s, u"Loja Exemplo"_s) +
                  objeto(u"60"_s, u"BRASILIA"_s) + objeto(u"62"_s, objeto(u"05"_s, u"***"_s)));
}

// Pix Automático: the account holds only the GUI; the recurrence is in template 80.
QString codigoAutomatico() {
    // Neither a key (26.01) nor a charge URL (26.25) is present, and still the code must read as
    // valid with no problems. The URL in 80.25 is the one expected in edtUrlRecorrencia.
    return comCRC(objeto(u"00"_s, u"01"_s) + objeto(u"01"_s, u"12"_s) +
                  objeto(u"26"_s, objeto(u"00"_s, u"br.gov.bcb.pix"_s)) +
                  objeto(u"52"_s, u"0000"_s) + objeto(u"53"_s, u"986"_s) +
                  objeto(u"58"_s, u"BR"_s) + objeto(u"59"_s, u"Loja Exemplo"_s) +
                  objeto(u"60"_s, u"BRASILIA"_s) + objeto(u"62"_s, objeto(u"05"_s, u"***"_s)) +
                  objeto(u"80"_s, objeto(u"00"_s, u"br.gov.bcb.pix"_s) +
                                      objeto(u"25"_s, u"pix.exemplo.com.br/rec/RN123"_s)));
}

// Pix Saque/Troco at the participant 12345678, with the BR Code version template in 62.50.
QString codigoDeSaque() {
    // Three levels of nesting: the version sits in 62, inside 50, inside 01. The participant comes
    // from 26.03, next to the key, and both extra fields must be shown without raising a problem.
    return comCRC(objeto(u"00"_s, u"01"_s) +
                  objeto(u"26"_s, objeto(u"00"_s, u"br.gov.bcb.pix"_s) +
                                      objeto(u"01"_s, u"ana@exemplo.com"_s) +
                                      objeto(u"03"_s, u"12345678"_s)) +
                  objeto(u"52"_s, u"0000"_s) + objeto(u"53"_s, u"986"_s) +
                  objeto(u"58"_s, u"BR"_s) + objeto(u"59"_s, u"Ana"_s) +
                  objeto(u"60"_s, u"RECIFE"_s) +
                  objeto(u"62"_s, objeto(u"05"_s, u"SAQUE1"_s) +
                                      objeto(u"50"_s, objeto(u"00"_s, u"BR.GOV.BCB.BRCODE"_s) +
                                                          objeto(u"01"_s, u"1.0.0"_s))));
}

// Texts of the messages asked for so far in the current case, in order. Comparing the result with
// a list of one text checks the wording and also that no other message appeared.
QStringList textos(const ScriptedMessages &msgs) {
    QStringList r;
    for (const MsgRequest &m : msgs.requests())
        r << m.texto;
    return r;
}

// The accessible interface can be null; an empty name is returned then, so the caller fails with
// the control's object name in the output instead of crashing on a null pointer.
QString nomeAcessivel(QWidget *w) {
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(w);
    return i ? i->text(QAccessible::Name) : QString();
}

} // namespace

// Qt Test runs init before and cleanup after each case, and again for each row of a data-driven
// one, so no case sees the window, database, messages or log of another. A slot ending in _data
// fills the table for the slot of the same name. Inside one case, messages and log lines pile up,
// which is why the order of the checks matters there.
class TestLerPix : public QObject {
    Q_OBJECT

    std::unique_ptr<BancoDeTeste> FBanco;
    // Records the messages the window asks for. It is created first and destroyed last, so it is
    // in place for the whole life of the window and the database.
    std::unique_ptr<ScriptedMessages> FMsgs;
    // FLog holds a bare pointer to this memo. The services are withdrawn before it is destroyed in
    // cleanup, and init points FLog at the new one.
    std::unique_ptr<QTextEdit> FMemo;
    TMemoLog FLog;
    // The window deletes itself when closed (WA_DeleteOnClose). The QPointer then turns null, so
    // cleanup can delete it without knowing whether the case already closed it.
    QPointer<TfrmLerPix> FJanela;

    TfrmLerPix *janela() { return FJanela; }
    QString log() const { return FMemo->toPlainText(); }

    // Writes straight to the table, behind the window's back, so the window can learn of the key
    // only by looking it up. Type, name and city are fixed fillers, even for a phone or CPF key;
    // the cases that use this depend on the key alone.
    void guardarChave(const QString &chave) {
        dtmPrincipal->fdConnection->scalar(
            u"INSERT INTO tbchaves (chave, tipo, nome, cidade) VALUES (?1, 'EMAIL', 'A', 'B')"_s,
            {chave});
    }

    // Despite the name, the format follows the suffix of nome, since QImage::save gets no format:
    // "qr.jpg" is written as JPEG. A failed write only warns and the path is returned all the
    // same, so the case goes on and fails at its own checks.
    QString salvarPng(const QImage &img, const QString &nome) {
        const QString caminho = FBanco->pasta.filePath(nome);
        if (!img.save(caminho))
            qWarning("could not write %s", qPrintable(caminho));
        return caminho;
    }

    // Ctrl+V with the focus where a user would have it.
    static void colarComTeclado(QWidget *foco) {
        // The clipboard must be filled before this is called. The focus matters because Ctrl+V in
        // the code box and Ctrl+V on a button take different paths to the reading.
        foco->setFocus();
        QTest::keyClick(foco, Qt::Key_V, Qt::ControlModifier);
    }

    // Plays a drag by hand: an enter event, then the drop, both sent to the window itself.
    // sendEvent returns only after the event is handled, so the caller may keep dados on the stack
    // and goes on owning it.
    void soltar(QMimeData *dados) {
        TfrmLerPix *w = janela();
        // The event position must be in the window's coordinates, so a point just inside the list
        // is mapped to the window first.
        const QPoint ponto = w->lstCodigos->mapTo(w, QPoint(2, 2));
        QDragEnterEvent entrar(ponto, Qt::CopyAction, dados, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &entrar);
        // Qt delivers a drop only where the enter was accepted, so the drop is not sent otherwise.
        // QVERIFY returns from this helper alone: the case is marked as failed, but the caller
        // still runs its next lines.
        QVERIFY(entrar.isAccepted());
        QDropEvent soltura(ponto, Qt::CopyAction, dados, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &soltura);
    }

private slots:
    // The order counts: messages, database and log are ready and registered before the window is
    // created, since it may use them from its constructor on.
    void init() {
        FMsgs = std::make_unique<ScriptedMessages>();
        FBanco = std::make_unique<BancoDeTeste>();
        QVERIFY(FBanco->pasta.isValid());
        FMemo = std::make_unique<QTextEdit>();
        FLog.gMemo = FMemo.get();
        servicos::registrar(&FLog, nullptr, nullptr);
        // An empty path stands for a cancelled choice, so no real file dialog can open and block
        // the run. The choosers are static and outlive the window; setting them again here also
        // drops the path a previous case left in them.
        TfrmLerPix::escolherArquivoImagem = [](QWidget *) { return QString(); };
        TfrmGerarQR::escolherArquivoImagem = [](QWidget *, const QString &, const QString &,
                                                const QString &) { return QString(); };
        // The clipboard belongs to the whole application, so an image or text copied by the
        // previous case would still be there.
        QGuiApplication::clipboard()->clear();
        FJanela = new TfrmLerPix();
        // Nothing here calls show(), so this passes only if the constructor shows the window.
        QVERIFY(QTest::qWaitForWindowExposed(FJanela));
    }

    // Takes things down in the reverse order of their use: the window first, while the services,
    // the database and the messages still exist. Deleting it also deletes the QR window it may
    // have opened, which is its child.
    void cleanup() {
        delete FJanela.data();
        servicos::retirar();
        FMemo.reset();
        FBanco.reset();
        FMsgs.reset();
    }

    void janelaComoProjetada() {
        TfrmLerPix *w = janela();
        QCOMPARE(w->windowTitle(), u"Ler código Pix"_s);
        QCOMPARE(frmLerPix.data(), w);
        // Cases such as escFecha rely on this attribute: closing the window must also destroy it.
        QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(!w->leitura());
        QVERIFY(w->lbVeredito->text().startsWith(u"Cole um código Pix"_s));
        QVERIFY(!w->btnCopiarCodigo->isEnabled());
        QVERIFY(!w->btnGerarQR->isEnabled());
        // isHidden asks about the widget's own state. isVisible would also be false merely because
        // a parent is not shown, and so would prove less.
        QVERIFY(w->btnSalvarChave->isHidden());
        QVERIFY(w->pnCodigos->isHidden());
        // The letter after & is the Alt shortcut. The five buttons use A, O, C, G and S; "Colar"
        // takes its second letter because "Copiar" has the C, and a shared letter would make the
        // shortcut ambiguous.
        QCOMPARE(w->btnAbrirImagem->text(), u"&Abrir imagem..."_s);
        QCOMPARE(w->btnColarImagem->text(), u"C&olar imagem"_s);
        QCOMPARE(w->btnCopiarCodigo->text(), u"&Copiar código"_s);
        QCOMPARE(w->btnGerarQR->text(), u"&Gerar QR igual"_s);
        QCOMPARE(w->btnSalvarChave->text(), u"&Salvar chave"_s);
    }

    // Every control a person uses has a name for screen readers and Tab reaches it, in the
    // order of the window.
    void controlesTemNomeEOrdemDeTab() {
        TfrmLerPix *w = janela();
        // Two codes in one picture are needed to bring up the list, and the first must be static,
        // valid and not stored, so that the key fields and the last buttons are shown and enabled.
        // Tab skips hidden or disabled controls, and the order below would not match.
        w->lerImagem(
            [] {
                const QImage a = TQRCode::gerarImagem(codigoValido(), 4);
                const QImage b = TQRCode::gerarImagem(codigoDinamico(), 4);
                QImage folha(a.width() + b.width() + 40, qMax(a.height(), b.height()) + 20,
                             QImage::Format_RGB32);
                folha.fill(Qt::white);
                QPainter p(&folha);
                p.drawImage(10, 10, a);
                p.drawImage(a.width() + 30, 10, b);
                return folha;
            }(),
            u"na imagem"_s);
        QVERIFY(!w->pnCodigos->isHidden());
        const QList<QWidget *> ordem = {w->mmoCodigo,      w->btnLer,           w->btnAbrirImagem,
                                        w->btnColarImagem, w->lstCodigos,       w->edtChave,
                                        w->edtTipoChave,   w->edtNome,          w->edtCidade,
                                        w->edtValor,       w->edtIdentificador, w->edtTipoCodigo,
                                        w->tblProblemas,   w->btnCopiarCodigo,  w->btnGerarQR,
                                        w->btnSalvarChave, w->btnFechar};
        for (QWidget *c : ordem)
            QVERIFY2(!nomeAcessivel(c).trimmed().isEmpty(), qPrintable(c->objectName()));
        QCOMPARE(nomeAcessivel(w->mmoCodigo), u"Código Pix (copia e cola)"_s);
        QCOMPARE(nomeAcessivel(w->edtValor), u"Valor"_s);
        QCOMPARE(nomeAcessivel(w->edtUrl), u"URL da cobrança"_s);

        // Without an active window the application has no focus widget, and the Tab keys below
        // would have nowhere to go.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->mmoCodigo->setFocus(Qt::TabFocusReason);
        // Starts at 1 because the first control already has the focus. Each Tab goes to whatever
        // holds the focus at that moment, so the first wrong stop ends the loop with the name of
        // the control found there.
        for (qsizetype i = 1; i < ordem.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY2(
                QApplication::focusWidget() == ordem[i],
                qPrintable(ordem[i]->objectName() + u" expected, focus on "_s +
                           (QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                        : u"nothing"_s)));
        }
    }

    // Each row gives a code, the start of the verdict, a colour looked for in the style sheet, a
    // piece of the log, and the gravities expected in the first column of the problems table. An
    // empty list means the table must have no rows.
    void codigoColado_data() {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("veredito");
        QTest::addColumn<QString>("cor");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QStringList>("gravidades");
        QTest::newRow("válido") << codigoValido() << u"Código válido"_s << u"rgb(0,105,0)"_s
                                << u"Leu um código Pix colado: válido"_s << QStringList();
        QTest::newRow("com avisos")
            << codigoComAvisos() << u"Válido, com avisos"_s << u"rgb(135,80,0)"_s
            << u"Leu um código Pix colado: válido, com avisos"_s << QStringList{u"Aviso"_s};
        QTest::newRow("inválido") << codigoInvalido() << u"Código inválido"_s << u"rgb(170,0,0)"_s
                                  << u"Leu um código Pix colado: inválido"_s
                                  << QStringList{u"Erro"_s};
    }

    void codigoColado() {
        QFETCH(QString, codigo);
        QFETCH(QString, veredito);
        QFETCH(QString, cor);
        QFETCH(QString, log);
        QFETCH(QStringList, gravidades);
        TfrmLerPix *w = janela();
        // As copied from a chat: with a line break after it.
        QGuiApplication::clipboard()->setText(codigo + u"\n"_s);
        colarComTeclado(w->mmoCodigo);

        QVERIFY(w->leitura());
        // The line break pasted after the code must not be part of the text read, or every code
        // copied with one would differ from its source.
        QCOMPARE(w->leitura()->texto, codigo);
        QVERIFY2(w->lbVeredito->text().startsWith(veredito), qPrintable(w->lbVeredito->text()));
        QVERIFY2(w->lbVeredito->styleSheet().contains(cor),
                 qPrintable(w->lbVeredito->styleSheet()));
        QStringList lidas;
        for (int i = 0; i < w->tblProblemas->rowCount(); ++i)
            lidas << w->tblProblemas->item(i, 0)->text();
        QCOMPARE(lidas, gravidades);
        // QFETCH declares a local variable log that hides the method of the same name; this-> is
        // what reaches the method.
        QVERIFY2(this->log().contains(log), qPrintable(this->log()));
        // Even an invalid code is reported in the window itself, through the verdict and the
        // table, without a message that interrupts the user.
        QVERIFY(FMsgs->requests().isEmpty());
        // Copying depends on there being a code, not on its being valid: the row with the wrong
        // CRC expects the button enabled too.
        QVERIFY(w->btnCopiarCodigo->isEnabled());
    }

    // The seven texts of each row follow the order in which the case gathers them: key, key type,
    // name, city, amount, identifier, kind of code. An empty text, as the key type of the dynamic
    // code, means the field must be blank.
    void camposEmPortugues_data() {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QStringList>("campos");
        QTest::newRow("telefone") << codigoValido()
                                  << QStringList{u"(11) 98765-4321"_s, u"Telefone"_s,
                                                 u"Fulano de Tal"_s,   u"Sao Paulo"_s,
                                                 u"R$ 1.234,50"_s,     u"PEDIDO42"_s,
                                                 u"Estático"_s};
        QTest::newRow("sem valor nem identificador")
            << codigoComAvisos()
            << QStringList{u"fulano@exemplo.com.br"_s,
                           u"E-mail"_s,
                           u"Fulano de Tal"_s,
                           u"RECIFE"_s,
                           u"Não definido (quem paga digita o valor)"_s,
                           u"Não informado"_s,
                           u"Estático"_s};
        QTest::newRow("dinâmico") << codigoDinamico()
                                  << QStringList{u"Nenhuma (código dinâmico)"_s,
                                                 QString(),
                                                 u"Loja Exemplo"_s,
                                                 u"BRASILIA"_s,
                                                 u"Não definido (quem paga digita o valor)"_s,
                                                 u"*** (sem identificador)"_s,
                                                 u"Dinâmico (os dados da cobrança vêm da URL)"_s};
    }

    void camposEmPortugues() {
        QFETCH(QString, codigo);
        QFETCH(QStringList, campos);
        TfrmLerPix *w = janela();
        w->mmoCodigo->setFocus();
        QTest::keyClicks(w->mmoCodigo, codigo); // typed: read as it goes, the end counts
        const QStringList mostrados = {w->edtChave->text(),     w->edtTipoChave->text(),
                                       w->edtNome->text(),      w->edtCidade->text(),
                                       w->edtValor->text(),     w->edtIdentificador->text(),
                                       w->edtTipoCodigo->text()};
        QCOMPARE(mostrados, campos);
        // Only one row is dynamic, and it swaps the key type field for the URL field. The same
        // flag checks both visibilities, so the window must change them together.
        const bool dinamico = codigo == codigoDinamico();
        QCOMPARE(w->edtUrl->isVisibleTo(w), dinamico);
        QCOMPARE(w->edtTipoChave->isVisibleTo(w), !dinamico);
        if (dinamico)
            QCOMPARE(w->edtUrl->text(), u"pix.exemplo.com.br/qr/v2/9d36b84f"_s);
        // A dynamic code has no key to draw again.
        QCOMPARE(w->btnGerarQR->isEnabled(), !dinamico);
        // Typing passes through many incomplete codes. None of them may raise a message, or the
        // user would be interrupted at nearly every key.
        QVERIFY(FMsgs->requests().isEmpty());
    }

    void pixAutomatico() {
        TfrmLerPix *w = janela();
        w->lerTexto(codigoAutomatico());
        // leitura() is null while nothing has been read, so it is tested before being used; a
        // failed reading then fails the check instead of crashing.
        QVERIFY(w->leitura() && w->leitura()->valido());
        QCOMPARE(w->tblProblemas->rowCount(), 0);
        QCOMPARE(w->edtTipoCodigo->text(), u"Pix Automático: pagamento recorrente (os dados vêm "
                                           "da URL da recorrência)"_s);
        QCOMPARE(w->edtChave->text(), u"Nenhuma (Pix Automático)"_s);
        QVERIFY(w->edtUrlRecorrencia->isVisibleTo(w));
        QCOMPARE(w->edtUrlRecorrencia->text(), u"pix.exemplo.com.br/rec/RN123"_s);
        QCOMPARE(nomeAcessivel(w->edtUrlRecorrencia), u"URL da recorrência"_s);
        QVERIFY(!w->edtUrl->isVisibleTo(w));
        // Reading an ordinary code next checks that the field is hidden again and does not linger
        // from the previous reading.
        w->lerTexto(codigoValido());
        QVERIFY(!w->edtUrlRecorrencia->isVisibleTo(w));
    }

    void saqueEVersaoDoBRCode() {
        TfrmLerPix *w = janela();
        w->lerTexto(codigoDeSaque());
        QVERIFY(w->leitura() && w->leitura()->valido());
        QCOMPARE(w->tblProblemas->rowCount(), 0);
        QVERIFY(w->edtSaque->isVisibleTo(w));
        QCOMPARE(w->edtSaque->text(), u"Saque/Troco pelo participante ISPB 12345678"_s);
        QCOMPARE(nomeAcessivel(w->edtSaque), u"Saque/Troco"_s);
        QVERIFY(w->edtVersaoBRCode->isVisibleTo(w));
        QCOMPARE(w->edtVersaoBRCode->text(), u"1.0.0"_s);
        QCOMPARE(nomeAcessivel(w->edtVersaoBRCode), u"Versão do BR Code"_s);
        // The optional fields must go when the next code lacks them, or they would describe a code
        // no longer shown.
        w->lerTexto(codigoValido());
        QVERIFY(!w->edtSaque->isVisibleTo(w));
        QVERIFY(!w->edtVersaoBRCode->isVisibleTo(w));
    }

    // Payload amounts use a dot for the decimals and no thousands separator. Well-formed ones gain
    // both Brazilian separators and two decimals, so "7" becomes "R$ 7,00"; what does not fit the
    // format must come back untouched.
    void valorEmReais_data() {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("mostrado");
        QTest::newRow("milhar") << u"1234.50"_s << u"R$ 1.234,50"_s;
        QTest::newRow("centavo") << u"0.01"_s << u"R$ 0,01"_s;
        QTest::newRow("uma casa") << u"10.5"_s << u"R$ 10,50"_s;
        QTest::newRow("inteiro") << u"7"_s << u"R$ 7,00"_s;
        QTest::newRow("milhões") << u"1234567.89"_s << u"R$ 1.234.567,89"_s;
        // Has 21 digits before the dot, while a 64-bit integer holds 19 at most and a double keeps
        // about 15 to 17 exact. A conversion through either would fail or change digits.
        QTest::newRow("maior que um inteiro")
            << u"123456789012345678901.00"_s << u"R$ 123.456.789.012.345.678.901,00"_s;
        // From here on the input must come back exactly as it was, without "R$": a comma for
        // decimals, a minus sign, three decimals. Rounding 1.005, for instance, would show an
        // amount the code does not carry.
        QTest::newRow("não é número") << u"12,50"_s << u"12,50"_s;
        QTest::newRow("negativo") << u"-5.00"_s << u"-5.00"_s;
        QTest::newRow("três casas") << u"1.005"_s << u"1.005"_s;
    }

    void valorEmReais() {
        QFETCH(QString, payload);
        QFETCH(QString, mostrado);
        QCOMPARE(TCamposLidos::valorEmReais(payload), mostrado);
    }

    // Each problem with its gravity, object, position (counted from 1) and message; picking one
    // marks where it lies in the code box.
    void problemasListadosEMarcados() {
        TfrmLerPix *w = janela();
        const QString codigo = codigoInvalido();
        // The two leading spaces are not part of the code: the position listed below ignores them,
        // while the mark in the box must still skip them to fall on the right characters.
        w->lerTexto(u"  "_s + codigo);
        QCOMPARE(w->tblProblemas->rowCount(), 1);
        QCOMPARE(w->tblProblemas->item(0, 0)->text(), u"Erro"_s);
        QCOMPARE(w->tblProblemas->item(0, 1)->text(), u"63"_s);
        // The CRC object is the last 8 characters, so it starts at size - 8 counted from 0, plus 1
        // for counting from 1. In a code of 100 characters that is position 93.
        QCOMPARE(w->tblProblemas->item(0, 2)->text(), QString::number(codigo.size() - 8 + 1));
        QVERIFY(w->tblProblemas->item(0, 3)->text().contains(u"CRC"_s));
        QCOMPARE(w->lbProblemas->text(), u"P&roblemas encontrados (1)"_s);

        w->tblProblemas->selectRow(0);
        const auto marcas = w->mmoCodigo->extraSelections();
        QCOMPARE(marcas.size(), 1);
        // Both the listed position and the mark refer to the same object, but only the mark is in
        // box coordinates; comparing the selected text catches an offset lost between the two.
        QCOMPARE(marcas[0].cursor.selectedText(), codigo.right(8));

        // Pasted broken into lines: the problem is still marked where it lies in the box.
        w->lerTexto(u" "_s + codigo.left(30) + u"\r\n"_s + codigo.mid(30, 30) + u"\n"_s +
                    codigo.mid(60));
        // The breaks add one warning for the two of them, on top of the CRC error already there.
        QCOMPARE(w->tblProblemas->rowCount(), 2);
        QCOMPARE(w->tblProblemas->item(0, 0)->text(), u"Aviso"_s);
        // The first break comes after 30 characters of the code, so the warning falls on position
        // 31; the leading space is not counted here either.
        QCOMPARE(w->tblProblemas->item(0, 2)->text(), u"31"_s);
        // Row 1 is the CRC error, which lies after the break and so comes second. The box keeps
        // "\r\n" as a single break, so a position counted in the pasted text would be off by one
        // here.
        w->tblProblemas->selectRow(1);
        // value(0) gives an empty selection if nothing is marked, so a missing mark fails the
        // comparison instead of reading past the end of the list.
        QCOMPARE(w->mmoCodigo->extraSelections().value(0).cursor.selectedText(), codigo.right(8));

        w->lerTexto(codigoValido());
        QCOMPARE(w->tblProblemas->rowCount(), 0);
        QCOMPARE(w->lbProblemas->text(), u"P&roblemas encontrados: nenhum"_s);
        QVERIFY(w->mmoCodigo->extraSelections().isEmpty());

        // Emptied, the window is back where it started.
        w->mmoCodigo->clear();
        // No button is pressed: emptying the box is enough to drop the reading and everything that
        // depends on it.
        QVERIFY(!w->leitura());
        QVERIFY(w->lbVeredito->text().startsWith(u"Cole um código Pix"_s));
        QVERIFY(w->edtChave->text().isEmpty());
        QVERIFY(!w->btnCopiarCodigo->isEnabled());
    }

    void lerComBotao() {
        TfrmLerPix *w = janela();
        // The box is still empty, so the button has to explain what is expected rather than judge
        // an empty text.
        w->btnLer->click();
        QCOMPARE(textos(*FMsgs), QStringList{u"Cole ou digite um código Pix no quadro, ou abra "
                                             u"uma imagem com o QR Code."_s});
        w->mmoCodigo->setPlainText(codigoValido());
        w->btnLer->click();
        // The log wording tells where the code came from. The button adds nothing, while a paste
        // logs "colado", a drop "arrastado", and a picture its file name or "na imagem colada".
        QVERIFY(log().contains(u"Leu um código Pix: válido"_s));
    }

    void arquivoDeImagem_data() {
        QTest::addColumn<QString>("arquivo");
        QTest::newRow("png") << u"qr.png"_s;
        QTest::newRow("jpeg") << u"qr.jpg"_s;
        QTest::newRow("bmp") << u"qr.bmp"_s;
    }

    void arquivoDeImagem() {
        QFETCH(QString, arquivo);
        const QString caminho = salvarPng(TQRCode::gerarImagem(codigoValido(), 5), arquivo);
        // The path is captured by value because the chooser is static and stays set after this
        // function returns, until the next init replaces it.
        TfrmLerPix::escolherArquivoImagem = [caminho](QWidget *) { return caminho; };
        TfrmLerPix *w = janela();
        w->btnAbrirImagem->click();
        // Checked first, so that a failed reading prints the message the user would have seen
        // instead of only an empty code box.
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos(*FMsgs).join(u'|')));
        QCOMPARE(w->mmoCodigo->toPlainText(), codigoValido());
        QVERIFY(w->leitura() && w->leitura()->valido());
        // With a single code there is nothing to choose, so the list stays out of the way.
        QVERIFY(w->pnCodigos->isHidden());
        QVERIFY2(log().contains(u"Leu um código Pix no arquivo \"%1\": válido"_s.arg(arquivo)),
                 qPrintable(log()));
    }

    // What is not a readable picture, or has no code, says so and leaves the code shown alone.
    void arquivoSemCodigo_data() {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QString>("mensagem");
        QByteArray branca;
        {
            // A blank picture encoded in memory: whole, it is a good image without a code; cut in
            // half further down, it still starts as a PNG but lacks the rest of its data.
            QImage img(300, 200, QImage::Format_RGB32);
            img.fill(Qt::white);
            QBuffer b(&branca);
            b.open(QIODevice::WriteOnly);
            img.save(&b, "PNG");
        }
        QTest::newRow("sem código")
            << u"branca.png"_s << branca
            << u"Nenhum QR Code foi encontrado no arquivo \"branca.png\". Confira se o código "
               u"aparece inteiro e nítido na imagem."_s;
        QTest::newRow("texto")
            << u"notas.png"_s << QByteArray("00020126 isto nao e uma imagem")
            << u"Não foi possível abrir o arquivo \"notas.png\" como imagem: o arquivo não é uma "
               u"imagem num formato conhecido (PNG, JPEG, BMP...)."_s;
        QTest::newRow("png cortado")
            << u"cortada.png"_s << branca.left(branca.size() / 2)
            << u"Não foi possível abrir o arquivo \"cortada.png\" como imagem: a imagem está "
               u"corrompida ou incompleta."_s;
        // Empty content tells the case not to create the file at all.
        QTest::newRow("não existe")
            << u"sumiu.png"_s << QByteArray() << u"O arquivo \"sumiu.png\" não foi encontrado."_s;
        // The declared size alone must be enough to refuse it: 16000 × 16000 is 256 million
        // pixels. The limit is read from Qt, so the expected text follows its setting; at 256 MB
        // and 4 bytes per pixel it comes to 67 million. The qint64 keeps the byte count from
        // overflowing an int from 2048 MB on.
        QTest::newRow("grande demais")
            << u"enorme.bmp"_s << cabecalhoBmp(16000, 16000)
            << u"Não foi possível abrir o arquivo \"enorme.bmp\" como imagem: a imagem tem "
               u"16.000 × 16.000 pixels e é grande demais para abrir; o limite é de %1 MB na "
               u"memória (cerca de %2 milhões de pixels)."_s.arg(QImageReader::allocationLimit())
                   .arg(qint64(QImageReader::allocationLimit()) * 1024 * 1024 / 4 / 1'000'000);
    }

    void arquivoSemCodigo() {
        QFETCH(QString, arquivo);
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, mensagem);
        const QString caminho = FBanco->pasta.filePath(arquivo);
        if (!conteudo.isEmpty()) {
            // The block closes the file at its end, which flushes the content to disk before the
            // window opens it.
            QFile f(caminho);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(conteudo);
        }
        TfrmLerPix::escolherArquivoImagem = [caminho](QWidget *) { return caminho; };
        TfrmLerPix *w = janela();
        // A code with warnings is on display before the failed attempt, so the checks at the end
        // can tell a window left alone from one that was reset.
        w->lerTexto(codigoComAvisos());
        w->btnAbrirImagem->click();
        QCOMPARE(textos(*FMsgs), QStringList{mensagem});
        QCOMPARE(w->mmoCodigo->toPlainText(), codigoComAvisos());
        QVERIFY(w->leitura() && w->leitura()->temAvisos());
    }

    void codigoEmBranco() {
        TfrmLerPix *w = janela();
        w->lerTexto(codigoValido());
        // The symbol is found and decoded but holds only spaces, which needs another message than
        // finding no code. The second argument is the phrase for the source, fitted into the
        // message and the log.
        QVERIFY(!w->lerImagem(TQRCode::gerarImagem(u"  "_s, 4), u"na imagem colada"_s));
        QCOMPARE(textos(*FMsgs),
                 QStringList{u"O QR Code encontrado na imagem colada não traz texto nenhum."_s});
        QCOMPARE(w->mmoCodigo->toPlainText(), codigoValido());
    }

    void imagemDaAreaDeTransferencia_data() {
        QTest::addColumn<QImage>("imagem");
        const QImage qr = TQRCode::gerarImagem(codigoValido(), 8);
        QTest::newRow("desenhada por nós") << qr;
        QTest::newRow("fotografada") << fotografada(qr, 0.6, 6, 2);
    }

    void imagemDaAreaDeTransferencia() {
        QFETCH(QImage, imagem);
        TfrmLerPix *w = janela();
        QGuiApplication::clipboard()->setImage(imagem);
        w->btnColarImagem->click();
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos(*FMsgs).join(u'|')));
        QCOMPARE(w->mmoCodigo->toPlainText(), codigoValido());
        QVERIFY(log().contains(u"Leu um código Pix na imagem colada: válido"_s));

        // Ctrl+V reads it too, from a button or from the code box.
        for (QWidget *foco :
             {static_cast<QWidget *>(w->btnLer), static_cast<QWidget *>(w->mmoCodigo)}) {
            // Emptied first, so the code left by the previous reading cannot make the check pass.
            // The clipboard still holds the image for both rounds.
            w->lerTexto(QString());
            colarComTeclado(foco);
            QCOMPARE(w->mmoCodigo->toPlainText(), codigoValido());
        }
    }

    void colarImagemSemImagem() {
        TfrmLerPix *w = janela();
        w->lerTexto(codigoValido());
        // The clipboard is not empty, but what it holds is text. The button must say so and leave
        // the code alone, not paste the text.
        QGuiApplication::clipboard()->setText(u"outra coisa"_s);
        w->btnColarImagem->click();
        QCOMPARE(textos(*FMsgs),
                 QStringList{u"Não há imagem na área de transferência. Copie a imagem do QR "
                             u"Code; um código copiado como texto se cola no quadro do código."_s});
        QCOMPARE(w->mmoCodigo->toPlainText(), codigoValido());

        // Ctrl+V outside the box puts a copied text in place of the code.
        QGuiApplication::clipboard()->setText(codigoComAvisos());
        colarComTeclado(w->btnLer);
        QCOMPARE(w->mmoCodigo->toPlainText(), codigoComAvisos());
    }

    // Several codes in one picture: the user picks one from the list.
    void variosCodigosNaImagem() {
        // The two codes differ only in the last CRC digit, so the list entries share name and
        // amount, and only the verdict in brackets tells them apart.
        const QImage a = TQRCode::gerarImagem(codigoValido(), 4);
        const QImage b = TQRCode::gerarImagem(codigoInvalido(), 4);
        // The sheet leaves 10 pixels at the edges and 20 between the codes: with both 200 wide it
        // is 440, and the second is drawn from 230 to 430. The white around them serves as the
        // quiet zone a decoder needs.
        QImage folha(a.width() + b.width() + 40, qMax(a.height(), b.height()) + 20,
                     QImage::Format_RGB32);
        folha.fill(Qt::white);
        QPainter p(&folha);
        p.drawImage(10, 10, a);
        p.drawImage(a.width() + 30, 10, b);
        // Ends the painting before the image is handed over, since it should not be copied or read
        // with a painter still active on it.
        p.end();
        TfrmLerPix *w = janela();
        QVERIFY(w->lerImagem(folha, u"na imagem colada"_s));
        QVERIFY(!w->pnCodigos->isHidden());
        QCOMPARE(w->lstCodigos->count(), 2);
        // The first code is picked without any action by the user, so the box and the verdict are
        // never left without a code while the list is shown.
        QCOMPARE(w->lstCodigos->currentRow(), 0);
        QCOMPARE(w->lstCodigos->item(0)->text(),
                 u"Código 1 (válido): Fulano de Tal, R$ 1.234,50"_s);
        QCOMPARE(w->lstCodigos->item(1)->text(),
                 u"Código 2 (inválido): Fulano de Tal, R$ 1.234,50"_s);
        QCOMPARE(w->mmoCodigo->toPlainText(), codigoValido());
        QVERIFY(log().contains(u"2 QR Codes encontrados na imagem colada"_s));

        w->lstCodigos->setCurrentRow(1);
        QCOMPARE(w->mmoCodigo->toPlainText(), codigoInvalido());
        QVERIFY(w->lbVeredito->text().startsWith(u"Código inválido"_s));

        // Typing in the box leaves the list, which no longer names what is shown.
        w->mmoCodigo->setFocus();
        QTest::keyClick(w->mmoCodigo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(w->mmoCodigo, Qt::Key_X);
        // With no row current, choosing any of them counts as a change. The selection below can
        // then bring back the code as it was in the picture, without the letter typed.
        QCOMPARE(w->lstCodigos->currentRow(), -1);
        w->lstCodigos->setCurrentRow(0);
        QCOMPARE(w->mmoCodigo->toPlainText(), codigoValido());

        // A text read next is no longer one of the picture's.
        w->lerTexto(codigoComAvisos());
        QVERIFY(w->pnCodigos->isHidden());
    }

    void arquivoArrastado() {
        const QString caminho = salvarPng(TQRCode::gerarImagem(codigoValido(), 5), u"solta.png"_s);
        TfrmLerPix *w = janela();
        // Another code is shown first, so finding the valid one afterwards proves that the drop
        // replaced it.
        w->lerTexto(codigoComAvisos());
        {
            QMimeData dados;
            dados.setUrls({QUrl::fromLocalFile(caminho)});
            soltar(&dados);
        }
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos(*FMsgs).join(u'|')));
        QCOMPARE(w->mmoCodigo->toPlainText(), codigoValido());
        QVERIFY(log().contains(u"Leu um código Pix no arquivo \"solta.png\": válido"_s));

        // A text dropped replaces the code rather than mixing with it.
        {
            QMimeData dados;
            dados.setText(codigoInvalido());
            soltar(&dados);
        }
        QCOMPARE(w->mmoCodigo->toPlainText(), codigoInvalido());
        QVERIFY(log().contains(u"Leu um código Pix arrastado: inválido"_s));

        // A file that is no picture is named in the message; the code stays.
        const QString texto = FBanco->pasta.filePath(u"leia-me.txt"_s);
        {
            QFile f(texto);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("nada");
        }
        {
            QMimeData dados;
            dados.setUrls({QUrl::fromLocalFile(texto)});
            soltar(&dados);
        }
        // No message had appeared up to here, so a count of one shows that neither good drop
        // raised any and that the bad file raised a single one.
        QCOMPARE(FMsgs->requests().size(), 1);
        QVERIFY(FMsgs->requests()[0].texto.contains(u"\"leia-me.txt\""_s));
        QCOMPARE(w->mmoCodigo->toPlainText(), codigoInvalido());
    }

    void copiarCodigo() {
        TfrmLerPix *w = janela();
        QGuiApplication::clipboard()->clear();
        // The blanks around the code are left in the box but must not reach the clipboard, where
        // they would be pasted along with the code into a bank's app.
        w->lerTexto(u"\n "_s + codigoComAvisos() + u"  \n"_s);
        w->btnCopiarCodigo->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), codigoComAvisos());
        QVERIFY(log().contains(u"Código Pix copiado"_s));
    }

    // One row for each kind of key: phone, e-mail, CPF, CNPJ and random. The codes come from
    // GerarPayload because the QR window builds its own again from the fields read, and the two
    // must match character by character.
    void gerarQRIgual_data() {
        QTest::addColumn<QString>("codigo");
        const TPayload p;
        QTest::newRow("telefone com valor") << codigoValido();
        QTest::newRow("e-mail sem valor nem identificador") << p.GerarPayload(
            u"fulano@exemplo.com.br"_s, u"Fulano"_s, u"Recife"_s, u"0"_s, QString());
        QTest::newRow("cpf") << p.GerarPayload(u"12345678909"_s, u"Ana Souza"_s, u"Natal"_s,
                                               u"0,01"_s, u"X1"_s);
        QTest::newRow("cnpj") << p.GerarPayload(u"11222333000181"_s, u"Loja LTDA"_s, u"Curitiba"_s,
                                                u"99999,99"_s, u"NF123"_s);
        QTest::newRow("aleatória")
            << p.GerarPayload(u"123e4567-e89b-12d3-a456-426614174000"_s, u"Empresa"_s,
                              u"Belo Horizonte"_s, u"10"_s, u"Q9Z"_s);
    }

    void gerarQRIgual() {
        QFETCH(QString, codigo);
        TfrmLerPix *w = janela();
        w->lerTexto(codigo);
        QVERIFY2(w->leitura()->valido(), qPrintable(w->lbVeredito->text()));
        QVERIFY(w->btnGerarQR->isEnabled());
        w->btnGerarQR->click();
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos(*FMsgs).join(u'|')));
        QVERIFY(frmGerarQR);
        // As a child of this window, the QR window is deleted together with it, so cleanup has no
        // need to handle it.
        QCOMPARE(frmGerarQR->parent(), w);
        QVERIFY(frmGerarQR->isVisible());
        // The whole path is checked here: the code is split into fields, the fields fill the other
        // window, and the payload made from them must equal the original.
        QCOMPARE(frmGerarQR->mmoPayload->toPlainText(), codigo);
        // A stranger's key and name must not start the next QR window.
        QVERIFY(!frmGerarQR->gGuardarCampos);
    }

    // "Salvar chave" only for a valid static code whose key is not stored yet.
    void salvarChave() {
        TfrmLerPix *w = janela();
        // The window does not store the key itself; it only emits this request. Nothing in this
        // case answers it, so the key stays unstored after the click, and the same code can be
        // offered again further down.
        QSignalSpy pedido(w, &TfrmLerPix::salvarChaveLidaPedida);
        w->lerTexto(codigoValido());
        QVERIFY(w->btnSalvarChave->isVisibleTo(w));
        w->btnSalvarChave->click();
        QCOMPARE(pedido.size(), 1);
        QCOMPARE(pedido[0][0].value<TfrmLerPix *>(), w);
        // The first argument, the window, was checked above, so mid(1) leaves the key, type, name
        // and city. The key goes in its raw form and the type as "TELEFONE", not in the forms
        // shown on screen.
        QCOMPARE(pedido[0].mid(1), (QVariantList{u"+5511987654321"_s, u"TELEFONE"_s,
                                                 u"Fulano de Tal"_s, u"Sao Paulo"_s}));

        // Not for an invalid code, nor a dynamic one with no key.
        w->lerTexto(codigoInvalido());
        QVERIFY(w->btnSalvarChave->isHidden());
        w->lerTexto(codigoDinamico());
        QVERIFY(w->btnSalvarChave->isHidden());

        // A key stored, whatever its letter case, is not offered.
        guardarChave(u" FULANO@exemplo.com.br"_s);
        w->lerTexto(codigoComAvisos());
        QVERIFY(w->btnSalvarChave->isHidden());

        // Stored while the window shows it: the click says so and the button goes.
        w->lerTexto(codigoValido());
        QVERIFY(w->btnSalvarChave->isVisibleTo(w));
        // The button is already on screen, so the click has to look the key up again instead of
        // trusting what was found when the code was read.
        guardarChave(u"+5511987654321"_s);
        w->btnSalvarChave->click();
        QCOMPARE(textos(*FMsgs), QStringList{u"Esta chave Pix já está cadastrada"_s});
        // Still the single request from the first click: the refused one must not emit another.
        QCOMPARE(pedido.size(), 1);
        QVERIFY(w->btnSalvarChave->isHidden());

        // Stored in another window (the keys window it opened): coming back, the button is gone.
        const QString outro =
            TPayload().GerarPayload(u"12345678909"_s, u"Ana"_s, u"Natal"_s, u"0"_s, u"X1"_s);
        // A key not used so far is needed, because the phone key has been stored by now.
        w->lerTexto(outro);
        QVERIFY(w->btnSalvarChave->isVisibleTo(w));
        QWidget outra;
        outra.show();
        outra.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&outra));
        // Stored while the other window is active, so the change can be noticed only when this one
        // becomes active again.
        guardarChave(u"12345678909"_s);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // The check on return may run some turns of the event loop after the activation, so this
        // waits for it instead of testing once.
        QTRY_VERIFY(w->btnSalvarChave->isHidden());
    }

    void escFecha() {
        QPointer<TfrmLerPix> w = janela();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->mmoCodigo->setFocus();
        // The key goes to the code box, the control most likely to have the focus and to keep
        // Escape for itself; the window must close even so.
        QTest::keyClick(w->mmoCodigo, Qt::Key_Escape);
        // A window deleted on close is destroyed from the event loop, not inside the key press.
        // QTRY_VERIFY runs the loop until the pointer turns null or the time is up.
        QTRY_VERIFY(w.isNull());
    }
};

// Provides a main with the QApplication that widgets and the clipboard need. The .moc include
// after it is required because a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(TestLerPix)
#include "tst_lerpix.moc"
