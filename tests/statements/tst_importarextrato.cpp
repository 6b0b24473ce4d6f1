// The "Importar extrato" window offscreen on a real database and the fixture statements: what
// it offers, what "Confirmar" marks paid (in one transaction), a statement imported twice, a
// broken file, and the CSV column choice asked once per bank layout.
#include "BancoDeTeste.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "shell/Servicos.h"
#include "shell/classMemoLog.h"
#include "shell/unFrmMsg.h"
#include "statements/classLeitorCsv.h"
#include "statements/unFrmColunasExtrato.h"
#include "statements/unFrmImportarExtrato.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <functional>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// EXTRATOS_DIR has to be a string literal defined by the build, because it is joined to "/" at
// compile time. Nothing checks that the file exists, so the tests can also pass the name of a
// missing one.
QString fixture(const QString &nome) {
    return QStringLiteral(EXTRATOS_DIR "/") + nome;
}

// Has the shape sqlite3_commit_hook asks for and adds one to the int behind contador at each
// commit. The 0 lets the commit go on; any other value would turn it into a rollback.
int aoGravar(void *contador) {
    ++*static_cast<int *>(contador);
    return 0;
}

// Answers the column dialog each time it shows (our own modal window), counting the times.
class RespostaColunas : public QObject {
public:
    // Counts dialogs, not timer ticks: a dialog that stays open after its answer is not counted
    // here a second time.
    int vezes = 0;
    // Dialogs still open on a tick after their button was pressed, which means the press did not
    // close them.
    int recusadas = 0;
    // With false, btnCancelar is pressed in place of btnOk.
    bool aceitar = true;
    // Runs on the dialog just before the button is pressed, to look at it or change its choices.
    // When empty, the dialog is answered with what it proposes.
    std::function<void(TfrmColunasExtrato *)> ajustar;

    // importarArquivo does not return until the column dialog is closed, so the answer has to come
    // from a timer that fires while the dialog runs its own event loop. The object must therefore
    // exist before the import starts.
    RespostaColunas() {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, this, [this] {
            // The cast gives null both when no modal window is up and when it is another kind of
            // window; either way the tick does nothing.
            auto *d = qobject_cast<TfrmColunasExtrato *>(QApplication::activeModalWidget());
            if (!d)
                return;
            // The mark is kept on the dialog itself, so the next dialog starts without it and gets
            // an answer of its own.
            if (d->property("respondido").toBool()) {
                // The answer was refused: give up rather than hang the test.
                ++recusadas;
                d->reject();
                return;
            }
            // Set before the click, so that a dialog left open by a refused OK is recognised 10 ms
            // later.
            d->setProperty("respondido", true);
            ++vezes;
            if (ajustar)
                ajustar(d);
            (aceitar ? d->btnOk : d->btnCancelar)->click();
        });
        // Runs until this object is destroyed, so a local RespostaColunas answers dialogs for its
        // own test only.
        FTimer.start();
    }

private:
    QTimer FTimer;
};

} // namespace

// Qt Test calls init before and cleanup after each test function and each data row, so no test
// sees the invoices, messages or log lines of another. The tests drive the window through
// importarArquivo and its widgets, then check the result with the SQL helpers below.
class TestImportarExtrato : public QObject {
    Q_OBJECT

    std::unique_ptr<BancoDeTeste> FBanco;
    std::unique_ptr<ScriptedMessages> FMsgs;
    std::unique_ptr<QTextEdit> FMemo;
    // Outlives the single tests; init points its gMemo at the fresh FMemo.
    TMemoLog FLog;
    qlonglong FA = 0, FB = 0, FC = 0, FD = 0, FPaga = 0;

    // The window writes through this same connection, which is why a commit hook set on it in
    // confirmar sees the window's commits.
    db::Connection *conexao() const { return FBanco->dtm->fdConnection; }

    // Inserts an invoice with a fixed key and issue date and returns its row id. The id is read
    // straight after the insert, since another insert on the connection would replace it. No due
    // date is set; a test that needs one updates the row.
    qlonglong fatura(const QString &identificador, double valor, const QString &cliente,
                     int status = 0) {
        // The values are bound in the order ?1 to ?4 of the statement, so the client comes before
        // the amount, unlike in the parameter list.
        conexao()->scalar(
            u"INSERT INTO tbfaturas (id_chave, identificador, nome_cliente, valor, "
            "status, data_emissao) VALUES (1, ?1, ?2, ?3, ?4, '2025-07-01 00:00:00')"_s,
            {identificador, cliente, valor, status});
        return conexao()->lastInsertRowId();
    }

