#include "invoices/FaturasMensais.h"

#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/Error.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace mensal {

namespace {

const QString kFormatoDia = QStringLiteral("yyyy-MM-dd");

QDate diaGuardado(const QVariant &v) {
    return QDate::fromString(v.toString().left(10), kFormatoDia);
}

QString guardarDia(const QDate &d) {
    return d.toString(kFormatoDia) + QStringLiteral(" 00:00:00");
}

int mesesEntre(const QDate &de, const QDate &ate) {
    return (ate.year() - de.year()) * 12 + (ate.month() - de.month());
}

QDate inicioDoMes(const QDate &d) {
    return QDate(d.year(), d.month(), 1);
}

// Rows of a query, each as its values in column order.
QList<QVariantList> linhas(db::Connection &banco, const QString &sql,
                           const QList<std::pair<QString, QVariant>> &params = {}) {
    db::DataSet ds(&banco);
    ds.setSql(sql);
    for (const auto &[nome, valor] : params)
        ds.setParam(nome, valor);
    ds.open();
    QList<QVariantList> r;
    for (int i = 0; i < ds.recordCount(); ++i) {
        QVariantList l;
        for (int c = 0; c < ds.fieldCount(); ++c)
            l << ds.valueAt(i, c);
        r << l;
    }
    return r;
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
    base.remove(mesNoFim);
    if (base.isEmpty())
        base = QStringLiteral("Mensalidade");
    return base + u' ' + textoMes(mes);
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
    if (r.meses > 0 && depois >= r.meses)
        return false;
    if (r.ate.isValid() && vencimentoNoMes(r.dia, mes) > r.ate)
        return false;
    return true;
}

QString proximoIdentificador(db::Connection &banco) {
    // The sequence keeps the highest number ever given, deleted invoices included; the largest
    // number present covers a table whose sequence row is missing.
    const bool temSequencia =
        banco
            .scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                   "AND name = 'sqlite_sequence'"))
            .toLongLong() > 0;
    const QString sql =
        temSequencia
            ? QStringLiteral("SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name = "
                             "'tbfaturas'), 0), coalesce((SELECT MAX(id_fatura) FROM tbfaturas), "
                             "0))")
            : QStringLiteral("SELECT coalesce(MAX(id_fatura), 0) FROM tbfaturas");
    const qlonglong maior = banco.scalar(sql).toLongLong();
    const qlonglong n = maior > 0 ? maior + 10000 : 10000;
    return QString::number(n, 36);
}

Marcacao lerRecorrencia(db::Connection &banco, qlonglong idFatura) {
    const auto r = linhas(banco,
                          QStringLiteral("SELECT dia, ate, meses FROM tbfaturas_recorrencia "
                                         "WHERE id_fatura = :id"),
                          {{QStringLiteral("id"), idFatura}});
    Marcacao m;
    if (r.isEmpty())
        return m;
    m.marcada = true;
    m.regra.dia = r[0][0].toInt();
    m.regra.ate = diaGuardado(r[0][1]);
    m.regra.meses = r[0][2].toInt();
    return m;
}

void marcarRecorrencia(db::Connection &banco, qlonglong idFatura, const Recorrencia &r) {
    banco.exec(QStringLiteral("SAVEPOINT marcar_recorrencia"));
    try {
        banco.scalar(QStringLiteral("INSERT OR REPLACE INTO tbfaturas_recorrencia (id_fatura, "
                                    "dia, ate, meses) VALUES (?1, ?2, ?3, ?4)"),
                     {idFatura, std::clamp(r.dia, 1, 31),
                      r.ate.isValid() ? QVariant(guardarDia(r.ate)) : QVariant(),
                      r.meses > 0 ? QVariant(r.meses) : QVariant()});
        // The invoice is its own month's: that month is never issued again.
        banco.scalar(QStringLiteral("INSERT OR IGNORE INTO tbfaturas_mes_gerado (id_modelo, mes, "
                                    "id_fatura) SELECT id_fatura, substr(data_vencimento, 1, 7), "
                                    "id_fatura FROM tbfaturas WHERE id_fatura = ?1 AND "
                                    "data_vencimento IS NOT NULL"),
                     {idFatura});
        banco.exec(QStringLiteral("RELEASE marcar_recorrencia"));
    } catch (...) {
        banco.exec(QStringLiteral("ROLLBACK TO marcar_recorrencia; RELEASE marcar_recorrencia"));
        throw;
    }
}

void desmarcarRecorrencia(db::Connection &banco, qlonglong idFatura) {
    banco.scalar(QStringLiteral("DELETE FROM tbfaturas_recorrencia WHERE id_fatura = ?1"),
                 {idFatura});
}

QList<FaturaDoMes> faturasDoMes(db::Connection &banco, const QDate &hoje) {
    const auto r = linhas(
        banco,
        QStringLiteral("SELECT r.id_fatura, r.dia, r.ate, r.meses, f.data_vencimento, "
                       "(SELECT max(g.mes) FROM tbfaturas_mes_gerado g WHERE g.id_modelo = "
                       "r.id_fatura), f.id_chave, f.nome_cliente, f.email, f.telefone, "
                       "f.descricao_fatura, f.valor, (SELECT count(*) FROM tbfaturas_mes_gerado g "
                       "WHERE g.id_modelo = r.id_fatura AND g.mes = :mes) "
                       "FROM tbfaturas_recorrencia r JOIN tbfaturas f ON f.id_fatura = r.id_fatura "
                       "ORDER BY r.id_fatura"),
        {{QStringLiteral("mes"), chaveMes(hoje)}});
    QList<FaturaDoMes> lista;
    for (const QVariantList &l : r) {
        Recorrencia regra;
        regra.dia = l[1].toInt();
        regra.ate = diaGuardado(l[2]);
        regra.meses = l[3].toInt();
        const QDate primeiro = diaGuardado(l[4]);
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
        f.vencimento = vencimentoNoMes(regra.dia, hoje);
        lista << f;
    }
    return lista;
}

QList<qlonglong> gerarFaturasDoMes(db::Connection &banco, const QDate &hoje) {
    // Written at once so that no other program on the same file plans the same month between
    // reading and writing; the record of issued months, unique by model and month, is the last
    // word either way.
    banco.exec(QStringLiteral("BEGIN IMMEDIATE"));
    QList<qlonglong> novas;
    try {
        const QString mes = chaveMes(hoje);
        for (const FaturaDoMes &f : faturasDoMes(banco, hoje)) {
            banco.scalar(QStringLiteral("INSERT OR IGNORE INTO tbfaturas_mes_gerado (id_modelo, "
                                        "mes) VALUES (?1, ?2)"),
                         {f.idModelo, mes});
            if (banco.changes() == 0)
                continue;
            banco.scalar(
                QStringLiteral("INSERT INTO tbfaturas (id_chave, nome_cliente, email, telefone, "
                               "descricao_fatura, identificador, data_emissao, data_vencimento, "
                               "status, valor) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 0, ?9)"),
                {f.idChave, f.cliente, f.email, f.telefone, f.descricao,
                 proximoIdentificador(banco), guardarDia(hoje), guardarDia(f.vencimento), f.valor});
            const qlonglong id = banco.lastInsertRowId();
            banco.scalar(QStringLiteral("UPDATE tbfaturas_mes_gerado SET id_fatura = ?1 WHERE "
                                        "id_modelo = ?2 AND mes = ?3"),
                         {id, f.idModelo, mes});
            novas << id;
        }
        banco.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            banco.exec(QStringLiteral("ROLLBACK"));
        } catch (const db::Error &) {
        }
        throw;
    }
    return novas;
}

} // namespace mensal
