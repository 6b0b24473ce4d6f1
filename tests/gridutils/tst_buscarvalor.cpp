// The value picker on a real SQLite file: the query it builds for each caller, the
// begins-with search, distinct rows, the values handed back, and its keys. The modal window
// is driven from a timer on the active modal widget, as a user would drive it.

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "PastaDeDados.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/DataSetModel.h"
#include "gridutils/unFrmBuscarValor.h"
#include "gridutils/unFrmGetColuna.h"

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Checks a picker dialog that lists rows of one table and hands back the values of the row the
// user ends on. A fresh folder, connection and pair of empty tables are made for each test and
// each data row; fatura() fills them, and picker() sets up a dialog on that connection without
// loading it. A test then calls ativarBusca(), changes the filter or the current row, and reads
// gValores or qryBusca. For the modal runs quandoAberto() must be called before exec(), which
// blocks until the queued step closes the window.
struct Coluna {
    QString nome;
    QString titulo;
};

// Runs `passo` on the picker once it is the active modal window.
void quandoAberto(std::function<void(TfrmBuscarValor *)> passo) {
    // A zero timer fires only once an event loop runs, here the one inside exec(), so the picker
    // is already the active modal widget by then. The step is copied into the lambda because this
    // function returns long before it runs.
    QTimer::singleShot(0, [passo] {
        auto *picker = qobject_cast<TfrmBuscarValor *>(QApplication::activeModalWidget());
        QVERIFY(picker);
        passo(picker);
    });
}

// Walks the dataset's own cursor, so the result has the filter and order the user sees. The walk
// moves the current row, and with it gValores; the closing first() leaves the picker on the top
// row, which buscaPeloComeco() relies on when it compares gValores with the first expected name.
QStringList linhasVisiveis(TfrmBuscarValor *p, const QString &campo) {
    QStringList out;
    p->qryBusca->first();
    while (!p->qryBusca->eof()) {
        out << p->qryBusca->asString(campo);
        p->qryBusca->next();
    }
    p->qryBusca->first();
    return out;
}

} // namespace

class TstBuscarValor : public QObject {
    Q_OBJECT

    std::unique_ptr<PastaDeDados> FPasta;
    // Pickers hold this as a raw pointer. They are locals of the test functions, so they are gone
    // before cleanup() drops the connection.
    std::unique_ptr<db::Connection> FConexao;

    // Fills in what a caller would set and stops there: nothing is queried until ativarBusca(), so
    // textoConsulta() can be tested with tables that do not exist. An empty title in `colunas` is
    // passed on as it is.
    std::unique_ptr<TfrmBuscarValor> picker(const QString &tabela, const QList<Coluna> &colunas,
                                            const QString &distinct) {
        auto p = std::make_unique<TfrmBuscarValor>();
        for (const Coluna &c : colunas)
            p->gListaCampos.add(c.nome, c.titulo);
        p->gConexao = FConexao.get();
        p->gTabela = tabela;
        p->gDistinct = distinct;
        return p;
    }

    // The set-up for customer names on invoices, distinct on nome_cliente but also listing e-mail
    // and telephone, which therefore count both in the search and in telling rows apart.
    std::unique_ptr<TfrmBuscarValor> pickerClientes() {
        return picker(u"tbfaturas"_s,
                      {{u"nome_cliente"_s, u"Nome do cliente"_s},
                       {u"email"_s, u"E-mail"_s},
                       {u"telefone"_s, u"Telefone"_s}},
                      u"nome_cliente"_s);
    }