    // Puts the whole invoice table in one string, "7ps=0 7pt=0 7pu=0 7pv=0 7pw=1" right after
    // init, so one comparison also catches a change to an invoice that should have been left
    // alone. The ordered subquery keeps the pairs in insertion order.
    QString estados() const {
        return conexao()
            ->scalar(u"SELECT group_concat(identificador || '=' || status, ' ') FROM "
                     "(SELECT * FROM tbfaturas ORDER BY id_fatura)"_s)
            .toString();
    }

    // Looks for the table in sqlite_master first, because counting the rows of a table that does
    // not exist is an SQL error. A database without it counts as 0 imported credits.
    qlonglong importados() const {
        const bool existe = conexao()
                                ->scalar(u"SELECT count(*) FROM sqlite_master WHERE name = "
                                         "'extrato_importado'"_s)
                                .toLongLong() > 0;
        return existe ? conexao()->scalar(u"SELECT count(*) FROM extrato_importado"_s).toLongLong()
                      : 0;
    }

    // Texts of the recorded messages in the order they were asked for. The default -1 takes all
    // kinds; the tests use 2 for errors and 3 for warnings.
    QStringList textos(int tipo = -1) const {
        QStringList r;
        for (const MsgRequest &m : FMsgs->requests())
            if (tipo < 0 || m.kind == tipo)
                r << m.texto;
        return r;
    }

    // Empty blocks are skipped because a QTextEdit document holds one empty block even after
    // clear().
    QStringList log() const {
        QStringList r;
        for (QTextBlock b = FMemo->document()->begin(); b.isValid(); b = b.next())
            if (!b.text().isEmpty())
                r << b.text();
        return r;
    }

    // Text of one column from top to bottom. Column 0 holds the check mark, then come date,
    // amount, description, invoice and state. Every cell read must have an item, as item() returns
    // null for one that was not set.
    static QStringList coluna(const TfrmImportarExtrato *w, int c) {
        QStringList r;
        for (int i = 0; i < w->tblLancamentos->rowCount(); ++i)
            r << w->tblLancamentos->item(i, c)->text();
        return r;
    }

    // Gives -1 for a row that cannot be ticked, otherwise the Qt::CheckState as a number: 0 for
    // unchecked, 2 for checked. This keeps "not ticked" apart from "not on offer".
    static QList<int> marcas(const TfrmImportarExtrato *w) {
        QList<int> r;
        for (int i = 0; i < w->tblLancamentos->rowCount(); ++i) {
            const QTableWidgetItem *m = w->tblLancamentos->item(i, 0);
            r << ((m->flags() & Qt::ItemIsUserCheckable) ? int(m->checkState()) : -1);
        }
        return r;
    }

    // Clicks "Confirmar" and returns how many commits happened meanwhile: 1 means all the writing
    // went in one transaction, 0 that nothing was committed. The click is handled before
    // mouseClick returns, so the count is complete by then.
    int confirmar(TfrmImportarExtrato *w) {
        int gravacoes = 0;
        sqlite3_commit_hook(conexao()->handle(), aoGravar, &gravacoes);
        QTest::mouseClick(w->btnConfirmar, Qt::LeftButton);
        // The hook points at the local gravacoes, so it must be taken off before this function
        // returns.
        sqlite3_commit_hook(conexao()->handle(), nullptr, nullptr);
        return gravacoes;
    }

private slots:
    // Builds the surroundings the window needs: an open database, recorded messages and a log the
    // tests can read. The invoices come last, as they need the connection.
    void init() {
        FBanco = std::make_unique<BancoDeTeste>();
        QVERIFY(FBanco->dtm->gAbriuBD);
        FMsgs = std::make_unique<ScriptedMessages>();
        FMemo = std::make_unique<QTextEdit>();
        FLog.gMemo = FMemo.get();
        // Paired with retirar() in cleanup. The log lines the tests look for reach FMemo through
        // this FLog.
        servicos::registrar(&FLog, nullptr, nullptr);
        // The open invoices the fixture statements pay, and one already paid.
        FA = fatura(u"7ps"_s, 1234.5, u"Maria Souza"_s);
        FB = fatura(u"7pt"_s, 12.5, u"João Lima"_s);
        // 7pu and 7pv have the same amount on purpose: a credit of R$ 300,00 that names neither
        // has two possible invoices and is left for the user to decide.
        FC = fatura(u"7pu"_s, 300, u"Ana Paula"_s);
        FD = fatura(u"7pv"_s, 300, u"Ana Beatriz"_s);
        // Has the amount of 7ps but status 1 from the start, so it should read 7pw=1 in every
        // estados() result.
        FPaga = fatura(u"7pw"_s, 1234.5, u"Rui Barbosa"_s, 1);
    }

