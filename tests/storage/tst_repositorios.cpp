// The schema and the repositories against a real SQLite file made by the program's own
// statements.
#include "db/Connection.h"
#include "db/DataSet.h"
#include "storage/ApagarChave.h"
#include "storage/Esquema.h"
#include "storage/Repositorios.h"
#include "storage/StatusFatura.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using storage::RepositorioChaves;
using storage::RepositorioFaturas;
using storage::StatusFatura;

namespace {

// A database file with the whole schema, made in the order the data module makes it.
struct Banco {
    // Declared before the connection so that it is destroyed after it: the database is closed by
    // the time the folder and talvo.db are removed.
    QTemporaryDir dir;
    db::Connection conn;

    Banco() {
        conn.setDatabase(dir.filePath(u"talvo.db"_s));
        conn.open();
        // The five strings create ten objects between them (the first test lists them), so one
        // exec has to run every statement in its string. The address is taken of what each
        // function returns, so each must return a reference to a string that outlives the loop.
        for (const QString *sql : {&storage::sqlCriarChaves(), &storage::sqlCriarFaturas(),
                                   &storage::sqlCriarIndiceResumo(), &storage::sqlCriarPagamentos(),
                                   &storage::sqlCriarRecorrencia()})
            conn.exec(*sql);
    }

    // A new invoice; its number. A null status is stored as NULL.
    qlonglong fatura(const QVariant &status, double valor = 0,
                     const QString &vencimento = u"2026-05-10 00:00:00"_s) {
        // Values are bound, not pasted into the text, so a null QVariant reaches the column as a
        // real NULL. The column is named and therefore skips any default the table has.
        conn.scalar(u"INSERT INTO tbfaturas (identificador, nome_cliente, status, valor, "
                    "data_vencimento) VALUES ('x', 'c', ?1, ?2, ?3)"_s,
                    {status, valor, vencimento});
        // Read straight after the insert, since a later insert on this connection would replace
        // it. id_fatura is the table's integer key, so the row id is the invoice number.
        return conn.lastInsertRowId();
    }

    QVariant diaPago(qlonglong id) {
        return conn.scalar(u"SELECT data_pagamento FROM tbfaturas_pagamento WHERE id_fatura = ?1"_s,
                           {id});
    }
};

QStringList colunas(db::Connection &c, const QString &tabela) {
    return storage::colunasDe(c, tabela);
}

} // namespace

// Each test builds its own Banco, so no rows pass from one to another and the order of the slots
// does not matter. A slot ending in _data fills the table of cases for the slot of the same name,
// which then runs once per row, with a new database each time.
class TstRepositorios : public QObject {
    Q_OBJECT

private slots:
    void esquemaCriaAsMesmasTabelas() {
        Banco b;
        db::DataSet ds(&b.conn);
        // SQLite's own objects, such as sqlite_sequence, are left out. The sort is by type and
        // then name, so the expected list below must keep that order: index, tables, triggers. A
        // new table, index or trigger in the schema has to be added there too.
        ds.setSql(u"SELECT type || ' ' || name AS o FROM sqlite_master WHERE name NOT LIKE "
                  "'sqlite_%' ORDER BY type, name"_s);
        ds.open();
        QStringList objetos;
        for (ds.first(); !ds.eof(); ds.next())
            objetos << ds.asString(u"o"_s);
        QCOMPARE(objetos,
                 QStringList({u"index idx_tbfaturas_status_vencimento"_s, u"table tbchaves"_s,
                              u"table tbfaturas"_s, u"table tbfaturas_mes_gerado"_s,
                              u"table tbfaturas_pagamento"_s, u"table tbfaturas_recorrencia"_s,
                              u"trigger trg_tbfaturas_excluida"_s,
                              u"trigger trg_tbfaturas_nao_paga"_s, u"trigger trg_tbfaturas_paga"_s,
                              u"trigger trg_tbfaturas_recorrencia_excluida"_s}));
        // One literal list checks both the columns SQLite reports and the ones colunasEsperadas
        // promises, so a change to only one of them fails. The order of the columns counts as
        // well.
        const QStringList chaves{u"id_chave"_s, u"chave"_s,     u"tipo"_s,
                                 u"nome"_s,     u"descricao"_s, u"cidade"_s};
        const QStringList faturas{
            u"id_fatura"_s,     u"id_unico"_s,     u"id_chave"_s,         u"nome_cliente"_s,
            u"email"_s,         u"telefone"_s,     u"descricao_fatura"_s, u"detalhes"_s,
            u"identificador"_s, u"data_emissao"_s, u"data_vencimento"_s,  u"status"_s,
            u"valor"_s};
        QCOMPARE(colunas(b.conn, storage::tabelaChaves()), chaves);
        QCOMPARE(colunas(b.conn, storage::tabelaFaturas()), faturas);
        QCOMPARE(storage::colunasEsperadas(storage::tabelaChaves()), chaves);
        QCOMPARE(storage::colunasEsperadas(storage::tabelaFaturas()), faturas);
        QCOMPARE(colunas(b.conn, u"tbfaturas_pagamento"_s),
                 QStringList({u"id_fatura"_s, u"data_pagamento"_s}));
        // An unknown table gives an empty list, not an error.
        QVERIFY(storage::colunasEsperadas(u"nenhuma"_s).isEmpty());
        // The lists the data module shows read what they always read.
        QCOMPARE(storage::sqlListaChaves(), u"select * from tbchaves order by nome"_s);
        QCOMPARE(storage::sqlListaFaturas(), u"select * from tbfaturas order by id_fatura desc"_s);
    }

