#include "invoices/classResumoFaturas.h"

#include <QLocale>

#include <array>
#include <cstdlib>
#include <stdexcept>

#include "db/Connection.h"
#include "pix/MontarPayload.h"
#include "storage/Repositorios.h"

using namespace Qt::StringLiterals;

namespace {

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
    storage::RepositorioFaturas faturas(*Conexao);
    const storage::RepositorioFaturas::EmAberto abertas =
        faturas.somasEmAberto(diaArmazenado(hoje));
    r.aReceber = abertas.aReceber;
    r.vencido = abertas.vencido;

    // Still due, by month of the due date, over the chart's months (the coming ones too).
    const QList<qint64> porMes = faturas.aReceberPorMes(diaArmazenado(primeiroMes), totalMeses);
    for (int i = 0; i < porMes.size() && i < r.meses.size(); ++i)
        r.meses[i].aReceber = porMes.at(i);

    // Received, by month of the day it was paid; an invoice paid before payment days were
    // kept counts by its due date.
    const auto recebidas = faturas.recebidoPorMes(diaArmazenado(primeiroMes),
                                                  diaArmazenado(primeiroMes.addMonths(totalMeses)));
    for (const auto &[chaveMes, recebido] : recebidas) {
        const QDate mes = QDate::fromString(chaveMes + u"-01"_s, u"yyyy-MM-dd"_s);
        for (TResumoMes &m : r.meses) {
            if (m.mes == mes)
                m.recebido = recebido;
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
