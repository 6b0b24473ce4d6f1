// The receivables overview computed on a real database, against the same figures asked of
// the database in the plainest way, on a fixed day.

#include <QDate>
#include <QTest>

#include "faturafixture.h"
#include "invoices/classResumoFaturas.h"

using namespace Qt::StringLiterals;

class TestResumoFaturas : public QObject {
    Q_OBJECT

    std::unique_ptr<FaturaFixture> F;
    qlonglong FChave = 0;

    void fatura(const QVariant &status, const QVariant &vencimento, const QVariant &valor) {
        DadosFatura d;
        d.status = status;
        d.vencimento = vencimento;
        d.valor = valor;
        F->fatura(FChave, d);
    }

    // The sum in cents of the invoices the condition picks, asked of the database plainly.
    qint64 soma(const QString &condicao) const {
        return F->conexao()
            ->scalar(u"SELECT coalesce(sum(CAST(round(valor * 100) AS INTEGER)), 0) "
                     "FROM tbfaturas WHERE "_s +
                     condicao)
            .toLongLong();
    }

private slots:
    void init() {
        F = std::make_unique<FaturaFixture>();
        QVERIFY(F->valida());
        FChave = F->chaveExemplo();
    }
    void cleanup() { F.reset(); }

    void figurasContraOBanco();
    void recebidoPeloDiaDoPagamento();
    void semFaturas();
    void indiceCriado();
    void formatarValor_data();
    void formatarValor();
};

// Today is 15 January 2026: the chart runs from February 2025 to January 2026, across the
// turn of the year.
void TestResumoFaturas::figurasContraOBanco() {
    // Pending: due later, due today (not late yet), due yesterday and in the old year (late).
    fatura(0, u"2026-01-20 00:00:00"_s, 100.0);
    fatura(0, u"2026-01-15 00:00:00"_s, 50.25);
    fatura(0, u"2026-01-14 00:00:00"_s, 10.10);
    fatura(0, u"2025-12-31 00:00:00"_s, 7.77);
    fatura(0, QVariant(), 5.0); // no due date: due, never late
    fatura(0, u"2026-01-10 00:00:00"_s, QVariant());
    // Marked overdue by the user: late whatever its date, even a future one.
    fatura(2, u"2026-02-10 00:00:00"_s, 30.0);
    fatura(2, u"2025-11-05 00:00:00"_s, 12.34);
    // Paid: this month (its first and last day, any time of day), next month, last year.
    fatura(1, u"2026-01-01 00:00:00"_s, 200.0);
    fatura(1, u"2026-01-31 23:59:59"_s, 0.1);
    fatura(1, u"2026-01-31 00:00:00"_s, 0.2);
    fatura(1, u"2026-02-01 00:00:00"_s, 400.0);
    fatura(1, u"2025-12-15 00:00:00"_s, 80.0);
    fatura(1, u"2025-02-01 00:00:00"_s, 60.0);  // first month of the chart
    fatura(1, u"2025-01-31 00:00:00"_s, 999.0); // a day before it
    // Cancelled or of unknown status: nowhere.
    fatura(3, u"2026-01-10 00:00:00"_s, 999.0);
    fatura(3, u"2025-12-01 00:00:00"_s, 999.0);
    fatura(QVariant(), u"2026-01-10 00:00:00"_s, 999.0);
    fatura(7, u"2026-01-10 00:00:00"_s, 999.0);

    const QDate hoje(2026, 1, 15);
    const TResumo r = TResumoFaturas::Calcular(F->conexao(), hoje);
    QCOMPARE(r.hoje, hoje);

    QCOMPARE(r.aReceber, soma(u"status IN (0, 2)"_s));
    QCOMPARE(r.vencido,
             soma(u"status = 2 OR (status = 0 AND date(data_vencimento) < '2026-01-15')"_s));
    QCOMPARE(r.recebidoMes,
             soma(u"status = 1 AND strftime('%Y-%m', data_vencimento) = '2026-01'"_s));
    // The same by hand, so that the plain queries are not merely the class's own twice.
    QCOMPARE(r.aReceber, 10000 + 5025 + 1010 + 777 + 500 + 3000 + 1234);
    QCOMPARE(r.vencido, 1010 + 777 + 3000 + 1234);
    QCOMPARE(r.recebidoMes, 20000 + 10 + 20);

    // Twelve months up to today's, then the next three.
    QCOMPARE(r.meses.size(), 15);
    QCOMPARE(r.meses.constFirst().mes, QDate(2025, 2, 1));
    QCOMPARE(r.meses.at(11).mes, QDate(2026, 1, 1));
    QCOMPARE(r.meses.constLast().mes, QDate(2026, 4, 1));
    QCOMPARE(r.meses.at(12).aReceber, 3000); // February 2026, marked overdue
    QCOMPARE(r.meses.at(12).recebido, 40000);
    for (const TResumoMes &m : r.meses) {
        const QString mes = u"'"_s + m.mes.toString(u"yyyy-MM"_s) + u"'"_s;
        QCOMPARE(m.recebido, soma(u"status = 1 AND strftime('%Y-%m', data_vencimento) = "_s + mes));
        QCOMPARE(m.aReceber,
                 soma(u"status IN (0, 2) AND strftime('%Y-%m', data_vencimento) = "_s + mes));
    }
    QCOMPARE(r.meses.at(0).recebido, 6000);
    QCOMPARE(r.meses.at(9).aReceber, 1234);  // November 2025
    QCOMPARE(r.meses.at(10).recebido, 8000); // December 2025
    QCOMPARE(r.meses.at(10).aReceber, 777);
    QCOMPARE(r.meses.at(11).recebido, r.recebidoMes);
    QCOMPARE(r.meses.at(11).aReceber, 10000 + 5025 + 1010);
    QCOMPARE(TResumoFaturas::RotuloMes(r.meses.at(10).mes), u"dez/25"_s);
    QCOMPARE(TResumoFaturas::RotuloMes(r.meses.at(11).mes), u"jan/26"_s);
    QCOMPARE(TResumoFaturas::NomeMes(hoje), u"janeiro"_s);

    // The first day of the next month: yesterday's late invoice is still late, and this
    // month's received starts from nothing.
    const TResumo depois = TResumoFaturas::Calcular(F->conexao(), QDate(2026, 2, 1));
    QCOMPARE(depois.vencido, soma(u"status = 2 OR (status = 0 AND data_vencimento IS NOT NULL "
                                  "AND date(data_vencimento) < '2026-02-01')"_s));
    QCOMPARE(depois.recebidoMes, 40000);
    QCOMPARE(depois.meses.constFirst().mes, QDate(2025, 3, 1));
}

