/*
 * Drives the Pix keys window through its own widgets and handlers, then checks the outcome in the
 * fields and grid, the shared data set, the database table, and the messages and log lines
 * produced. Each test gets a new database, message script and log control from init, usually seeds
 * its rows with semear, opens the window with abrir and then acts on it. Rows, sort order and
 * filter live in the data set of the main data module rather than in the window, so they are set
 * before opening and can outlive a window. Answers to questions are queued before the click that
 * asks them. The teardown goes from the window back to the database, because each layer uses the
 * next.
 */
#include "BancoDeTeste.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "keys/unFrmChaves.h"
#include "pix/RegraChave.h"
#include "qrimage/unFrmGerarQR.h"
#include "shell/Servicos.h"
#include "shell/unDtmPrincipal.h"
#include "shell/unFrmMsg.h"
#include "support/ChavesDeTeste.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

using namespace chavesdeteste;

// The keys window on its own, on a database of its own; the log lines it writes are caught
// by a log control of the test's.
class TestChaves : public QObject {
    Q_OBJECT

    std::unique_ptr<BancoDeTeste> FBanco;
    // Keeps the message requests made during a test and supplies the answers queued in it. No test
    // waits for a person to press a button.
    std::unique_ptr<ScriptedMessages> FMsgs;
    std::unique_ptr<QTextEdit> FMemo;
    // Registered by address and writing into FMemo through a plain pointer, so the registration
    // has to be withdrawn before the memo goes.
    TMemoLog FLog;

    // The data set belongs to the data module, not to the window. A test can position, sort or
    // filter it before opening the window, and still inspect it after closing.
    db::DataSet *qry() const { return dtmPrincipal->qryChaves; }

    // Message texts in the order they were asked for. Comparing the whole list, rather than
    // searching it, also makes an unexpected extra message fail the test.
    QStringList textos() const {
        QStringList r;
        for (const MsgRequest &m : FMsgs->requests())
            r << m.texto;
        return r;
    }

    QString log() const { return FMemo->toPlainText(); }

    // Opens the window and waits until it is active, since several tests depend on real focus
    // changes. The caller does not own the result: cleanup deletes it through frmChaves. If
    // activation does not come, a warning is printed and the test goes on, so a later focus
    // failure can be traced to it.
    TfrmChaves *abrir() {
        auto *w = new TfrmChaves(); // shows itself
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            qWarning("keys window did not become active");
        return w;
    }

private slots:
    // Builds the surroundings of one test. The log needs its memo before it is registered, and the
    // data set must already be open when the window is created.
    void init() {
        FMsgs = std::make_unique<ScriptedMessages>();
        FBanco = std::make_unique<BancoDeTeste>();
        QVERIFY(FBanco->pasta.isValid());
        FMemo = std::make_unique<QTextEdit>();
        FLog.gMemo = FMemo.get();
        // Only the log is supplied; the other two services stay null, so the window runs without
        // the rest of the shell.
        servicos::registrar(&FLog, nullptr, nullptr);
        QVERIFY(qry()->isOpen());
    }

    // The window goes first because it still uses the data set and the log. A test that closed its
    // window must leave a null pointer here, and deleting null does nothing.
    void cleanup() {
        delete frmChaves.data();
        // Withdrawn before the memo is destroyed, otherwise the registered log would still point
        // at a dead control.
        servicos::retirar();
        FMemo.reset();
        FBanco.reset();
        FMsgs.reset();
    }

