// Monthly invoices on a real database: which months are due, the month's text and due day, and
// issuing a month once — across a restart of the data module and with the clock set back —
// plus the customers of earlier invoices offered again.
#include "faturafixture.h"

#include "invoices/ClientesAnteriores.h"
#include "invoices/FaturasMensais.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Tests the monthly rules at two levels: the date and text functions on their own, through tables
// of rows, and then the calls that plan and issue invoices, on a database each test sets up for
// itself. The usual path is a fixture, chaveExemplo for the key, modelo for a repeating invoice,
// faturasDoMes to list what the month owes, gerarFaturasDoMes to issue it, and plain SQL to check
// the stored rows. The issue date is passed in as an argument, so month ends, leap years and a
// clock set back can be replayed at will. Qt Test runs a slot once for each row added by the slot
// of the same name ending in _data.
class TestMensal : public QObject {
    Q_OBJECT

    static QDate d(int a, int m, int dia) { return QDate(a, m, dia); }

    static QVariant scalar(db::Connection *c, const QString &sql) { return c->scalar(sql); }

    // A model invoice for key 1, due on `vencimento`, marked to repeat by `r`.
    static qlonglong modelo(FaturaFixture &f, const QDate &vencimento, const mensal::Recorrencia &r,
                            const QString &descricao = u"Mensalidade"_s) {
        DadosFatura dados;
        dados.vencimento = vencimento.toString(u"yyyy-MM-dd"_s) + u" 00:00:00"_s;
        dados.descricao = descricao;
        dados.cliente = u"Conceição Araújo"_s;
        dados.email = u"ceica@exemplo.com"_s;
        dados.valor = 150.0;
        // The key id is fixed at 1, so callers run chaveExemplo on the new database first. The
        // invoice has to be stored before it can be marked, because the rule is attached to its
        // id.
        const qlonglong id = f.fatura(1, dados);
        mensal::marcarRecorrencia(*f.conexao(), id, r);
        return id;
    }

private slots:
    void textosDoMes_data() {
        QTest::addColumn<QString>("modelo");
        QTest::addColumn<QDate>("mes");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("exemplo") << u"Mensalidade"_s << d(2026, 12, 5)
                                 << u"Mensalidade dezembro/2026"_s;
        QTest::newRow("março com acento")
            << u"Aula de violão"_s << d(2027, 3, 1) << u"Aula de violão março/2027"_s;
        // A month already at the end of the model's text is replaced, not followed by a second
        // one: "outubro/2026" becomes "novembro/2026".
        QTest::newRow("mês do modelo trocado")
            << u"Mensalidade outubro/2026"_s << d(2026, 11, 1) << u"Mensalidade novembro/2026"_s;
        // Text made only of spaces counts as empty and falls back to the word "Mensalidade".
        QTest::newRow("vazia") << u"  "_s << d(2027, 1, 9) << u"Mensalidade janeiro/2027"_s;
    }
    void textosDoMes() {
        QFETCH(QString, modelo);
        QFETCH(QDate, mes);
        QFETCH(QString, esperado);
        // Only the month and year of the date matter here; the rows use days 5, 1 and 9 without
        // any effect on the text.
        QCOMPARE(mensal::descricaoDoMes(modelo, mes), esperado);
    }

    void vencimentoPresoAoFimDoMes_data() {
        QTest::addColumn<int>("dia");
        QTest::addColumn<QDate>("mes");
        QTest::addColumn<QDate>("esperado");
        // The day inside the given date is ignored: day 10 asked on 20 December still gives 10
        // December, although it has passed. Moving on to the next month is the work of
        // vencimentoDoMes, tested further down.
        QTest::newRow("dia comum") << 10 << d(2026, 12, 20) << d(2026, 12, 10);
        QTest::newRow("31 em fevereiro") << 31 << d(2027, 2, 1) << d(2027, 2, 28);
        // 2028 is a leap year, so day 30 is cut to 29 February; in 2027 the limit is the 28th.
        QTest::newRow("30 em fevereiro bissexto") << 30 << d(2028, 2, 1) << d(2028, 2, 29);
        QTest::newRow("31 em abril") << 31 << d(2027, 4, 15) << d(2027, 4, 30);
    }
    void vencimentoPresoAoFimDoMes() {
        QFETCH(int, dia);
        QFETCH(QDate, mes);
        QFETCH(QDate, esperado);
        QCOMPARE(mensal::vencimentoNoMes(dia, mes), esperado);
    }

