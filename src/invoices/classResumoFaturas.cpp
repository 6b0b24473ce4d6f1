#include "invoices/classResumoFaturas.h"

#include <QLocale>

#include <array>
#include <cstdlib>
#include <stdexcept>

#include "db/Connection.h"
#include "db/DataSet.h"
#include "pix/MontarPayload.h"

using namespace Qt::StringLiterals;

namespace {

// The sum of the amounts in whole cents. Each amount is rounded to the cent before it is
// added, so the partial sums are whole numbers, which doubles add exactly; the index on
// (status, data_vencimento, valor) that the data module keeps answers every query below
// without reading the table's rows.
const QString kSomaCentavos = u"coalesce(CAST(sum(round(valor * 100)) AS INTEGER), 0)"_s;
const QString kSomaCentavosSe =
    u"coalesce(CAST(sum(CASE WHEN %1 THEN round(valor * 100) END) AS INTEGER), 0)"_s;

// Due dates are stored as "yyyy-MM-dd HH:mm:ss" text, which sorts by time: a day compared as
// "yyyy-MM-dd" text bounds them whatever time of day they hold.
QString diaArmazenado(const QDate &d) {
    return d.toString(u"yyyy-MM-dd"_s);
}

const std::array<const char16_t *, 12> kMeses = {
    u"janeiro", u"fevereiro", u"março",    u"abril",   u"maio",     u"junho",
    u"julho",   u"agosto",    u"setembro", u"outubro", u"novembro", u"dezembro"};
const std::array<const char16_t *, 12> kMesesCurtos = {
    u"jan", u"fev", u"mar", u"abr", u"mai", u"jun", u"jul", u"ago", u"set", u"out", u"nov", u"dez"};

} // namespace

TResumo TResumoFaturas::Calcular(db::Connection *Conexao, const QDate &hoje) {
    if (!Conexao || !Conexao->isOpen())
        throw std::runtime_error("O banco de dados não está aberto.");
    if (!hoje.isValid())
        throw std::runtime_error("Data inválida para o resumo das faturas.");

    TResumo r;
    r.hoje = hoje;
    const QDate mesAtual(hoje.year(), hoje.month(), 1);
    const QDate primeiroMes = mesAtual.addMonths(-(kMesesPassados - 1));
    const int totalMeses = kMesesPassados + kMesesFuturos;
    for (int i = 0; i < totalMeses; ++i)
        r.meses.append(TResumoMes{primeiroMes.addMonths(i), 0, 0});

    // Everything still to be received, and the part of it that is late: marked overdue by the
    // user, or pending past its due date (as the list draws it in red).
    db::DataSet abertas(Conexao);
    abertas.setSql(
        u"SELECT %1 AS a_receber, %2 AS vencido FROM tbfaturas WHERE status IN (0, 2)"_s.arg(
            kSomaCentavos, kSomaCentavosSe.arg(u"status = 2 OR data_vencimento < :hoje"_s)));
    abertas.setParam(u"hoje"_s, diaArmazenado(hoje));
    abertas.open();
    r.aReceber = abertas.asInteger(u"a_receber"_s);
    r.vencido = abertas.asInteger(u"vencido"_s);

    // Still due, by month of the due date, over the chart's months (the coming ones too). One
    // range of the index per month: grouping the rows by month instead would sort them all
    // first, several times slower.
    db::DataSet meses(Conexao);
    meses.setSql(u"WITH RECURSIVE meses(i, inicio) AS (SELECT 0, :inicio UNION ALL "
                 "SELECT i + 1, date(inicio, '+1 month') FROM meses WHERE i < :ultimo) "
                 "SELECT i, "
                 "(SELECT %1 FROM tbfaturas WHERE status IN (0, 2) AND data_vencimento >= inicio "
                 "AND data_vencimento < date(inicio, '+1 month')) AS a_receber "
                 "FROM meses"_s.arg(kSomaCentavos));
    meses.setParam(u"inicio"_s, diaArmazenado(primeiroMes));
    meses.setParam(u"ultimo"_s, totalMeses - 1);
    meses.open();
    for (meses.first(); !meses.eof(); meses.next()) {
        const qlonglong i = meses.asInteger(u"i"_s);
        if (i < 0 || i >= r.meses.size())
            continue;
        r.meses[int(i)].aReceber = meses.asInteger(u"a_receber"_s);
    }

    // Received, by month of the day it was paid; an invoice paid before payment days were
    // kept counts by its due date. Only paid invoices are read, a small part of the table.
    // A database where the table of payment days could not be made counts by due date only.
    const bool comDias = Conexao
                             ->scalar(u"SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                      "AND name = 'tbfaturas_pagamento'"_s)
                             .toLongLong() > 0;
    const QString pagas =
        comDias ? u"SELECT f.valor AS valor, coalesce(p.data_pagamento, f.data_vencimento) AS "
                  "quando FROM tbfaturas f LEFT JOIN tbfaturas_pagamento p ON p.id_fatura = "
                  "f.id_fatura WHERE f.status = 1"_s
                : u"SELECT valor, data_vencimento AS quando FROM tbfaturas WHERE status = 1"_s;
    db::DataSet recebidas(Conexao);
    recebidas.setSql(
        u"SELECT substr(quando, 1, 7) AS mes, %1 AS recebido FROM (%2) "
        "WHERE quando >= :inicio AND quando < :fim GROUP BY mes"_s.arg(kSomaCentavos, pagas));
    recebidas.setParam(u"inicio"_s, diaArmazenado(primeiroMes));
    recebidas.setParam(u"fim"_s, diaArmazenado(primeiroMes.addMonths(totalMeses)));
    recebidas.open();
    for (recebidas.first(); !recebidas.eof(); recebidas.next()) {
        const QDate mes =
            QDate::fromString(recebidas.asString(u"mes"_s) + u"-01"_s, u"yyyy-MM-dd"_s);
        for (TResumoMes &m : r.meses) {
            if (m.mes == mes)
                m.recebido = recebidas.asInteger(u"recebido"_s);
        }
    }
    r.recebidoMes = r.meses.at(kMesesPassados - 1).recebido;
    return r;
}

QString TResumoFaturas::FormatarValor(qint64 centavos) {
    return pix::formatarReais(centavos);
}

QString TResumoFaturas::NomeMes(const QDate &data) {
    if (!data.isValid())
        return QString();
    return QString::fromUtf16(kMeses[size_t(data.month() - 1)]);
}

QString TResumoFaturas::RotuloMes(const QDate &data) {
    if (!data.isValid())
        return QString();
    return QString::fromUtf16(kMesesCurtos[size_t(data.month() - 1)]) + u'/' +
           u"%1"_s.arg(data.year() % 100, 2, 10, QChar(u'0'));
}