    // Takes things down from user to used: the window first, then the registered services, then
    // the memo, the messages and the database. frmImportarExtrato is null when a test left no
    // window open, and deleting null does nothing.
    void cleanup() {
        delete frmImportarExtrato.data();
        servicos::retirar();
        FMemo.reset();
        FMsgs.reset();
        FBanco.reset();
    }

    // Follows one statement from loading to payment: three credits, two matched and one with two
    // candidates, which is settled by keyboard before everything is confirmed.
    void mostraOsCreditosEConfirmaOsMarcados() {
        TfrmImportarExtrato *w =
            TfrmImportarExtrato::importarArquivo(nullptr, fixture(u"bb_sgml_latin1.ofx"_s));
        QVERIFY2(w, qPrintable(textos().join(u'\n')));
        QCOMPARE(w->windowTitle(), u"Importar extrato"_s);
        QCOMPARE(w->lbArquivo->text(), u"Arquivo: bb_sgml_latin1.ofx"_s);
        // The states add up to the credits, 2 + 1 + 0 + 0 = 3, and the debit is counted apart.
        QCOMPARE(w->lbResumo->text(), u"3 créditos: 2 conciliados, 1 a conferir, 0 sem "
                                      "correspondência, 0 já importados. 1 débito ignorado."_s);
        QCOMPARE(coluna(w, 1), (QStringList{u"14/07/2025"_s, u"15/07/2025"_s, u"15/07/2025"_s}));
        QCOMPARE(coluna(w, 2), (QStringList{u"R$ 1.234,50"_s, u"R$ 12,50"_s, u"R$ 300,00"_s}));
        QCOMPARE(coluna(w, 3)[0], u"PIX RECEBIDO - JOÃO DA SILVA 7ps"_s);
        QCOMPARE(coluna(w, 4), (QStringList{u"7ps — Maria Souza"_s, u"7pt — João Lima"_s,
                                            u"2 faturas possíveis"_s}));
        QCOMPARE(coluna(w, 5), (QStringList{u"conciliado"_s, u"conciliado"_s, u"a conferir"_s}));
        // Only the matched credits start ticked. The ambiguous one starts unticked, so confirming
        // straight away does not pay an invoice nobody chose.
        QCOMPARE(marcas(w), (QList<int>{Qt::Checked, Qt::Checked, Qt::Unchecked}));
        QVERIFY(!w->btnColunas->isVisible());

        // The credit to check: the user picks which of the two invoices it paid.
        w->tblLancamentos->setFocus();
        // Making the row current is what fills and enables cmbFatura for that credit.
        w->tblLancamentos->setCurrentCell(2, 1);
        QVERIFY(w->cmbFatura->isEnabled());
        // The prompt plus the two open invoices of R$ 300,00.
        QCOMPARE(w->cmbFatura->count(), 3);
        QCOMPARE(w->cmbFatura->itemText(0), u"(escolha a fatura)"_s);
        w->cmbFatura->setFocus();
        // The first press goes from the prompt to 7pu, the second to 7pv. Key events are used so
        // that the window reacts as it does to a user.
        QTest::keyClick(w->cmbFatura, Qt::Key_Down);
        QTest::keyClick(w->cmbFatura, Qt::Key_Down);
        QCOMPARE(w->cmbFatura->currentText(), u"7pv — Ana Beatriz — R$ 300,00"_s);
        QCOMPARE(coluna(w, 4)[2], u"7pv — Ana Beatriz"_s);
        // Choosing an invoice also ticks the row, with no separate click.
        QCOMPARE(marcas(w)[2], int(Qt::Checked));

        // Must exist before the confirmation, since a spy records only signals emitted after it
        // was created.
        QSignalSpy pagas(w, &TfrmImportarExtrato::faturasPagas);
        FMsgs->clear();
        FMemo->clear();
        // One commit for three invoices: they are paid together or not at all.
        QCOMPARE(confirmar(w), 1);
        QCOMPARE(estados(), u"7ps=1 7pt=1 7pu=0 7pv=1 7pw=1"_s);
        QCOMPARE(importados(), 3);
        QCOMPARE(pagas.size(), 1);
        // The signal carries the number of invoices paid.
        QCOMPARE(pagas[0][0].toInt(), 3);
        QCOMPARE(textos(), QStringList{u"3 faturas marcadas como pagas."_s});
        // Paid on the statement's day, not on the day of the import.
        QCOMPARE(dtmPrincipal->fdConnection
                     ->scalar(u"SELECT group_concat(f.identificador || '=' || "
                              "substr(p.data_pagamento, 1, 10), ' ') FROM (SELECT * FROM "
                              "tbfaturas_pagamento ORDER BY id_fatura) p JOIN tbfaturas f "
                              "USING (id_fatura)"_s)
                     .toString(),
                 u"7ps=2025-07-14 7pt=2025-07-15 7pv=2025-07-15"_s);
        // The memo was cleared before confirming, so these are the lines of this confirmation
        // alone: three of them, with one per invoice checked below.
        const QStringList linhas = log();
        QCOMPARE(linhas.size(), 3);
        for (const QString &id : {u"7ps"_s, u"7pt"_s, u"7pv"_s})
            QVERIFY2(
                linhas.filter(
                          u"Fatura %1 marcada como paga pelo extrato bb_sgml_latin1.ofx"_s.arg(id))
                        .size() == 1,
                qPrintable(linhas.join(u'\n')));
        // What was confirmed is now shown as imported, and no longer offered.
        QCOMPARE(coluna(w, 5),
                 (QStringList{u"já importado"_s, u"já importado"_s, u"já importado"_s}));
        QCOMPARE(marcas(w), (QList<int>{-1, -1, -1}));
    }