    void mesesDevidos_data() {
        QTest::addColumn<int>("dia");
        QTest::addColumn<QDate>("ate");
        QTest::addColumn<int>("meses");
        QTest::addColumn<QDate>("ultimo");
        QTest::addColumn<QDate>("mes");
        QTest::addColumn<bool>("devido");
        // A default QDate is null. It stands for no end date in the rule and for no month issued
        // yet; zero in the months column likewise means no limit.
        const QDate nenhum;
        // The model is due in October 2026.
        QTest::newRow("mês do próprio modelo")
            << 10 << nenhum << 0 << nenhum << d(2026, 10, 1) << false;
        QTest::newRow("antes do modelo") << 10 << nenhum << 0 << nenhum << d(2026, 9, 1) << false;
        QTest::newRow("mês seguinte") << 10 << nenhum << 0 << nenhum << d(2026, 11, 1) << true;
        QTest::newRow("sem fim, anos depois")
            << 10 << nenhum << 0 << nenhum << d(2030, 1, 1) << true;
        // The model's own month counts towards the limit: October is the first, November the
        // second and December the third, so January in the next row is refused.
        QTest::newRow("3 meses: o terceiro")
            << 10 << nenhum << 3 << nenhum << d(2026, 12, 1) << true;
        QTest::newRow("3 meses: o quarto") << 10 << nenhum << 3 << nenhum << d(2027, 1, 1) << false;
        QTest::newRow("até o dia do vencimento")
            << 10 << d(2026, 12, 10) << 0 << nenhum << d(2026, 12, 1) << true;
        // The end date is compared with the due date, not with the first of the month: 9 December
        // is after the 1st but before the due day, the 10th, so December is refused.
        QTest::newRow("até a véspera do vencimento")
            << 10 << d(2026, 12, 9) << 0 << nenhum << d(2026, 12, 1) << false;
        QTest::newRow("já emitido")
            << 10 << nenhum << 0 << d(2026, 12, 1) << d(2026, 12, 1) << false;
        // November comes after the model and was never issued, yet it is refused because the last
        // month issued is December. Only months later than the last one issued are due.
        QTest::newRow("relógio voltou atrás")
            << 10 << nenhum << 0 << d(2026, 12, 1) << d(2026, 11, 1) << false;
        QTest::newRow("depois do último")
            << 10 << nenhum << 0 << d(2026, 12, 1) << d(2027, 1, 1) << true;
    }
    void mesesDevidos() {
        QFETCH(int, dia);
        QFETCH(QDate, ate);
        QFETCH(int, meses);
        QFETCH(QDate, ultimo);
        QFETCH(QDate, mes);
        QFETCH(bool, devido);
        // The model is due on 10 October 2026 in every row; the rule is built in the order day,
        // end date, number of months.
        QCOMPARE(mensal::mesDevido({dia, ate, meses}, d(2026, 10, 10), ultimo, mes), devido);
    }

    // A copy is never issued already overdue: issued after its day, it falls due on that day
    // of the next month (clamped to the month's end).
    void vencimentoNaoAntesDaEmissao_data() {
        QTest::addColumn<int>("dia");
        QTest::addColumn<QDate>("emissao");
        QTest::addColumn<QDate>("vencimento");
        QTest::newRow("dia ainda por vir") << 20 << d(2026, 12, 18) << d(2026, 12, 20);
        QTest::newRow("o próprio dia") << 18 << d(2026, 12, 18) << d(2026, 12, 18);
        // The 10th has passed by 18 December, so the due date moves to 10 January, across the turn
        // of the year.
        QTest::newRow("dia já passado") << 10 << d(2026, 12, 18) << d(2027, 1, 10);
        QTest::newRow("último dia do mês") << 31 << d(2027, 1, 31) << d(2027, 1, 31);
        // Both adjustments apply: 30 January is already past on the 31st, and February has no day
        // 30, so the date becomes 28 February.
        QTest::newRow("fim de janeiro para fevereiro") << 30 << d(2027, 1, 31) << d(2027, 2, 28);
    }
    void vencimentoNaoAntesDaEmissao() {
        QFETCH(int, dia);
        QFETCH(QDate, emissao);
        QFETCH(QDate, vencimento);
        QCOMPARE(mensal::vencimentoDoMes(dia, emissao), vencimento);

        FaturaFixture f;
        QVERIFY(f.valida());
        f.chaveExemplo();
        // The model is due one month before the issue date, because a model's own month is never
        // issued again. For 31 January 2027 that is 31 December 2026.
        modelo(f, emissao.addMonths(-1), {dia, {}, 0});
        // The plan has to be read before issuing; afterwards the month is no longer due and the
        // list would be empty.
        const QList<mensal::FaturaDoMes> plano = mensal::faturasDoMes(*f.conexao(), emissao);
        QCOMPARE(plano.size(), 1);
        QCOMPARE(plano[0].vencimento, vencimento);
        QCOMPARE(mensal::gerarFaturasDoMes(*f.conexao(), emissao).size(), 1);
        // The copy is due on or after the issue date and the model a month before it, so the
        // latest due date belongs to the copy. Dates stored as year-month-day text sort in
        // calendar order, which lets max() work on them.
        QCOMPARE(scalar(f.conexao(), u"SELECT max(data_vencimento) FROM tbfaturas"_s)
                     .toString()
                     .left(10),
                 vencimento.toString(u"yyyy-MM-dd"_s));
    }

