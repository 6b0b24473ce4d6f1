/*
 * Decides which repeating invoices owe a copy in the current month and stores those copies.
 * marcarRecorrencia writes an invoice's rule and lerRecorrencia reads it back; gerarFaturasDoMes
 * issues what faturasDoMes plans, with mesDevido judging the month and the small date and text
 * helpers filling in the copy. In a rule, an invalid date or a zero count of months means no such
 * limit. The state that prevents a second copy is the database's record of issued months, so a
 * month is reserved there before its invoice is inserted.
 */
#include "invoices/FaturasMensais.h"

#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/Error.h"
#include "storage/Repositorios.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace mensal {

namespace {

const QString kFormatoDia = QStringLiteral("yyyy-MM-dd");

// Cuts off the time that guardarDia adds. An empty value gives an invalid date, which the callers
// read as "none".
QDate diaGuardado(const QVariant &v) {
    return QDate::fromString(v.toString().left(10), kFormatoDia);
}

QString guardarDia(const QDate &d) {
    return d.toString(kFormatoDia) + QStringLiteral(" 00:00:00");
}

// Counts calendar months and ignores the days: from 2026-11-30 to 2027-01-01 is 12 + (1 - 11) = 2.
// Negative when `ate` lies in an earlier month.
int mesesEntre(const QDate &de, const QDate &ate) {
    return (ate.year() - de.year()) * 12 + (ate.month() - de.month());
}

QDate inicioDoMes(const QDate &d) {
    return QDate(d.year(), d.month(), 1);
}

} // namespace

QString nomeMes(int mes) {
    static const QStringList nomes{
        QStringLiteral("janeiro"), QStringLiteral("fevereiro"), QStringLiteral("março"),
        QStringLiteral("abril"),   QStringLiteral("maio"),      QStringLiteral("junho"),
        QStringLiteral("julho"),   QStringLiteral("agosto"),    QStringLiteral("setembro"),
        QStringLiteral("outubro"), QStringLiteral("novembro"),  QStringLiteral("dezembro")};
    return mes >= 1 && mes <= 12 ? nomes.at(mes - 1) : QString();
}

QString textoMes(const QDate &mes) {
    return nomeMes(mes.month()) + u'/' + QString::number(mes.year());
}

QString chaveMes(const QDate &mes) {
    return mes.toString(QStringLiteral("yyyy-MM"));
}

QDate vencimentoNoMes(int dia, const QDate &mes) {
    const QDate primeiro = inicioDoMes(mes);
    return QDate(mes.year(), mes.month(), std::clamp(dia, 1, primeiro.daysInMonth()));
}