    // Imports the same file twice. Whether a credit was already used is decided by the record of
    // imported credits and not by the status of its invoice.
    void segundaImportacaoNaoMarcaNada() {
        TfrmImportarExtrato *w =
            TfrmImportarExtrato::importarArquivo(nullptr, fixture(u"bb_sgml_latin1.ofx"_s));
        QVERIFY(w);
        // Only the two ticked credits are paid; the one of R$ 300,00 is left without a choice.
        QCOMPARE(confirmar(w), 1);
        QCOMPARE(estados(), u"7ps=1 7pt=1 7pu=0 7pv=0 7pw=1"_s);
        w->close();
        // The window is gone only some time after close(), once the event loop has run, so the
        // test waits for the pointer to clear before importing again.
        QTRY_VERIFY(!frmImportarExtrato);

        // Even with 7pt put back to pending by hand, its credit is not offered again; the
        // credit left unconfirmed the first time is.
        conexao()->scalar(u"UPDATE tbfaturas SET status = 0 WHERE id_fatura = ?1"_s, {FB});
        TfrmImportarExtrato *outra =
            TfrmImportarExtrato::importarArquivo(nullptr, fixture(u"bb_sgml_latin1.ofx"_s));
        QVERIFY(outra);
        QCOMPARE(coluna(outra, 5),
                 (QStringList{u"a conferir"_s, u"já importado"_s, u"já importado"_s}));
        // The credit still to be settled has moved above the imported ones; in the file it comes
        // last.
        QCOMPARE(coluna(outra, 2), (QStringList{u"R$ 300,00"_s, u"R$ 1.234,50"_s, u"R$ 12,50"_s}));
        QCOMPARE(marcas(outra), (QList<int>{Qt::Unchecked, -1, -1}));
        FMsgs->clear();
        // Nothing can be confirmed, so there is no commit, only the warning checked next.
        QCOMPARE(confirmar(outra), 0);
        QCOMPARE(FMsgs->requests().size(), 1);
        QCOMPARE(FMsgs->requests()[0].kind, 3); // a warning
        QVERIFY(textos()[0].startsWith(u"Nenhum crédito está marcado"_s));
        // 7pt stays at 0: the second import did not pay it again.
        QCOMPARE(estados(), u"7ps=1 7pt=0 7pu=0 7pv=0 7pw=1"_s);
        QCOMPARE(importados(), 2);
    }