// Received counts by the day the invoice was paid; an invoice paid before those days were kept
// counts by its due date.
void TestResumoFaturas::recebidoPeloDiaDoPagamento() {
    const auto paga = [&](const QString &vencimento, double valor, const QString &pagamento) {
        fatura(1, vencimento, valor);
        if (!pagamento.isEmpty())
            F->conexao()->scalar(u"INSERT INTO tbfaturas_pagamento (id_fatura, data_pagamento) "
                                 "VALUES (?1, ?2)"_s,
                                 {F->conexao()->lastInsertRowId(), pagamento});
    };
    paga(u"2026-01-10 00:00:00"_s, 100.0, u"2025-12-20 00:00:00"_s); // early: December
    paga(u"2025-11-30 00:00:00"_s, 20.0, u"2025-12-01 09:30:00"_s);  // late: December
    paga(u"2025-12-05 00:00:00"_s, 3.0, QString());                  // no day kept: December
    paga(u"2025-12-15 00:00:00"_s, 4.0, u"2026-01-02 00:00:00"_s);   // late: January
    fatura(0, u"2026-03-10 00:00:00"_s, 50.0);                       // due in a coming month

    const TResumo r = TResumoFaturas::Calcular(F->conexao(), QDate(2026, 1, 15));
    QCOMPARE(r.meses.at(10).mes, QDate(2025, 12, 1));
    QCOMPARE(r.meses.at(10).recebido, 10000 + 2000 + 300);
    QCOMPARE(r.meses.at(9).recebido, 0); // November
    QCOMPARE(r.recebidoMes, 400);
    QCOMPARE(r.meses.at(11).recebido, 400);
    QCOMPARE(r.meses.at(13).mes, QDate(2026, 3, 1));
    QCOMPARE(r.meses.at(13).aReceber, 5000);

    // A paid invoice put back to pending loses its day; paid again by hand, it is dated today.
    F->conexao()->scalar(u"UPDATE tbfaturas SET status = 0 WHERE valor = 100"_s);
    QCOMPARE(F->conexao()->scalar(u"SELECT count(*) FROM tbfaturas_pagamento"_s).toInt(), 2);
    F->conexao()->scalar(u"UPDATE tbfaturas SET status = 1 WHERE valor = 100"_s);
    QCOMPARE(F->conexao()
                 ->scalar(u"SELECT substr(p.data_pagamento, 1, 10) FROM tbfaturas_pagamento p "
                          "JOIN tbfaturas f USING (id_fatura) WHERE f.valor = 100"_s)
                 .toString(),
             QDate::currentDate().toString(u"yyyy-MM-dd"_s));
}

void TestResumoFaturas::semFaturas() {
    const TResumo r = TResumoFaturas::Calcular(F->conexao(), QDate(2025, 3, 31));
    QCOMPARE(r.aReceber, 0);
    QCOMPARE(r.vencido, 0);
    QCOMPARE(r.recebidoMes, 0);
    QCOMPARE(r.meses.size(), 15);
    QCOMPARE(r.meses.constFirst().mes, QDate(2024, 4, 1));
    for (const TResumoMes &m : r.meses) {
        QCOMPARE(m.recebido, 0);
        QCOMPARE(m.aReceber, 0);
    }
}

// The data module keeps the index the overview reads instead of the table.
void TestResumoFaturas::indiceCriado() {
    QCOMPARE(F->conexao()
                 ->scalar(u"SELECT sql FROM sqlite_master WHERE type = 'index' AND name = "
                          "'idx_tbfaturas_status_vencimento'"_s)
                 .toString(),
             u"CREATE INDEX idx_tbfaturas_status_vencimento ON tbfaturas "
             "(status, data_vencimento, valor)"_s);
}

void TestResumoFaturas::formatarValor_data() {
    QTest::addColumn<qint64>("centavos");
    QTest::addColumn<QString>("texto");
    QTest::newRow("zero") << qint64(0) << u"R$ 0,00"_s;
    QTest::newRow("centavos") << qint64(5) << u"R$ 0,05"_s;
    QTest::newRow("milhar") << qint64(123450) << u"R$ 1.234,50"_s;
    QTest::newRow("milhões") << qint64(123456789012) << u"R$ 1.234.567.890,12"_s;
    QTest::newRow("negativo") << qint64(-300) << u"-R$ 3,00"_s;
}

void TestResumoFaturas::formatarValor() {
    QFETCH(qint64, centavos);
    QFETCH(QString, texto);
    QCOMPARE(TResumoFaturas::FormatarValor(centavos), texto);
}

QTEST_MAIN(TestResumoFaturas)
#include "tst_resumofaturas.moc"