    // Each call gets a higher id_fatura than the one before, and the picker lists by descending
    // id, so the invoice added last is the first row shown. Expected lists in the tests read in
    // reverse order of these calls.
    void fatura(const QString &nome, const QString &email, const QString &tel,
                const QString &descricao = u"Aula"_s, double valor = 50) {
        // Values are bound as parameters, so a name such as D'Ávila goes in without doubling its
        // quote.
        FConexao->scalar(
            u"INSERT INTO tbfaturas (nome_cliente, email, telefone, descricao_fatura, valor) "
            "VALUES (?1, ?2, ?3, ?4, ?5)"_s,
            {nome, email, tel, descricao, valor});
    }

private slots:
    // Runs once, ahead of the first init(). The Brazilian locale is what makes
    // valoresDaLinhaAtual() see 12.5 as "12,5"; with the machine's own locale the result would
    // vary.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    // Qt Test calls this before each test function and again for each row of a _data table, so ids
    // start afresh and no row sees another's invoices.
    void init() {
        FPasta = std::make_unique<PastaDeDados>();
        QVERIFY(FPasta->isValid());
        FConexao = std::make_unique<db::Connection>();
        FConexao->setDatabase(FPasta->path() + u"/talvo.db"_s);
        FConexao->open(db::Connection::OpenMode::CreateUTF16);
        FConexao->exec(
            u"CREATE TABLE IF NOT EXISTS tbchaves ( id_chave INTEGER PRIMARY KEY AUTOINCREMENT,  "
            "chave VARCHAR UNIQUE,  tipo VARCHAR,  nome VARCHAR,  descricao VARCHAR,  cidade "
            "VARCHAR )"_s);
        FConexao->exec(
            u"CREATE TABLE IF NOT EXISTS tbfaturas ( id_fatura INTEGER PRIMARY KEY "
            "AUTOINCREMENT,  id_unico VARCHAR,  id_chave INTEGER,  nome_cliente VARCHAR,  email "
            "VARCHAR,  telefone VARCHAR,  descricao_fatura VARCHAR,  detalhes VARCHAR,  "
            "identificador VARCHAR,  data_emissao DATETIME,  data_vencimento DATETIME,  status "
            "INTEGER DEFAULT 0,  valor REAL )"_s);
    }

    void cleanup() {
        // The connection goes first, so the database file is closed before the folder that holds
        // it is released.
        FConexao.reset();
        FPasta.reset();
    }

    // The sort key depends on the table: id_fatura for tbfaturas, id_chave for tbchaves, and plain
    // id for another table.
    void consultaPorChamador_data() {
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QStringList>("colunas");
        QTest::addColumn<QString>("distinct");
        QTest::addColumn<QString>("sql");
        QTest::newRow("cliente da fatura")
            << u"tbfaturas"_s << QStringList{u"nome_cliente"_s, u"email"_s, u"telefone"_s}
            << u"nome_cliente"_s
            << u"SELECT DISTINCT nome_cliente, email, telefone FROM tbfaturas ORDER BY id_fatura "
               "DESC"_s;
        QTest::newRow("descricao da fatura")
            << u"tbfaturas"_s << QStringList{u"descricao_fatura"_s, u"valor"_s}
            << u"descricao_fatura"_s
            << u"SELECT DISTINCT descricao_fatura, valor FROM tbfaturas ORDER BY id_fatura DESC"_s;
        QTest::newRow("chave do QR")
            << u"tbchaves"_s << QStringList{u"chave"_s, u"tipo"_s, u"nome"_s, u"cidade"_s}
            << u"chave"_s
            << u"SELECT DISTINCT chave, tipo, nome, cidade FROM tbchaves ORDER BY id_chave DESC"_s;
        // A `distinct` of two blanks counts as none, so the query has no DISTINCT.
        QTest::newRow("sem distinct, outra tabela") << u"outra"_s << QStringList{u"a"_s} << u"  "_s
                                                    << u"SELECT a FROM outra ORDER BY id DESC"_s;
    }

    void consultaPorChamador() {
        QFETCH(QString, tabela);
        QFETCH(QStringList, colunas);
        QFETCH(QString, distinct);
        QFETCH(QString, sql);
        QList<Coluna> lista;
        // Titles are left empty because they play no part in the SQL text.
        for (const QString &c : colunas)
            lista.append({c, QString()});
        auto p = picker(tabela, lista, distinct);
        QCOMPARE(p->textoConsulta(), sql);
    }