    void statusGuardaOsMesmosNumeros() {
        // These numbers are what the status column holds, so a renumbered enum would give stored
        // invoices another status.
        QCOMPARE(storage::codigo(StatusFatura::Pendente), 0);
        QCOMPARE(storage::codigo(StatusFatura::Pago), 1);
        QCOMPARE(storage::codigo(StatusFatura::Vencido), 2);
        QCOMPARE(storage::codigo(StatusFatura::Cancelado), 3);
        for (int c = 0; c <= 3; ++c)
            QCOMPARE(storage::codigo(*storage::statusDoCodigo(c)), c);
        // Just outside the range on either side there is no status to return; inside it, 0 to 3,
        // the loop above goes from number to status and back.
        QVERIFY(!storage::statusDoCodigo(-1));
        QVERIFY(!storage::statusDoCodigo(4));
        // A row stored without a status is pending.
        Banco b;
        // The status column is not named at all, so the table's definition decides what is stored,
        // unlike fatura(), which would bind a NULL.
        b.conn.exec(u"INSERT INTO tbfaturas (nome_cliente) VALUES ('a')"_s);
        QCOMPARE(b.conn.scalar(u"SELECT status FROM tbfaturas"_s).toInt(),
                 storage::codigo(StatusFatura::Pendente));
    }

    void maiorNumeroContaOsApagados() {
        Banco b;
        RepositorioFaturas r(b.conn);
        QCOMPARE(r.maiorNumeroJaDado(), 0);
        b.fatura(0);
        b.fatura(0);
        const qlonglong terceira = b.fatura(0);
        // Invoices 1, 2 and 3 were made and 3 is deleted. The largest number present is now 2, yet
        // the answer must stay 3, because a number once given counts even when its invoice is
        // gone.
        b.conn.scalar(u"DELETE FROM tbfaturas WHERE id_fatura = ?1"_s, {terceira});
        QCOMPARE(r.maiorNumeroJaDado(), 3);
        b.conn.exec(u"DELETE FROM tbfaturas"_s);
        QCOMPARE(r.maiorNumeroJaDado(), 3);
        // A sequence row lost (a copy edited by another tool) leaves the largest number present.
        b.fatura(0, 0);
        // The invoice just added got number 4, not 1, although the table was empty. With the
        // sequence row gone, 4 can only come from the rows themselves.
        b.conn.exec(u"DELETE FROM sqlite_sequence"_s);
        QCOMPARE(r.maiorNumeroJaDado(), 4);

        // A table made without a sequence at all.
        QTemporaryDir dir;
        // Without AUTOINCREMENT in any table, SQLite never creates sqlite_sequence in this file.
        // The repository therefore has to cope with the table missing, not merely empty: 0 with no
        // invoices, then 41 from the single row.
        db::Connection sem;
        sem.setDatabase(dir.filePath(u"sem.db"_s));
        sem.open();
        sem.exec(u"CREATE TABLE tbfaturas (id_fatura INTEGER PRIMARY KEY, status INTEGER)"_s);
        QCOMPARE(RepositorioFaturas(sem).maiorNumeroJaDado(), 0);
        sem.exec(u"INSERT INTO tbfaturas (id_fatura) VALUES (41)"_s);
        QCOMPARE(RepositorioFaturas(sem).maiorNumeroJaDado(), 41);
    }