    void geraOMesUmaVezComIdentificadoresProprios() {
        FaturaFixture f;
        QVERIFY(f.valida());
        f.chaveExemplo();
        const qlonglong a = modelo(f, d(2026, 11, 10), {10, {}, 0});
        // The model itself is due on the 30th but its rule says 31, and the rule decides: the
        // December copy falls due on the 31st.
        const qlonglong b = modelo(f, d(2026, 11, 30), {31, {}, 0}, u"Aluguel"_s);
        // Not repeating: never issued.
        f.fatura(1);

        const QList<mensal::FaturaDoMes> plano = mensal::faturasDoMes(*f.conexao(), d(2026, 12, 3));
        QCOMPARE(plano.size(), 2);
        QCOMPARE(plano[0].idModelo, a);
        QCOMPARE(plano[0].descricao, u"Mensalidade dezembro/2026"_s);
        QCOMPARE(plano[0].vencimento, d(2026, 12, 10));
        QCOMPARE(plano[1].idModelo, b);
        QCOMPARE(plano[1].vencimento, d(2026, 12, 31));

        const QList<qlonglong> novas = mensal::gerarFaturasDoMes(*f.conexao(), d(2026, 12, 3));
        QCOMPARE(novas.size(), 2);
        db::DataSet ds(f.conexao());
        // The two models and the plain invoice take ids 1 to 3, so ids above 3 are the issued
        // copies. The checks below address columns by their position in this SELECT, starting at
        // zero; changing its order means changing them too.
        ds.setSql(u"SELECT id_fatura, identificador, nome_cliente, email, valor, status, "
                  "descricao_fatura, data_emissao, data_vencimento, id_chave FROM tbfaturas "
                  "WHERE id_fatura > 3 ORDER BY id_fatura"_s);
        ds.open();
        QCOMPARE(ds.recordCount(), 2);
        // Each its own identifier, following the invoice numbers as a new one typed would.
        QCOMPARE(ds.valueAt(0, 1).toString(), QString::number(4 + 10000 - 1, 36));
        // The identifier is the invoice id plus 9999 written in base 36: id 4 gives 10003, or
        // "7pv", and id 5 gives 10004, or "7pw".
        QCOMPARE(ds.valueAt(1, 1).toString(), QString::number(5 + 10000 - 1, 36));
        QCOMPARE(ds.valueAt(0, 2).toString(), u"Conceição Araújo"_s);
        QCOMPARE(ds.valueAt(0, 3).toString(), u"ceica@exemplo.com"_s);
        QCOMPARE(ds.valueAt(0, 4).toDouble(), 150.0);
        QCOMPARE(ds.valueAt(0, 5).toInt(), 0);
        QCOMPARE(ds.valueAt(0, 6).toString(), u"Mensalidade dezembro/2026"_s);
        QCOMPARE(ds.valueAt(0, 7).toString().left(10), u"2026-12-03"_s);
        QCOMPARE(ds.valueAt(1, 8).toString().left(10), u"2026-12-31"_s);
        QCOMPARE(ds.valueAt(1, 6).toString(), u"Aluguel dezembro/2026"_s);

        // A second run the same month, or later the same month, issues nothing.
        QVERIFY(mensal::faturasDoMes(*f.conexao(), d(2026, 12, 28)).isEmpty());
        QVERIFY(mensal::gerarFaturasDoMes(*f.conexao(), d(2026, 12, 28)).isEmpty());
        // Three invoices entered by the test plus the two issued by the first run.
        QCOMPARE(scalar(f.conexao(), u"SELECT count(*) FROM tbfaturas"_s).toInt(), 5);
    }

