// Matching credits to open invoices, and recording a confirmation: one database transaction,
// all or nothing, and never the same transaction twice.
#include "BancoDeTeste.h"
#include "db/Connection.h"
#include "shell/Servicos.h"
#include "shell/classMemoLog.h"
#include "statements/classConciliacao.h"
#include "statements/classImportacaoExtrato.h"

#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Tests the two halves of settling invoices from a statement: TConciliador, which sorts credits
// into situations with candidate invoices, and TImportacaoExtrato, which records the confirmed
// ones. The matching rules run on lists built in memory, from rows written with this short struct;
// the other tests insert invoices through fatura() and read the outcome back with status() and
// importados(). init gives every test, and every data row, a new database and a new log memo, so
// nothing carries over. Statement amounts are in centavos while tbfaturas.valor is in reais, so
// 1234.5 there answers to 123450 here.
struct Fatura {
    qlonglong id;
    QString identificador;
    qint64 centavos;
};

// The sign of centavos decides what this is: a negative amount makes a debit despite the name. The
// default identifier is the one conciliar() marks as already imported, so the two must change
// together.
TLancamento credito(const QString &descricao, qint64 centavos, const QString &id = u"ofx:1:A"_s) {
    TLancamento l;
    l.idBanco = id;
    l.data = QDate(2025, 7, 14);
    l.centavos = centavos;
    l.descricao = descricao;
    l.linha = 10;
    return l;
}

// Keeps the order, so comparing with the expected list also fixes the order in which candidates
// are offered.
QList<qlonglong> ids(const QList<TFaturaAberta> &fs) {
    QList<qlonglong> r;
    for (const TFaturaAberta &f : fs)
        r << f.id;
    return r;
}

// SQLite calls this at each commit; returning anything but 0 would turn the commit into a
// rollback.
int aoGravar(void *contador) {
    ++*static_cast<int *>(contador);
    return 0;
}

} // namespace

// Lets a test column hold the list. It specialises a Qt template, so it has to stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(QList<Fatura>)

class TestConciliacao : public QObject {
    Q_OBJECT

    std::unique_ptr<BancoDeTeste> FBanco;
    std::unique_ptr<QTextEdit> FMemo;
    // Writes to the widget in FMemo through a plain pointer, which init renews for each test.
    TMemoLog FLog;

    db::Connection *conexao() const { return FBanco->dtm->fdConnection; }

    // A null QVariant as status stores NULL, which is how the "sem status" row is made. The id has
    // to be read right after the insert, before another one on this connection replaces it.
    qlonglong fatura(const QString &identificador, double valor, const QVariant &status = 0,
                     const QString &cliente = u"Maria Souza"_s) {
        conexao()->scalar(u"INSERT INTO tbfaturas (id_chave, identificador, nome_cliente, valor, "
                          "status) VALUES (1, ?1, ?2, ?3, ?4)"_s,
                          {identificador, cliente, valor, status});
        return conexao()->lastInsertRowId();
    }

    QVariant status(qlonglong id) const {
        return conexao()->scalar(u"SELECT status FROM tbfaturas WHERE id_fatura = ?1"_s, {id});
    }

    // Needs the table to exist, so the tests that count call criarTabela first.
    qlonglong importados() const {
        return conexao()->scalar(u"SELECT count(*) FROM extrato_importado"_s).toLongLong();
    }

    // An empty document still holds one empty block; skipping it lets isEmpty() mean that nothing
    // was logged.
    QStringList log() const {
        QStringList r;
        for (QTextBlock b = FMemo->document()->begin(); b.isValid(); b = b.next())
            if (!b.text().isEmpty())
                r << b.text();
        return r;
    }

private slots:
    void init() {
        FBanco = std::make_unique<BancoDeTeste>();
        QVERIFY(FBanco->dtm->gAbriuBD);
        FMemo = std::make_unique<QTextEdit>();
        FLog.gMemo = FMemo.get();
        servicos::registrar(&FLog, nullptr, nullptr);
    }

    // The log is withdrawn from the services before the memo it writes to is destroyed. QTest
    // calls this after a failed test too, so the next one starts clean.
    void cleanup() {
        servicos::retirar();
        FMemo.reset();
        FBanco.reset();
    }