    // marca is what marcarPaga should return and depois the status it should leave. A NULL status
    // is treated like pending; a paid or cancelled invoice is refused and keeps its status.
    void marcarPagaSoEmAberto_data() {
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<bool>("marca");
        QTest::addColumn<int>("depois");
        QTest::newRow("pendente") << QVariant(0) << true << 1;
        QTest::newRow("sem status") << QVariant() << true << 1;
        QTest::newRow("vencida") << QVariant(2) << true << 1;
        QTest::newRow("paga") << QVariant(1) << false << 1;
        QTest::newRow("cancelada") << QVariant(3) << false << 3;
    }
    void marcarPagaSoEmAberto() {
        QFETCH(QVariant, status);
        QFETCH(bool, marca);
        QFETCH(int, depois);
        Banco b;
        RepositorioFaturas r(b.conn);
        const qlonglong id = b.fatura(status);
        // Taken before the call, so that a refused invoice can be shown to keep the same payment
        // day, or the lack of one.
        const QVariant antes = b.diaPago(id);
        QCOMPARE(r.marcarPaga(id), marca);
        QCOMPARE(
            b.conn.scalar(u"SELECT status FROM tbfaturas WHERE id_fatura = ?1"_s, {id}).toInt(),
            depois);
        if (marca) {
            // Dated today by the database; a statement's day then takes its place.
            QCOMPARE(b.diaPago(id).toString().left(10),
                     QDate::currentDate().toString(u"yyyy-MM-dd"_s));
            // A fixed day different from today's: if the second marcarPaga below wrote the date
            // again, the comparison would show it.
            r.gravarDiaDoPagamento(id, u"2026-03-02 00:00:00"_s);
        }
        // A second time changes nothing, the payment day included.
        const QVariant dia = b.diaPago(id);
        QVERIFY(!r.marcarPaga(id));
        QCOMPARE(b.diaPago(id), dia);
        if (!marca)
            QCOMPARE(dia, antes);
        // The database holds a single invoice, so this number does not exist; the answer is false,
        // not an exception.
        QVERIFY(!r.marcarPaga(id + 100));
    }

    void emAbertoSemPagasNemCanceladas() {
        Banco b;
        const qlonglong pendente = b.fatura(0, 10);
        b.fatura(1, 20);
        const qlonglong semStatus = b.fatura(QVariant(), 30);
        b.fatura(3, 40);
        const qlonglong vencida = b.fatura(2, 50);
        db::DataSet ds(&b.conn);
        // The data set already has its connection; abrirEmAberto gives it the query and leaves it
        // open for the caller to walk. The rows are expected in the order of their numbers, with
        // the NULL status among them.
        RepositorioFaturas::abrirEmAberto(ds);
        QList<qlonglong> ids;
        for (ds.first(); !ds.eof(); ds.next())
            ids << ds.asInteger(u"id_fatura"_s);
        QCOMPARE(ids, QList<qlonglong>({pendente, semStatus, vencida}));
    }

    void chaveExisteSemCaixaNemEspacos_data() {
        QTest::addColumn<QString>("procurada");
        QTest::addColumn<bool>("existe");
        QTest::newRow("igual") << u"ana@exemplo.com"_s << true;
        QTest::newRow("caixa e espaços") << u"  ANA@Exemplo.COM "_s << true;
        // SQLite's built-in lower() and NOCASE fold only ASCII letters, so a match between Á and á
        // needs case folding done some other way.
        QTest::newRow("acento em outra caixa") << u"ÁVILA"_s << true;
        // All but the last letter of a stored key: the whole key must match, not its beginning.
        QTest::newRow("outra") << u"ana@exemplo.co"_s << false;
        QTest::newRow("vazia") << QString() << false;
        QTest::newRow("aspas") << u"' OR 1=1 --"_s << false;
    }
    void chaveExisteSemCaixaNemEspacos() {
        QFETCH(QString, procurada);
        QFETCH(bool, existe);
        Banco b;
        // The first key is stored with a leading space and a capital, so trimming and folding only
        // the searched text would not find it.
        b.conn.exec(u"INSERT INTO tbchaves (chave) VALUES (' Ana@exemplo.com'), ('ávila')"_s);
        QCOMPARE(RepositorioChaves(b.conn).existe(procurada), existe);
    }