    void naoRepeteOMesDepoisDeReiniciarNemComORelogioAtrasado() {
        QTemporaryDir pasta;
        QVERIFY(pasta.isValid());
        // Set before any data module is created, so that both openings below work on the same
        // folder and the second finds what the first stored.
        qputenv("TALVO_DATA_DIR", pasta.path().toUtf8());
        auto abrir = [] {
            auto dm = std::make_unique<TdtmPrincipal>();
            // The start-up timer is stopped so that the database is opened by the explicit call
            // below, at a known moment.
            dm->tmInicio->stop();
            dm->abrirBD();
            return dm;
        };
        auto contar = [](TdtmPrincipal &dm) {
            return dm.fdConnection->scalar(u"SELECT count(*) FROM tbfaturas"_s).toInt();
        };
        {
            // The module lives only until the end of this block. Its destruction before the next
            // block creates another is what plays the restart.
            auto dm = abrir();
            dm->fdConnection->exec(u"INSERT INTO tbchaves (chave) VALUES ('a@b.com');"
                                   "INSERT INTO tbfaturas (id_chave, nome_cliente, "
                                   "descricao_fatura, data_vencimento, valor) VALUES (1, 'Ana', "
                                   "'Mensalidade', '2026-10-05 00:00:00', 90)"_s);
            // In a new database the first key and the first invoice both get id 1, which the SQL
            // above and this call rely on.
            mensal::marcarRecorrencia(*dm->fdConnection, 1, {5, {}, 0});
            QCOMPARE(mensal::gerarFaturasDoMes(*dm->fdConnection, d(2026, 12, 1)).size(), 1);
        }
        {
            // Restarted: the same month again issues nothing.
            auto dm = abrir();
            QVERIFY(mensal::gerarFaturasDoMes(*dm->fdConnection, d(2026, 12, 15)).isEmpty());
            // The clock set back to a month never issued, between the model and the last one
            // issued: still nothing.
            QVERIFY(mensal::faturasDoMes(*dm->fdConnection, d(2026, 11, 20)).isEmpty());
            QVERIFY(mensal::gerarFaturasDoMes(*dm->fdConnection, d(2026, 11, 20)).isEmpty());
            // The model and December's copy.
            QCOMPARE(contar(*dm), 2);
            // The next month, once.
            QCOMPARE(mensal::gerarFaturasDoMes(*dm->fdConnection, d(2027, 1, 2)).size(), 1);
            QCOMPARE(contar(*dm), 3);
            // A generated invoice deleted does not bring its month back.
            dm->fdConnection->exec(u"DELETE FROM tbfaturas WHERE id_fatura = 3"_s);
            // January's copy was the third row and is now gone, yet the month stays issued: the
            // record of issued months does not depend on the invoice still existing.
            QVERIFY(mensal::gerarFaturasDoMes(*dm->fdConnection, d(2027, 1, 30)).isEmpty());
        }
    }

    void limitesEDesmarcar() {
        FaturaFixture f;
        QVERIFY(f.valida());
        f.chaveExemplo();
        // Two months in all, the model's October included, so November is the last one issued.
        const qlonglong porMeses = modelo(f, d(2026, 10, 15), {15, {}, 2});
        // The copy due on 20 November is within the end date; the one due on 20 December would be
        // past it.
        const qlonglong ateData = modelo(f, d(2026, 10, 20), {20, d(2026, 11, 30), 0});
        const qlonglong desmarcada = modelo(f, d(2026, 10, 1), {1, {}, 0});
        QCOMPARE(mensal::lerRecorrencia(*f.conexao(), ateData).regra.ate, d(2026, 11, 30));
        QCOMPARE(mensal::lerRecorrencia(*f.conexao(), porMeses).regra.meses, 2);
        mensal::desmarcarRecorrencia(*f.conexao(), desmarcada);
        QVERIFY(!mensal::lerRecorrencia(*f.conexao(), desmarcada).marcada);

        // The unmarked model would have made a third invoice.
        QCOMPARE(mensal::gerarFaturasDoMes(*f.conexao(), d(2026, 11, 1)).size(), 2);
        // December: past two months in all, and past the last date.
        QVERIFY(mensal::gerarFaturasDoMes(*f.conexao(), d(2026, 12, 1)).isEmpty());

        // A model deleted stops repeating.
        const qlonglong outra = modelo(f, d(2026, 10, 1), {1, {}, 0});
        f.conexao()->exec(u"DELETE FROM tbfaturas WHERE id_fatura = "_s + QString::number(outra));
        QVERIFY(!mensal::lerRecorrencia(*f.conexao(), outra).marcada);
        // With day 1 and no limit, the deleted model would have been due in December, so the empty
        // list shows that its rule no longer counts.
        QVERIFY(mensal::faturasDoMes(*f.conexao(), d(2026, 12, 1)).isEmpty());
    }

