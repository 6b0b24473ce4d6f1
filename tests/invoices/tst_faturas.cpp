// The invoices window driven offscreen on a real database: list, filter, colours, the editing
// card's flows with their log lines and messages, identifiers, status menu, pickers.
#include "csvleitor.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/DataSetModel.h"
#include "gridutils/unFrmBuscarValor.h"
#include "invoices/EnvioFatura.h"
#include "invoices/ExportarFaturas.h"
#include "invoices/classFatura.h"
#include "invoices/classResumoFaturas.h"
#include "invoices/unFraResumoFaturas.h"
#include "invoices/unFrmFaturas.h"
#include "invoices/unFrmVerFatura.h"
#include "qrimage/unFrmGerarQR.h"
#include "shell/Servicos.h"
#include "shell/classMemoLog.h"
#include "shell/unDtmPrincipal.h"
#include "shell/unFrmMsg.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QFile>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One row for semear, filled by position in braces: name, amount, status, due date, key, e-mail,
// telephone. Changing the order of the fields would silently shift the values in the cases that
// use it.
struct Fatura {
    QString nome;
    double valor = 0;
    // A variant, so that it is bound to the statement as it is, without being tied to the four
    // known numbers; coresDaLista stores a 9.
    QVariant status = 0;
    // Left invalid, it is stored as NULL, an invoice without a due date.
    QDate vencimento;
    // Keys are numbered in the order semearChaves inserts them: 1 is the e-mail key, 2 the
    // telephone key.
    qlonglong chave = 1;
    QString email = {}, telefone = {};
};

// The form in which the table keeps a date: 15 July 2026 becomes "2026-07-15 00:00:00". Compared
// as text it sorts by day and is greater than the bare "2026-07-15", so an invoice due today
// passes the list's ">= today" test and is not yet late.
QString armazenado(const QDate &d) {
    return d.toString(u"yyyy-MM-dd"_s) + u" 00:00:00"_s;
}

// Catches what would go to the system's opener.
class Aberturas : public QObject {
    Q_OBJECT
public:
    QStringList links;
public slots:
    // Fully encoded, so that the cases can compare the percent escapes exactly. QDesktopServices
    // calls this slot by its name as a string, so renaming it would go unnoticed by the compiler.
    void abrir(const QUrl &url) { links << url.toString(QUrl::FullyEncoded); }
};

} // namespace

// Each case runs the real window on a new database: init builds the folder, the scripted messages,
// the log and the data module; the case seeds rows through SQL, opens the window with abrir and
// drives it by keys, clicks or handlers. Results are read from three places: the table itself
// (contar, noBanco), the data set behind the list (qry) and what the user was told (textos,
// ultimaLinha). Because SQL goes around the data set, an open list shows such changes only after
// it is read again.
class TestFaturas : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FPasta;
    std::unique_ptr<ScriptedMessages> FMsgs;
    // The log writes into this box through gMemo, so it must exist before the log is registered
    // and may go only once the services are withdrawn.
    std::unique_ptr<QTextEdit> FMemo;
    TMemoLog FLog;

    // These accessors go through the global data module on each call, because init makes a new one
    // for every case; a stored pointer would outlive its object.
    db::DataSet *qry() const { return dtmPrincipal->qryFaturas; }
    db::DataSet *chaves() const { return dtmPrincipal->qryChaves; }
    db::Connection *conexao() const { return dtmPrincipal->fdConnection; }

    // Talks to the database directly and returns the first value of the result, or an invalid
    // variant when there is no row. Data sets already open do not notice what it changes.
    QVariant noBanco(const QString &sql, const QVariantList &params = {}) const {
        return conexao()->scalar(sql, params);
    }

    void semearChaves() {
        noBanco(u"INSERT INTO tbchaves (chave, tipo, nome, cidade) VALUES "
                "('ana@exemplo.com', 'EMAIL', 'Ana', 'Recife'), "
                "('+5511987654321', 'TELEFONE', 'Bia', 'Natal')"_s);
        // The rows were written behind the data set's back, so it is closed and opened to load
        // them.
        chaves()->close();
        chaves()->open();
    }

    // Each row gets the identifier 'x' and today as its issue date, so cases that need other
    // values set them with an UPDATE. The list shows the newest first: the last row given here
    // becomes row 0.
    void semear(const QList<Fatura> &faturas) {
        for (const Fatura &f : faturas)
            noBanco(u"INSERT INTO tbfaturas (id_chave, nome_cliente, email, telefone, "
                    "identificador, data_emissao, data_vencimento, status, valor) "
                    "VALUES (?1, ?2, ?3, ?4, 'x', ?5, ?6, ?7, ?8)"_s,
                    {f.chave, f.nome, f.email, f.telefone, armazenado(QDate::currentDate()),
                     f.vencimento.isValid() ? QVariant(armazenado(f.vencimento)) : QVariant(),
                     f.status, f.valor});
        // Reads the inserted rows into the data set; a window opened afterwards starts with them.
        qry()->close();
        qry()->open();
    }

    // Counts in the table, whatever the list's filter or an unsaved edit shows. The condition is
    // pasted into the statement, with its values bound from ?1 on; the default "1" is true for all
    // rows.
    qlonglong contar(const QString &where = u"1"_s, const QVariantList &params = {}) const {
        return noBanco(u"SELECT count(*) FROM tbfaturas WHERE "_s + where, params).toLongLong();
    }

    // The customers that pass the current filter, sorted so that a case does not depend on the
    // list's order. Capitals sort before small letters, which puts "ANA Luz" ahead of "Bruno".
    QStringList nomesVisiveis() const {
        QStringList r;
        const int f = qry()->fieldIndex(u"nome_cliente"_s);
        for (int i = 0; i < qry()->recordCount(); ++i)
            r << qry()->valueAt(i, f).toString();
        r.sort();
        return r;
    }

    // The texts of the messages asked for since FMsgs was last cleared, in order. An empty list is
    // how the cases show that an action succeeded without a message.
    QStringList textos() const {
        QStringList r;
        for (const MsgRequest &m : FMsgs->requests())
            r << m.texto;
        return r;
    }

    // The last line of the log and its colour.
    std::pair<QString, QColor> ultimaLinha() const {
        const QTextBlock b = FMemo->document()->lastBlock();
        QColor cor;
        // Each fragment overwrites the last, so the colour returned is that of the line's final
        // fragment.
        for (auto it = b.begin(); !it.atEnd(); ++it)
            cor = it.fragment().charFormat().foreground().color();
        return {b.text(), cor};
    }

    TfrmFaturas *abrir() {
        auto *w = new TfrmFaturas(nullptr);
        w->activateWindow();
        // The cases send keys and depend on focus moving between boxes, which needs an active
        // window. A time-out only warns, so the case goes on and its own checks decide.
        if (!QTest::qWaitForWindowActive(w))
            qWarning("invoices window did not become active");
        return w;
    }

    // Types through key events, so validators, key filters and exit handlers run as for a user.
    // Taking the focus first also leaves the previous box. In a line edit the old text is selected
    // and gets replaced; in other widgets the new text is added to it.
    static void digitar(QWidget *e, const QString &texto) {
        e->setFocus();
        if (auto *l = qobject_cast<QLineEdit *>(e))
            l->selectAll();
        QTest::keyClicks(e, texto);
    }

    // An invoice typed on the card the way a user does.
    void preencher(TfrmFaturas *w, const QString &nome, const QString &valor) {
        digitar(w->edtNomeCliente, nome);
        // Needed for an empty amount: with nothing to type, the selected old text would not be
        // replaced and the box would keep its "0".
        w->edtValor->clear();
        digitar(w->edtValor, valor);
    }