    void somasARecebereRecebido() {
        Banco b;
        RepositorioFaturas r(b.conn);
        // Amounts that do not add exactly as doubles: each is rounded to the cent first.
        b.fatura(0, 0.1, u"2026-04-20 00:00:00"_s);  // pending, late
        b.fatura(0, 0.2, u"2026-05-10 00:00:00"_s);  // pending, due today
        b.fatura(2, 1.01, u"2026-06-01 00:00:00"_s); // overdue by the user's word
        b.fatura(3, 100, u"2026-04-01 00:00:00"_s);  // cancelled: nowhere
        b.fatura(7, 100, u"2026-04-01 00:00:00"_s);  // unknown status: nowhere
        const qlonglong pagaAntes = b.fatura(0, 5, u"2026-03-15 00:00:00"_s);
        const qlonglong pagaHoje = b.fatura(0, 7.5, u"2026-06-20 00:00:00"_s);
        // Paid before payment days were kept: counts by its due date.
        const qlonglong pagaSemDia = b.fatura(0, 2, u"2026-04-05 00:00:00"_s);
        // The invoices go in as pending and are paid through the repository, so that their payment
        // days are recorded the way the program records them.
        QVERIFY(r.marcarPaga(pagaAntes));
        QVERIFY(r.marcarPaga(pagaHoje));
        QVERIFY(r.marcarPaga(pagaSemDia));
        r.gravarDiaDoPagamento(pagaAntes, u"2026-05-02 00:00:00"_s);
        r.gravarDiaDoPagamento(pagaHoje, u"2026-05-10 00:00:00"_s);
        b.conn.scalar(u"DELETE FROM tbfaturas_pagamento WHERE id_fatura = ?1"_s, {pagaSemDia});

        const auto abertas = r.somasEmAberto(u"2026-05-10"_s);
        // Sums are in cents: 0.10, 0.20 and 1.01 give 10 + 20 + 101 = 131. Of these, 0.20 is due
        // on the very day asked about and is not late yet, while 1.01 counts as late through its
        // status alone, though it is due in June.
        QCOMPARE(abertas.aReceber, 10 + 20 + 101);
        QCOMPARE(abertas.vencido, 10 + 101);

        // One sum per month by due date, starting in April: 10, 20, 101. The paid invoices due in
        // April and June add nothing.
        QCOMPARE(r.aReceberPorMes(u"2026-04-01"_s, 3), QList<qint64>({10, 20, 101}));
        QVERIFY(r.aReceberPorMes(u"2026-04-01"_s, 0).isEmpty());

        // April has the 2.00 with no payment day, placed by its due date. May has 5.00 + 7.50 =
        // 1250 cents, by payment day, though those two were due in March and June.
        const auto recebido = r.recebidoPorMes(u"2026-04-01"_s, u"2026-06-01"_s);
        QCOMPARE(recebido,
                 (QList<std::pair<QString, qint64>>{{u"2026-04"_s, 200}, {u"2026-05"_s, 1250}}));
        // Without the table of payment days, every paid invoice counts by its due date.
        b.conn.exec(u"DROP TABLE tbfaturas_pagamento"_s);
        // The same three payments move to their due months. May has none and gets no entry, so
        // callers cannot take a position in this list for a month.
        QCOMPARE(r.recebidoPorMes(u"2026-03-01"_s, u"2026-07-01"_s),
                 (QList<std::pair<QString, qint64>>{
                     {u"2026-03"_s, 500}, {u"2026-04"_s, 200}, {u"2026-06"_s, 750}}));
    }