    // Table and field names become part of the SQL text and cannot be bound, so ativarBusca() must
    // refuse anything that is not a plain name, whether it comes in as the table or as a column.
    // The final count of 1 shows that tbchaves is still there after both refusals.
    void nomesQueNaoSaoNomesSaoRecusados() {
        auto p = picker(u"tbchaves; DROP TABLE tbchaves"_s, {{u"chave"_s, {}}}, {});
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, p->ativarBusca());
        auto q = picker(u"tbchaves"_s, {{u"chave FROM tbchaves --"_s, {}}}, {});
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, q->ativarBusca());
        QCOMPARE(
            FConexao->scalar(u"SELECT count(*) FROM sqlite_master WHERE name='tbchaves'"_s).toInt(),
            1);
    }

    // Here the name is well formed and only the table is absent, so the failure comes from the
    // database as db::Error, not as invalid_argument, and passes through ativarBusca() uncaught.
    void tabelaInexistenteChegaAoChamador() {
        auto p = picker(u"tbnada"_s, {{u"x"_s, {}}}, {});
        QVERIFY_THROWS_EXCEPTION(db::Error, p->ativarBusca());
    }

    void grade() {
        fatura(u"Ana"_s, u"ana@x.com"_s, u"1"_s);
        auto p = picker(u"tbfaturas"_s,
                        {{u"nome_cliente"_s, u"Nome do cliente"_s}, {u"email"_s, QString()}},
                        u"nome_cliente"_s);
        p->ativarBusca();
        QCOMPARE(p->windowTitle(), u"Buscar valor"_s);
        QCOMPARE(p->edtBusca->placeholderText(), u"Filtrar"_s);
        QCOMPARE(p->btnOk->text(), u"&Ok"_s);
        QCOMPARE(p->btnCancelar->text(), u"&Cancelar"_s);
        auto *m = p->dbgBusca->model();
        QCOMPARE(m->columnCount(), 2);
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), u"Nome do cliente"_s);
        // The second column was given no title, so its header falls back to the field name.
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), u"email"_s);
        QCOMPARE(p->dbgBusca->columnWidth(0), 150);
        QCOMPARE(p->dbgBusca->selectionBehavior(), QAbstractItemView::SelectRows);
    }

    // DISTINCT works on the whole row, not just on the field named in gDistinct. Four invoices
    // give three rows: the two Ana/111 ones merge, while Ana/999 stays apart and, having the
    // highest id, comes first.
    void maisNovasPrimeiroELinhasDistintas() {
        fatura(u"Ana"_s, u"ana@x.com"_s, u"111"_s);
        fatura(u"Bruno"_s, u"b@x.com"_s, u"222"_s);
        fatura(u"Ana"_s, u"ana@x.com"_s, u"111"_s); // same customer again: one row
        fatura(u"Ana"_s, u"ana@x.com"_s, u"999"_s); // another telephone: a row of its own
        auto p = pickerClientes();
        p->ativarBusca();
        QCOMPARE(p->qryBusca->recordCount(), 3);
        QCOMPARE(linhasVisiveis(p.get(), u"telefone"_s).first(), u"999"_s);
        QCOMPARE(linhasVisiveis(p.get(), u"telefone"_s).count(u"111"_s), 1);
    }

    void buscaPeloComeco_data() {
        QTest::addColumn<QString>("busca");
        QTest::addColumn<QStringList>("nomes");
        // "Ana Maria" is left out because "mar" must start the field, not just occur in it; letter
        // case is ignored.
        QTest::newRow("mar") << u"mar"_s << QStringList{u"marta souza"_s, u"MARCOS"_s, u"Maria"_s};
        QTest::newRow("brancos em volta")
            << u"  MAR "_s << QStringList{u"marta souza"_s, u"MARCOS"_s, u"Maria"_s};
        // Á and á match each other, but D'Ávila does not appear, since its name starts with D.
        QTest::newRow("acentos sem caixa") << u"ávi"_s << QStringList{u"ÁVILA"_s};
        QTest::newRow("aspas") << u"d'á"_s << QStringList{u"D'Ávila"_s};
        // Were % still a wildcard, "500 reais" would match too.
        QTest::newRow("curinga literal") << u"50%"_s << QStringList{u"50% off"_s};
        QTest::newRow("email tambem conta") << u"zz"_s << QStringList{u"Ana Maria"_s};
        // With no rows, nomes.value(0) in the test is an empty string, so gValores must give an
        // empty name as well.
        QTest::newRow("nada") << u"xyz"_s << QStringList();
        QTest::newRow("vazio mostra tudo")
            << u"   "_s
            << QStringList{u"50% off"_s,     u"500 reais"_s, u"D'Ávila"_s,   u"ÁVILA"_s,
                           u"marta souza"_s, u"MARCOS"_s,    u"Ana Maria"_s, u"Maria"_s};
    }

    void buscaPeloComeco() {
        QFETCH(QString, busca);
        QFETCH(QStringList, nomes);
        fatura(u"Maria"_s, u"m@x.com"_s, u"1"_s);
        fatura(u"Ana Maria"_s, u"zz@x.com"_s, u"2"_s);
        fatura(u"MARCOS"_s, u"c@x.com"_s, u"3"_s);
        fatura(u"marta souza"_s, u"t@x.com"_s, u"4"_s);
        fatura(u"ÁVILA"_s, u"v@x.com"_s, u"5"_s);
        fatura(u"D'Ávila"_s, u"d@x.com"_s, u"6"_s);
        fatura(u"500 reais"_s, u"r@x.com"_s, u"7"_s);
        fatura(u"50% off"_s, u"o@x.com"_s, u"8"_s);
        auto p = pickerClientes();
        p->ativarBusca();
        p->edtBusca->setText(busca);
        // Setting the text from code is followed by an explicit call here; in modal() the Enter
        // key in the search box does this job.
        p->aplicarFiltro();
        QCOMPARE(linhasVisiveis(p.get(), u"nome_cliente"_s), nomes);
        // The values handed back follow the current row.
        QCOMPARE(p->gValores.value(u"nome_cliente"_s), nomes.value(0));
    }

    // Only text columns take part in the search. Typing 12 finds neither the invoice of 12 nor the
    // one of 120, and the filter for these two columns holds a single LIKE, the one for
    // descricao_fatura.
    void numerosNaoSaoBuscados() {
        fatura(u"Aula"_s, {}, {}, u"Aula"_s, 12);
        fatura(u"Curso"_s, {}, {}, u"Curso"_s, 120);
        auto p = picker(u"tbfaturas"_s,
                        {{u"descricao_fatura"_s, u"Descrição"_s}, {u"valor"_s, u"Valor"_s}},
                        u"descricao_fatura"_s);
        p->ativarBusca();
        p->edtBusca->setText(u"12"_s);
        p->aplicarFiltro();
        QCOMPARE(p->qryBusca->recordCount(), 0);
        QCOMPARE(p->expressaoFiltro(u"12"_s).count(u"LIKE"_s), 1);
    }

    void valoresDaLinhaAtual() {
        fatura(u"Ana"_s, u"ana@x.com"_s, u"111"_s, u"Aula"_s, 12.5);
        fatura(u"Bruno"_s, u"b@x.com"_s, u"222"_s, u"Curso"_s, 80);
        auto p = picker(u"tbfaturas"_s,
                        {{u"descricao_fatura"_s, u"Descrição"_s}, {u"valor"_s, u"Valor"_s}},
                        u"descricao_fatura"_s);
        p->ativarBusca();
        // The names come back in the order in which the columns were added to gListaCampos.
        QCOMPARE(p->gValores.names(), QStringList({u"descricao_fatura"_s, u"valor"_s}));
        QCOMPARE(p->gValores.value(u"descricao_fatura"_s), u"Curso"_s);
        // Record numbers start at 1, so this is the second row: the older invoice, Aula. The
        // model's index(0, 0) below counts from 0 and is Curso.
        p->qryBusca->moveTo(2);
        QCOMPARE(p->gValores.value(u"descricao_fatura"_s), u"Aula"_s);
        QCOMPARE(p->gValores.value(u"valor"_s), u"12,5"_s); // text in the user's format
        // A click in the grid moves the current row too.
        const QModelIndex primeira = p->dbgBusca->model()->index(0, 0);
        p->dbgBusca->setCurrentIndex(primeira);
        QCOMPARE(p->gValores.value(u"descricao_fatura"_s), u"Curso"_s);
    }

    // Drives the modal window: what the user does, and the result the caller gets.
    void modal_data() {
        QTest::addColumn<QString>("acao");
        QTest::addColumn<int>("resultado");
        QTest::addColumn<QString>("nome");
        QTest::newRow("Ok") << u"ok"_s << 1 << u"Bruno"_s;
        QTest::newRow("Cancelar") << u"cancelar"_s << 2 << u"Bruno"_s;
        QTest::newRow("Esc na busca") << u"esc"_s << 2 << u"Bruno"_s;
        QTest::newRow("Enter na busca filtra e fica aberto") << u"enter-busca"_s << 1 << u"Ana"_s;
        QTest::newRow("Enter na grade confirma") << u"enter-grade"_s << 1 << u"Ana"_s;
        QTest::newRow("duplo clique na linha") << u"duplo"_s << 1 << u"Ana"_s;
        QTest::newRow("seta para baixo entra na lista e Enter escolhe")
            << u"seta"_s << 1 << u"Ana"_s;
    }

    void modal() {
        QFETCH(QString, acao);
        QFETCH(int, resultado);
        QFETCH(QString, nome);
        fatura(u"Ana"_s, u"ana@x.com"_s, u"111"_s);
        fatura(u"Bruno"_s, u"b@x.com"_s, u"222"_s);
        auto p = pickerClientes();
        p->ativarBusca();
        // Recorded in the step and checked after exec(): a QVERIFY failing inside the lambda would
        // leave it before the action that closes the window.
        bool focoNaBusca = false;
        quandoAberto([&](TfrmBuscarValor *w) {
            // The wait has to come first, because focusWidget() is null until one of the
            // application's windows is active.
            focoNaBusca =
                QTest::qWaitForWindowActive(w) && QApplication::focusWidget() == w->edtBusca;
            if (acao == u"ok") {
                QTest::mouseClick(w->btnOk, Qt::LeftButton);
            } else if (acao == u"cancelar") {
                QTest::mouseClick(w->btnCancelar, Qt::LeftButton);
            } else if (acao == u"esc") {
                QTest::keyClick(w->edtBusca, Qt::Key_Escape);
            } else if (acao == u"enter-busca") {
                // "an" matches Ana and not Bruno, so one row is left; Enter must only filter, and
                // the window closes with the Ok click.
                QTest::keyClicks(w->edtBusca, u"an"_s);
                QTest::keyClick(w->edtBusca, Qt::Key_Return);
                QVERIFY(w->isVisible());
                QCOMPARE(w->qryBusca->recordCount(), 1);
                QTest::mouseClick(w->btnOk, Qt::LeftButton);
            } else if (acao == u"enter-grade") {
                w->dbgBusca->setFocus();
                w->dbgBusca->setCurrentIndex(w->dbgBusca->model()->index(1, 0));
                QTest::keyClick(w->dbgBusca, Qt::Key_Enter);
            } else if (acao == u"seta") {
                // The first Down only moves the focus to the grid, on row 0 (Bruno). The second
                // goes to row 1 (Ana), which Return then accepts.
                QTest::keyClick(w->edtBusca, Qt::Key_Down);
                QCOMPARE(QApplication::focusWidget(), w->dbgBusca);
                QCOMPARE(w->dbgBusca->currentIndex().row(), 0);
                QTest::keyClick(w->dbgBusca, Qt::Key_Down);
                QTest::keyClick(w->dbgBusca, Qt::Key_Return);
            } else if (acao == u"duplo") {
                // Column 1 is used to show that a double click counts on any cell tried, not just
                // the first. visualRect() is in viewport coordinates, so the events go to the
                // viewport and not to the view itself.
                const QModelIndex linha = w->dbgBusca->model()->index(1, 1);
                const QPoint ponto = w->dbgBusca->visualRect(linha).center();
                QTest::mouseClick(w->dbgBusca->viewport(), Qt::LeftButton, {}, ponto);
                QTest::mouseDClick(w->dbgBusca->viewport(), Qt::LeftButton, {}, ponto);
            }
        });
        const int r = p->exec();
        QVERIFY(focoNaBusca);
        QCOMPARE(r, resultado);
        QCOMPARE(p->gValores.value(u"nome_cliente"_s), nome);
    }

    // Ok is accepted even when the filter leaves no rows: the result is 1 but gValores is empty,
    // and asking for a field gives an empty string. Callers cannot take 1 to mean that a row was
    // chosen.
    void okComListaVazia() {
        fatura(u"Ana"_s, u"ana@x.com"_s, u"111"_s);
        auto p = pickerClientes();
        p->ativarBusca();
        quandoAberto([](TfrmBuscarValor *w) {
            QTest::keyClicks(w->edtBusca, u"zzz"_s);
            QTest::keyClick(w->edtBusca, Qt::Key_Return);
            QTest::mouseClick(w->btnOk, Qt::LeftButton);
        });
        QCOMPARE(p->exec(), 1);
        QVERIFY(p->gValores.isEmpty());
        QCOMPARE(p->gValores.value(u"email"_s), QString());
    }

    void colunasCabemNaJanela_data() {
        QTest::addColumn<QList<Coluna>>("colunas");
        QTest::addColumn<bool>("larguraProjetada");
        // Two columns at 150 take 300 and keep that width. Four would take 600, so there the width
        // is shared out and no column may measure 150.
        QTest::newRow("duas: 150 cada")
            << QList<Coluna>{{u"chave"_s, u"Chave Pix"_s}, {u"tipo"_s, u"Tipo"_s}} << true;
        QTest::newRow("quatro: divididas") << QList<Coluna>{{u"chave"_s, u"Chave Pix"_s},
                                                            {u"tipo"_s, u"Tipo"_s},
                                                            {u"nome"_s, u"Nome"_s},
                                                            {u"cidade"_s, u"Cidade"_s}}
                                           << false;
    }

    void colunasCabemNaJanela() {
        QFETCH(QList<Coluna>, colunas);
        QFETCH(bool, larguraProjetada);
        FConexao->exec(u"INSERT INTO tbchaves (chave, tipo, nome, cidade) "
                       "VALUES ('a@b.com', 'EMAIL', 'Ana', 'Natal')"_s);
        auto p = picker(u"tbchaves"_s, colunas, u"chave"_s);
        p->ativarBusca();
        p->show();
        // The viewport has its real width only after the window is shown, so measuring earlier
        // would tell nothing about the fit.
        QVERIFY(QTest::qWaitForWindowExposed(p.get()));
        QTableView *g = p->dbgBusca;
        const int ultima = g->horizontalHeader()->count() - 1;
        // The last column ends inside the grid: every title can be read without scrolling.
        QTRY_VERIFY(g->columnViewportPosition(ultima) + g->columnWidth(ultima) <=
                    g->viewport()->width());
        QCOMPARE(g->horizontalScrollBar()->maximum(), 0);
        for (int c = 0; c <= ultima; ++c)
            QCOMPARE(g->columnWidth(c) == 150, larguraProjetada);
    }

    void seletorDeColuna() {
        TfrmGetColuna w;
        QCOMPARE(w.windowTitle(), u"Selecionar uma coluna"_s);
        w.cmbColunas->addItems({u"a"_s, u"b"_s});
        // The timer is queued anew before each exec(), since a single shot serves one run. The
        // same dialog object is run twice, and it reports Qt's own Accepted and Rejected codes.
        QTimer::singleShot(0, [] {
            auto *d = qobject_cast<TfrmGetColuna *>(QApplication::activeModalWidget());
            QVERIFY(d);
            d->cmbColunas->setCurrentIndex(1);
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
        });
        QCOMPARE(w.exec(), int(QDialog::Accepted));
        QCOMPARE(w.cmbColunas->currentText(), u"b"_s);
        QTimer::singleShot(0, [] {
            auto *d = qobject_cast<TfrmGetColuna *>(QApplication::activeModalWidget());
            QVERIFY(d);
            QTest::mouseClick(d->btnCancelar, Qt::LeftButton);
        });
        QCOMPARE(w.exec(), int(QDialog::Rejected));
    }
};

// The .moc include after this is needed because a class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TstBuscarValor)
#include "tst_buscarvalor.moc"