    void contemPalavra_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("palavra");
        QTest::addColumn<bool>("contem");
        QTest::newRow("entre espaços") << u"PIX 7PS RECEBIDO"_s << u"7ps"_s << true;
        QTest::newRow("entre sinais") << u"ref:7ps."_s << u"7ps"_s << true;
        QTest::newRow("sozinha") << u"7ps"_s << u"7ps"_s << true;
        QTest::newRow("dentro de outra") << u"x7psy"_s << u"7ps"_s << false;
        QTest::newRow("no começo de outra") << u"7psx 1"_s << u"7ps"_s << false;
        QTest::newRow("colada a letra acentuada") << u"JOÃO7ps"_s << u"7ps"_s << false;
        // The underscore counts as part of a word, like letters and digits, whereas the colon and
        // the full stop above end one.
        QTest::newRow("sublinhado") << u"a_7ps"_s << u"7ps"_s << false;
        // The search has to go on after a rejected hit: the one at position 1 is glued to the x,
        // the one at position 5 stands alone.
        QTest::newRow("a segunda ocorrência") << u"x7ps 7ps"_s << u"7ps"_s << true;
        QTest::newRow("com hífen") << u"pedido-12 pago"_s << u"pedido-12"_s << true;
        // An empty word is found nowhere; otherwise an invoice without an identifier would count
        // as named in every description.
        QTest::newRow("vazia") << u"qualquer"_s << QString() << false;
    }

    void contemPalavra() {
        QFETCH(QString, texto);
        QFETCH(QString, palavra);
        QFETCH(bool, contem);
        QCOMPARE(TConciliador::contemPalavra(texto, palavra), contem);
    }

    // The rows fix the rule: identifier and amount together, in one invoice only, give Conciliado;
    // the amount alone gives AConferir; the identifier alone, ValorDiferente; neither,
    // SemCorrespondencia. Situations travel as int, a type QTest can already store and print.
    void conciliar_data() {
        QTest::addColumn<QString>("descricao");
        QTest::addColumn<qint64>("centavos");
        QTest::addColumn<QList<Fatura>>("faturas");
        QTest::addColumn<bool>("jaImportado");
        QTest::addColumn<int>("situacao");
        QTest::addColumn<QList<qlonglong>>("candidatas");
        const int ok = int(TSituacao::Conciliado), conferir = int(TSituacao::AConferir),
                  sem = int(TSituacao::SemCorrespondencia), ja = int(TSituacao::JaImportado),
                  outro = int(TSituacao::ValorDiferente);
        QTest::newRow("exato") << u"PIX RECEBIDO JOAO 7ps"_s << qint64(123450)
                               << QList<Fatura>{{1, u"7ps"_s, 123450}, {2, u"7pt"_s, 1250}} << false
                               << ok << QList<qlonglong>{1};
        QTest::newRow("sem distinguir maiúsculas")
            << u"pix 7PS"_s << qint64(123450) << QList<Fatura>{{1, u"7ps"_s, 123450}} << false << ok
            << QList<qlonglong>{1};
        QTest::newRow("só o valor")
            << u"TED ANA PAULA"_s << qint64(30000) << QList<Fatura>{{3, u"7pu"_s, 30000}} << false
            << conferir << QList<qlonglong>{3};
        QTest::newRow("identificador dentro de outra palavra")
            << u"PIX X7PSY"_s << qint64(123450) << QList<Fatura>{{1, u"7ps"_s, 123450}} << false
            << conferir << QList<qlonglong>{1};
        // Named, but another amount: shown for the user to link by hand, never matched.
        QTest::newRow("identificador com outro valor")
            << u"PIX 7ps"_s << qint64(123449)
            << QList<Fatura>{{1, u"7ps"_s, 123450}, {2, u"7pt"_s, 123449 + 1}} << false << outro
            << QList<qlonglong>{1};
        // Both named invoices are offered. The third, one centavo away from the credit and not
        // named, is not: closeness in amount counts for nothing.
        QTest::newRow("duas faturas citadas com outro valor")
            << u"PIX 7ps 7pt"_s << qint64(500)
            << QList<Fatura>{{1, u"7ps"_s, 1000}, {2, u"7pt"_s, 2000}, {3, u"7pu"_s, 500 + 1}}
            << false << outro << QList<qlonglong>{1, 2};
        // An equal amount outweighs a name: only invoice 2 is offered, and it still waits for the
        // user because its own identifier is not in the text.
        QTest::newRow("identificador com outro valor, e uma fatura do valor")
            << u"PIX 7ps"_s << qint64(1000) << QList<Fatura>{{1, u"7ps"_s, 2000}, {2, u"x"_s, 1000}}
            << false << conferir << QList<qlonglong>{2};
        QTest::newRow("identificador dentro de outra palavra, outro valor")
            << u"PIX X7PSY"_s << qint64(1000) << QList<Fatura>{{1, u"7ps"_s, 2000}} << false << sem
            << QList<qlonglong>{};
        QTest::newRow("duas faturas do valor")
            << u"TED"_s << qint64(1000)
            << QList<Fatura>{{1, u"aaa"_s, 1000}, {2, u"bbb"_s, 1000}, {3, u"ccc"_s, 2000}} << false
            << conferir << QList<qlonglong>{1, 2};
        // Identifiers are compared without regard to case, so "abc" and "ABC" are both named and
        // nothing decides between them.
        QTest::newRow("duas faturas do valor e do identificador")
            << u"PIX abc"_s << qint64(1000)
            << QList<Fatura>{{1, u"abc"_s, 1000}, {2, u"ABC"_s, 1000}} << false << conferir
            << QList<qlonglong>{1, 2};
        // Two invoices share the amount, but only one is named, which is enough to match it
        // without asking.
        QTest::newRow("o identificador decide entre duas")
            << u"PIX abc"_s << qint64(1000)
            << QList<Fatura>{{1, u"zzz"_s, 1000}, {2, u"abc"_s, 1000}} << false << ok
            << QList<qlonglong>{2};
        QTest::newRow("fatura sem identificador")
            << u"PIX"_s << qint64(1000) << QList<Fatura>{{1, QString(), 1000}} << false << conferir
            << QList<qlonglong>{1};
        // Being imported already comes before any matching: even an exact invoice is not offered
        // again.
        QTest::newRow("já importado")
            << u"PIX 7ps"_s << qint64(123450) << QList<Fatura>{{1, u"7ps"_s, 123450}} << true << ja
            << QList<qlonglong>{};
        QTest::newRow("nenhuma fatura") << u"PIX 7ps"_s << qint64(123450) << QList<Fatura>{}
                                        << false << sem << QList<qlonglong>{};
    }

    void conciliar() {
        QFETCH(QString, descricao);
        QFETCH(qint64, centavos);
        QFETCH(QList<Fatura>, faturas);
        QFETCH(bool, jaImportado);
        QFETCH(int, situacao);
        QFETCH(QList<qlonglong>, candidatas);
        TExtrato e;
        e.lancamentos << credito(descricao, centavos);
        QList<TFaturaAberta> abertas;
        for (const Fatura &f : faturas)
            abertas << TFaturaAberta{f.id, f.identificador, u"Cliente"_s, f.centavos, QDate()};
        // Holds the identifier credito() gives by default, so the only credit of the statement is
        // the one already imported.
        const QSet<QString> ja = jaImportado ? QSet<QString>{u"ofx:1:A"_s} : QSet<QString>{};
        const TConciliacao r = TConciliador::conciliar(e, abertas, ja);
        QCOMPARE(r.itens.size(), 1);
        QCOMPARE(int(r.itens[0].situacao), situacao);
        QCOMPARE(ids(r.itens[0].candidatas), candidatas);
    }

    // A debit yields no item even when it names an open invoice for the same amount; it is only
    // counted. The zero is neither a credit nor a debit, so the count stays at 1.
    void debitoIgnorado() {
        TExtrato e;
        e.lancamentos << credito(u"PIX ENVIADO 7ps"_s, -123450) << credito(u"zero"_s, 0);
        const TConciliacao r =
            TConciliador::conciliar(e, {{1, u"7ps"_s, u"Ana"_s, 123450, QDate()}}, QSet<QString>{});
        QVERIFY(r.itens.isEmpty());
        QCOMPARE(r.debitosIgnorados, 1);
    }

    // A payment made twice is not two invoices paid: both credits wait for the user.
    void doisCreditosParaUmaFatura() {
        TExtrato e;
        // The identifiers differ, so these are two transactions and not one read twice; each alone
        // would match the invoice exactly.
        e.lancamentos << credito(u"PIX 7ps"_s, 1000, u"a"_s) << credito(u"PIX 7ps"_s, 1000, u"b"_s);
        const TConciliacao r =
            TConciliador::conciliar(e, {{1, u"7ps"_s, u"Ana"_s, 1000, QDate()}}, QSet<QString>{});
        QCOMPARE(r.contar(TSituacao::AConferir), 2);
        QCOMPARE(r.contar(TSituacao::Conciliado), 0);
    }

    // Against the database: paid and cancelled invoices are no longer open.
    void situacaoDaFatura_data() {
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<int>("situacao");
        QTest::newRow("pendente") << QVariant(0) << int(TSituacao::Conciliado);
        QTest::newRow("vencido") << QVariant(2) << int(TSituacao::Conciliado);
        // An invoice whose status is NULL counts as open, as 0 and 2 do.
        QTest::newRow("sem status") << QVariant() << int(TSituacao::Conciliado);
        QTest::newRow("paga") << QVariant(1) << int(TSituacao::SemCorrespondencia);
        QTest::newRow("cancelada") << QVariant(3) << int(TSituacao::SemCorrespondencia);
    }

    // Uses the overload that takes a connection and finds the open invoices itself, so this also
    // covers the reading of valor into centavos.
    void situacaoDaFatura() {
        QFETCH(QVariant, status);
        QFETCH(int, situacao);
        const qlonglong id = fatura(u"7ps"_s, 1234.5, status);
        TExtrato e;
        e.lancamentos << credito(u"PIX RECEBIDO 7ps"_s, 123450);
        const TConciliacao r = TConciliador::conciliar(e, conexao());
        QCOMPARE(int(r.itens[0].situacao), situacao);
        // Only a matched item has a candidate to look at; indexing the empty list of the other
        // rows would be out of bounds.
        if (situacao == int(TSituacao::Conciliado)) {
            QCOMPARE(r.itens[0].candidatas[0].id, id);
            QCOMPARE(r.itens[0].candidatas[0].cliente, u"Maria Souza"_s);
            QCOMPARE(r.itens[0].candidatas[0].centavos, qint64(123450));
        }
    }

    void registrarNumaTransacao() {
        const qlonglong a = fatura(u"7ps"_s, 1234.5);
        const qlonglong b = fatura(u"7pt"_s, 12.5);
        // Left out of the confirmation, to show that only the listed invoices change.
        const qlonglong c = fatura(u"7pu"_s, 300);
        int gravacoes = 0;
        // Installed after the inserts above, which commit on their own, so that the count covers
        // registrar alone: two payments, one commit. It is taken off right afterwards because it
        // points to a local variable.
        sqlite3_commit_hook(conexao()->handle(), aoGravar, &gravacoes);
        const QList<TFaturaPaga> pagas = TImportacaoExtrato::registrar(
            conexao(), u"julho.ofx"_s,
            {{u"ofx:1:A"_s, a, u"7ps"_s, 40, QDate()}, {u"ofx:1:B"_s, b, u"7pt"_s, 55, QDate()}});
        sqlite3_commit_hook(conexao()->handle(), nullptr, nullptr);
        QCOMPARE(pagas.size(), 2);
        QCOMPARE(gravacoes, 1);
        QCOMPARE(status(a).toInt(), 1);
        QCOMPARE(status(b).toInt(), 1);
        QCOMPARE(status(c).toInt(), 0);
        QCOMPARE(
            conexao()
                ->scalar(u"SELECT group_concat(id_banco || '=' || id_fatura || '@' || arquivo, "
                         "',') FROM extrato_importado"_s)
                .toString(),
            u"ofx:1:A=%1@julho.ofx,ofx:1:B=%2@julho.ofx"_s.arg(a).arg(b));
        QVERIFY(!conexao()->scalar(u"SELECT data_importacao FROM extrato_importado"_s).isNull());
        // What was paid comes back for the caller's log; the import itself writes none.
        QVERIFY(log().isEmpty());
        QCOMPARE(pagas[0].idFatura, a);
        QCOMPARE(pagas[1].idBanco, u"ofx:1:B"_s);
        QCOMPARE(pagas[0].linhaDoLog(), u"Fatura 7ps marcada como paga pelo extrato julho.ofx"_s);
        QCOMPARE(pagas[1].linhaDoLog(), u"Fatura 7pt marcada como paga pelo extrato julho.ofx"_s);

        // The answer is limited to the identifiers asked about: B is recorded but not asked for, C
        // is asked for but not recorded, which leaves A.
        QCOMPARE(TImportacaoExtrato::importados(conexao(), {u"ofx:1:A"_s, u"ofx:1:C"_s}),
                 (QSet<QString>{u"ofx:1:A"_s}));
    }

    // Whatever refuses one payment refuses the confirmation as a whole.
    void falhaDesfazTudo_data() {
        // The number picks the change falhaDesfazTudo makes before confirming; the text is the
        // part of the error message that tells the user which payment was refused.
        QTest::addColumn<int>("caso");
        QTest::addColumn<QString>("trecho");
        QTest::newRow("fatura paga depois da leitura")
            << 0 << u"A fatura 7pt não está mais em aberto"_s;
        QTest::newRow("fatura excluída") << 1 << u"não está mais em aberto"_s;
        QTest::newRow("lançamento já importado") << 2 << u"linha 55 já foi importado"_s;
        QTest::newRow("uma fatura para dois lançamentos") << 3 << u"linhas 40 e 55"_s;
    }

    void falhaDesfazTudo() {
        QFETCH(int, caso);
        QFETCH(QString, trecho);
        const qlonglong a = fatura(u"7ps"_s, 1234.5);
        const qlonglong b = fatura(u"7pt"_s, 12.5);
        // Created ahead of registrar because case 2 inserts into it and the count before the
        // attempt reads it.
        TImportacaoExtrato::criarTabela(conexao());
        // In cases 0 to 2 the first payment is valid and only the second is spoilt, so finding
        // invoice a still at 0 afterwards shows that the good one was not kept either.
        QList<TBaixa> baixas{{u"ofx:1:A"_s, a, u"7ps"_s, 40, QDate()},
                             {u"ofx:1:B"_s, b, u"7pt"_s, 55, QDate()}};
        if (caso == 0)
            conexao()->scalar(u"UPDATE tbfaturas SET status = 1 WHERE id_fatura = ?1"_s, {b});
        if (caso == 1)
            conexao()->scalar(u"DELETE FROM tbfaturas WHERE id_fatura = ?1"_s, {b});
        if (caso == 2)
            conexao()->scalar(u"INSERT INTO extrato_importado (id_banco, id_fatura) VALUES "
                              "('ofx:1:B', 99)"_s);
        // Both payments now point at the same invoice, so the message has to name the two
        // statement lines, 40 and 55.
        if (caso == 3)
            baixas[1].idFatura = a;
        // Case 2 already leaves one row in the table, so the count is compared with this value and
        // not with zero.
        const qlonglong antes = importados();
        try {
            TImportacaoExtrato::registrar(conexao(), u"julho.ofx"_s, baixas);
            QFAIL("the confirmation went through");
        } catch (const ErroImportacao &e) {
            const QString m = QString::fromUtf8(e.what());
            QVERIFY2(m.contains(trecho), qPrintable(m));
            QVERIFY(m.contains(u"Nenhuma fatura foi alterada."_s));
        }
        QCOMPARE(status(a).toInt(), 0);
        QCOMPARE(importados(), antes);
        QVERIFY(log().isEmpty());
        // No transaction left open behind.
        QVERIFY(sqlite3_get_autocommit(conexao()->handle()));
    }

    // Created like the data module's tables: again and again, keeping what it holds.
    void tabelaIdempotente() {
        TImportacaoExtrato::criarTabela(conexao());
        conexao()->scalar(u"INSERT INTO extrato_importado (id_banco, id_fatura) VALUES ('x', 1)"_s);
        TImportacaoExtrato::criarTabela(conexao());
        QCOMPARE(importados(), 1);
        // sqlite_master keeps the column definitions as they were typed, so rewording or respacing
        // this one in criarTabela breaks the check. The UNIQUE is the database's own bar to
        // recording a transaction twice.
        QVERIFY(conexao()
                    ->scalar(u"SELECT sql FROM sqlite_master WHERE name = 'extrato_importado'"_s)
                    .toString()
                    .contains(u"id_banco VARCHAR NOT NULL UNIQUE"_s));
    }
};

// The memo is a QTextEdit, and widgets need the QApplication this macro creates; the variant
// without a GUI would not do.
QTEST_MAIN(TestConciliacao)
#include "tst_conciliacao.moc"
