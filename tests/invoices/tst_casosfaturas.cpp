// The invoices' own flows called as any caller would, without a window, on a real database
// made by the program's own statements: what each stores, what each refuses and why, and that
// a refusal or a failure half way stores nothing.
#include "db/Connection.h"
#include "invoices/CasosFaturas.h"
#include "storage/Esquema.h"
#include "storage/StatusFatura.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using casosFaturas::FaturaDigitada;
using storage::StatusFatura;

namespace {

struct Banco {
    QTemporaryDir dir;
    db::Connection conn;
    qlonglong chave = 0;

    Banco() {
        conn.setDatabase(dir.filePath(u"talvo.db"_s));
        conn.open();
        for (const QString *sql : {&storage::sqlCriarChaves(), &storage::sqlCriarFaturas(),
                                   &storage::sqlCriarIndiceResumo(), &storage::sqlCriarPagamentos(),
                                   &storage::sqlCriarRecorrencia()})
            conn.exec(*sql);
        chave = novaChave(u"ana@exemplo.com"_s, u"EMAIL"_s);
    }

    qlonglong novaChave(const QString &c, const QString &tipo) {
        conn.scalar(u"INSERT INTO tbchaves (chave, tipo, nome, cidade) VALUES (?1, ?2, 'Ana', "
                    "'Recife')"_s,
                    {c, tipo});
        return conn.lastInsertRowId();
    }

    // A stored invoice with `identificador` and `status`.
    void fatura(const QString &identificador, int status) {
        conn.scalar(u"INSERT INTO tbfaturas (id_chave, identificador, status, valor) VALUES "
                    "(?1, ?2, ?3, 10)"_s,
                    {chave, identificador, status});
    }

    FaturaDigitada digitada() const {
        FaturaDigitada f;
        f.idChave = chave;
        f.nomeCliente = u"Maria"_s;
        f.identificador = u"7ps"_s;
        f.valor = u"12,50"_s;
        f.emissao = QDate(2026, 12, 1);
        f.vencimento = QDate(2026, 12, 10);
        return f;
    }

    int contar(const QString &where = u"1"_s) {
        return conn.scalar(u"SELECT count(*) FROM tbfaturas WHERE "_s + where).toInt();
    }
};

} // namespace

class TestCasosFaturas : public QObject {
    Q_OBJECT

private slots:
    // The customer's CPF/CNPJ goes where the bank charge reads it, as digits, read by the key
    // rule: a bad one refuses the whole invoice; empty text forgets it; nothing typed on a
    // database without bank tables leaves it without them.
    void cpfCnpjDoCliente() {
        Banco b;
        FaturaDigitada f = b.digitada();
        f.cpfCnpj = QString();
        QVERIFY(casosFaturas::salvarFatura(b.conn, f).ok());
        QCOMPARE(b.conn
                     .scalar(u"SELECT count(*) FROM sqlite_master WHERE name = "
                             "'tbfaturas_documento'"_s)
                     .toInt(),
                 0);

        f.identificador = u"8ps"_s;
        f.cpfCnpj = u"529.982.247-25"_s;
        const casosFaturas::FaturaSalva s = casosFaturas::salvarFatura(b.conn, f);
        QVERIFY2(s.ok(), qPrintable(s.recusa));
        auto doc = [&b](qlonglong id) {
            return b.conn
                .scalar(u"SELECT cpf_cnpj FROM tbfaturas_documento WHERE id_fatura = ?1"_s, {id})
                .toString();
        };
        QCOMPARE(doc(s.idFatura), u"52998224725"_s);

        f.idFatura = s.idFatura;
        for (const QString &ruim : {u"529.982.247-26"_s, u"11.222.333/0001-80"_s, u"123"_s}) {
            f.cpfCnpj = ruim;
            const casosFaturas::FaturaSalva r = casosFaturas::salvarFatura(b.conn, f);
            QVERIFY2(r.recusa.startsWith(u"O CPF/CNPJ do cliente não vale"_s),
                     qPrintable(ruim + u": "_s + r.recusa));
            QCOMPARE(doc(s.idFatura), u"52998224725"_s);
        }
        f.cpfCnpj = u"11.222.333/0001-81"_s;
        QVERIFY(casosFaturas::salvarFatura(b.conn, f).ok());
        QCOMPARE(doc(s.idFatura), u"11222333000181"_s);
        f.cpfCnpj.reset();
        QVERIFY(casosFaturas::salvarFatura(b.conn, f).ok());
        QCOMPARE(doc(s.idFatura), u"11222333000181"_s);
        f.cpfCnpj = u"  "_s;
        QVERIFY(casosFaturas::salvarFatura(b.conn, f).ok());
        QCOMPARE(doc(s.idFatura), QString());
    }