    // A key that invoices use is not deleted (their codes would pay nobody) and the refusal
    // says how many; moved to another stored key first, the invoices keep a key and it goes.
    void apagarChaveQueFaturasUsam() {
        Banco b;
        const auto chave = [&](const QString &c) {
            b.conn.scalar(u"INSERT INTO tbchaves (chave, tipo, nome, cidade) VALUES (?1, 'EMAIL', "
                          "'Ana', 'Recife')"_s,
                          {c});
            return b.conn.lastInsertRowId();
        };
        const qlonglong usada = chave(u"ana@exemplo.com"_s);
        const qlonglong outra = chave(u"bia@exemplo.com"_s);
        const qlonglong livre = chave(u"caio@exemplo.com"_s);
        // The invoice is created while the parameters are being built, so it exists before the
        // UPDATE that gives it the key.
        for (int i = 0; i < 2; ++i)
            b.conn.scalar(u"UPDATE tbfaturas SET id_chave = ?1 WHERE id_fatura = ?2"_s,
                          {usada, b.fatura(0)});
        const auto chaves = [&] {
            return b.conn.scalar(u"SELECT group_concat(chave) FROM tbchaves"_s).toString();
        };

        // With no destination given, a key in use is refused: the result carries the count and a
        // message naming the key, and the table stays as it was.
        storage::ResultadoApagarChave r = storage::apagarChave(b.conn, usada);
        QVERIFY(!r.apagada);
        QCOMPARE(r.faturas, 2);
        QVERIFY2(r.recusa.contains(u"ana@exemplo.com"_s) && r.recusa.contains(u"2 faturas"_s),
                 qPrintable(r.recusa));
        QCOMPARE(chaves(), u"ana@exemplo.com,bia@exemplo.com,caio@exemplo.com"_s);

        // Moved to itself or to no key, nothing changes.
        for (qlonglong destino : {usada, qlonglong(999)}) {
            // The keys here are numbered 1 to 3, so 999 is no key. Accepting it would leave the
            // invoices pointing at nothing, and accepting the key itself would delete the one they
            // still use.
            r = storage::apagarChave(b.conn, usada, destino);
            QVERIFY(!r.apagada);
            QVERIFY(!r.recusa.isEmpty());
        }
        QCOMPARE(
            b.conn.scalar(u"SELECT count(*) FROM tbfaturas WHERE id_chave = ?1"_s, {usada}).toInt(),
            2);

        // On success faturas holds how many invoices were moved, and recusa is empty.
        r = storage::apagarChave(b.conn, usada, outra);
        QVERIFY(r.apagada);
        QVERIFY(r.recusa.isEmpty());
        QCOMPARE(r.faturas, 2);
        QCOMPARE(
            b.conn.scalar(u"SELECT count(*) FROM tbfaturas WHERE id_chave = ?1"_s, {outra}).toInt(),
            2);
        QCOMPARE(chaves(), u"bia@exemplo.com,caio@exemplo.com"_s);

        // A key no invoice uses goes at once; asked again, it is no longer there.
        r = storage::apagarChave(b.conn, livre);
        QVERIFY(r.apagada);
        QCOMPARE(r.faturas, 0);
        // A key that is already gone comes back as a refusal with a message, not as an exception.
        r = storage::apagarChave(b.conn, livre);
        QVERIFY(!r.apagada);
        QVERIFY(!r.recusa.isEmpty());
        QCOMPARE(chaves(), u"bia@exemplo.com"_s);
    }

    // A failure half way (the delete refused by the database) takes back the moved invoices.
    void apagarChaveQueFalhaNaoMoveNada() {
        Banco b;
        // In a new table these two keys get numbers 1 and 2, which the statements below use
        // directly.
        b.conn.exec(u"INSERT INTO tbchaves (chave) VALUES ('a@b.com'), ('c@d.com')"_s);
        b.conn.scalar(u"UPDATE tbfaturas SET id_chave = 1 WHERE id_fatura = ?1"_s, {b.fatura(0)});
        // RAISE(ABORT) undoes only the DELETE that fired the trigger. An UPDATE of the invoices
        // made earlier in the same transaction would stand, so apagarChave has to roll back the
        // whole of it before the error reaches the caller.
        b.conn.exec(u"CREATE TRIGGER recusa BEFORE DELETE ON tbchaves BEGIN "
                    "SELECT RAISE(ABORT, 'disco cheio'); END"_s);
        QVERIFY_THROWS_EXCEPTION(db::Error, storage::apagarChave(b.conn, 1, 2));
        QCOMPARE(b.conn.scalar(u"SELECT id_chave FROM tbfaturas"_s).toInt(), 1);
        QCOMPARE(b.conn.scalar(u"SELECT count(*) FROM tbchaves"_s).toInt(), 2);
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc file is included because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TstRepositorios)
#include "tst_repositorios.moc"