    // Each fragment starts with the quoted file name and, where the fault lies in the contents,
    // gives the line, so the test also checks that the message points to the right place.
    void arquivoMalformadoNaoMudaNada_data() {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("trecho");
        QTest::newRow("OFX cortado")
            << u"truncado.ofx"_s << u"\"truncado.ofx\", linha 55: a marca <STMTTRN>"_s;
        QTest::newRow("CSV com valor errado")
            << u"inter_valor_invalido.csv"_s
            << u"\"inter_valor_invalido.csv\", linha 9: \"12,5x\" não é um valor"_s;
        QTest::newRow("arquivo que não existe")
            << u"nao_existe.ofx"_s << u"\"nao_existe.ofx\": o arquivo não pôde"_s;
    }

    // A file that cannot be read must give one error message, no window and an unchanged database.
    void arquivoMalformadoNaoMudaNada() {
        QFETCH(QString, arquivo);
        QFETCH(QString, trecho);
        // The layout of the broken CSV was seen before: its columns are known.
        const QString texto = TLeitorCsv::decodificar([] {
            QFile f(fixture(u"inter_ponto_virgula.csv"_s));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }());
        TColunasCsv c;
        c.data = 0;
        c.valor = 3;
        c.descricao = 2;
        // Saved under the layout of a sound file and found again for the broken one, because the
        // search goes by layout and not by file name. Without it the import would open the column
        // dialog, which nothing in this test answers.
        TColunasSalvas::salvar(TLeitorCsv::examinar(texto, u"x"_s), c);

        const QString antes = estados();
        // A failed import returns null, and the next line checks that no window was left behind.
        QVERIFY(!TfrmImportarExtrato::importarArquivo(nullptr, fixture(arquivo)));
        QVERIFY(!frmImportarExtrato);
        QCOMPARE(FMsgs->requests().size(), 1);
        QCOMPARE(FMsgs->requests()[0].kind, 2); // an error
        QVERIFY2(textos()[0].contains(trecho), qPrintable(textos()[0]));
        QCOMPARE(estados(), antes);
        QCOMPARE(importados(), 0);
    }

    // The first import of a layout asks for the columns and saves the answer; the second goes by
    // the saved answer.
    void colunasDoCsvPerguntadasUmaVez() {
        RespostaColunas resposta;
        TColunasCsv vistas;
        // Only looks at the dialog and leaves its proposal as it is. The columns are copied out
        // because a failing QCOMPARE in here would return from the lambda alone and not from the
        // test.
        resposta.ajustar = [&vistas](TfrmColunasExtrato *d) {
            vistas = d->colunas();
            QVERIFY(d->rbCreditoDebito->isChecked());
            // The sample has four rows, although this file yields only three transactions.
            QCOMPARE(d->tblAmostra->rowCount(), 4);
            QCOMPARE(d->tblAmostra->horizontalHeaderItem(3)->text(), u"crédito (R$)"_s);
        };
        TfrmImportarExtrato *w =
            TfrmImportarExtrato::importarArquivo(nullptr, fixture(u"itau_credito_debito.csv"_s));
        QVERIFY2(w, qPrintable(textos().join(u'\n')));
        QCOMPARE(resposta.vezes, 1);
        QCOMPARE(resposta.recusadas, 0);
        // Columns count from 0. Credit and debit are separate columns here, 3 and 4.
        QCOMPARE(vistas.data, 0);
        QCOMPARE(vistas.credito, 3);
        QCOMPARE(vistas.debito, 4);
        QCOMPARE(vistas.descricao, 1);
        QVERIFY(!w->btnColunas->isHidden());
        // The file's debit of 89,90 is not listed, only its two credits.
        QCOMPARE(coluna(w, 2), (QStringList{u"R$ 150,00"_s, u"R$ 80,00"_s}));
        QVERIFY(QFile::exists(TColunasSalvas::caminho()));
        w->close();
        QTRY_VERIFY(!frmImportarExtrato);

        QVERIFY(
            TfrmImportarExtrato::importarArquivo(nullptr, fixture(u"itau_credito_debito.csv"_s)));
        // resposta is still running, so a second dialog would have raised the count to 2.
        QCOMPARE(resposta.vezes, 1);
    }