    void salvarGuardaOQueFoiDigitado() {
        Banco b;
        FaturaDigitada f = b.digitada();
        f.descricao = u"Aula\nde violão"_s;
        f.status = storage::codigo(StatusFatura::Pago);
        f.repetir = mensal::Recorrencia{10, {}, 6};
        const casosFaturas::FaturaSalva r = casosFaturas::salvarFatura(b.conn, f);
        QVERIFY2(r.ok(), qPrintable(r.recusa));
        QCOMPARE(r.identificador, u"7ps"_s);
        QCOMPARE(b.contar(u"id_fatura = %1 AND nome_cliente = 'Maria' AND valor = 12.5 AND status "
                          "= 1 AND descricao_fatura = 'Aula' || char(10) || 'de violão' AND "
                          "data_emissao = '2026-12-01 00:00:00' AND data_vencimento = "
                          "'2026-12-10 00:00:00'"_s.arg(r.idFatura)),
                 1);
        // Entered already paid: paid today. Its repetition is kept with it.
        QCOMPARE(b.conn.scalar(u"SELECT count(*) FROM tbfaturas_pagamento"_s).toInt(), 1);
        QCOMPARE(b.conn
                     .scalar(u"SELECT meses FROM tbfaturas_recorrencia WHERE id_fatura = ?1"_s,
                             {r.idFatura})
                     .toInt(),
                 6);

        // Changed: the same row, and no longer repeating.
        f.idFatura = r.idFatura;
        f.valor = u"20"_s;
        f.repetir.reset();
        QVERIFY(casosFaturas::salvarFatura(b.conn, f).ok());
        QCOMPARE(b.contar(), 1);
        QCOMPARE(b.contar(u"valor = 20"_s), 1);
        QCOMPARE(b.conn.scalar(u"SELECT count(*) FROM tbfaturas_recorrencia"_s).toInt(), 0);
    }

    void salvarRecusa_data() {
        QTest::addColumn<qlonglong>("idChave"); // -1: the fixture's key
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("identificador");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("sem chave") << 0LL << u"10"_s << u"7ps"_s << 0 << u"Escolha a chave"_s;
        QTest::newRow("chave apagada") << 999LL << u"10"_s << u"7ps"_s << 0 << u"Escolha a chave"_s;
        QTest::newRow("valor vazio") << -1LL << QString() << u"7ps"_s << 0 << u"R$ 0,00"_s;
        QTest::newRow("valor zero") << -1LL << u"0,00"_s << u"7ps"_s << 0 << u"R$ 0,00"_s;
        QTest::newRow("valor ilegível")
            << -1LL << u"12,5O"_s << u"7ps"_s << 0 << u"não é um valor em reais"_s;
        QTest::newRow("identificador de outra em aberto, outra caixa")
            << -1LL << u"10"_s << u"ABC"_s << 0 << u"Já existe uma fatura em aberto"_s;
        QTest::newRow("o mesmo, salva vencida")
            << -1LL << u"10"_s << u"abc"_s << 2 << u"Já existe uma fatura em aberto"_s;
    }
    void salvarRecusa() {
        QFETCH(qlonglong, idChave);
        QFETCH(QString, valor);
        QFETCH(QString, identificador);
        QFETCH(int, status);
        QFETCH(QString, motivo);
        Banco b;
        b.fatura(u"abc"_s, 0);
        FaturaDigitada f = b.digitada();
        f.idChave = idChave < 0 ? b.chave : idChave;
        f.valor = valor;
        f.identificador = identificador;
        f.status = status;
        f.repetir = mensal::Recorrencia{};
        const casosFaturas::FaturaSalva r = casosFaturas::salvarFatura(b.conn, f);
        QVERIFY(!r.ok());
        QVERIFY2(r.recusa.contains(motivo), qPrintable(r.recusa));
        QCOMPARE(b.contar(), 1);
        QCOMPARE(b.conn.scalar(u"SELECT count(*) FROM tbfaturas_recorrencia"_s).toInt(), 0);
    }