private slots:
    void init() {
        FPasta = std::make_unique<QTemporaryDir>();
        QVERIFY(FPasta->isValid());
        // Set before the data module is created, so that the database is opened in this case's
        // folder and not in the user's.
        qputenv("TALVO_DATA_DIR", FPasta->path().toUtf8());
        FMsgs = std::make_unique<ScriptedMessages>();
        FMemo = std::make_unique<QTextEdit>();
        FLog.gMemo = FMemo.get();
        servicos::registrar(&FLog, nullptr, nullptr);
        // The pointer is not kept: the constructor enters the object in dtmPrincipal, which the
        // next lines and cleanup use.
        new TdtmPrincipal();
        // The start-up work (the day's copy, the update check) reads the data sets again: on a
        // slow run it would fire in the middle of a case and end the invoice being typed.
        dtmPrincipal->tmInicio->stop();
        dtmPrincipal->abrirBD();
        QVERIFY(qry()->isOpen());
        semearChaves();
    }

    void cleanup() {
        // The order matters: the window uses the data sets, the data module uses the database, the
        // log uses the memo, and the folder holds the database file. Only the window in frmFaturas
        // is deleted here; a case that opens a second one has to delete it itself.
        delete frmFaturas.data();
        delete dtmPrincipal;
        // A plain pointer, so it does not become null by itself and would dangle until the next
        // init.
        dtmPrincipal = nullptr;
        servicos::retirar();
        FMemo.reset();
        FMsgs.reset();
        FPasta.reset();
    }

    void abreNaListaComAsColunasEFormasBrasileiras() {
        semear({{u"Ana"_s, 1234.5, 0, QDate(2026, 3, 9)}});
        TfrmFaturas *w = abrir();
        QCOMPARE(w->windowTitle(), u"Faturas"_s);
        QCOMPARE(w->CardPanel1->currentWidget(), w->cardLista);
        for (QCheckBox *c : {w->ckbPendente, w->ckbPago, w->ckbVencido, w->ckbCancelado})
            QVERIFY(c->isChecked());
        QCOMPARE(w->btnGerar->text(), u"Gerar  QR"_s);
        QCOMPARE(w->btnAtualizar->toolTip(), u"Recarrega os dados da tabela"_s);
        QCOMPARE(w->edtFiltro->placeholderText(), u"Filtrar"_s);
        QStringList status;
        for (int i = 0; i < w->cmbStatus->count(); ++i)
            status << w->cmbStatus->itemText(i);
        // The position in this box is the number stored as the status. The cases choose a status
        // by index, so the order of the words is part of the contract.
        QCOMPARE(status, (QStringList{u"PENDENTE"_s, u"PAGO"_s, u"VENCIDO"_s, u"CANCELADO"_s}));
        QStringList menu;
        for (QAction *a : w->pmStatus->actions())
            menu << a->text() + u'=' + a->data().toString();
        // Each menu entry carries its status number as data; other cases pick entries by position,
        // at(1) for paid and at(3) for cancelled.
        QCOMPARE(menu,
                 (QStringList{u"Pendente=0"_s, u"Pago=1"_s, u"Vencido=2"_s, u"Cancelado=3"_s}));

        const QAbstractItemModel *m = w->dbgDados->model();
        // The column order the other cases count on: 3 is the amount, 4 the status, 5 the
        // customer, 6 the e-mail and 9 the due date.
        const QStringList titulos{u"ID"_s,        u"Identificador"_s, u"Emissão"_s, u"Valor"_s,
                                  u"Status"_s,    u"Cliente"_s,       u"Email"_s,   u"Telefone"_s,
                                  u"Descrição"_s, u"Vencimento"_s};
        // The last column takes what the window has left, so "Vencimento" is never cut.
        const QList<int> larguras{60, 85, 100, -1, 80, 120, 150, 150, 300, -1};
        QCOMPARE(m->columnCount(), titulos.size());
        for (int c = 0; c < titulos.size(); ++c) {
            QCOMPARE(m->headerData(c, Qt::Horizontal).toString(), titulos[c]);
            if (larguras[c] > 0)
                QCOMPARE(w->dbgDados->columnWidth(c), larguras[c]);
        }
        QVERIFY(w->dbgDados->horizontalHeader()->stretchLastSection());
        QVERIFY(w->dbgDados->columnWidth(9) >=
                w->dbgDados->fontMetrics().horizontalAdvance(u"Vencimento"_s));
        const int antes = w->dbgDados->columnWidth(9);
        // Wider than every column together: the last one takes the rest.
        w->resize(w->width() + w->dbgDados->horizontalHeader()->length(), w->height());
        QTRY_VERIFY(w->dbgDados->columnWidth(9) > antes);
        QCOMPARE(m->index(0, 3).data().toString(), u"R$ 1.234,50"_s);
        QVERIFY(m->index(0, 3).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
        QCOMPARE(m->index(0, 9).data().toString(), u"09/03/2026"_s);
        // Pending and past due: the list says so, the stored status stays pending.
        QCOMPARE(m->index(0, 4).data().toString(), u"vencido"_s);
        QCOMPARE(contar(u"status = 0"_s), 1);

        // Every control a person uses can be named by assistive technology.
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
            if (b->objectName().isEmpty()) // the search box's own buttons
                continue;
            QVERIFY2(!b->text().isEmpty() || !b->accessibleName().isEmpty(),
                     qPrintable(b->objectName()));
        }
        // These buttons are named one by one because the loop above would also accept a button
        // that has only a text.
        for (QToolButton *b : {w->btnValor, w->btnDescricao, w->btnCliente, w->btnHelp2})
            QVERIFY2(!b->accessibleName().isEmpty(), qPrintable(b->objectName()));
    }

    // Identifiers: the table's sequence plus 10000 in base 36; never the one a deleted
    // invoice had.
    void identificadorPelaSequencia_data() {
        QTest::addColumn<int>("maior");
        QTest::addColumn<QString>("esperado");
        // Worked out: 10000 = 7 × 1296 + 25 × 36 + 28, and the digits 7, 25 and 28 are written 7,
        // p and s. Id 100 gives 10100 = 7 × 1296 + 28 × 36 + 20, or 7sk.
        QTest::newRow("tabela vazia") << 0 << u"7ps"_s;
        QTest::newRow("fatura 1") << 1 << u"7pt"_s;
        QTest::newRow("fatura 100") << 100 << u"7sk"_s;
        // 36655 + 10000 = 46655, the largest number of three digits in base 36 (36³ - 1). One more
        // needs a fourth digit, so identifiers are not of a fixed length.
        QTest::newRow("três dígitos até zzz") << 36655 << u"zzz"_s;
        QTest::newRow("quatro a partir daí") << 36656 << u"1000"_s;
    }
    void identificadorPelaSequencia() {
        QFETCH(int, maior);
        QFETCH(QString, esperado);
        // Inserting a row with a chosen id moves the table's sequence to that number. Zero inserts
        // nothing and leaves the table as new.
        if (maior > 0)
            noBanco(u"INSERT INTO tbfaturas (id_fatura, nome_cliente) VALUES (?1, 'x')"_s, {maior});
        QCOMPARE(TfrmFaturas::gerarUniqueFatura(conexao()), esperado);
    }

    // The customer's CPF/CNPJ on the card: named for a screen reader, refused by the key rule
    // with nothing stored, kept as digits and shown again when the invoice is edited. With no
    // bank connection the bank's button stays out of sight.
    void cpfCnpjNoCartao() {
        TfrmFaturas *w = abrir();
        w->btnInserirClick();
        QVERIFY(!w->edtCpfCnpj->accessibleName().isEmpty());
        QVERIFY(!w->btnCobrarBanco->isVisible());
        preencher(w, u"Cliente"_s, u"10"_s);
        // The last check digit is one too high; the number typed further down differs only there.
        digitar(w->edtCpfCnpj, u"529.982.247-26"_s);
        w->btnSalvar->click();
        QVERIFY2(textos().join(u'|').contains(u"CPF/CNPJ do cliente não vale"_s),
                 qPrintable(textos().join(u'|')));
        QCOMPARE(contar(), 0);
        // The refusal is dropped from the record so that it does not mix with messages of the
        // second attempt.
        FMsgs->clear();
        digitar(w->edtCpfCnpj, u"529.982.247-25"_s);
        w->btnSalvar->click();
        QCOMPARE(contar(), 1);
        // Kept in a table of its own, as digits without the dots and the hyphen, although it was
        // typed with them.
        QCOMPARE(conexao()->scalar(u"SELECT cpf_cnpj FROM tbfaturas_documento"_s).toString(),
                 u"52998224725"_s);
        w->btnEditarClick();
        QCOMPARE(w->edtCpfCnpj->text(), u"52998224725"_s);
        w->btnCancelarClick();
        w->btnInserirClick();
        // The box has to be emptied for a new invoice, or the previous customer's number would be
        // stored with it.
        QVERIFY(w->edtCpfCnpj->text().isEmpty());
        w->btnCancelarClick();
    }

    void identificadorNaoVoltaDepoisDeExcluir() {
        TfrmFaturas *w = abrir();
        QStringList dados;
        for (int i = 0; i < 2; ++i) {
            w->btnInserirClick();
            dados << w->edtIdentificador->text();
            preencher(w, u"Cliente"_s, u"10"_s);
            w->btnSalvar->click();
        }
        // The two invoices got the ids 1 and 2, so 10000 and 10001 were used for them.
        QCOMPARE(dados, (QStringList{u"7ps"_s, u"7pt"_s}));
        QVERIFY(qry()->locate(u"identificador"_s, u"7pt"_s));
        // 6 is the answer that confirms the question and 7 the one that declines it, as the case
        // excluir shows. It must be queued before the click, since the handler asks at once.
        FMsgs->answers.enqueue(6);
        w->btnExcluirClick();
        QCOMPARE(contar(u"identificador = '7pt'"_s), 0);

        // The deleted invoice's identifier stays unused; a cancelled insertion leaves no trace.
        w->btnInserirClick();
        // Id 2 is gone from the table but the sequence still stands at 2, so the next number is
        // 10002, or 7pu. The highest id left would have given the deleted invoice's 7pt again.
        QCOMPARE(w->edtIdentificador->text(), u"7pu"_s);
        w->btnCancelarClick();
        w->btnInserirClick();
        // The same identifier as before the cancelled insertion: showing it on the card does not
        // use it up.
        QCOMPARE(w->edtIdentificador->text(), u"7pu"_s);
        // A database whose sequence row is gone still never goes backwards.
        w->btnCancelarClick();
        noBanco(u"DELETE FROM sqlite_sequence"_s);
        // Without the sequence row only the table is left to go by: its highest id is 1, so the
        // result is 10001, or 7pt.
        QCOMPARE(TfrmFaturas::gerarUniqueFatura(conexao()), u"7pt"_s);
    }

    void identificadorSoLetrasEDigitosAte25() {
        TfrmFaturas *w = abrir();
        w->btnInserirClick();
        w->edtIdentificador->clear();
        w->edtIdentificador->setFocus();
        // Of these nine characters the underscore, hyphen, blank and point are swallowed as they
        // are typed, leaving "abc1x".
        QTest::keyClicks(w->edtIdentificador, u"ab_c-1 .x"_s);
        // Sent as an event that carries only the text, to show that a letter with a cedilla is
        // refused too, although it is a letter.
        QTest::sendKeyEvent(QTest::Click, w->edtIdentificador, Qt::Key_unknown, u"ç"_s,
                            Qt::NoModifier);
        QCOMPARE(w->edtIdentificador->text(), u"abc1x"_s);
        QTest::keyClicks(w->edtIdentificador, QString(30, u'9'));
        // Five characters were there already, so only 20 of the 30 nines get in.
        QCOMPARE(w->edtIdentificador->text().size(), 25);
        // The box feeds the data set while the user types; the value is in the record before
        // anything is saved.
        QCOMPARE(qry()->asString(u"identificador"_s), w->edtIdentificador->text());
    }

    void filtroDoExemploEComAspas() {
        semear({{u"Mariana"_s, 1, 0, {}},
                {u"ANA Luz"_s, 1, 2, {}},
                {u"Ana Paga"_s, 1, 1, {}},
                {u"Bruno"_s, 1, 0, {}, 1, u"bruno@ana.com"_s},
                {u"O'Brien"_s, 1, 0, {}},
                {u"50% off"_s, 1, 3, {}}});
        TfrmFaturas *w = abrir();
        digitar(w->edtFiltro, u"  ana "_s);
        // Typing alone does not filter: all six rows stay until Enter is pressed.
        QCOMPARE(qry()->recordCount(), 6);
        QTest::keyClick(w->edtFiltro, Qt::Key_Return);
        // Three names contain "ana" in some case, and the fourth row, Bruno, matches through the
        // e-mail. The blanks typed around the word do not count.
        QCOMPARE(qry()->recordCount(), 4);
        // A status box applies as soon as it changes.
        w->ckbPago->setChecked(false);
        w->ckbCancelado->setChecked(false);
        const QString hoje = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
        // The text box is joined by AND to the status boxes, which are joined by OR. A pending
        // invoice falls under one of two conditions: due today, later or never belongs to
        // "Pendente", due earlier to "Vencido". The status 2 belongs to "Vencido" whatever its
        // date.
        QCOMPARE(qry()->filter(),
                 u"(sem_acentos(nome_cliente) LIKE '%ana%' OR sem_acentos(email) LIKE '%ana%' OR "
                 "sem_acentos(telefone) LIKE '%ana%' OR sem_acentos(identificador) LIKE '%ana%') "
                 "AND ((status = 0 AND (data_vencimento IS NULL OR data_vencimento >= '"_s +
                     hoje + u"')) OR status = 2 OR (status = 0 AND data_vencimento < '"_s + hoje +
                     u"'))"_s);
        QVERIFY(qry()->filtered());
        QVERIFY(qry()->filterCaseInsensitive());
        QCOMPARE(nomesVisiveis(), (QStringList{u"ANA Luz"_s, u"Bruno"_s, u"Mariana"_s}));

        // A quote stays inside the literal.
        w->edtFiltro->setText(u"O'Brien"_s);
        w->edtFiltroInvokeSearch();
        // The quote is doubled, which is how SQL writes one inside a literal.
        QVERIFY(qry()->filter().startsWith(u"(sem_acentos(nome_cliente) LIKE '%O''Brien%'"_s));
        QCOMPARE(nomesVisiveis(), (QStringList{u"O'Brien"_s}));

        // Text built to break out of the literal is searched for, not run.
        w->edtFiltro->setText(u"x%' OR 1=1 OR nome_cliente LIKE '"_s);
        w->edtFiltroInvokeSearch();
        // A broken statement would have raised a message, so silence together with no rows shows
        // that the whole text was taken as something to search for.
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos().join(u'|')));
        QCOMPARE(qry()->recordCount(), 0);

        // % is LIKE's wildcard.
        w->ckbCancelado->setChecked(true);
        // The invoice sought is a cancelled one, which is why its status box was ticked again
        // first.
        w->edtFiltro->setText(u"50%"_s);
        w->edtFiltroInvokeSearch();
        QCOMPARE(nomesVisiveis(), (QStringList{u"50% off"_s}));

        // No search and no box: every invoice, not none.
        w->edtFiltro->clear();
        for (QCheckBox *c : {w->ckbPendente, w->ckbPago, w->ckbVencido, w->ckbCancelado})
            c->setChecked(false);
        noBanco(u"INSERT INTO tbfaturas (nome_cliente, status) VALUES ('Nova', 0)"_s);
        w->btnAtualizar->click();
        QVERIFY(!qry()->filtered());
        QCOMPARE(qry()->filter(), QString());
        // The six seeded rows and the one inserted just before. It appears because the button
        // reads the table again, not only the filter.
        QCOMPARE(qry()->recordCount(), 7);
    }

    void inserirESalvar() {
        semear({{u"Antiga"_s, 5, 0, {}, 2}});
        TfrmFaturas *w = abrir();
        // The new invoice goes to the key of the invoice current before "Inserir".
        QCOMPARE(chaves()->asInteger(u"id_chave"_s), 2);
        QCOMPARE(w->dblChave->currentText(), u"+5511987654321"_s);
        w->btnInserir->click();
        QCOMPARE(w->CardPanel1->currentWidget(), w->cardEdicao);
        QCOMPARE(qry()->state(), db::DataSet::State::Insert);
        // One invoice with id 1 exists, so the new one is offered 10001, or 7pt.
        QCOMPARE(w->edtIdentificador->text(), u"7pt"_s);
        QCOMPARE(w->edtValor->text(), u"0"_s);
        QCOMPARE(w->edtEmissao->date(), QDate::currentDate());
        QCOMPARE(w->edtVencimento->date(), QDate::currentDate().addDays(1));
        QCOMPARE(w->cmbStatus->currentIndex(), 0);
        QCOMPARE(w->dblChave->currentText(), u"+5511987654321"_s);
        QVERIFY(ultimaLinha().first.endsWith(u"Inserir fatura..."_s));
        QCOMPARE(ultimaLinha().second, TMemoLog::corDe(lcInfo));

        // The amount box drops nothing typed: the amount is read whole when saved.
        w->edtValor->clear();
        digitar(w->edtValor, u"-12.50"_s);
        // A negative amount is refused only on saving. The box leaves it in sight, so that the
        // user can see and correct what was typed.
        QCOMPARE(w->edtValor->text(), u"-12.50"_s);
        preencher(w, u"Maria Souza"_s, u"12,5"_s);
        digitar(w->edtTelefone, u"1133334444"_s);
        // Moving the focus away runs the telephone box's exit handler, which puts in the brackets
        // and the hyphen.
        w->edtEmail->setFocus(); // leaving the telephone box
        QCOMPARE(w->edtTelefone->text(), u"(11) 3333-4444"_s);
        w->mmoDescricao->setFocus();
        QTest::keyClicks(w->mmoDescricao, u"Aula de violao"_s);
        w->edtVencimento->setDate(QDate(2026, 7, 15));
        w->cmbStatus->setCurrentIndex(2);
        w->btnSalvar->click();

        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos().join(u'|')));
        QCOMPARE(w->CardPanel1->currentWidget(), w->cardLista);
        QCOMPARE(qry()->state(), db::DataSet::State::Browse);
        QCOMPARE(contar(u"nome_cliente = 'Maria Souza' AND valor = 12.5 AND status = 2 AND "
                        "id_chave = 2 AND identificador = '7pt' AND telefone = '(11) 3333-4444' "
                        "AND descricao_fatura = 'Aula de violao' AND data_vencimento = "
                        "'2026-07-15 00:00:00' AND data_emissao = ?1"_s,
                        {armazenado(QDate::currentDate())}),
                 1);
        QVERIFY2(ultimaLinha().first.endsWith(u"Fatura 7pt salva!"_s),
                 qPrintable(FMemo->toPlainText()));
        QCOMPARE(ultimaLinha().second, TMemoLog::corDe(lcSucesso));
        // The list was read again and the new invoice is current; the viewer shows it.
        QCOMPARE(qry()->recordCount(), 2);
        // Saving reads the list again, which could move the current row, so the new invoice has to
        // be found again afterwards.
        QCOMPARE(qry()->asString(u"identificador"_s), u"7pt"_s);
        QVERIFY(frmVerFatura);
        QCOMPARE(frmVerFatura->parent(), w);
        const int id = int(qry()->asInteger(u"id_fatura"_s));
        QCOMPARE(frmVerFatura->gIdFatura, id);
        // The expected text is passed through a QPlainTextEdit as well, because that widget
        // returns its line breaks as bare line feeds while the invoice text has CR LF.
        QCOMPARE(frmVerFatura->mmoFatura->toPlainText(),
                 QPlainTextEdit(TFatura::GerarTextoFatura(id, 50, false)).toPlainText());
        const QRect tela = w->screen()->geometry();
        // The viewer starts 150 pixels below the top of the screen and is 250 shorter than it,
        // which leaves 100 free at the bottom.
        QCOMPARE(frmVerFatura->y(), tela.top() + 150);
        QCOMPARE(frmVerFatura->height(), tela.height() - 250);

        // Every successful save opens a viewer of its own.
        QPointer<TfrmVerFatura> primeiro = frmVerFatura.data();
        w->btnInserirClick();
        preencher(w, u"Outra"_s, u"1"_s);
        w->btnSalvarClick();
        QVERIFY(frmVerFatura && frmVerFatura != primeiro && primeiro);
    }

    // A save that fails says why and keeps every value typed, so the user can retry.
    void salvarQueFalhaMantemOsValores_data() {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<bool>("bancoRecusa");
        QTest::addColumn<QString>("motivo");
        // In Portuguese, without the database's own text.
        QTest::newRow("banco recusa")
            << u"12,5"_s << true << u"os dados não seguem as regras do banco de dados"_s;
        QTest::newRow("valor com duas vírgulas") << u"1,2,3"_s << false << u"1,2,3"_s;
    }
    void salvarQueFalhaMantemOsValores() {
        QFETCH(QString, valor);
        QFETCH(bool, bancoRecusa);
        QFETCH(QString, motivo);
        // The trigger makes the database itself refuse the row, after the window's own checks have
        // passed. Its text must not reach the user; the message gives a general reason in
        // Portuguese.
        if (bancoRecusa)
            conexao()->exec(u"CREATE TRIGGER recusa BEFORE INSERT ON tbfaturas BEGIN "
                            "SELECT RAISE(ABORT, 'sem espaço'); END"_s);
        TfrmFaturas *w = abrir();
        w->btnInserirClick();
        preencher(w, u"Maria"_s, valor);
        digitar(w->edtEmail, u"maria@x.com"_s);
        w->edtVencimento->setDate(QDate(2026, 8, 1));
        w->cmbStatus->setCurrentIndex(1);
        w->btnSalvar->click();

        QCOMPARE(FMsgs->requests().size(), 1);
        // Kind 2 is the one the cases expect for errors and refusals; the deletion question has
        // kind 4 and the help text kind 6.
        QCOMPARE(FMsgs->requests().first().kind, 2);
        const QString texto = FMsgs->requests().first().texto;
        QVERIFY2(texto.startsWith(u"Houve um erro ao salvar.\n"_s), qPrintable(texto));
        QVERIFY2(texto.contains(motivo), qPrintable(texto));
        QVERIFY2(w->CardPanel1->currentWidget() == w->cardEdicao, qPrintable(FMemo->toPlainText()));
        // The record must stay in insertion: if the failed save had cancelled it, the values would
        // be gone and the retry below would have nothing to store.
        QCOMPARE(qry()->state(), db::DataSet::State::Insert);
        QCOMPARE(w->edtNomeCliente->text(), u"Maria"_s);
        QCOMPARE(w->edtEmail->text(), u"maria@x.com"_s);
        QCOMPARE(w->edtValor->text(), valor);
        QCOMPARE(w->edtIdentificador->text(), u"7ps"_s);
        QCOMPARE(w->edtVencimento->date(), QDate(2026, 8, 1));
        QCOMPARE(w->cmbStatus->currentIndex(), 1);
        QCOMPARE(contar(), 0);
        QVERIFY(!frmVerFatura);

        // Corrected, it saves.
        if (bancoRecusa)
            conexao()->exec(u"DROP TRIGGER recusa"_s);
        // The same card is saved again without retyping the rest, which shows that the values kept
        // in the boxes are also still in the record.
        w->edtValor->setText(u"12,5"_s);
        FMsgs->clear();
        w->btnSalvar->click();
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos().join(u'|')));
        QCOMPARE(contar(u"nome_cliente = 'Maria' AND email = 'maria@x.com' AND status = 1"_s), 1);
    }

    // Every amount typed on the card is read by the one amount rule; what it refuses is not
    // stored, and nothing is stored when the message says the save failed.
    void valorPelaRegraUnica_data() {
        QTest::addColumn<QString>("valor");
        // A negative number can stand for a refusal because no accepted amount is below zero.
        QTest::addColumn<double>("guardado"); // -1: refused
        QTest::addColumn<QString>("motivo");
        // A point followed by two digits is read as the decimal sign, while in the next row a
        // point before three digits groups thousands.
        QTest::newRow("ponto decimal por habito") << u"12.50"_s << 12.5 << QString();
        QTest::newRow("milhar e virgula") << u"1.234,56"_s << 1234.56 << QString();
        // An invoice of nothing could never be matched by a payment.
        QTest::newRow("vazio") << QString() << -1.0 << u"R$ 0,00"_s;
        QTest::newRow("zero") << u"0,00"_s << -1.0 << u"R$ 0,00"_s;
        QTest::newRow("negativo") << u"-5"_s << -1.0 << u"negativo"_s;
        // Fourteen digits before the cents are counted, more than the 13 characters a payload's
        // amount object can hold.
        QTest::newRow("maior que o payload leva")
            << u"99999999999999"_s << -1.0 << u"grande demais"_s;
        QTest::newRow("texto") << u"abc"_s << -1.0 << u"não é um valor em reais"_s;
        // One digit after a point is neither cents nor a group of thousands, so the amount is
        // refused instead of guessed at.
        QTest::newRow("grupo curto") << u"1.5"_s << -1.0 << u"não é um valor em reais"_s;
    }
    void valorPelaRegraUnica() {
        QFETCH(QString, valor);
        QFETCH(double, guardado);
        QFETCH(QString, motivo);
        TfrmFaturas *w = abrir();
        w->btnInserirClick();
        preencher(w, u"Maria"_s, valor);
        w->btnSalvar->click();
        // A refused amount must leave one message, no row, an open insertion and the box as typed.
        // An accepted one is stored without a message.
        if (guardado < 0) {
            QCOMPARE(FMsgs->requests().size(), 1);
            const QString texto = FMsgs->requests().first().texto;
            QVERIFY2(texto.startsWith(u"Houve um erro ao salvar.\n"_s), qPrintable(texto));
            QVERIFY2(texto.contains(motivo), qPrintable(texto));
            QCOMPARE(contar(), 0);
            QCOMPARE(qry()->state(), db::DataSet::State::Insert);
            QCOMPARE(w->edtValor->text(), valor);
        } else {
            QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos().join(u'|')));
            // Compared in whole cents, since an amount such as 1234.56 has no exact binary form;
            // both sides become 123456.
            QCOMPARE(contar(u"nome_cliente = 'Maria' AND round(valor * 100) = ?1"_s,
                            {qRound64(guardado * 100)}),
                     1);
        }
    }

    // A key banks refuse (stored before keys were checked) stops the invoice before it is
    // stored: the message says the save failed, and nothing was written.
    void chaveRecusadaNaoGuardaAFatura() {
        // Written by SQL because it stands for a row older than the key check; the key has an
        // accented letter.
        noBanco(u"INSERT INTO tbchaves (chave, tipo, nome, cidade) VALUES "
                "('joão@exemplo.com', 'EMAIL', 'Jo', 'Rio')"_s);
        chaves()->close();
        chaves()->open();
        TfrmFaturas *w = abrir();
        // There is no invoice to follow, so the key has to be made current by hand before the
        // insertion takes it over.
        QVERIFY(chaves()->locate(u"chave"_s, u"joão@exemplo.com"_s));
        w->btnInserirClick();
        preencher(w, u"Maria"_s, u"10"_s);
        w->btnSalvar->click();
        QCOMPARE(FMsgs->requests().size(), 1);
        const QString texto = FMsgs->requests().first().texto;
        QVERIFY2(texto.startsWith(u"Houve um erro ao salvar.\n"_s), qPrintable(texto));
        QVERIFY2(texto.contains(u"caracteres que os bancos não aceitam"_s), qPrintable(texto));
        QCOMPARE(contar(), 0);
        QVERIFY(!frmVerFatura);
    }

    // The search finds the identifier and the amount too, accents and case aside.
    void buscaPorIdentificadorValorEAcentos_data() {
        QTest::addColumn<QString>("busca");
        QTest::addColumn<QStringList>("nomes");
        // Only this invoice has an identifier of its own; the other two keep the 'x' from semear,
        // so a match on the identifier singles it out.
        QTest::newRow("identificador") << u"7PU"_s << QStringList{u"Conceição"_s};
        // An invoice of 35 is in the list as well and must not turn up when 350 is searched.
        QTest::newRow("valor inteiro") << u"350"_s << QStringList{u"Conceição"_s};
        QTest::newRow("valor com centavos") << u"350,00"_s << QStringList{u"Conceição"_s};
        // The amount 19.9 is found although it was typed with a point and a second decimal, so the
        // search compares amounts and not just their digits.
        QTest::newRow("valor com ponto decimal") << u"19.90"_s << QStringList{u"Zé"_s};
        QTest::newRow("sem acento nem maiusculas") << u"conceicao"_s << QStringList{u"Conceição"_s};
        QTest::newRow("com acento") << u"JOSÉ"_s << QStringList{u"José Ávila"_s};
        QTest::newRow("acento no texto, nao no nome") << u"avila"_s << QStringList{u"José Ávila"_s};
    }
    void buscaPorIdentificadorValorEAcentos() {
        QFETCH(QString, busca);
        QFETCH(QStringList, nomes);
        semear(
            {{u"Conceição"_s, 350, 0, {}}, {u"José Ávila"_s, 35, 0, {}}, {u"Zé"_s, 19.9, 0, {}}});
        noBanco(u"UPDATE tbfaturas SET identificador = '7pu' WHERE nome_cliente = 'Conceição'"_s);
        TfrmFaturas *w = abrir();
        // The list was loaded before the UPDATE above, so it is read again to see the new
        // identifier.
        w->btnAtualizar->click();
        w->edtFiltro->setText(busca);
        w->edtFiltroInvokeSearch();
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos().join(u'|')));
        QCOMPARE(nomesVisiveis(), nomes);
    }

    // "Vencido" means what the band counts as late: unticking "Pendente" hides none of it.
    void vencidoComoNaFaixa() {
        const QDate hoje = QDate::currentDate();
        // Four rows to separate status from date: pending in time, pending and late, marked as
        // past due with a date still to come, and paid with a date gone by.
        semear({{u"Pendente no prazo"_s, 1, 0, hoje.addDays(3)},
                {u"Pendente atrasada"_s, 1, 0, hoje.addDays(-3)},
                {u"Marcada vencida"_s, 1, 2, hoje.addDays(9)},
                {u"Paga atrasada"_s, 1, 1, hoje.addDays(-3)}});
        TfrmFaturas *w = abrir();
        for (QCheckBox *c : {w->ckbPendente, w->ckbPago, w->ckbCancelado})
            c->setChecked(false);
        w->ckbVencido->setChecked(true);
        // Late means pending with a past date, or marked so by hand whatever the date. The paid
        // invoice is not late, although its date has passed.
        QCOMPARE(nomesVisiveis(), (QStringList{u"Marcada vencida"_s, u"Pendente atrasada"_s}));
        w->ckbPendente->setChecked(true);
        w->ckbVencido->setChecked(false);
        // The boxes split the list: "Pendente" is pending and not yet due.
        QCOMPARE(nomesVisiveis(), (QStringList{u"Pendente no prazo"_s}));
        w->ckbVencido->setChecked(true);
        QCOMPARE(nomesVisiveis(), (QStringList{u"Marcada vencida"_s, u"Pendente atrasada"_s,
                                               u"Pendente no prazo"_s}));
    }

    // Enter in the card saves it, as "Salvar" does; the boxes with a picker keep their own
    // Enter and the description its line breaks.
    void enterNoCartaoSalva() {
        // The card has two kinds of Enter: in the description it is text, in an ordinary box it
        // saves. The count of zero after the first shows that the key did not reach the saving
        // action too.
        TfrmFaturas *w = abrir();
        w->btnInserirClick();
        preencher(w, u"Maria"_s, u"10"_s);
        w->mmoDescricao->setFocus();
        QTest::keyClicks(w->mmoDescricao, u"linha"_s);
        QTest::keyClick(w->mmoDescricao, Qt::Key_Return);
        QCOMPARE(contar(), 0);
        QCOMPARE(w->mmoDescricao->toPlainText(), u"linha\n"_s);
        w->edtEmail->setFocus();
        QTest::keyClick(w->edtEmail, Qt::Key_Return);
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos().join(u'|')));
        QCOMPARE(contar(u"nome_cliente = 'Maria' AND valor = 10"_s), 1);
        QCOMPARE(w->CardPanel1->currentWidget(), w->cardLista);
    }

    // While an invoice is typed, asking for a new one (F3, "Nova Fatura", "Inserir") brings
    // that card forward: nothing is stored and nothing typed is lost.
    void novaFaturaDuranteADigitacaoNaoGuardaNada() {
        semear({{u"Antiga"_s, 5, 0, {}}});
        TfrmFaturas *w = abrir();
        w->btnInserirClick();
        preencher(w, u"Meio digitada"_s, u"33,50"_s);
        // The call returns the window that is already open, so a second one cannot take over the
        // shared data set in the middle of the insertion.
        QCOMPARE(TfrmFaturas::abrirNaChaveAtual(nullptr, true), w);
        w->btnInserirClick();
        QCOMPARE(frmFaturas.data(), w);
        QCOMPARE(qry()->state(), db::DataSet::State::Insert);
        QCOMPARE(w->CardPanel1->currentWidget(), w->cardEdicao);
        QCOMPARE(w->edtValor->text(), u"33,50"_s);
        QCOMPARE(w->edtNomeCliente->text(), u"Meio digitada"_s);
        // Only the seeded invoice is in the table; the half-typed one exists in the record alone.
        QCOMPARE(contar(), 1);
        // Nor does a status chosen from the list store it.
        w->pmStatus->actions().at(1)->trigger();
        QCOMPARE(contar(), 1);
        QCOMPARE(contar(u"status = 1"_s), 0);
        w->btnSalvarClick();
        QCOMPARE(contar(u"nome_cliente = 'Meio digitada' AND valor = 33.5"_s), 1);
        // With the invoice saved no window is in editing, so the next request is free to start a
        // new one.
        QCOMPARE(TfrmFaturas::janelaEmEdicao(), nullptr);
    }

    // The search box's clear button clears the search, not only the box.
    void limparBuscaMostraTudo() {
        semear({{u"Ana"_s, 1, 0, {}}, {u"Bia"_s, 1, 0, {}}});
        TfrmFaturas *w = abrir();
        digitar(w->edtFiltro, u"ana"_s);
        QTest::keyClick(w->edtFiltro, Qt::Key_Return);
        QCOMPARE(nomesVisiveis(), QStringList{u"Ana"_s});
        QVERIFY(w->edtFiltro->isClearButtonEnabled());
        // The clear button itself, as a person clicks it.
        QToolButton *limpar = nullptr;
        for (QToolButton *b : w->edtFiltro->findChildren<QToolButton *>()) {
            // Qt offers no accessor for a line edit's clear button, so it is recognised by the
            // internal name of its action. A Qt version that renames it would fail at the QVERIFY
            // after the loop.
            if (b->defaultAction() &&
                b->defaultAction()->objectName() == u"_q_qlineeditclearaction"_s)
                limpar = b;
        }
        QVERIFY(limpar);
        // The button fades in after text is typed, and a click before it is visible would not
        // count as a person's.
        QTRY_VERIFY(limpar->isVisible());
        QTest::mouseClick(limpar, Qt::LeftButton);
        QCOMPARE(w->edtFiltro->text(), QString());
        // Both rows are back without Enter being pressed, so clearing applies the empty search at
        // once.
        QCOMPARE(nomesVisiveis(), (QStringList{u"Ana"_s, u"Bia"_s}));
    }

    // Enter on a row opens it, as a double click does.
    void enterNaLinhaAbre() {
        semear({{u"Ana"_s, 1, 0, {}}});
        TfrmFaturas *w = abrir();
        w->dbgDados->setFocus();
        w->dbgDados->setCurrentIndex(w->dbgDados->model()->index(0, 5));
        QTest::keyClick(w->dbgDados, Qt::Key_Return);
        QVERIFY(frmVerFatura);
        // The viewer must show the invoice of the row Enter was pressed on, not merely open.
        QCOMPARE(frmVerFatura->gIdFatura, int(qry()->asInteger(u"id_fatura"_s)));
    }

    // The day an invoice became paid is kept beside it: today for a change by hand, and it
    // goes when the invoice stops being paid.
    void diaDoPagamentoGuardado() {
        semear({{u"Ana"_s, 10, 0, QDate(2020, 1, 10)}});
        TfrmFaturas *w = abrir();
        // Kept aside because the case goes on to insert another invoice, which then becomes the
        // current one.
        const QVariant id = qry()->value(u"id_fatura"_s);
        // Asks the table anew on each call. An invalid result means that the invoice has no row
        // there, which is how "not paid" is stored.
        const auto pagamento = [&] {
            return noBanco(u"SELECT data_pagamento FROM tbfaturas_pagamento WHERE id_fatura = ?1"_s,
                           {id});
        };
        w->pmStatus->actions().at(1)->trigger(); // Pago
        // Only the date part is compared; the first ten characters are year, month and day.
        QCOMPARE(pagamento().toString().left(10), QDate::currentDate().toString(u"yyyy-MM-dd"_s));
        w->pmStatus->actions().at(0)->trigger(); // Pendente again
        // Going back to pending removes the row instead of emptying its date.
        QVERIFY(!pagamento().isValid());

        // Entered already paid on the card.
        w->btnInserirClick();
        preencher(w, u"Bia"_s, u"5"_s);
        w->cmbStatus->setCurrentIndex(1);
        w->btnSalvar->click();
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos().join(u'|')));
        // The payment table has no customer, so the row is reached through the invoice's id.
        QCOMPARE(noBanco(u"SELECT count(*) FROM tbfaturas_pagamento p JOIN tbfaturas f "
                         "USING (id_fatura) WHERE f.nome_cliente = 'Bia'"_s)
                     .toInt(),
                 1);
        // Deleted, its day goes too.
        noBanco(u"DELETE FROM tbfaturas"_s);
        // The invoices were deleted by plain SQL, with no window code involved, so it is the
        // database itself that removes the payment rows.
        QCOMPARE(noBanco(u"SELECT count(*) FROM tbfaturas_pagamento"_s).toInt(), 0);
    }

    void editarMostraOsValoresESalva() {
        semear({{u"Ana"_s, 12.5, 3, QDate(2026, 5, 20)}});
        // An issue date other than today, so that the check below can tell the stored date from
        // the default of a new invoice.
        noBanco(u"UPDATE tbfaturas SET data_emissao = '2026-05-01 00:00:00'"_s);
        qry()->close();
        qry()->open();
        TfrmFaturas *w = abrir();
        w->btnEditar->click();
        QCOMPARE(w->CardPanel1->currentWidget(), w->cardEdicao);
        QCOMPARE(qry()->state(), db::DataSet::State::Edit);
        // The box shows the plain number with a decimal comma, not the "R$ 12,50" form of the
        // list, because this text is read back as an amount when saved.
        QCOMPARE(w->edtValor->text(), u"12,5"_s);
        QCOMPARE(w->edtEmissao->date(), QDate(2026, 5, 1));
        QCOMPARE(w->edtVencimento->date(), QDate(2026, 5, 20));
        QCOMPARE(w->cmbStatus->currentText(), u"CANCELADO"_s);
        QCOMPARE(w->edtNomeCliente->text(), u"Ana"_s);
        QVERIFY(ultimaLinha().first.endsWith(u"Editar fatura..."_s));
        QCOMPARE(ultimaLinha().second, TMemoLog::corDe(lcInfo));
        digitar(w->edtNomeCliente, u"Ana Maria"_s);
        w->edtValor->setText(u"1234,56"_s);
        w->btnSalvar->click();
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos().join(u'|')));
        QCOMPARE(contar(u"nome_cliente = 'Ana Maria' AND valor = 1234.56 AND status = 3"_s), 1);
        // Still one row: the edit changed the invoice and did not add a second.
        QCOMPARE(contar(), 1);
    }

    void listaVaziaDaAsMensagens() {
        semear({{u"Paga"_s, 1, 1, {}}});
        TfrmFaturas *w = abrir();
        // Hides the only invoice, so the buttons have to go by the list and not by the table,
        // which is not empty.
        w->ckbPago->setChecked(false);
        w->edtFiltroInvokeSearch(); // an invoice in the table, none in the list
        // The four clicks give four messages in this order, the last two the same. Nothing else
        // may happen: the list stays in front, the data set at rest, and neither the viewer nor
        // the QR window is created.
        w->btnEditar->click();
        w->btnExcluir->click();
        w->btnGerar->click();
        w->btnVerFatura->click();
        const QString semFatura = u"Precisa selecionar uma fatura para usar esta opção"_s;
        QCOMPARE(textos(),
                 (QStringList{u"Não há faturas para editar. Que tal clicar no botão \"Inserir\", "
                              "que está logo ao lado esquerdo deste botão!?"_s,
                              u"Não há faturas para excluir"_s, semFatura, semFatura}));
        for (const MsgRequest &m : FMsgs->requests())
            QCOMPARE(m.kind, 2);
        QCOMPARE(w->CardPanel1->currentWidget(), w->cardLista);
        QCOMPARE(qry()->state(), db::DataSet::State::Browse);
        QVERIFY(!frmVerFatura && !frmGerarQR);
    }

    void cancelarEscEFechar() {
        semear({{u"Ana"_s, 1, 0, {}}});
        TfrmFaturas *w = abrir();
        // "Cancelar" discards and says so.
        w->btnInserirClick();
        w->btnCancelar->click();
        QCOMPARE(w->CardPanel1->currentWidget(), w->cardLista);
        QVERIFY(ultimaLinha().first.endsWith(u"Inserção/edição cancelada"_s));
        QCOMPARE(ultimaLinha().second, TMemoLog::corDe(lcMaroon));
        QCOMPARE(contar(), 1);

        // Esc while editing discards the change without a word.
        w->btnEditarClick();
        digitar(w->edtNomeCliente, u"Mudou"_s);
        // The number of log lines before Esc; unlike "Cancelar", which logs a line, Esc must leave
        // it unchanged.
        const int linhas = FMemo->document()->blockCount();
        QTest::keyClick(w->edtNomeCliente, Qt::Key_Escape);
        QCOMPARE(qry()->state(), db::DataSet::State::Browse);
        QCOMPARE(w->CardPanel1->currentWidget(), w->cardLista);
        QCOMPARE(FMemo->document()->blockCount(), linhas);
        QCOMPARE(contar(u"nome_cliente = 'Ana'"_s), 1);
        // Esc here only ends the edit. Closing the window takes an Esc with nothing being edited,
        // as at the end of this case.
        QVERIFY(w->isVisible());

        // Closing while inserting leaves the table as it was; Esc at rest closes.
        w->btnInserirClick();
        preencher(w, u"Nova"_s, u"3"_s);
        QPointer<TfrmFaturas> p(w);
        w->btnFechar->click();
        // Waits, because the window may be destroyed only once control is back in the event loop.
        QTRY_VERIFY(p.isNull());
        QCOMPARE(qry()->state(), db::DataSet::State::Browse);
        // The invoice being typed was dropped with the window, and the shared data set is back at
        // rest for whoever uses it next.
        QCOMPARE(contar(), 1);
        w = abrir();
        p = w;
        QTest::keyClick(w->dbgDados, Qt::Key_Escape);
        QTRY_VERIFY(p.isNull());
    }

    void excluir() {
        semear({{u"Ana"_s, 1, 0, {}}, {u"Bia"_s, 1, 0, {}}});
        TfrmFaturas *w = abrir();
        QVERIFY(qry()->locate(u"nome_cliente"_s, u"Bia"_s));
        // Declines the question: it is asked, but both rows stay.
        FMsgs->answers.enqueue(7);
        w->btnExcluir->click();
        QCOMPARE(textos(), QStringList{u"Apagar as faturas selecionadas?"_s});
        QCOMPARE(FMsgs->requests().first().kind, 4);
        QCOMPARE(contar(), 2);

        FMsgs->answers.enqueue(6);
        w->btnExcluir->click();
        QCOMPARE(contar(), 1);
        QCOMPARE(contar(u"nome_cliente = 'Ana'"_s), 1);
        QVERIFY(ultimaLinha().first.endsWith(u"Fatura excluída"_s));
        QCOMPARE(ultimaLinha().second, TMemoLog::corDe(lcMaroon));
    }

    void statusPeloMenuDaLista() {
        semear({{u"Ana"_s, 1, 0, {}}, {u"Bia"_s, 1, 0, {}}});
        TfrmFaturas *w = abrir();
        const auto *m = static_cast<db::DataSetModel *>(w->dbgDados->model());
        // The row is looked up by name, so the case does not depend on how the list is sorted.
        const int linhaBia = [&] {
            for (int r = 0; r < m->rowCount(); ++r)
                if (m->index(r, 5).data().toString() == u"Bia"_s)
                    return r;
            return -1;
        }();
        // A click elsewhere opens nothing; a click on the status pops the menu up.
        QTest::mouseClick(w->dbgDados->viewport(), Qt::LeftButton, {},
                          w->dbgDados->visualRect(m->index(linhaBia, 5)).center());
        QVERIFY(!w->pmStatus->isVisible());
        QTest::mouseClick(w->dbgDados->viewport(), Qt::LeftButton, {},
                          w->dbgDados->visualRect(m->index(linhaBia, 4)).center());
        QTRY_VERIFY(w->pmStatus->isVisible());
        // The click must also make that row current, since the menu acts on the current record.
        QCOMPARE(qry()->asString(u"nome_cliente"_s), u"Bia"_s);
        w->pmStatus->actions().at(1)->trigger();
        // Triggering an action from code does not close a popup, so it is closed by hand before
        // the next step waits for it to open again.
        w->pmStatus->close();
        // The choice is posted at once, without a separate save, and the row of Ana stays
        // untouched.
        QCOMPARE(qry()->state(), db::DataSet::State::Browse);
        QCOMPARE(contar(u"nome_cliente = 'Bia' AND status = 1"_s), 1);
        QCOMPARE(contar(u"nome_cliente = 'Ana' AND status = 0"_s), 1);
        QCOMPARE(m->index(linhaBia, 4).data().toString(), u"pago"_s);

        // From the keyboard: the menu key on the current row.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard,
                               w->dbgDados->visualRect(w->dbgDados->currentIndex()).center(),
                               QCursor::pos());
        QApplication::sendEvent(w->dbgDados->viewport(), &menu);
        QTRY_VERIFY(w->pmStatus->isVisible());
        w->pmStatus->actions().at(3)->trigger();
        w->pmStatus->close();
        QCOMPARE(contar(u"nome_cliente = 'Bia' AND status = 3"_s), 1);
    }

    // The colours of the status and due-date cells, read back from the painted grid.
    void coresDaLista_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("dias");
        QTest::addColumn<QColor>("fundoStatus");
        QTest::addColumn<QColor>("textoStatus");
        QTest::addColumn<QString>("palavra");
        QTest::addColumn<QColor>("fundoVencimento");
        QTest::addColumn<QColor>("textoVencimento");
        // The colours are compared as exact values. The first row is the only one with a filled
        // status cell: pending and late shows white on red and reads "vencido", although the
        // stored status is 0.
        const QColor branco(255, 255, 255), preto(0, 0, 0), vermelho(255, 0, 0),
            laranja(243, 92, 1);
        QTest::newRow("pendente ontem")
            << 0 << -1 << vermelho << branco << u"vencido"_s << vermelho << branco;
        // Due today is marked in orange on the date cell, but it is not late: the word stays
        // "pendente" on a white ground.
        QTest::newRow("pendente hoje")
            << 0 << 0 << branco << laranja << u"pendente"_s << laranja << branco;
        QTest::newRow("pendente amanhã")
            << 0 << 1 << branco << laranja << u"pendente"_s << branco << preto;
        // A paid invoice loses the red on its due date, while one marked past due or cancelled
        // keeps it.
        QTest::newRow("pago ontem")
            << 1 << -1 << branco << QColor(0, 128, 0) << u"pago"_s << branco << preto;
        QTest::newRow("vencido ontem")
            << 2 << -1 << branco << QColor(128, 128, 128) << u"vencido"_s << vermelho << branco;
        QTest::newRow("cancelado ontem")
            << 3 << -1 << branco << QColor(128, 0, 0) << u"cancelado"_s << vermelho << branco;
        QTest::newRow("desconhecido ontem")
            << 9 << -1 << branco << preto << u"desconhecido"_s << vermelho << branco;
    }
    void coresDaLista() {
        QFETCH(int, status);
        QFETCH(int, dias);
        QFETCH(QColor, fundoStatus);
        QFETCH(QColor, textoStatus);
        QFETCH(QString, palavra);
        QFETCH(QColor, fundoVencimento);
        QFETCH(QColor, textoVencimento);
        // Newest first: the invoice under test is the first row.
        semear({{u"Outra"_s, 1, 1, {}}, {u"Ana"_s, 1, status, QDate::currentDate().addDays(dias)}});
        TfrmFaturas *w = abrir();
        w->resize(1400, w->height()); // every column in sight
        // White and black are set explicitly so that the expected ground and text do not depend on
        // the system's theme.
        QPalette pal = w->dbgDados->palette();
        pal.setColor(QPalette::Base, Qt::white);
        pal.setColor(QPalette::Text, Qt::black);
        w->dbgDados->setPalette(pal);
        // The status cell keeps its colours when selected.
        w->dbgDados->setCurrentIndex(w->dbgDados->model()->index(0, 4));
        const QImage img = w->dbgDados->viewport()->grab().toImage();

        auto confere = [&](int coluna, const QColor &fundo, const QColor &texto) {
            const QRect r = w->dbgDados->visualRect(w->dbgDados->model()->index(0, coluna));
            // A pixel just inside the corner is free of text, so it shows the cell's ground.
            QCOMPARE(img.pixelColor(r.left() + 1, r.top() + 1), fundo);
            // Some pixel of the glyphs carries the text colour itself.
            bool achou = false;
            for (int y = r.top(); y <= r.bottom() && !achou; ++y)
                for (int x = r.left(); x <= r.right() && !achou; ++x) {
                    const QColor c = img.pixelColor(x, y);
                    // Smoothed edges blend text and ground, so each channel may be off by up to
                    // 23; one pixel this close anywhere in the cell is enough.
                    achou = std::abs(c.red() - texto.red()) < 24 &&
                            std::abs(c.green() - texto.green()) < 24 &&
                            std::abs(c.blue() - texto.blue()) < 24;
                }
            QVERIFY2(achou, qPrintable(texto.name()));
        };
        QVERIFY(w->dbgDados->selectionModel()->isSelected(w->dbgDados->model()->index(0, 4)));
        confere(4, fundoStatus, textoStatus);
        confere(9, fundoVencimento, textoVencimento);
        QCOMPARE(w->dbgDados->model()->index(0, 4).data().toString(), palavra);
    }

    void ordenarPeloTitulo() {
        // Amounts and names rise together, 10, 20 and 30 for A, B and C, so the joined names spell
        // out the sort order.
        semear({{u"B"_s, 20, 0, {}}, {u"A"_s, 10, 0, {}}, {u"C"_s, 30, 0, {}}});
        TfrmFaturas *w = abrir();
        QHeaderView *h = w->dbgDados->horizontalHeader();
        auto clicar = [&](int coluna) {
            // Clicks 10 pixels inside the heading's left edge, since the border between two
            // headings is where columns are resized.
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                              QPoint(h->sectionViewportPosition(coluna) + 10, h->height() / 2));
        };
        auto ordem = [&] {
            QStringList r;
            for (int i = 0; i < qry()->recordCount(); ++i)
                r << qry()->valueAt(i, qry()->fieldIndex(u"nome_cliente"_s)).toString();
            return r.join(QString());
        };
        clicar(3);
        QCOMPARE(ordem(), u"ABC"_s);
        clicar(3);
        QCOMPARE(ordem(), u"CBA"_s);
        clicar(3);
        // A third click goes back to ascending, so the heading alternates between two orders and
        // does not return to the unsorted list.
        QCOMPARE(ordem(), u"ABC"_s);
        QCOMPARE(qry()->indexFieldNames(), u"valor"_s);
    }

    void contatosSoSeFormatamEmEdicao() {
        semear({{u"Ana"_s, 1, 0, {}, 1, {}, u"1133334444"_s}});
        TfrmFaturas *w = abrir();
        w->edtTelefone->setFocus();
        w->edtEmail->setFocus();
        // Calls the exit handler directly as well, in case the focus did not really move. With the
        // data set at rest the stored digits stay as they are; formatting them would start an edit
        // the user did not ask for.
        w->edtTelefoneExit();
        QCOMPARE(contar(u"telefone = '1133334444'"_s), 1);
        QCOMPARE(qry()->state(), db::DataSet::State::Browse);
        w->btnEditarClick();
        // The same move during an edit does format the number, and the result reaches the record.
        w->edtTelefone->setFocus();
        w->edtNomeCliente->setFocus();
        QCOMPARE(qry()->asString(u"telefone"_s), u"(11) 3333-4444"_s);
    }

    void ajudaDoIdentificador() {
        TfrmFaturas *w = abrir();
        w->btnHelp2->click();
        QCOMPARE(FMsgs->requests().size(), 1);
        // Kind 6 marks a plain explanation, as opposed to the 2 of errors and the 4 of questions.
        QCOMPARE(FMsgs->requests().first().kind, 6);
        QVERIFY(FMsgs->requests().first().texto.startsWith(
            u"Esse identificador irá aparecer no extrato da sua conta."_s));
        QVERIFY(FMsgs->requests().first().texto.endsWith(
            u"mas você pode usar um outro identificador de sua preferência"_s));
    }

    void chaveDaFaturaAcompanhaALista() {
        semear({{u"DaAna"_s, 1, 0, {}, 1}, {u"DaBia"_s, 1, 0, {}, 2}});
        TfrmFaturas *w = abrir();
        QVERIFY(qry()->locate(u"nome_cliente"_s, u"DaAna"_s));
        QCOMPARE(chaves()->asString(u"chave"_s), u"ana@exemplo.com"_s);
        QVERIFY(qry()->locate(u"nome_cliente"_s, u"DaBia"_s));
        QCOMPARE(chaves()->asString(u"chave"_s), u"+5511987654321"_s);
        QCOMPARE(w->dblChave->currentText(), u"+5511987654321"_s);

        // The key picked in the box is the one the invoice is saved with.
        w->btnInserirClick();
        preencher(w, u"Nova"_s, u"2"_s);
        const int ana = w->dblChave->findText(u"ana@exemplo.com"_s);
        w->dblChave->setFocus();
        w->dblChave->setCurrentIndex(ana);
        // Setting the index from code does not send activated, which Qt keeps for a choice made by
        // the user. It is emitted by hand so that the window reacts as to a real pick.
        emit w->dblChave->activated(ana);
        QCOMPARE(chaves()->asString(u"chave"_s), u"ana@exemplo.com"_s);
        w->btnSalvarClick();
        // The current invoice belonged to the other key, so this shows that the picked key wins
        // over the inherited one.
        QCOMPARE(contar(u"nome_cliente = 'Nova' AND id_chave = 1"_s), 1);
    }

    // A caller's current key survives the window's opening, which follows the current invoice.
    void abrirNaChaveAtualGuardaAChave() {
        semear({{u"DaAna"_s, 1, 0, {}, 1}});
        // The caller stands on the second key while the only invoice belongs to the first:
        // following the invoice on opening would lose the caller's choice.
        QVERIFY(chaves()->locate(u"chave"_s, u"+5511987654321"_s));
        TfrmFaturas *w = TfrmFaturas::abrirNaChaveAtual(nullptr, true);
        QCOMPARE(w->CardPanel1->currentWidget(), w->cardEdicao);
        QCOMPARE(qry()->state(), db::DataSet::State::Insert);
        QCOMPARE(w->dblChave->currentText(), u"+5511987654321"_s);
        preencher(w, u"Nova"_s, u"2"_s);
        w->btnSalvarClick();
        QCOMPARE(contar(u"nome_cliente = 'Nova' AND id_chave = 2"_s), 1);

        QCOMPARE(chaves()->asString(u"chave"_s), u"+5511987654321"_s);

        // Opening follows the current invoice's key; the caller's key is put back.
        QVERIFY(chaves()->locate(u"chave"_s, u"ana@exemplo.com"_s));
        // The positions are now reversed: the current invoice has the second key and the caller
        // the first. The list opens without an insertion, and the caller's key has to stay in the
        // data set and in the box.
        TfrmFaturas *outra = TfrmFaturas::abrirNaChaveAtual(nullptr, false);
        QCOMPARE(qry()->asString(u"nome_cliente"_s), u"Nova"_s);
        QCOMPARE(outra->CardPanel1->currentWidget(), outra->cardLista);
        QCOMPARE(chaves()->asString(u"chave"_s), u"ana@exemplo.com"_s);
        QCOMPARE(outra->dblChave->currentText(), u"ana@exemplo.com"_s);
        // Two windows are open here and cleanup knows only the one in frmFaturas, so both are
        // deleted by the case.
        delete outra;
        delete w;
    }

    // Cells are changed in place and stored when the user leaves the row.
    void edicaoNaGrade() {
        semear({{u"Ana"_s, 1, 0, {}}, {u"Bia"_s, 1, 0, {}}});
        TfrmFaturas *w = abrir();
        QAbstractItemModel *m = w->dbgDados->model();
        w->dbgDados->setFocus();
        w->dbgDados->setCurrentIndex(m->index(0, 5));
        QTest::keyClick(w->dbgDados, Qt::Key_F2);
        // The cell editor is created by the view and has no name here; it is found as the widget
        // that took the focus.
        QWidget *editor = QApplication::focusWidget();
        QVERIFY(editor && editor != w->dbgDados);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, u"Zeca"_s);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view commits the editor's value once control returns to the event loop.
        QTRY_COMPARE(qry()->state(), db::DataSet::State::Edit);
        QCOMPARE(w->CardPanel1->currentWidget(), w->cardLista);
        // The changed cell is in the record only. Moving to the other row, next, is what posts it
        // to the table.
        QCOMPARE(contar(u"nome_cliente = 'Zeca'"_s), 0);
        w->dbgDados->setCurrentIndex(m->index(1, 5));
        QCOMPARE(qry()->state(), db::DataSet::State::Browse);
        QCOMPARE(contar(u"nome_cliente = 'Zeca'"_s), 1);
        // The list obeys the card's rules: no zero amount, no identifier of another open
        // invoice (both are "x" here), letter case aside.
        QVERIFY(!m->setData(m->index(0, 3), u"0"_s, Qt::EditRole));
        QVERIFY(!m->setData(m->index(0, 1), u"X"_s, Qt::EditRole));
        QCOMPARE(FMsgs->requests().size(), 2);
        QVERIFY(FMsgs->requests().at(0).texto.contains(u"R$ 0,00"_s));
        QVERIFY(FMsgs->requests().at(1).texto.contains(u"Já existe uma fatura em aberto"_s));
        // An identifier no other invoice uses is accepted through the same call, so the two
        // refusals above were due to their values.
        QVERIFY(m->setData(m->index(0, 1), u"y"_s, Qt::EditRole));
        // Number and status are not typed over.
        QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(!(m->flags(m->index(0, 4)) & Qt::ItemIsEditable));
    }

    void escolherCliente() {
        semear({{u"Carla"_s, 1, 0, {}, 1, u"carla@x.com"_s, u"(11) 2222-3333"_s}});
        TfrmFaturas *w = abrir();
        w->btnInserirClick();
        bool viu = false;
        // Scheduled before the key is sent: the picker is modal and holds up keyClick until it
        // closes, so only a timer running in its event loop can press its button.
        QTimer::singleShot(0, this, [&] {
            auto *p = qobject_cast<TfrmBuscarValor *>(QApplication::activeModalWidget());
            QVERIFY(p);
            // The result is kept and checked after the picker is gone. It would stay false if the
            // picker never opened or asked for another table or column.
            viu = p->gTabela == u"tbfaturas"_s && p->gDistinct == u"nome_cliente"_s;
            p->btnOkClick();
        });
        w->edtNomeCliente->setFocus();
        QTest::keyClick(w->edtNomeCliente, Qt::Key_Return);
        QVERIFY(viu);
        QCOMPARE(w->edtNomeCliente->text(), u"Carla"_s);
        QCOMPARE(w->edtEmail->text(), u"carla@x.com"_s);
        QCOMPARE(w->edtTelefone->text(), u"(11) 2222-3333"_s);
        // The e-mail and telephone of the customer's earlier invoice are filled in with the name,
        // and they reach the record, not just the boxes.
        QCOMPARE(qry()->asString(u"email"_s), u"carla@x.com"_s);
    }

    // The receivables band under the list: the whole table's figures, whatever the filter,
    // computed anew after a status from the menu and a deletion.
    void resumoAcompanhaAsFaturas() {
        const QDate hoje = QDate::currentDate();
        semear({{u"Ana"_s, 100, 0, hoje},
                {u"Bia"_s, 25.5, 0, hoje.addDays(-1)},
                {u"Caio"_s, 999, 3, hoje}});
        TfrmFaturas *w = abrir();
        TfraResumoFaturas *r = w->pnResumo;
        QVERIFY(r && r->isVisible());
        // 100 due today plus 25.50 late. The cancelled 999 counts nowhere, and the late amount is
        // part of what is still to be received.
        QCOMPARE(r->lbAReceber->text(), u"R$ 125,50"_s);
        QCOMPARE(r->lbVencido->text(), u"R$ 25,50"_s);
        QCOMPARE(r->lbRecebidoMes->text(), u"R$ 0,00"_s);
        QCOMPARE(r->lbRecebidoMesTitulo->text(), u"Recebido em "_s + TResumoFaturas::NomeMes(hoje));
        QCOMPARE(r->lbRecebidoMes->accessibleName(), r->lbRecebidoMesTitulo->text());

        w->edtFiltro->setText(u"Caio"_s);
        w->AtualizarFiltro();
        QCOMPARE(qry()->recordCount(), 1);
        // The band may be computed anew from the event loop; letting that run first makes sure an
        // unwanted change would be seen.
        QCoreApplication::processEvents();
        QCOMPARE(r->lbAReceber->text(), u"R$ 125,50"_s);
        w->edtFiltro->clear();
        w->AtualizarFiltro();

        QVERIFY(qry()->locate(u"nome_cliente"_s, u"Ana"_s));
        w->pmStatus->actions().at(1)->trigger();
        QCOMPARE(contar(u"nome_cliente = 'Ana' AND status = 1"_s), 1);
        QTRY_COMPARE(r->lbRecebidoMes->text(), u"R$ 100,00"_s);
        // The 100 moved from what is to be received to what was received this month, and the late
        // amount did not change.
        QCOMPARE(r->lbAReceber->text(), u"R$ 25,50"_s);
        QCOMPARE(r->lbVencido->text(), u"R$ 25,50"_s);
        // Held in whole cents, so 10000 is R$ 100,00. The past months come first and end with the
        // current one, at position kMesesPassados - 1.
        QCOMPARE(r->resumo().meses.at(kMesesPassados - 1).recebido, 10000);

        QVERIFY(qry()->locate(u"nome_cliente"_s, u"Bia"_s));
        FMsgs->answers.enqueue(6);
        w->btnExcluir->click();
        QTRY_COMPARE(r->lbAReceber->text(), u"R$ 0,00"_s);
        QCOMPARE(r->lbVencido->text(), u"R$ 0,00"_s);
        QCOMPARE(r->lbRecebidoMes->text(), u"R$ 100,00"_s);

        // Written by another program, then read again with "Atualizar dados".
        {
            // A second connection to the same file, closed at the end of the block. The window has
            // no part in this insertion and learns of it only through the button below.
            db::Connection outra;
            outra.setDatabase(conexao()->database());
            outra.open(db::Connection::OpenMode::ReadWrite);
            outra.scalar(u"INSERT INTO tbfaturas (id_chave, nome_cliente, data_vencimento, "
                         "status, valor) VALUES (1, 'Davi', ?1, 0, 7)"_s,
                         {armazenado(hoje)});
        }
        w->btnAtualizar->click();
        QTRY_COMPARE(r->lbAReceber->text(), u"R$ 7,00"_s);

        // The chart opens from the keyboard; it runs up to this month and three more.
        QVERIFY(!r->chtMeses->isVisible());
        // Follows the tab order from the list, skipping the grid's own parts and widgets that Tab
        // does not reach. Stopping at the window itself keeps the walk from going round forever.
        QWidget *depoisDaGrade = w->dbgDados->nextInFocusChain();
        while (depoisDaGrade != w && (w->dbgDados->isAncestorOf(depoisDaGrade) ||
                                      !(depoisDaGrade->focusPolicy() & Qt::TabFocus)))
            depoisDaGrade = depoisDaGrade->nextInFocusChain();
        QCOMPARE(depoisDaGrade, r->btnGrafico);
        r->btnGrafico->setFocus();
        const int altura = w->height();
        QTest::keyClick(r->btnGrafico, Qt::Key_Space);
        QVERIFY(r->chtMeses->isVisible());
        QVERIFY(w->height() > altura);
        auto *meses = qobject_cast<QBarCategoryAxis *>(
            r->chtMeses->chart()->axes(Qt::Horizontal).constFirst());
        QVERIFY(meses);
        QCOMPARE(meses->count(), kMesesPassados + kMesesFuturos);
        QCOMPARE(meses->categories().at(kMesesPassados - 1), TResumoFaturas::RotuloMes(hoje));
        // The axis ends three months after the current one, so a due date in that time has a bar.
        QCOMPARE(meses->categories().constLast(), TResumoFaturas::RotuloMes(hoje.addMonths(3)));
        // Each month's label fits the width of its bars, at the window's size and at the
        // narrowest it takes.
        for (int largura : {w->width(), 1}) {
            // A width of 1 is below the window's minimum, so the window takes the narrowest size
            // it allows.
            w->resize(largura, w->height());
            QTest::qWait(20);
            const qreal porMes = r->chtMeses->chart()->plotArea().width() / meses->count();
            const QFontMetricsF m(meses->labelsFont());
            qreal maior = 0;
            for (const QString &rotulo : meses->categories())
                maior = std::max(maior, m.horizontalAdvance(rotulo));
            // Either the widest label fits its month with 14 pixels to spare, or the labels are
            // turned upright.
            QVERIFY2(maior + 14 <= porMes || meses->labelsAngle() == -90,
                     qPrintable(u"%1 > %2"_s.arg(maior).arg(porMes)));
        }
        QTest::keyClick(r->btnGrafico, Qt::Key_Space);
        QVERIFY(!r->chtMeses->isVisible());
        // The window gives back the height the chart added to it.
        QCOMPARE(w->height(), altura);
    }

    // A laptop's screen at 150 % leaves the window about 900 x 480: opening the chart there
    // leaves the list several rows in sight, and the divider above the chart can be dragged.
    void graficoNaoEspremeALista() {
        QList<Fatura> muitas;
        for (int i = 0; i < 30; ++i)
            muitas.append({u"Cliente %1"_s.arg(i), 10.0 + i, 0, QDate::currentDate()});
        semear(muitas);
        TfrmFaturas *w = abrir();
        w->resize(900, 480);
        w->setMaximumHeight(480); // the screen's edge: the window cannot grow for the chart
        QTest::qWait(20);
        // Counts only rows that are wholly inside the viewport; one cut off at either edge does
        // not count as in sight.
        const auto linhasVisiveis = [w] {
            const int altura = w->dbgDados->viewport()->height();
            int linhas = 0;
            for (int i = 0; i < w->dbgDados->model()->rowCount(); ++i) {
                const int y = w->dbgDados->rowViewportPosition(i);
                linhas += y >= 0 && y + w->dbgDados->rowHeight(i) <= altura;
            }
            return linhas;
        };
        const int semGrafico = linhasVisiveis();
        TfraResumoFaturas *r = w->pnResumo;
        // With the chart hidden there is nothing to share the height with, so the divider cannot
        // be dragged. It is enabled with the chart and disabled again when the chart closes.
        QVERIFY(!w->splLista->handle(1)->isEnabled());

        r->btnGrafico->click();
        QTest::qWait(20);
        QVERIFY(r->chtMeses->isVisible());
        // The window is held at its maximum, so the chart's height has to come out of the 480
        // pixels already there.
        QCOMPARE(w->height(), 480);
        QVERIFY2(linhasVisiveis() >= 5, qPrintable(u"%1 linhas"_s.arg(linhasVisiveis())));
        QVERIFY(r->chtMeses->height() >= r->chtMeses->minimumHeight());
        // The chart's rectangle in the window's coordinates, to show that no part of it lies
        // outside the window.
        const QRect grafico(r->chtMeses->mapTo(w, QPoint(0, 0)), r->chtMeses->size());
        QVERIFY(w->rect().contains(grafico));
        QVERIFY(w->splLista->handle(1)->isEnabled());

        // Dragged up, the divider gives the chart more height; the list keeps its header and
        // a row.
        QSplitterHandle *divisor = w->splLista->handle(1);
        const int antes = r->chtMeses->height();
        const QPoint meio = divisor->rect().center();
        QTest::mousePress(divisor, Qt::LeftButton, {}, meio);
        // The chart is below the divider, so moving up by 60 pixels has to make it taller.
        QTest::mouseMove(divisor, meio - QPoint(0, 60));
        QTest::mouseRelease(divisor, Qt::LeftButton, {}, meio - QPoint(0, 60));
        QTest::qWait(20);
        QVERIFY2(r->chtMeses->height() > antes,
                 qPrintable(u"%1 -> %2"_s.arg(antes).arg(r->chtMeses->height())));

        r->btnGrafico->click();
        QTest::qWait(20);
        QVERIFY(!r->chtMeses->isVisible());
        // Closing the chart gives the list back as many rows as before, even though the divider
        // was dragged in between.
        QCOMPARE(linhasVisiveis(), semGrafico);
        QVERIFY(!w->splLista->handle(1)->isEnabled());

        // At the screen's foot, the window grows for the chart and moves up into the screen.
        w->setMaximumHeight(QWIDGETSIZE_MAX);
        const QRect area = w->screen()->availableGeometry();
        // bottom() is the last row inside the area, hence the + 1: the frame's lower edge then
        // lies exactly on the edge of the screen and growth downwards has no room.
        w->move(area.left(), area.bottom() + 1 - w->frameGeometry().height());
        QTest::qWait(20);
        r->btnGrafico->click();
        QTest::qWait(20);
        QVERIFY(w->height() > 480);
        QVERIFY2(w->frameGeometry().bottom() <= area.bottom(),
                 qPrintable(u"%1 > %2"_s.arg(w->frameGeometry().bottom()).arg(area.bottom())));
        QVERIFY(w->frameGeometry().top() >= area.top());
        QVERIFY2(linhasVisiveis() >= 5, qPrintable(u"%1 linhas"_s.arg(linhasVisiveis())));
    }

    void gerarQRDaFatura() {
        semear({{u"Ana"_s, 12.5, 0, {}}});
        TfrmFaturas *w = abrir();
        w->btnGerar->click();
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(textos().join(u'|')));
        QVERIFY(frmGerarQR);
        // The window is filled from the current invoice: its key and its identifier, which is the
        // 'x' given by semear.
        QCOMPARE(frmGerarQR->parent(), w);
        QCOMPARE(frmGerarQR->edtChavePix->text(), u"ana@exemplo.com"_s);
        QCOMPARE(frmGerarQR->edtIdentificador->text(), u"x"_s);
    }

    void exportarGuardaFiltroEOrdem() {
        const QDate dia(2026, 3, 9);
        // Bia does not match the search and must not be exported. Mariana's e-mail looks like a
        // spreadsheet formula, and Juliana has no due date.
        semear({{u"Ana"_s, 1234.5, 0, dia},
                {u"Bia"_s, 10, 1, dia.addDays(1)},
                {u"Mariana"_s, 99.9, 3, dia.addDays(2), 1, u"=cmd|' /C calc'!A0"_s},
                {u"Juliana"_s, 5, 2, QDate()}});
        TfrmFaturas *w = abrir();
        QVERIFY(w->btnExportar->focusPolicy() & Qt::TabFocus);
        QCOMPARE(w->btnExportar->text(), u"Exportar…"_s);
        QVERIFY(!w->btnExportar->accessibleName().isEmpty());

        // The list narrowed to "ana" and sorted by amount, highest first.
        digitar(w->edtFiltro, u"ana"_s);
        QTest::keyClick(w->edtFiltro, Qt::Key_Return);
        // The first click sorts by amount upwards, the second downwards: 1234.50, 99.90, 5.00.
        w->dbgDadosTitleClick(3);
        w->dbgDadosTitleClick(3);
        QCOMPARE(qry()->recordCount(), 3);

        QTemporaryDir saida;
        QString pedido;
        QString filtrosVistos;
        const TfrmFaturas::EscolherArquivo antes = TfrmFaturas::escolherArquivoExportacao;
        // The chooser is static and shared by all windows. The guard puts the old one back even
        // when a check returns early; otherwise it would keep a lambda that refers to local
        // variables already gone.
        const auto restaurar =
            qScopeGuard([antes] { TfrmFaturas::escolherArquivoExportacao = antes; });
        TfrmFaturas::escolherArquivoExportacao = [&](QWidget *, const QString &,
                                                     const QString &filtros) {
            filtrosVistos = filtros;
            // Read at the moment of the call, so setting the variable before a click decides the
            // file. While it is still empty, it acts as a cancelled dialog.
            return pedido;
        };

        // Given up in the dialog: nothing written, nothing logged.
        const QString linhaAntes = ultimaLinha().first;
        w->btnExportar->click();
        QCOMPARE(ultimaLinha().first, linhaAntes);
        QVERIFY(filtrosVistos.startsWith(u"Planilha CSV (*.csv)"_s));
        // The workbook format is offered exactly when the exporter can write it, and the part of
        // this case that reads one back is skipped otherwise.
        QCOMPARE(filtrosVistos.contains(u"*.xlsx"_s), TExportarFaturas::XlsxDisponivel());

        pedido = saida.filePath(u"lista.csv"_s);
        w->btnExportar->click();
        QVERIFY(textos().isEmpty());
        QVERIFY2(ultimaLinha().first.endsWith(u"3 faturas exportadas para "_s +
                                              QDir::toNativeSeparators(pedido)),
                 qPrintable(ultimaLinha().first));
        QCOMPARE(ultimaLinha().second, TMemoLog::corDe(lcSucesso));
        QFile f(pedido);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QStringList> linhas = lerCsv(QString::fromUtf8(f.readAll()));
        // A heading line and the three invoices in the list; the fourth one in the table stays
        // out.
        QCOMPARE(linhas.size(), 4);
        QCOMPARE(linhas[0].size(), 10);
        QCOMPARE(linhas[0].at(3), u"Valor"_s);
        QStringList resumo;
        for (const QStringList &l : linhas.mid(1))
            resumo << l.at(5) + u'|' + l.at(3) + u'|' + l.at(4) + u'|' + l.at(6) + u'|' + l.at(9);
        // The rows come in the list's order. In a CSV file a value that starts with "=" gets an
        // apostrophe in front, because a spreadsheet would otherwise run it as a formula. A
        // missing due date is an empty field.
        QCOMPARE(resumo, (QStringList{u"Ana|1234,50|pendente||09/03/2026"_s,
                                      u"Mariana|99,90|cancelado|'=cmd|' /C calc'!A0|11/03/2026"_s,
                                      u"Juliana|5,00|vencido||"_s}));
        QCOMPARE(linhas[1].at(2), QDate::currentDate().toString(u"dd/MM/yyyy"_s));
        QCOMPARE(linhas[1].at(0), qry()->valueAt(0, qry()->fieldIndex(u"id_fatura"_s)).toString());

        if (TExportarFaturas::XlsxDisponivel()) {
            pedido = saida.filePath(u"lista.xlsx"_s);
            w->btnExportar->click();
            const QMap<QString, CelulaXlsx> c = lerXlsx(pedido);
            QCOMPARE(c.value(u"F2"_s).valor, u"Ana"_s);
            // Stored as a number, not as formatted text, so the spreadsheet can add it up.
            QCOMPARE(c.value(u"D2"_s).valor.toDouble(), 1234.5);
            QCOMPARE(c.value(u"F4"_s).valor, u"Juliana"_s);
            // The workbook marks the cell as text by its type, so the value stays exactly as typed
            // and needs no apostrophe.
            QCOMPARE(c.value(u"G3"_s).valor, u"=cmd|' /C calc'!A0"_s);
            QVERIFY(!c.value(u"G3"_s).formula);
        }
    }

    void lembreteSoDeFaturaVencida() {
        const QDate hoje = QDate::currentDate();
        // Ana is pending and three days late, so she may be reminded; Bia is pending and due
        // today, which is not late yet.
        semear({{u"Ana Lima"_s, 50, 0, hoje.addDays(-3), 2, u"ana@cliente.com"_s,
                 u"(11) 98765-4321"_s},
                {u"Bia"_s, 10, 0, hoje, 1, QString(), u"(11) 98765-4321"_s}});
        Aberturas abertas;
        // Takes over both kinds of address, so that no browser or mail program starts and the
        // address can be examined.
        QDesktopServices::setUrlHandler(u"https"_s, &abertas, "abrir");
        QDesktopServices::setUrlHandler(u"mailto"_s, &abertas, "abrir");
        // The receiver is a local variable, so the handlers are withdrawn however the case ends; a
        // later opening would otherwise call an object that is gone.
        const auto retirar = qScopeGuard([] {
            QDesktopServices::unsetUrlHandler(u"https"_s);
            QDesktopServices::unsetUrlHandler(u"mailto"_s);
        });
        TfrmFaturas *w = abrir();
        QVERIFY(w->btnLembrete->focusPolicy() & Qt::TabFocus);
        QVERIFY(!w->btnLembrete->accessibleName().isEmpty());
        QCOMPARE(w->btnLembrete->menu(), w->pmLembrete);
        // Found by object name, so those two names cannot change without this case.
        auto *porWhatsapp = w->findChild<QAction *>(u"LembreteWhatsapp1"_s);
        auto *porEmail = w->findChild<QAction *>(u"LembreteEmail1"_s);
        QVERIFY(porWhatsapp && porEmail);

        QVERIFY(qry()->locate(u"nome_cliente"_s, u"Ana Lima"_s));
        const int id = int(qry()->asInteger(u"id_fatura"_s));
        const QString texto = TFatura::GerarTextoLembrete(id);
        QVERIFY2(texto.startsWith(u"Olá, Ana Lima! Tudo bem?\n"_s), qPrintable(texto));
        QVERIFY(texto.contains(u", no valor de R$ 50,00, venceu em "_s +
                               hoje.addDays(-3).toString(u"dd/MM/yyyy"_s)));
        // The payload begins a line of its own, which lets the customer select and copy it whole.
        QVERIFY(texto.contains(u"\n000201"_s));
        porWhatsapp->trigger();
        QCOMPARE(abertas.links.size(), 1);
        // The number is reduced to digits with the country code in front, and the reminder is
        // percent-encoded without its last character.
        QCOMPARE(abertas.links[0],
                 u"https://wa.me/5511987654321?text="_s +
                     QString::fromLatin1(QUrl::toPercentEncoding(texto.chopped(1))));
        QVERIFY(
            ultimaLinha().first.endsWith(u"Lembrete da fatura x pronto para envio por WhatsApp"_s));
        porEmail->trigger();
        QCOMPARE(abertas.links.size(), 2);
        // In a mail address line breaks are written as CR LF, so the same text is converted before
        // it is encoded.
        QCOMPARE(abertas.links[1],
                 u"mailto:ana@cliente.com?subject=Lembrete%3A%20fatura%20x%20vencida&body="_s +
                     QString::fromLatin1(
                         QUrl::toPercentEncoding(texto.chopped(1).replace(u"\n"_s, u"\r\n"_s))));
        QVERIFY(
            ultimaLinha().first.endsWith(u"Lembrete da fatura x pronto para envio por e-mail"_s));
        QVERIFY(textos().isEmpty());

        // Due today is not yet past due: a word of why, nothing opened.
        QVERIFY(qry()->locate(u"nome_cliente"_s, u"Bia"_s));
        porWhatsapp->trigger();
        // The count is still two: the refused reminder explained itself and opened nothing.
        QCOMPARE(abertas.links.size(), 2);
        QCOMPARE(textos(), QStringList{u"A fatura x não está vencida. O lembrete é para faturas "
                                       u"pendentes com o vencimento já passado."_s});

        // An empty list says so.
        FMsgs->clear();
        digitar(w->edtFiltro, u"zzz"_s);
        QTest::keyClick(w->edtFiltro, Qt::Key_Return);
        QVERIFY(qry()->isEmpty());
        porEmail->trigger();
        QCOMPARE(textos(), QStringList{u"Precisa selecionar uma fatura para usar esta opção"_s});
        // With no current invoice the action stops at the message, so again nothing was opened.
        QCOMPARE(abertas.links.size(), 2);
    }
};

// The include after it holds the meta-object code of both classes declared in this file, Aberturas
// and the test itself; without it their slots could not be called by name.
QTEST_MAIN(TestFaturas)
#include "tst_faturas.moc"