    void umaFalhaNaoDeixaMetade() {
        FaturaFixture f;
        QVERIFY(f.valida());
        f.chaveExemplo();
        modelo(f, d(2026, 10, 5), {5, {}, 0});
        modelo(f, d(2026, 10, 6), {6, {}, 0});
        // The second insert of the run fails: neither invoice nor month is kept.
        f.conexao()->exec(u"CREATE TRIGGER falha BEFORE INSERT ON tbfaturas WHEN "
                          "(SELECT count(*) FROM tbfaturas) >= 3 BEGIN "
                          "SELECT RAISE(ABORT, 'disco cheio'); END"_s);
        // The first insert sees two rows and passes; the second sees three and is aborted. In
        // SQLite, ABORT undoes only the failing statement, so the first copy disappears only if
        // the whole run is one transaction that is rolled back.
        QVERIFY_THROWS_EXCEPTION(db::Error,
                                 mensal::gerarFaturasDoMes(*f.conexao(), d(2026, 11, 1)));
        QCOMPARE(scalar(f.conexao(), u"SELECT count(*) FROM tbfaturas"_s).toInt(), 2);
        // Both months are still due, so the record of issued months was rolled back along with the
        // invoices.
        QCOMPARE(mensal::faturasDoMes(*f.conexao(), d(2026, 11, 1)).size(), 2);
        f.conexao()->exec(u"DROP TRIGGER falha"_s);
        // With the cause removed, the same call issues both, so a failed run can simply be
        // repeated.
        QCOMPARE(mensal::gerarFaturasDoMes(*f.conexao(), d(2026, 11, 1)).size(), 2);
    }

    void clientesSemAcentosNemCaixa() {
        FaturaFixture f;
        QVERIFY(f.valida());
        f.chaveExemplo();
        auto cliente = [&](const QString &nome, const QString &email, const QString &tel) {
            DadosFatura dados;
            dados.cliente = nome;
            dados.email = email;
            dados.telefone = tel;
            f.fatura(1, dados);
        };
        // The order of these calls matters: the third repeats this name in another spelling, and
        // its later contact details are the ones expected below.
        cliente(u"João Silva"_s, u"joao@velho.com"_s, u"(11) 1111-1111"_s);
        cliente(u"Ana Lúcia"_s, u"ana@exemplo.com"_s, QString());
        cliente(u"JOAO  SILVA"_s, u"joao@novo.com"_s, u"(11) 2222-2222"_s);
        // A name made only of spaces gives no entry, which leaves two customers from four
        // invoices.
        cliente(u"  "_s, QString(), QString());
        const QList<clientes::ClienteAnterior> lista = clientes::clientesAnteriores(*f.conexao());
        QCOMPARE(lista.size(), 2);
        // The list is ordered by name, not by entry: Ana was entered after João but comes first.
        QCOMPARE(lista[0].nome, u"Ana Lúcia"_s);
        // One entry per name, accents and case aside, with the newest contact.
        QCOMPARE(lista[1].nome, u"JOAO SILVA"_s);
        QCOMPARE(lista[1].email, u"joao@novo.com"_s);
        QCOMPARE(lista[1].telefone, u"(11) 2222-2222"_s);

        QVERIFY(clientes::combina(u"joão"_s, u"JOAO SILVA"_s));
        // The typed text may match a later word of the name, not just its beginning.
        QVERIFY(clientes::combina(u"LUCIA"_s, u"Ana Lúcia"_s));
        // Repeated spaces count as one, and the last word may be incomplete.
        QVERIFY(clientes::combina(u"ana  lu"_s, u"Ana Lúcia"_s));
        QVERIFY(!clientes::combina(u"maria"_s, u"Ana Lúcia"_s));
    }
};

// Runs with a core application only, so these tests need no display. The moc file is included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMensal)
#include "tst_mensal.moc"