    // A credit whose text names an invoice of another amount is shown with that invoice (due
    // date and amount beside it) and is paid only when the user links it by hand. The file
    // opens with a title block as wide as its table.
    void valorDiferenteLigadoAMao() {
        RespostaColunas resposta;
        // The amount is 80 while the credit in the file is 75,00, so the identifier matches and
        // the value does not.
        const qlonglong id = fatura(u"7py"_s, 80, u"Ana Paula"_s);
        // fatura() sets no due date, and the text in the combo box checked below includes it.
        conexao()->scalar(
            u"UPDATE tbfaturas SET data_vencimento = '2021-01-10 00:00:00' WHERE id_fatura = ?1"_s,
            {id});
        TfrmImportarExtrato *w =
            TfrmImportarExtrato::importarArquivo(nullptr, fixture(u"bloco_titulo.csv"_s));
        QVERIFY2(w, qPrintable(textos().join(u'\n')));
        QCOMPARE(resposta.vezes, 1);
        QCOMPARE(w->lbResumo->text(), u"1 crédito: 0 conciliados, 0 a conferir, 1 com valor "
                                      "diferente, 0 sem correspondência, 0 já importados. 1 débito "
                                      "ignorado. 1 linha de saldo deixada de fora."_s);
        QCOMPARE(coluna(w, 2), QStringList{u"R$ 75,00"_s});
        QCOMPARE(coluna(w, 5), QStringList{u"fatura 7py encontrada, valor diferente (R$ 80,00)"_s});
        // Unticked but tickable, unlike the -1 of a credit with no invoice at all.
        QCOMPARE(marcas(w), QList<int>{Qt::Unchecked});

        w->tblLancamentos->setCurrentCell(0, 1);
        QVERIFY(w->cmbFatura->isEnabled());
        QCOMPARE(w->cmbFatura->count(), 2);
        QCOMPARE(w->cmbFatura->itemText(0), u"(escolha a fatura)"_s);
        QCOMPARE(w->cmbFatura->itemText(1), u"7py — Ana Paula — vence em 10/01/2021 — R$ 80,00"_s);
        // The invoice found is already selected, yet that does not tick the row; the user still
        // has to do it.
        QCOMPARE(w->cmbFatura->currentIndex(), 1);

        // Nothing is paid unless the user says so.
        FMsgs->clear();
        QCOMPARE(confirmar(w), 0);
        QCOMPARE(textos(3).size(), 1);
        w->tblLancamentos->setFocus();
        // Space ticks the current row although the current cell is in column 1 and not in the
        // check column.
        QTest::keyClick(w->tblLancamentos, Qt::Key_Space);
        QCOMPARE(marcas(w), QList<int>{Qt::Checked});
        FMsgs->clear();
        QCOMPARE(confirmar(w), 1);
        QCOMPARE(textos(), QStringList{u"1 fatura marcada como paga."_s});
        QCOMPARE(
            conexao()->scalar(u"SELECT status FROM tbfaturas WHERE id_fatura = ?1"_s, {id}).toInt(),
            1);
    }

    // Cancelling is not an error: no window, no message, and no columns saved that would stop the
    // question next time.
    void colunasCanceladas() {
        RespostaColunas resposta;
        resposta.aceitar = false;
        QVERIFY(!TfrmImportarExtrato::importarArquivo(nullptr, fixture(u"nubank_bom.csv"_s)));
        QCOMPARE(resposta.vezes, 1);
        QVERIFY(FMsgs->requests().isEmpty());
        QVERIFY(!QFile::exists(TColunasSalvas::caminho()));
    }

    // OK with the date left out is refused with a message; the dialog stays up.
    void colunasIncompletas() {
        RespostaColunas resposta;
        // Entry 0 of the combo box stands for no column chosen.
        resposta.ajustar = [](TfrmColunasExtrato *d) { d->cmbData->setCurrentIndex(0); };
        QVERIFY(!TfrmImportarExtrato::importarArquivo(nullptr, fixture(u"nubank_bom.csv"_s)));
        // OK left the dialog open, so the next tick of RespostaColunas counted a refusal and
        // closed it.
        QCOMPARE(resposta.recusadas, 1);
        QCOMPARE(textos(2), QStringList{u"Escolha a coluna da data."_s});
    }

