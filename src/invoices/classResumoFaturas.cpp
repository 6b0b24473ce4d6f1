#include "invoices/classResumoFaturas.h"

#include <QLocale>

#include <array>
#include <cstdlib>
#include <stdexcept>

#include "db/Connection.h"
#include "db/DataSet.h"

using namespace Qt::StringLiterals;

namespace {

// An invoice's amount in whole cents. The index on (status, data_vencimento, valor) that the
// data module keeps answers every query below without reading the table's rows.
const QString kCentavos = u"CAST(round(valor * 100) AS INTEGER)"_s;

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
    const QDate primeiroMes = mesAtual.addMonths(-11);
    const QDate depoisDoFim = mesAtual.addMonths(1);
    for (QDate m = primeiroMes; m < depoisDoFim; m = m.addMonths(1))
        r.meses.append(TResumoMes{m, 0, 0});

    // Everything still to be received, and the part of it that is late: marked overdue by the
    // user, or pending past its due date (as the list draws it in red).
    db::DataSet abertas(Conexao);
    abertas.setSql(u"SELECT coalesce(sum(%1), 0) AS a_receber, "
                   "coalesce(sum(CASE WHEN status = 2 OR data_vencimento < :hoje THEN %1 END), 0) "
                   "AS vencido FROM tbfaturas WHERE status IN (0, 2)"_s.arg(kCentavos));
    abertas.setParam(u"hoje"_s, diaArmazenado(hoje));
    abertas.open();
    r.aReceber = abertas.asInteger(u"a_receber"_s);
    r.vencido = abertas.asInteger(u"vencido"_s);

    // Received and still due, by month of the due date, over the chart's twelve months.
    db::DataSet meses(Conexao);
    meses.setSql(u"SELECT substr(data_vencimento, 1, 7) AS mes, status = 1 AS pago, "
                 "sum(%1) AS total FROM tbfaturas "
                 "WHERE status IN (0, 1, 2) AND data_vencimento >= :inicio "
                 "AND data_vencimento < :fim GROUP BY mes, pago"_s.arg(kCentavos));
    meses.setParam(u"inicio"_s, diaArmazenado(primeiroMes));
    meses.setParam(u"fim"_s, diaArmazenado(depoisDoFim));
    meses.open();
    for (meses.first(); !meses.eof(); meses.next()) {
        const QDate mes = QDate::fromString(meses.asString(u"mes"_s) + u"-01"_s, u"yyyy-MM-dd"_s);
        if (!mes.isValid())
            continue;
        const int i = (mes.year() - primeiroMes.year()) * 12 + mes.month() - primeiroMes.month();
        if (i < 0 || i >= r.meses.size())
            continue;
        const qint64 total = meses.asInteger(u"total"_s);
        if (meses.asInteger(u"pago"_s) != 0)
            r.meses[i].recebido += total;
        else
            r.meses[i].aReceber += total;
    }
    r.recebidoMes = r.meses.constLast().recebido;
    return r;
}

QString TResumoFaturas::FormatarValor(qint64 centavos) {
    static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    // Whole reais with the thousands dot, then the cents: exact for any sum, unlike a double.
    const qint64 absoluto = centavos < 0 ? -centavos : centavos;
    const QString reais = brasil.toString(absoluto / 100);
    const QString texto = u"R$ "_s + reais + u',' + u"%1"_s.arg(absoluto % 100, 2, 10, QChar(u'0'));
    return centavos < 0 ? u'-' + texto : texto;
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