    // An identifier repeats only among invoices no longer open, or on one not open itself.
    void identificadorRepetidoSoForaDasAbertas() {
        Banco b;
        b.fatura(u"pago1"_s, storage::codigo(StatusFatura::Pago));
        b.fatura(u"canc1"_s, storage::codigo(StatusFatura::Cancelado));
        b.fatura(u"aberta"_s, storage::codigo(StatusFatura::Pendente));
        FaturaDigitada f = b.digitada();
        for (const QString &id : {u"PAGO1"_s, u"canc1"_s}) {
            f.identificador = id;
            QVERIFY(casosFaturas::salvarFatura(b.conn, f).ok());
        }
        f.identificador = u"Aberta"_s;
        f.status = storage::codigo(StatusFatura::Cancelado);
        QVERIFY(casosFaturas::salvarFatura(b.conn, f).ok());
        // An open invoice saved again keeps its own identifier.
        f.idFatura = b.conn
                         .scalar(u"SELECT id_fatura FROM tbfaturas WHERE identificador = "
                                 "'aberta'"_s)
                         .toLongLong();
        f.identificador = u"aberta"_s;
        f.status = 0;
        QVERIFY(casosFaturas::salvarFatura(b.conn, f).ok());
    }

    // A key stored before keys were checked, of no type a bank looks up, never makes a code:
    // the key rule refuses it (the reader would call the code invalid), and no such invoice is
    // stored.
    void codigoQueOLeitorRecusaNaoEGuardado() {
        Banco b;
        FaturaDigitada f = b.digitada();
        f.idChave = b.novaChave(u"12345"_s, u"CPF"_s);
        const casosFaturas::FaturaSalva r = casosFaturas::salvarFatura(b.conn, f);
        QVERIFY2(r.recusa.contains(u"não é um CPF"_s), qPrintable(r.recusa));
        QCOMPARE(b.contar(), 0);
    }

    // All or nothing: the repetition refused by the database takes the invoice with it.
    void falhaNoMeioNaoGuardaNada() {
        Banco b;
        b.conn.exec(u"CREATE TRIGGER recusa BEFORE INSERT ON tbfaturas_recorrencia BEGIN "
                    "SELECT RAISE(ABORT, 'disco cheio'); END"_s);
        FaturaDigitada f = b.digitada();
        f.status = storage::codigo(StatusFatura::Pago);
        f.repetir = mensal::Recorrencia{5, {}, 0};
        const casosFaturas::FaturaSalva r = casosFaturas::salvarFatura(b.conn, f);
        // In Portuguese, the database's own words left for the log.
        QVERIFY2(r.recusa.contains(u"os dados não seguem as regras do banco de dados"_s),
                 qPrintable(r.recusa));
        QCOMPARE(b.contar(), 0);
        QCOMPARE(b.conn.scalar(u"SELECT count(*) FROM tbfaturas_pagamento"_s).toInt(), 0);
        // The connection is usable afterwards.
        f.repetir.reset();
        QVERIFY(casosFaturas::salvarFatura(b.conn, f).ok());
    }

    void mudarStatus() {
        Banco b;
        b.fatura(u"abc"_s, 0);
        const qlonglong id = b.conn.lastInsertRowId();
        QCOMPARE(casosFaturas::mudarStatus(b.conn, id, StatusFatura::Pago), QString());
        QCOMPARE(b.contar(u"status = 1"_s), 1);
        QCOMPARE(b.conn.scalar(u"SELECT count(*) FROM tbfaturas_pagamento"_s).toInt(), 1);

        // Reopened while another open invoice took its identifier: refused, still paid.
        b.fatura(u"ABC"_s, 0);
        const QString recusa = casosFaturas::mudarStatus(b.conn, id, StatusFatura::Pendente);
        QVERIFY2(recusa.contains(u"Já existe uma fatura em aberto"_s), qPrintable(recusa));
        QCOMPARE(b.contar(u"status = 1"_s), 1);
        QCOMPARE(casosFaturas::mudarStatus(b.conn, id, StatusFatura::Cancelado), QString());
        QCOMPARE(b.conn.scalar(u"SELECT count(*) FROM tbfaturas_pagamento"_s).toInt(), 0);

        QCOMPARE(casosFaturas::mudarStatus(b.conn, 999, StatusFatura::Pago),
                 u"Fatura não encontrada."_s);
    }
};

QTEST_GUILESS_MAIN(TestCasosFaturas)
#include "tst_casosfaturas.moc"