    // A column choice that cannot read the file is not remembered: asked again next time.
    void colunasErradasNaoFicam() {
        // The layout is data, valor, identificador, descrição, so 0 is the date and 3 the
        // description; the lambda swaps them. findData looks for the column number, which need not
        // be the position in the combo box.
        RespostaColunas resposta;
        resposta.ajustar = [](TfrmColunasExtrato *d) {
            // "Descrição" taken for the date, "Data" for the description.
            d->cmbDescricao->setCurrentIndex(d->cmbDescricao->findData(0));
            d->cmbData->setCurrentIndex(d->cmbData->findData(3));
        };
        QVERIFY(!TfrmImportarExtrato::importarArquivo(nullptr, fixture(u"nubank_bom.csv"_s)));
        QCOMPARE(resposta.vezes, 1);
        QCOMPARE(resposta.recusadas, 0);
        QVERIFY(textos(2).value(0).contains(u"linha 2"_s));
        // With no adjustment the dialog's own proposal is accepted. The count of 2 below shows
        // that the wrong choice had not been kept.
        resposta.ajustar = nullptr;
        QVERIFY(TfrmImportarExtrato::importarArquivo(nullptr, fixture(u"nubank_bom.csv"_s)));
        QCOMPARE(resposta.vezes, 2);
    }

    // Banco do Brasil writes balance lines among the transactions; one equals an invoice.
    void linhasDeSaldoFicamDeFora() {
        RespostaColunas resposta;
        TfrmImportarExtrato *w =
            TfrmImportarExtrato::importarArquivo(nullptr, fixture(u"bb_saldos.csv"_s));
        QVERIFY2(w, qPrintable(textos().join(u'\n')));
        // The 3 balance lines are counted apart, neither as credits nor as debits.
        QCOMPARE(w->lbResumo->text(), u"2 créditos: 2 conciliados, 0 a conferir, 0 sem "
                                      "correspondência, 0 já importados. 1 débito ignorado. 3 "
                                      "linhas de saldo deixadas de fora."_s);
        QCOMPARE(coluna(w, 2), (QStringList{u"R$ 300,00"_s, u"R$ 12,50"_s}));
        QCOMPARE(coluna(w, 1), (QStringList{u"01/07/2025"_s, u"02/07/2025"_s}));
    }

    // An amount finer than the cent is shown whole and pays no invoice, even one of the
    // amount it rounds to whose identifier it carries.
    void valorComFracaoDeCentavo() {
        TfrmImportarExtrato *w =
            TfrmImportarExtrato::importarArquivo(nullptr, fixture(u"investimento_decimais.ofx"_s));
        QVERIFY2(w, qPrintable(textos().join(u'\n')));
        // In the file the credit of 1234.5012 comes before the one of 12.50; the window lists the
        // matched credit first.
        QCOMPARE(coluna(w, 2), (QStringList{u"R$ 12,50"_s, u"R$ 1.234,5012"_s}));
        QCOMPARE(coluna(w, 5), (QStringList{u"conciliado"_s, u"sem correspondência"_s}));
        QCOMPARE(w->tblLancamentos->item(1, 2)->toolTip(),
                 u"O valor tem frações de centavo: não é o de uma fatura."_s);
    }

    // The saved choice takes the dollar column of a card bill, all zeros: the columns are
    // asked for again rather than an empty statement shown.
    void colunaDeValorSemValores() {
        const QString texto = TLeitorCsv::decodificar([] {
            QFile f(fixture(u"cartao_dolar.csv"_s));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }());
        // The layout is kept so that the saved columns can be looked up again at the end.
        const TLayoutCsv layout = TLeitorCsv::examinar(texto, u"c.csv"_s);
        TColunasCsv dolar;
        dolar.data = 0;
        dolar.descricao = 1;
        dolar.valor = 2;
        // Saved beforehand, so without the check for empty amounts the import would use column 2
        // and ask nothing.
        TColunasSalvas::salvar(layout, dolar);
        RespostaColunas resposta;
        QString explicacao;
        resposta.ajustar = [&explicacao](TfrmColunasExtrato *d) {
            explicacao = d->lbExplica->text();
            // Column 3 holds the amounts in reais.
            d->cmbValor->setCurrentIndex(d->cmbValor->findData(3));
        };
        TfrmImportarExtrato *w =
            TfrmImportarExtrato::importarArquivo(nullptr, fixture(u"cartao_dolar.csv"_s));
        QVERIFY2(w, qPrintable(textos().join(u'\n')));
        QCOMPARE(resposta.vezes, 1);
        QVERIFY2(explicacao.contains(u"nenhum valor diferente de zero"_s), qPrintable(explicacao));
        QCOMPARE(coluna(w, 2), (QStringList{u"R$ 300,00"_s}));
        // The new answer has replaced the saved one, which named column 2.
        QCOMPARE(TColunasSalvas::buscar(layout)->valor, 3);
    }