    // The window starts on the data card, browsing, with the fields already filled from the
    // current row. The rest pins down the fixed type list and the grid layout that other tests
    // address by column number.
    void abreNoCartaoDeDadosComAGrade() {
        semear({{u"a@b.com"_s, u"EMAIL"_s, u"Ana"_s, u"Recife"_s, u"pessoal"_s}});
        TfrmChaves *w = abrir();
        QCOMPARE(w->windowTitle(), u"Chaves cadastradas"_s);
        QCOMPARE(w->CardPanel1->currentWidget(), w->cardDados);
        QCOMPARE(qry()->state(), db::DataSet::State::Browse);
        QCOMPARE(w->edtChavePix->text(), u"a@b.com"_s);
        QCOMPARE(w->cmbTipo->currentText(), u"EMAIL"_s);
        QCOMPARE(w->edtDescricao->text(), u"pessoal"_s);

        QStringList itens;
        for (int i = 0; i < w->cmbTipo->count(); ++i)
            itens << w->cmbTipo->itemText(i);
        QCOMPARE(itens,
                 (QStringList{u"TELEFONE"_s, u"EMAIL"_s, u"CPF"_s, u"CNPJ"_s, u"ALEATORIA"_s}));
        // Not editable, so the type can only be one of the five entries or no selection at all.
        QVERIFY(!w->cmbTipo->isEditable());

        const QAbstractItemModel *m = w->dbgDados->model();
        QVERIFY(m);
        const QStringList titulos{u"ID"_s,   u"Chave"_s,  u"Tipo"_s,
                                  u"Nome"_s, u"Cidade"_s, u"Descrição"_s};
        // Runs parallel to the titles: column 1 is the key with width 150, column 3 the name, also
        // 150. Later tests read columns 1, 2 and 3 by these positions.
        const QList<int> larguras{60, 150, 80, 150, 100, 300};
        QCOMPARE(m->columnCount(), 6);
        for (int c = 0; c < 6; ++c) {
            QCOMPARE(m->headerData(c, Qt::Horizontal).toString(), titulos[c]);
            QCOMPARE(w->dbgDados->columnWidth(c), larguras[c]);
        }
        // The header lies on the table card and cannot be visible while the data card is current,
        // so the card is switched first and visibility is polled.
        w->CardPanel1->setCurrentWidget(w->cardTabela);
        QTRY_VERIFY(w->dbgDados->horizontalHeader()->isVisible());
        QVERIFY(w->dbgDados->horizontalHeader()->height() >= w->fontMetrics().height());
        QCOMPARE(m->rowCount(), 1);
        QCOMPARE(m->index(0, 1).data().toString(), u"a@b.com"_s);
        QCOMPARE(w->edtMasterFiltro->placeholderText(), u"Filtrar"_s);
        QCOMPARE(w->btnGerar->text(), u"Gerar  QR PIX"_s);
    }
    // Leaving the key field rewrites it in payload form and the type list follows detection;
    // an undetected type empties the list without a message.
    void saidaDoCampoChave_data() {
        // Typed text, then the key and type expected once the field has been left.
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("tipo");
        QTest::newRow("telefone formatado")
            << u"(11) 98765-4321"_s << u"+5511987654321"_s << u"TELEFONE"_s;
        QTest::newRow("cpf com pontos") << u"529.982.247-25"_s << u"52998224725"_s << u"CPF"_s;
        QTest::newRow("cnpj com barra")
            << u"11.222.333/0001-81"_s << u"11222333000181"_s << u"CNPJ"_s;
        // The leading space is dropped and the capitals are lowered.
        QTest::newRow("email") << u" Ana@Exemplo.COM"_s << u"ana@exemplo.com"_s << u"EMAIL"_s;
        QTest::newRow("aleatoria") << u"123E4567-E89B-12D3-A456-426614174000"_s
                                   << u"123e4567-e89b-12d3-a456-426614174000"_s << u"ALEATORIA"_s;
        // The 32 hexadecimal digits are regrouped as 8-4-4-4-12 and lowered, giving the same key
        // as the row above.
        QTest::newRow("aleatoria sem hifens")
            << u"123E4567E89B12D3A456426614174000"_s << u"123e4567-e89b-12d3-a456-426614174000"_s
            << u"ALEATORIA"_s;
        // The international prefix 0055 becomes +55 and the trunk 0 before the area code goes:
        // 0055 011 987654321 ends as +55 11 987654321.
        QTest::newRow("celular com 0055 e 0 do DDD")
            << u"0055 (011) 98765-4321"_s << u"+5511987654321"_s << u"TELEFONE"_s;
    }
    // Types into a new row, moves the focus away to trigger the rewrite, and then saves to show
    // that the rewritten key and detected type are the ones stored.
    void saidaDoCampoChave() {
        QFETCH(QString, digitado);
        QFETCH(QString, chave);
        QFETCH(QString, tipo);
        TfrmChaves *w = abrir();
        w->btnInserirClick();
        QCOMPARE(qry()->state(), db::DataSet::State::Insert);
        digitar(w->edtChavePix, digitado);
        w->edtNome->setFocus(); // leaving the field
        QCOMPARE(w->edtChavePix->text(), chave);
        QCOMPARE(w->cmbTipo->currentText(), tipo);
        // Index -1 is the combo's state of no selection; it must occur exactly when no type is
        // expected.
        QCOMPARE(w->cmbTipo->currentIndex() == -1, tipo.isEmpty());
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos().join(u'|')));

        // What was rewritten is what gets stored.
        digitar(w->edtNome, u"Ana"_s);
        w->btnSalvar->click();
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos().join(u'|')));
        // Matches key and type in one row, so a correct key stored under another type would count
        // as 0.
        QCOMPARE(contar(u"chave = ?1 AND tipo = ?2"_s, {chave, tipo}), 1);
    }
    void salvarInsereRecarregaPorNomeEMostraALista() {
        semear({{u"z@b.com"_s, u"EMAIL"_s, u"Zeca"_s, {}, {}},
                {u"a@b.com"_s, u"EMAIL"_s, u"Bia"_s, {}, {}}});
        // Descending by key would list Zeca, Maria, Bia. The expected Bia, Maria, Zeca can
        // therefore only come from a reload by name after saving.
        qry()->setIndexFieldNames(u"chave:D"_s); // some other order shown before
        TfrmChaves *w = abrir();
        w->btnInserirClick();
        QVERIFY(log().contains(u"Inserir chave..."_s));
        QCOMPARE(w->CardPanel1->currentWidget(), w->cardDados);
        digitar(w->edtChavePix, u"m@b.com"_s);
        w->cmbTipo->setCurrentIndex(w->cmbTipo->findText(u"EMAIL"_s));
        digitar(w->edtNome, u"Maria"_s);
        digitar(w->edtCidade, u"Natal"_s);
        digitar(w->edtDescricao, u"loja"_s);
        w->btnSalvar->click();

        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos().join(u'|')));
        // Saving leaves the data card for the list, while a refused save stays on the data card.
        QCOMPARE(w->CardPanel1->currentWidget(), w->cardTabela);
        QCOMPARE(qry()->state(), db::DataSet::State::Browse);
        QVERIFY(log().contains(u"Chave m@b.com salva!"_s));
        QCOMPARE(contar(u"chave = 'm@b.com' AND tipo = 'EMAIL' AND nome = 'Maria' AND "
                        u"cidade = 'Natal' AND descricao = 'loja'"_s),
                 1);
        const QAbstractItemModel *m = w->dbgDados->model();
        QCOMPARE(m->rowCount(), 3);
        QStringList nomes;
        // Column 3 is the name; the grid is read row by row to get the order the user sees.
        for (int r = 0; r < m->rowCount(); ++r)
            nomes << m->index(r, 3).data().toString();
        QCOMPARE(nomes, (QStringList{u"Bia"_s, u"Maria"_s, u"Zeca"_s}));
    }
    // A key that already exists: the error, the row still being entered, nothing lost.
    void salvarChaveRepetidaMantemOsValores_data() {
        QTest::addColumn<bool>("editar");
        // The same collision is tried from a new row and from an existing one, because the two
        // differ in the state to keep and in the final row count.
        QTest::newRow("inserindo") << false;
        QTest::newRow("editando") << true;
    }
    void salvarChaveRepetidaMantemOsValores() {
        QFETCH(bool, editar);
        semear({{u"a@b.com"_s, u"EMAIL"_s, u"Ana"_s, {}, {}},
                {u"c@d.com"_s, u"EMAIL"_s, u"Caio"_s, {}, {}}});
        TfrmChaves *w = abrir();
        if (editar) {
            QVERIFY(qry()->locate(u"chave"_s, u"c@d.com"_s));
            w->btnEditarClick();
            QCOMPARE(qry()->state(), db::DataSet::State::Edit);
        } else {
            w->btnInserirClick();
        }
        digitar(w->edtChavePix, u"a@b.com"_s);
        w->cmbTipo->setCurrentIndex(w->cmbTipo->findText(u"EMAIL"_s));
        digitar(w->edtNome, u"Outro Nome"_s);
        digitar(w->edtDescricao, u"texto"_s);
        w->btnSalvar->click();

        // Exactly one message, the save error.
        QCOMPARE(textos(), QStringList{kErroSalvar});
        QCOMPARE(FMsgs->requests().first().kind, 2);
        QCOMPARE(FMsgs->requests().first().tempoSeg, 0);
        // The failed save must leave the row open in the state it had, so the user can correct it
        // without typing everything again.
        QCOMPARE(qry()->state(), editar ? db::DataSet::State::Edit : db::DataSet::State::Insert);
        QCOMPARE(w->CardPanel1->currentWidget(), w->cardDados);
        QCOMPARE(w->edtChavePix->text(), u"a@b.com"_s);
        QCOMPARE(w->edtNome->text(), u"Outro Nome"_s);
        QCOMPARE(w->edtDescricao->text(), u"texto"_s);
        QCOMPARE(w->cmbTipo->currentText(), u"EMAIL"_s);
        // The table is checked apart from the screen: still two rows, both with their old names,
        // so nothing was partly written.
        QCOMPARE(contar(), 2);
        QCOMPARE(campoNoBanco(u"nome"_s, u"a@b.com"_s), u"Ana"_s);
        QCOMPARE(campoNoBanco(u"nome"_s, u"c@d.com"_s), u"Caio"_s);

        // Corrected, the same row saves.
        digitar(w->edtChavePix, u"e@f.com"_s);
        w->btnSalvar->click();
        // Still the one message from the failed attempt; the second save adds none.
        QCOMPARE(FMsgs->requests().size(), 1);
        QCOMPARE(contar(), editar ? 2 : 3);
        QCOMPARE(campoNoBanco(u"nome"_s, u"e@f.com"_s), u"Outro Nome"_s);
    }
    // Changing the key text of a key that invoices carry asks first, naming how many.
    void trocarChaveUsadaPorFaturasPergunta_data() {
        // The message answers are numbers: 6 stands for yes and 7 for no, here and in the deletion
        // tests.
        QTest::addColumn<int>("resposta");
        QTest::newRow("sim") << 6;
        QTest::newRow("nao") << 7;
    }
    // First saves a change of name, which must ask nothing, and then a change of key text, which
    // must ask once. The answer decides which of the two keys is in the table afterwards.
    void trocarChaveUsadaPorFaturasPergunta() {
        QFETCH(int, resposta);
        semear({{u"a@b.com"_s, u"EMAIL"_s, u"Ana"_s, {}, {}}});
        // Only one key has been seeded, so the query needs no condition to find its id.
        const QVariant id = dtmPrincipal->fdConnection->scalar(u"SELECT id_chave FROM tbchaves"_s);
        // Two invoices on the same key, to match the count of 2 that the question has to name.
        for (int i = 0; i < 2; ++i)
            dtmPrincipal->fdConnection->scalar(
                u"INSERT INTO tbfaturas (id_chave, valor, status) VALUES (?1, 10, 0)"_s, {id});
        TfrmChaves *w = abrir();

        // Another field of the same key: nothing to ask.
        digitar(w->edtNome, u"Ana Souza"_s);
        w->btnSalvar->click();
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos().join(u'|')));

        w->btnEditarClick();
        // Queued before saving, since the question is put and answered inside the click.
        FMsgs->answers.enqueue(resposta);
        digitar(w->edtChavePix, u"x@y.com"_s);
        w->btnSalvar->click();
        QCOMPARE(FMsgs->requests().size(), 1);
        QVERIFY2(textos().first().contains(u"A chave a@b.com é usada por 2 faturas"_s),
                 qPrintable(textos().first()));
        QCOMPARE(contar(u"chave = 'x@y.com'"_s), resposta == 6 ? 1 : 0);
        QCOMPARE(contar(u"chave = 'a@b.com'"_s), resposta == 6 ? 0 : 1);
        if (resposta != 6) // still on screen, to be corrected or cancelled
            QCOMPARE(qry()->state(), db::DataSet::State::Edit);
    }
    // Keys no bank can find are refused where they are typed, and never rewritten into another.
    void chaveQueNenhumBancoAchaERecusada_data() {
        QTest::addColumn<QString>("digitado");
        // Only a fragment of the message, enough to tell which reason was given.
        QTest::addColumn<QString>("motivo");
        QTest::newRow("vazia") << QString() << u"Digite a chave Pix"_s;
        // The check digits for 123456789 work out to 09, so the ending 00 is wrong.
        QTest::newRow("cpf com digitos errados") << u"123.456.789-00"_s << u"CPF"_s;
        // The same wrong number without punctuation, which must still be explained as a CPF.
        QTest::newRow("cpf errado so digitos") << u"12345678900"_s << u"não é um CPF válido"_s;
        QTest::newRow("email sem dominio") << u"ana@"_s << u"e-mail"_s;
        // Without a type that the rule gives, nothing is stored: no "empty type" key.
        QTest::newRow("sem DDD") << u"98765-4321"_s << u"Falta o DDD"_s;
        QTest::newRow("texto") << u"abc"_s << u"não é telefone, e-mail"_s;
        QTest::newRow("estrangeiro") << u"+1 415 555 1234"_s << u"outro país"_s;
        // After area code 11 only eight digits remain, the length of a landline number.
        QTest::newRow("fixo") << u"(11) 3456-7890"_s << u"8 dígitos"_s;
    }
    // A key that cannot be used must pass through leaving the field unchanged, be refused with one
    // message on saving, and leave the table empty and the row still being inserted.
    void chaveQueNenhumBancoAchaERecusada() {
        QFETCH(QString, digitado);
        QFETCH(QString, motivo);
        TfrmChaves *w = abrir();
        w->btnInserirClick();
        // For the empty case the field is left untouched instead of being typed into.
        if (!digitado.isEmpty())
            digitar(w->edtChavePix, digitado);
        digitar(w->edtNome, u"Ana"_s); // leaves the key field
        // Compared with what was typed, punctuation included: a key that is not recognised must
        // not be partly cleaned up.
        QCOMPARE(w->edtChavePix->text(), digitado);
        w->btnSalvar->click();
        QCOMPARE(FMsgs->requests().size(), 1);
        QVERIFY2(textos().first().contains(motivo), qPrintable(textos().first()));
        QCOMPARE(contar(), 0);
        QCOMPARE(qry()->state(), db::DataSet::State::Insert);
        QVERIFY(!log().contains(u"salva!"_s));
    }
    // The type chosen by hand is the type the key is read as: a mismatch is refused.
    void tipoEscolhidoERespeitado() {
        // One string of eleven digits is tried under three types. It is refused as an e-mail,
        // refused as a phone because it would begin with area code 52, and stored as the CPF it
        // was detected to be.
        TfrmChaves *w = abrir();
        w->btnInserirClick();
        digitar(w->edtChavePix, u"52998224725"_s);
        digitar(w->edtNome, u"Ana"_s);
        QCOMPARE(w->cmbTipo->currentText(), u"CPF"_s);
        // Chosen after the key field was left, so detection has already run and the choice made by
        // hand is the one in force when saving.
        w->cmbTipo->setCurrentIndex(w->cmbTipo->findText(u"EMAIL"_s));
        w->btnSalvar->click();
        QCOMPARE(FMsgs->requests().size(), 1);
        QVERIFY2(textos().first().contains(u"e-mail"_s), qPrintable(textos().first()));
        QCOMPARE(contar(), 0);
        // Emptied between attempts so that the first text is always the one from the latest save.
        FMsgs->clear();
        w->cmbTipo->setCurrentIndex(w->cmbTipo->findText(u"TELEFONE"_s));
        w->btnSalvar->click();
        QVERIFY2(textos().first().contains(u"DDD 52"_s), qPrintable(textos().first()));
        FMsgs->clear();
        w->cmbTipo->setCurrentIndex(w->cmbTipo->findText(u"CPF"_s));
        w->btnSalvar->click();
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos().join(u'|')));
        QCOMPARE(contar(u"chave = '52998224725' AND tipo = 'CPF'"_s), 1);
    }
    // Keys stored before the rule that no bank would find are marked in the list, and say why.
    void chavesGuardadasRuinsSaoMarcadas() {
        // Seeding happens before the window exists and so does not pass its checks. The first key
        // carries the country code twice, +55 55 11 987654321; the second has neither area code
        // nor type.
        semear({{u"+555511987654321"_s, u"TELEFONE"_s, u"Ana"_s, {}, {}},
                {u"98765-4321"_s, QString(), u"Bia"_s, {}, {}},
                {u"a@b.com"_s, u"EMAIL"_s, u"Caio"_s, {}, {}}});
        TfrmChaves *w = abrir();
        QAbstractItemModel *m = w->dbgDados->model();
        QCOMPARE(m->rowCount(), 3);
        for (int linha = 0; linha < 3; ++linha) {
            const QModelIndex chave = m->index(linha, 1);
            const bool ruim = chave.data().toString() != u"a@b.com"_s;
            // The mark must be present exactly on the bad keys, so a good key with a mark fails as
            // well.
            QCOMPARE(!chave.data(Qt::DecorationRole).isNull(), ruim);
            const QString dica = chave.data(Qt::ToolTipRole).toString();
            // The description for screen readers repeats the tooltip, so the reason does not
            // depend on seeing the icon or hovering over it.
            QCOMPARE(chave.data(Qt::AccessibleDescriptionRole).toString(), dica);
            // The expected reason is taken from the rule itself, given the key and type shown in
            // the row, so this test holds if the wording changes but still fails if grid and rule
            // disagree.
            if (ruim)
                QVERIFY2(dica.contains(u"não serve para receber Pix"_s) &&
                             dica.contains(pix::problemaChaveGuardada(
                                 chave.data().toString(), m->index(linha, 2).data().toString())),
                         qPrintable(dica));
            else
                QVERIFY(dica.isEmpty());
            // The other columns carry no mark.
            QVERIFY(m->index(linha, 3).data(Qt::DecorationRole).isNull());
        }
        // Corrected, the mark goes.
        QVERIFY(qry()->locate(u"nome"_s, u"Bia"_s));
        w->btnEditarClick();
        // Only the key is typed. The type, empty in the stored row, has to come out as TELEFONE
        // along with the +55 form of the number.
        digitar(w->edtChavePix, u"(21) 98765-4321"_s);
        w->btnSalvar->click();
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos().join(u'|')));
        QCOMPARE(contar(u"chave = '+5521987654321' AND tipo = 'TELEFONE'"_s), 1);
        int marcadas = 0;
        for (int linha = 0; linha < m->rowCount(); ++linha)
            marcadas += m->index(linha, 1).data(Qt::DecorationRole).isNull() ? 0 : 1;
        // Two of the three keys were bad and one was corrected; the one with the doubled country
        // code keeps its mark.
        QCOMPARE(marcadas, 1);
    }
    // The name has 31 characters, over the 25 that fit. Setting the text is enough to bring up the
    // tooltip, without leaving the field or saving, and the accessible description must say the
    // same.
    void nomeCortadoDizOnde() {
        TfrmChaves *w = abrir();
        w->edtNome->setText(u"Mercearia Irmãos Conceição Ltda"_s);
        QVERIFY2(w->edtNome->toolTip().contains(u"25 caracteres"_s),
                 qPrintable(w->edtNome->toolTip()));
        QCOMPARE(w->edtNome->accessibleDescription(), w->edtNome->toolTip());
    }
    // Cancelling has to undo the change in both places: the table still holds Ana and the field
    // shows her again, although Mudado had been typed.
    void cancelarDescartaEVoltaALista() {
        semear({{u"a@b.com"_s, u"EMAIL"_s, u"Ana"_s, {}, {}}});
        TfrmChaves *w = abrir();
        w->btnEditarClick();
        QVERIFY(log().contains(u"Editar chave a@b.com"_s));
        digitar(w->edtNome, u"Mudado"_s);
        w->btnCancelar->click();
        QVERIFY(log().contains(u"Inserção/edição cancelada"_s));
        QCOMPARE(qry()->state(), db::DataSet::State::Browse);
        QCOMPARE(w->CardPanel1->currentWidget(), w->cardTabela);
        QCOMPARE(campoNoBanco(u"nome"_s, u"a@b.com"_s), u"Ana"_s);
        QCOMPARE(w->edtNome->text(), u"Ana"_s);
    }
    // Typing into a field of the data card starts editing by itself.
    void digitarComecaAEdicao() {
        semear({{u"a@b.com"_s, u"EMAIL"_s, u"Ana"_s, {}, {}}});
        TfrmChaves *w = abrir();
        QCOMPARE(qry()->state(), db::DataSet::State::Browse);
        // No edit button is pressed before this; the typing alone must take the data set from
        // Browse to Edit.
        digitar(w->edtCidade, u"Olinda"_s);
        QCOMPARE(qry()->state(), db::DataSet::State::Edit);
        w->btnSalvar->click();
        QCOMPARE(campoNoBanco(u"cidade"_s, u"a@b.com"_s), u"Olinda"_s);
    }
    // Escape must not throw away a row being entered. It is pressed once during an edit, where the
    // window has to survive, and once after cancelling, where it has to close.
    void escFechaSoForaDeInsercaoOuEdicao() {
        semear({{u"a@b.com"_s, u"EMAIL"_s, u"Ana"_s, {}, {}}});
        TfrmChaves *w = abrir();
        // Becomes null by itself when the window is destroyed, so it can be tested without
        // touching a dead object.
        QPointer<TfrmChaves> p(w);
        w->btnEditarClick();
        QTest::keyClick(w->edtNome, Qt::Key_Escape);
        // Carries out any deletion already posted. Without it the window would still exist at the
        // next check even if Escape had wrongly closed it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(p);
        QVERIFY(w->isVisible());
        QCOMPARE(qry()->state(), db::DataSet::State::Edit);
        // Cancelling also brings up the list, which is why the second Escape is sent to the grid.
        w->btnCancelarClick();
        QTest::keyClick(w->dbgDados, Qt::Key_Escape);
        // Closing destroys the window through the event loop, so the pointer is polled rather than
        // checked at once.
        QTRY_VERIFY(p.isNull());
    }
    // "Gerar  QR PIX" while editing takes what is on screen, saved or not, amount 0, and the
    // QR window belongs to this window.
    void gerarDuranteEdicaoUsaOsValoresNaTela() {
        // The key is stored in its formatted form on purpose: the QR window has to show and encode
        // it as +5511987654321.
        semear({{u"(11) 98765-4321"_s, u"TELEFONE"_s, u"Ana"_s, u"Recife"_s, {}}});
        TfrmChaves *w = abrir();
        w->btnEditarClick();
        digitar(w->edtNome, u"Beto"_s);
        digitar(w->edtCidade, u"Natal"_s);
        w->btnGerar->click();

        QVERIFY(frmGerarQR);
        TfrmGerarQR *qr = frmGerarQR;
        // Being a child ties its lifetime to the keys window, while the next check confirms that
        // it is still a window of its own.
        QCOMPARE(qr->parent(), w);
        QVERIFY(qr->isWindow());
        QCOMPARE(qr->edtNome->text(), u"Beto"_s);
        QCOMPARE(qr->edtCidade->text(), u"Natal"_s);
        QCOMPARE(qr->edtValor->text(), u"0"_s);
        QCOMPARE(qr->edtChavePix->text(), u"+5511987654321"_s);
        QCOMPARE(qr->cmbTipo->currentText(), u"TELEFONE"_s);
        QVERIFY(!qr->edtIdentificador->text().isEmpty());
        const QString payload = qr->mmoPayload->toPlainText();
        QVERIFY2(payload.contains(u"+5511987654321"_s), qPrintable(payload));
        // In the payload each field is a tag, a length and a value: 53 03 986 is the currency, the
        // Brazilian real. An amount would be tag 54, for example 54 04 1.00, and with amount 0
        // that one must not appear.
        QVERIFY2(payload.contains(u"5303986"_s) && !payload.contains(u"54"_s + u"04"_s + u"1.00"_s),
                 qPrintable(payload));
        QVERIFY(qr->imgQR->hasPicture());
        // Generating only reads the screen. The table still has Ana while Beto is on display, and
        // the edit stays open.
        QCOMPARE(campoNoBanco(u"nome"_s, u"(11) 98765-4321"_s), u"Ana"_s);
        QCOMPARE(qry()->state(), db::DataSet::State::Edit);

        // Closing the keys window takes its QR windows with it.
        QPointer<TfrmGerarQR> pqr(qr);
        fecharEEsperar(w);
        QTRY_VERIFY(pqr.isNull());
    }
    // An edit the user started by typing belongs to that window too.
    void fecharDepoisDeDigitarDescarta() {
        semear({{u"a@b.com"_s, u"EMAIL"_s, u"Ana"_s, {}, {}}});
        TfrmChaves *w = abrir();
        digitar(w->edtCidade, u"Olinda"_s);
        QCOMPARE(qry()->state(), db::DataSet::State::Edit);
        fecharEEsperar(w);
        // The data set outlives the window, so an edit left open would be met by whoever uses it
        // next. Closing has to bring it back to browsing.
        QCOMPARE(qry()->state(), db::DataSet::State::Browse);
        // The typed Olinda must be gone from the data set's own row as well as from the table,
        // where the city was empty.
        QCOMPARE(qry()->asString(u"cidade"_s), QString());
        QCOMPARE(campoNoBanco(u"cidade"_s, u"a@b.com"_s), QString());
    }
    void excluir_data() {
        QTest::addColumn<int>("resposta");
        // Rows expected afterwards out of the two seeded: 2 when refused, 1 when confirmed.
        QTest::addColumn<int>("restantes");
        QTest::newRow("nao") << 7 << 2;
        QTest::newRow("sim") << 6 << 1;
    }
    void excluir() {
        QFETCH(int, resposta);
        QFETCH(int, restantes);
        semear({{u"a@b.com"_s, u"EMAIL"_s, u"Ana"_s, {}, {}},
                {u"c@d.com"_s, u"EMAIL"_s, u"Caio"_s, {}, {}}});
        TfrmChaves *w = abrir();
        // Moves off the first row, so that deleting whichever key comes first would be noticed.
        QVERIFY(qry()->locate(u"chave"_s, u"c@d.com"_s));
        FMsgs->answers.enqueue(resposta);
        w->btnExcluir->click();
        QCOMPARE(textos(), QStringList{u"Apagar a chave c@d.com?"_s});
        QCOMPARE(FMsgs->requests().first().tempoSeg, 0);
        QCOMPARE(contar(), restantes);
        // Table, data set and grid are counted separately, since a deletion could reach one and
        // not be shown by another.
        QCOMPARE(qry()->recordCount(), restantes);
        // 2 remaining rows mean the key is still there, 2 - 1 = 1; 1 remaining means it is gone, 1
        // - 1 = 0.
        QCOMPARE(contar(u"chave = 'c@d.com'"_s), restantes - 1);
        QCOMPARE(w->dbgDados->model()->rowCount(), restantes);
    }
    // A key that invoices use is not deleted: the message and the log say how many use it,
    // and the key and its invoices stay. Once they are gone, the key goes and the log says so.
    void excluirChaveUsadaPorFaturas() {
        semear({{u"a@b.com"_s, u"EMAIL"_s, u"Ana"_s, {}, {}},
                {u"c@d.com"_s, u"EMAIL"_s, u"Caio"_s, {}, {}}});
        dtmPrincipal->fdConnection->exec(
            u"INSERT INTO tbfaturas (id_chave, identificador, valor) SELECT id_chave, 'x', 10 "
            u"FROM tbchaves, (SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3) WHERE chave = "
            u"'c@d.com'"_s);
        TfrmChaves *w = abrir();
        QVERIFY(qry()->locate(u"chave"_s, u"c@d.com"_s));
        // Listens from before the first attempt: a refused deletion must not announce a change,
        // and a real one must do so once.
        QSignalSpy alteradas(w, &TfrmChaves::chavesAlteradas);
        FMsgs->answers.enqueue(6);
        w->btnExcluir->click();
        // The confirmation comes first and is answered yes; only then does the second message
        // explain why the key stays.
        QCOMPARE(textos().size(), 2);
        QCOMPARE(textos().first(), u"Apagar a chave c@d.com?"_s);
        QVERIFY2(textos().last().contains(u"3 faturas usam esta chave"_s),
                 qPrintable(textos().last()));
        QVERIFY2(log().contains(u"c@d.com não foi apagada: 3 faturas"_s), qPrintable(log()));
        QCOMPARE(contar(), 2);
        QCOMPARE(qry()->recordCount(), 2);
        QCOMPARE(alteradas.count(), 0);

        dtmPrincipal->fdConnection->exec(u"DELETE FROM tbfaturas"_s);
        FMsgs->clear();
        FMsgs->answers.enqueue(6);
        QVERIFY(qry()->locate(u"chave"_s, u"c@d.com"_s));
        w->btnExcluir->click();
        QCOMPARE(textos(), QStringList{u"Apagar a chave c@d.com?"_s});
        QCOMPARE(contar(), 1);
        QCOMPARE(qry()->recordCount(), 1);
        QVERIFY(log().trimmed().endsWith(u"Chave c@d.com apagada"_s));
        // The spy was never reset, so 1 covers both attempts: none from the refusal and one from
        // the deletion.
        QCOMPARE(alteradas.count(), 1);
    }
    // With nothing to act on: Editar and Nova Fatura explain, Excluir asks about an empty key
    // and deletes nothing.
    void listaVazia() {
        // No rows are seeded, so there is no current key for any of the three buttons.
        TfrmChaves *w = abrir();
        w->btnEditar->click();
        w->btnNovaFatura->click();
        w->btnExcluir->click();
        // One message for each click, in click order. The question about deletion has nothing
        // between the space and the question mark because the key is empty.
        QCOMPARE(textos(),
                 (QStringList{u"Você precisa selecionar um registro para editar"_s,
                              u"Para criar uma fatura você precisa ter pelo menos uma chave Pix "
                              u"cadastrada"_s,
                              u"Apagar a chave ?"_s}));
        QCOMPARE(qry()->state(), db::DataSet::State::Browse);
        QCOMPARE(contar(), 0);
    }
    // A key being inserted has never been stored: deleting then must not take the row that
    // was current before the insert.
    void excluirDuranteInsercaoNaoApagaOutraChave() {
        semear({{u"a@b.com"_s, u"EMAIL"_s, u"Ana"_s, {}, {}}});
        TfrmChaves *w = abrir();
        w->btnInserirClick();
        digitar(w->edtChavePix, u"novo@b.com"_s);
        w->btnExcluirClick();
        QCOMPARE(textos(), QStringList{u"Apagar a chave novo@b.com?"_s});
        QCOMPARE(qry()->state(), db::DataSet::State::Browse);
        QCOMPARE(contar(), 1);
    }
    void filtrarPelaCaixaDeBusca() {
        semear({{u"a@b.com"_s, u"EMAIL"_s, u"Ana Maria"_s, {}, {}},
                {u"c@d.com"_s, u"EMAIL"_s, u"Caio"_s, u"Maringá"_s, {}},
                {u"e@f.com"_s, u"EMAIL"_s, u"Edu"_s, {}, {}}});
        TfrmChaves *w = abrir();
        w->CardPanel1->setCurrentWidget(w->cardTabela);
        w->edtMasterFiltro->setFocus();
        // Capitals on purpose: MAR has to find Ana Maria by name and Maringá by city, so the
        // search ignores case and looks in more than one column. Edu matches in neither.
        QTest::keyClicks(w->edtMasterFiltro, u"MAR"_s);
        QCOMPARE(qry()->recordCount(), 3); // only on Enter
        QTest::keyClick(w->edtMasterFiltro, Qt::Key_Return);
        QCOMPARE(qry()->recordCount(), 2);
        QCOMPARE(w->dbgDados->model()->rowCount(), 2);
        // Emptying the box also takes effect only on Enter, which then brings back all three rows.
        w->edtMasterFiltro->clear();
        QTest::keyClick(w->edtMasterFiltro, Qt::Key_Return);
        QCOMPARE(qry()->recordCount(), 3);
    }
    // Opens the window four times over the same data set: without a filter, with one left behind,
    // after it was cleared, and with one set from elsewhere. The search box has to reflect each
    // case when the window opens.
    void filtroDeixadoApareceAoReabrir() {
        semear({{u"a@b.com"_s, u"EMAIL"_s, u"Ana Maria"_s, {}, {}},
                {u"c@d.com"_s, u"EMAIL"_s, u"Caio"_s, u"Maringá"_s, {}},
                {u"e@f.com"_s, u"EMAIL"_s, u"Edu"_s, {}, {}}});
        TfrmChaves *w = abrir();
        QCOMPARE(w->edtMasterFiltro->text(), QString());
        w->CardPanel1->setCurrentWidget(w->cardTabela);
        w->edtMasterFiltro->setFocus();
        // Matches none of the rows, the case where a forgotten filter would look like an empty
        // table.
        QTest::keyClicks(w->edtMasterFiltro, u"zz"_s);
        QTest::keyClick(w->edtMasterFiltro, Qt::Key_Return);
        QCOMPARE(qry()->recordCount(), 0);
        fecharEEsperar(w);

        // The filter stays on the data set, and the box says so.
        w = abrir();
        QCOMPARE(qry()->recordCount(), 0);
        QCOMPARE(w->edtMasterFiltro->text(), u"zz"_s);
        w->CardPanel1->setCurrentWidget(w->cardTabela);
        w->edtMasterFiltro->clear();
        QTest::keyClick(w->edtMasterFiltro, Qt::Key_Return);
        QCOMPARE(qry()->recordCount(), 3);
        fecharEEsperar(w);

        w = abrir();
        QCOMPARE(w->edtMasterFiltro->text(), QString());

        // A filter not set through the search box has no text to show.
        fecharEEsperar(w);
        // Set between two windows, because the box takes its text on opening. An expression
        // written directly on the data set is not something the user typed, so the box stays
        // empty.
        qry()->setFilter(u"nome = 'Edu'"_s);
        qry()->setFiltered(true);
        w = abrir();
        QCOMPARE(w->edtMasterFiltro->text(), QString());
    }
    void cliqueNoTituloOrdena() {
        // Seeded as b, c, a, which is neither ascending nor descending, so both sort directions
        // have to move rows.
        semear({{u"b@b.com"_s, u"EMAIL"_s, u"Bia"_s, {}, {}},
                {u"c@c.com"_s, u"EMAIL"_s, u"Caio"_s, {}, {}},
                {u"a@a.com"_s, u"EMAIL"_s, u"Ana"_s, {}, {}}});
        TfrmChaves *w = abrir();
        w->CardPanel1->setCurrentWidget(w->cardTabela);
        QHeaderView *titulos = w->dbgDados->horizontalHeader();
        QTRY_VERIFY(titulos->isVisible());
        // Clicks the middle of a column title. The position is in viewport coordinates, hence the
        // event goes to the header's viewport, and the middle keeps clear of the edges that resize
        // columns.
        const auto clicarTitulo = [&](int coluna) {
            const int x =
                titulos->sectionViewportPosition(coluna) + titulos->sectionSize(coluna) / 2;
            QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {},
                              QPoint(x, titulos->height() / 2));
        };
        const auto coluna = [&](int c) {
            QStringList r;
            for (int i = 0; i < w->dbgDados->model()->rowCount(); ++i)
                r << w->dbgDados->model()->index(i, c).data().toString();
            return r;
        };
        clicarTitulo(1); // Chave
        QCOMPARE(coluna(1), (QStringList{u"a@a.com"_s, u"b@b.com"_s, u"c@c.com"_s}));
        // After sorting, the current record is the first in the new order.
        QCOMPARE(qry()->recNo(), 1);
        // A second click on the same title reverses the order; moving to another title starts
        // ascending again instead of carrying the direction over.
        clicarTitulo(1);
        QCOMPARE(coluna(1), (QStringList{u"c@c.com"_s, u"b@b.com"_s, u"a@a.com"_s}));
        clicarTitulo(3); // Nome, ascending again
        QCOMPARE(coluna(3), (QStringList{u"Ana"_s, u"Bia"_s, u"Caio"_s}));
        QVERIFY(FMsgs->requests().isEmpty());
    }
    void abreAtivaComFocoNoPrimeiroCampoETabAlcancaOsBotoes() {
        semear({{u"a@b.com"_s, u"EMAIL"_s, u"Ana"_s, {}, {}}});
        // Created without abrir, because becoming active and receiving the first focus without
        // help are the very things under test.
        TfrmChaves *w = new TfrmChaves(); // shows itself
        QTRY_COMPARE(QApplication::activeWindow(), w);
        QTRY_COMPARE(QApplication::focusWidget(), w->edtChavePix);

        // Returns the name of the starting widget plus one for each Tab, so 2 steps give 3 names.
        // Each key goes to whichever widget has the focus at that moment, which follows the real
        // chain.
        const auto percorrer = [](QWidget *inicio, int passos) {
            inicio->setFocus(Qt::TabFocusReason);
            QStringList r{QApplication::focusWidget()->objectName()};
            for (int i = 0; i < passos; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                r << QApplication::focusWidget()->objectName();
            }
            return r;
        };
        QCOMPARE(percorrer(w->btnCancelar, 2),
                 (QStringList{u"btnCancelar"_s, u"btnGerar"_s, u"SpeedButton1"_s}));
        // Widgets on a hidden card cannot take the focus, so the table card is made current before
        // its own chain is walked.
        w->CardPanel1->setCurrentWidget(w->cardTabela);
        QCOMPARE(percorrer(w->edtMasterFiltro, 5),
                 (QStringList{u"edtMasterFiltro"_s, u"btnInserir"_s, u"btnEditar"_s,
                              u"btnExcluir"_s, u"btnNovaFatura"_s, u"dbgDados"_s}));
    }
    void duploCliqueNaGradeEdita() {
        semear({{u"a@b.com"_s, u"EMAIL"_s, u"Ana"_s, {}, {}},
                {u"c@d.com"_s, u"EMAIL"_s, u"Caio"_s, {}, {}}});
        TfrmChaves *w = abrir();
        w->CardPanel1->setCurrentWidget(w->cardTabela);
        // Lets pending events run so the grid is laid out on its new card before the cell
        // rectangle is asked for.
        QTest::qWait(0);
        const QRect r = w->dbgDados->visualRect(w->dbgDados->model()->index(1, 1));
        QTest::mouseClick(w->dbgDados->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(w->dbgDados->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(qry()->state(), db::DataSet::State::Edit);
        QCOMPARE(w->CardPanel1->currentWidget(), w->cardDados);
        QCOMPARE(w->edtChavePix->text(), u"c@d.com"_s);
    }
};

// Supplies the main function with a QApplication and runs the private slots as tests, pairing each
// with the _data slot of the same name. The moc include after it is needed because the Q_OBJECT
// class is defined in a source file.
QTEST_MAIN(TestChaves)
#include "tst_chaves.moc"