QString descricaoDoMes(const QString &modelo, const QDate &mes) {
    // A month the model's text ends with ("Mensalidade outubro/2026") is that month's, not
    // part of what is charged: the new month takes its place.
    static const QRegularExpression mesNoFim(
        QStringLiteral("\\s*\\b(janeiro|fevereiro|março|abril|maio|junho|julho|agosto|setembro|"
                       "outubro|novembro|dezembro)/\\d{4}\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    QString base = modelo.trimmed();
    // The pattern also takes the spaces before the month, so the new one follows a single space. A
    // text that was only "outubro/2026" is left empty and falls back to "Mensalidade".
    base.remove(mesNoFim);
    if (base.isEmpty())
        base = QStringLiteral("Mensalidade");
    return base + u' ' + textoMes(mes);
}

// With day 5 and issue on 2026-12-10, December 5 has passed, so the due date is 2027-01-05. The
// day is clamped again for the next month: day 30 issued on 2026-01-31 falls on 2026-02-28.
QDate vencimentoDoMes(int dia, const QDate &emissao) {
    const QDate noMes = vencimentoNoMes(dia, emissao);
    return noMes >= emissao ? noMes : vencimentoNoMes(dia, emissao.addMonths(1));
}

bool mesDevido(const Recorrencia &r, const QDate &primeiro, const QDate &ultimoEmitido,
               const QDate &mes) {
    if (!primeiro.isValid() || !mes.isValid())
        return false;
    const int depois = mesesEntre(primeiro, mes);
    if (depois <= 0)
        return false;
    if (ultimoEmitido.isValid() && mesesEntre(ultimoEmitido, mes) <= 0)
        return false;
    // The invoice's own month counts as the first: with `meses` 3 and a start in October, November
    // (1) and December (2) are due and January (3) is not.
    if (r.meses > 0 && depois >= r.meses)
        return false;
    // Compared after clamping, so day 31 with a limit of 2026-11-30 still includes November.
    if (r.ate.isValid() && vencimentoNoMes(r.dia, mes) > r.ate)
        return false;
    return true;
}

QString proximoIdentificador(db::Connection &banco) {
    // Deleted invoices' numbers are never given again.
    const qlonglong maior = storage::RepositorioFaturas(banco).maiorNumeroJaDado();
    // With no number given yet the result is 10000, written "7ps"; after invoice 1 it is 10001,
    // "7pt".
    const qlonglong n = maior > 0 ? maior + 10000 : 10000;
    return QString::number(n, 36);
}

Marcacao lerRecorrencia(db::Connection &banco, qlonglong idFatura) {
    const std::optional<QVariantList> r = storage::RepositorioFaturas(banco).recorrencia(idFatura);
    Marcacao m;
    if (!r)
        return m;
    m.marcada = true;
    m.regra.dia = r->at(0).toInt();
    m.regra.ate = diaGuardado(r->at(1));
    m.regra.meses = r->at(2).toInt();
    return m;
}

void marcarRecorrencia(db::Connection &banco, qlonglong idFatura, const Recorrencia &r) {
    storage::RepositorioFaturas faturas(banco);
    db::Transaction unidade(banco);
    // A limit that does not apply is stored as null, which lerRecorrencia reads back as an invalid
    // date or 0.
    faturas.gravarRecorrencia(idFatura, std::clamp(r.dia, 1, 31),
                              r.ate.isValid() ? QVariant(guardarDia(r.ate)) : QVariant(),
                              r.meses > 0 ? QVariant(r.meses) : QVariant());
    // The invoice is its own month's: that month is never issued again.
    faturas.marcarMesDoModelo(idFatura);
    unidade.commit();
}

void desmarcarRecorrencia(db::Connection &banco, qlonglong idFatura) {
    storage::RepositorioFaturas(banco).apagarRecorrencia(idFatura);
}

QList<FaturaDoMes> faturasDoMes(db::Connection &banco, const QDate &hoje) {
    const auto r = storage::RepositorioFaturas(banco).modelosMensais(chaveMes(hoje));
    QList<FaturaDoMes> lista;
    for (const QVariantList &l : r) {
        Recorrencia regra;
        regra.dia = l[1].toInt();
        regra.ate = diaGuardado(l[2]);
        regra.meses = l[3].toInt();
        const QDate primeiro = diaGuardado(l[4]);
        // The record keeps only year and month, so a first day is added to parse it. With no month
        // issued the text is just "-01", which gives the invalid date mesDevido expects.
        const QDate ultimo =
            QDate::fromString(l[5].toString() + QStringLiteral("-01"), kFormatoDia);
        if (l[12].toLongLong() > 0 || !mesDevido(regra, primeiro, ultimo, hoje))
            continue;
        FaturaDoMes f;
        f.idModelo = l[0].toLongLong();
        f.idChave = l[6].toLongLong();
        f.cliente = l[7].toString();
        f.email = l[8].toString();
        f.telefone = l[9].toString();
        f.descricao = descricaoDoMes(l[10].toString(), hoje);
        f.valor = l[11].toDouble();
        f.vencimento = vencimentoDoMes(regra.dia, hoje);
        lista << f;
    }
    return lista;
}

QList<qlonglong> gerarFaturasDoMes(db::Connection &banco, const QDate &hoje) {
    // Written at once so that no other program on the same file plans the same month between
    // reading and writing; the record of issued months, unique by model and month, is the last
    // word either way.
    storage::RepositorioFaturas faturas(banco);
    db::Transaction unidade(banco);
    QList<qlonglong> novas;
    const QString mes = chaveMes(hoje);
    for (const FaturaDoMes &f : faturasDoMes(banco, hoje)) {
        // Reserving comes before the insert: a refused reservation means the month is already
        // recorded, and no invoice is stored for it.
        if (!faturas.reservarMes(f.idModelo, mes))
            continue;
        // The identifier is asked for anew for each copy, since it derives from the highest number
        // given so far.
        const qlonglong id = faturas.inserirPendente(
            f.idChave, f.cliente, f.email, f.telefone, f.descricao, proximoIdentificador(banco),
            guardarDia(hoje), guardarDia(f.vencimento), f.valor);
        // The reservation was made before the invoice had a number; this ties the two together.
        faturas.ligarMes(f.idModelo, mes, id);
        novas << id;
    }
    unidade.commit();
    return novas;
}

} // namespace mensal