    // Replaces the file picker with a function, so that importar can run without a system dialog.
    void escolhaDeArquivo() {
        QString pedido;
        const auto anterior = TfrmImportarExtrato::escolherArquivoExtrato;
        // Holds pedido by reference: the path set further down becomes the next answer. While
        // pedido is empty it stands for a user who gave up.
        TfrmImportarExtrato::escolherArquivoExtrato = [&pedido](QWidget *) { return pedido; };
        QVERIFY(!TfrmImportarExtrato::importar(nullptr)); // gave up: nothing said
        QVERIFY(FMsgs->requests().isEmpty());
        pedido = fixture(u"nubank_xml_utf8.ofx"_s);
        TfrmImportarExtrato *w = TfrmImportarExtrato::importar(nullptr);
        // Put back because the lambda refers to the local pedido, which is gone after this test.
        TfrmImportarExtrato::escolherArquivoExtrato = anterior;
        QVERIFY(w);
        // 150,00 matches no invoice, though its text names 7pu (of 300,00); 80,00 neither.
        QCOMPARE(coluna(w, 5), (QStringList{u"fatura 7pu encontrada, valor diferente (R$ 300,00)"_s,
                                            u"sem correspondência"_s}));
        // The credit that names 7pu can be linked by hand, so it has a box; the other has no
        // invoice to link and gets none.
        QCOMPARE(marcas(w), (QList<int>{Qt::Unchecked, -1}));
    }

    // An invoice being typed in the invoices window would be saved over the new status.
    void edicaoEmAndamentoImpede() {
        TfrmImportarExtrato *w =
            TfrmImportarExtrato::importarArquivo(nullptr, fixture(u"bb_sgml_latin1.ofx"_s));
        QVERIFY(w);
        db::DataSet *q = FBanco->dtm->qryFaturas;
        // Reopened to read the invoices that init inserted by SQL, so that edit() has a record to
        // work on.
        q->close();
        q->open();
        q->edit();
        // While the record is being edited the confirmation stops before any commit and gives an
        // error. After cancel() the same window confirms normally.
        QCOMPARE(confirmar(w), 0);
        QVERIFY(textos(2).value(0).contains(u"sendo inserida ou editada"_s));
        q->cancel();
        QCOMPARE(importados(), 0);
        QCOMPARE(confirmar(w), 1);
        QCOMPARE(importados(), 2);
    }

    // Goes through the window by keyboard alone: Tab order, Space to tick and Escape to close.
    void teclado() {
        TfrmImportarExtrato *w =
            TfrmImportarExtrato::importarArquivo(nullptr, fixture(u"bb_sgml_latin1.ofx"_s));
        QVERIFY(w);
        // Every control can be named and reached with Tab.
        QVERIFY(!w->tblLancamentos->accessibleName().isEmpty());
        QCOMPARE(w->lbFatura->buddy(), w->cmbFatura);
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
            if (!b->objectName().isEmpty()) // the table's own corner button
                QVERIFY2(!b->text().isEmpty(), qPrintable(b->objectName()));
        // Tab moves the focus only in an active window, and activation arrives through the event
        // loop.
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->tblLancamentos->setCurrentCell(2, 0); // the credit to check: its invoice is chosen
        w->tblLancamentos->setFocus();
        QList<QWidget *> ordem;
        // Each Tab goes to the widget that has the focus at that moment, as with a real keyboard.
        // The first one must leave the table and not move to its next cell.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            ordem << QApplication::focusWidget();
        }
        QCOMPARE(ordem, (QList<QWidget *>{w->cmbFatura, w->btnConfirmar, w->btnFechar}));

        w->tblLancamentos->setFocus();
        // Column 3 is the description; Space has to work from there too and toggle the box in
        // column 0.
        w->tblLancamentos->setCurrentCell(0, 3);
        QTest::keyClick(w->tblLancamentos, Qt::Key_Space);
        QCOMPARE(marcas(w)[0], int(Qt::Unchecked));
        QTest::keyClick(w->tblLancamentos, Qt::Key_Space);
        QCOMPARE(marcas(w)[0], int(Qt::Checked));
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(!frmImportarExtrato);
    }
};

// Creates the QApplication that the widgets need. The moc include below it is required because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestImportarExtrato)
#include "tst_importarextrato.moc"
