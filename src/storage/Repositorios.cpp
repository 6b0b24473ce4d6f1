/*
 * Runs the SQL for invoices, their payment days and monthly repetition, and for keys. Writes go
 * through FBanco.scalar with bound values; several then read changes() or lastInsertRowId() from
 * the same connection, so no other statement may come between the two. Reads fill a DataSet the
 * caller passes in, return lists, or come back as a single value. Triggers on tbfaturas also write
 * payment days when status is updated, which makes the order of a status change and an explicit
 * payment day matter.
 */
#include "storage/Repositorios.h"

#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/SqlText.h"
#include "storage/Linhas.h"
#include "storage/StatusFatura.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace storage {

namespace {

// The codes are program constants placed in the SQL text with arg. The payment triggers in
// Esquema.cpp compare status with the literal 1, so kPago has to match it for marcarPaga to record
// a day.
constexpr int kPendente = codigo(StatusFatura::Pendente);
constexpr int kPago = codigo(StatusFatura::Pago);
constexpr int kVencido = codigo(StatusFatura::Vencido);
constexpr int kCancelado = codigo(StatusFatura::Cancelado);

// The sum of the amounts in whole cents. Each amount is rounded to the cent before it is
// added, so the partial sums are whole numbers, which doubles add exactly.
const QString &somaCentavos() {
    // Amounts of 10.10 and 0.25 give 1010 + 25 = 1035. A sum over no rows is NULL in SQL, which
    // coalesce turns into 0.
    static const QString s = u"coalesce(CAST(sum(round(valor * 100)) AS INTEGER), 0)"_s;
    return s;
}

// The CASE has no ELSE, so a row that fails the condition yields NULL and sum skips it. The
// condition is pasted in as SQL text and must come from the program, with its own values already
// filled in or bound by name.
QString somaCentavosSe(const QString &condicao) {
    return u"coalesce(CAST(sum(CASE WHEN %1 THEN round(valor * 100) END) AS INTEGER), 0)"_s.arg(
        condicao);
}

// Pending or overdue: what is still to be received.
QString emAberto() {
    // status stands bare here so that SQLite can seek on it as the leading column of the summary
    // index; wrapped in a function it could not.
    return u"status IN (%1, %2)"_s.arg(kPendente).arg(kVencido);
}

// Asked before a query names a table that may be absent, because SQLite rejects the whole
// statement when it is prepared, even if the table sits in a branch that would yield nothing.
bool existeTabela(db::Connection &banco, const QString &nome) {
    return banco
               .scalar(u"SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1"_s,
                       {nome})
               .toLongLong() > 0;
}

using detail::linhas;

// The statement passed in has to use the parameter :id.
void abrir(db::DataSet &ds, const QString &sql, qlonglong idFatura) {
    ds.setSql(sql);
    ds.setParam(u"id"_s, idFatura);
    ds.open();
}

} // namespace

qlonglong RepositorioFaturas::maiorNumeroJaDado() {
    // The sequence keeps the highest number ever given, deleted invoices included; the largest
    // number present covers a table whose sequence row is missing.
    const QString sql =
        existeTabela(FBanco, u"sqlite_sequence"_s)
            ? u"SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'tbfaturas'), "
              "0), coalesce((SELECT MAX(id_fatura) FROM tbfaturas), 0))"_s
            : u"SELECT coalesce(MAX(id_fatura), 0) FROM tbfaturas"_s;
    return FBanco.scalar(sql).toLongLong();
}

void RepositorioFaturas::abrirComChave(db::DataSet &ds, qlonglong idFatura) {
    abrir(ds,
          u"SELECT f.*, c.chave, c.tipo, c.nome AS nome_chave, c.cidade FROM tbfaturas f "
          "LEFT JOIN tbchaves c ON c.id_chave = f.id_chave WHERE f.id_fatura = :id"_s,
          idFatura);
}

void RepositorioFaturas::abrirPagamentoComChave(db::DataSet &ds, qlonglong idFatura) {
    abrir(ds,
          u"SELECT f.valor, f.identificador, c.chave, c.tipo, c.nome AS nome_chave, c.cidade "
          "FROM tbfaturas f JOIN tbchaves c ON f.id_chave = c.id_chave "
          "WHERE f.id_fatura = :id"_s,
          idFatura);
}

void RepositorioFaturas::abrirEmAberto(db::DataSet &ds) {
    // Without coalesce, a NULL status would make NOT IN yield NULL and the invoice would vanish
    // from the list.
    ds.setSql(
        u"SELECT id_fatura, identificador, nome_cliente, valor, data_vencimento FROM tbfaturas "
        "WHERE coalesce(status, %1) NOT IN (%2, %3) ORDER BY id_fatura"_s.arg(kPendente)
            .arg(kPago)
            .arg(kCancelado));
    ds.open();
}

bool RepositorioFaturas::marcarPaga(qlonglong idFatura) {
    // The test for an open invoice sits in the UPDATE itself, so nothing can change the status
    // between check and write. A second call for the same invoice matches no row and returns
    // false.
    FBanco.scalar(u"UPDATE tbfaturas SET status = %1 WHERE id_fatura = ?1 "
                  "AND coalesce(status, %2) NOT IN (%1, %3)"_s.arg(kPago)
                      .arg(kPendente)
                      .arg(kCancelado),
                  {idFatura});
    return FBanco.changes() == 1;
}

// Call this after the status change, not before: on the move to paid the trigger replaces the row
// with the current time. Coming later, this replaces the trigger's row with the day wanted, such
// as the one on a bank statement.
void RepositorioFaturas::gravarDiaDoPagamento(qlonglong idFatura, const QVariant &quando) {
    FBanco.scalar(u"INSERT OR REPLACE INTO tbfaturas_pagamento (id_fatura, data_pagamento) "
                  "VALUES (?1, ?2)"_s,
                  {idFatura, quando});
}

void RepositorioFaturas::gravarPagamentoHoje(qlonglong idFatura) {
    gravarDiaDoPagamento(idFatura, db::toStorageDateTime(QDateTime::currentDateTime()));
}

// A null idChave counts 0, since a comparison with NULL is never true in SQL.
int RepositorioFaturas::contarDaChave(const QVariant &idChave) {
    return int(FBanco.scalar(u"SELECT count(*) FROM tbfaturas WHERE id_chave = ?"_s, {idChave})
                   .toLongLong());
}

void RepositorioFaturas::abrirParaExportar(db::DataSet &ds, const QStringList &campos) {
    // Column names cannot be bound, so they are joined into the text. campos must hold known
    // column names and at least one of them, or the SELECT is malformed.
    ds.setSql(u"SELECT "_s + campos.join(u", "_s) + u" FROM tbfaturas ORDER BY id_fatura DESC"_s);
    ds.open();
}

// A customer comes back once per invoice, not once in all. With the newest first, the first row
// met for a name carries its latest contact details.
void RepositorioFaturas::abrirClientes(db::DataSet &ds) {
    ds.setSql(u"SELECT nome_cliente, email, telefone FROM tbfaturas WHERE "
              "trim(coalesce(nome_cliente, '')) <> '' ORDER BY id_fatura DESC"_s);
    ds.open();
}

RepositorioFaturas::EmAberto RepositorioFaturas::somasEmAberto(const QString &hoje) {
    db::DataSet ds(&FBanco);
    // Both sums come from one pass over the open invoices. Since the WHERE admits only pending and
    // overdue ones, the OR adds just the pending invoices due before hoje. An invoice due on hoje
    // itself is not counted as overdue: its stored text has the same day plus a time, and the
    // longer text sorts after the bare day.
    ds.setSql(u"SELECT %1 AS a_receber, %2 AS vencido FROM tbfaturas WHERE %3"_s.arg(
        somaCentavos(), somaCentavosSe(u"status = %1 OR data_vencimento < :hoje"_s.arg(kVencido)),
        emAberto()));
    ds.setParam(u"hoje"_s, hoje);
    ds.open();
    return {ds.asInteger(u"a_receber"_s), ds.asInteger(u"vencido"_s)};
}

QList<qint64> RepositorioFaturas::aReceberPorMes(const QString &inicio, int meses) {
    // Starts with a zero for each month; a count of zero or less gives an empty list.
    QList<qint64> r(qMax(meses, 0), 0);
    if (meses <= 0)
        return r;
    // One range of the index per month: grouping the rows by month instead would sort them
    // all first, several times slower.
    db::DataSet ds(&FBanco);
    // The recursive part makes one row per month: for meses = 3, ultimo is 2 and i runs 0, 1, 2.
    // Each range includes its start and excludes the next month's start, so a due date falls in
    // one month only. inicio should be the first of a month, because SQLite's '+1 month' from a
    // 31st spills past a shorter month.
    ds.setSql(u"WITH RECURSIVE meses(i, inicio) AS (SELECT 0, :inicio UNION ALL "
              "SELECT i + 1, date(inicio, '+1 month') FROM meses WHERE i < :ultimo) "
              "SELECT i, "
              "(SELECT %1 FROM tbfaturas WHERE %2 AND data_vencimento >= inicio "
              "AND data_vencimento < date(inicio, '+1 month')) AS a_receber "
              "FROM meses"_s.arg(somaCentavos(), emAberto()));
    ds.setParam(u"inicio"_s, inicio);
    ds.setParam(u"ultimo"_s, meses - 1);
    ds.open();
    for (ds.first(); !ds.eof(); ds.next()) {
        const qlonglong i = ds.asInteger(u"i"_s);
        if (i >= 0 && i < r.size())
            r[int(i)] = ds.asInteger(u"a_receber"_s);
    }
    return r;
}

QList<std::pair<QString, qint64>> RepositorioFaturas::recebidoPorMes(const QString &inicio,
                                                                     const QString &fim) {
    // Only paid invoices are read, a small part of the table. A database where the table of
    // payment days could not be made counts by due date only.
    const QString pagas =
        existeTabela(FBanco, u"tbfaturas_pagamento"_s)
            ? u"SELECT f.valor AS valor, coalesce(p.data_pagamento, f.data_vencimento) AS "
              "quando FROM tbfaturas f LEFT JOIN tbfaturas_pagamento p ON p.id_fatura = "
              "f.id_fatura WHERE f.status = %1"_s.arg(kPago)
            : u"SELECT valor, data_vencimento AS quando FROM tbfaturas WHERE status = %1"_s.arg(
                  kPago);
    db::DataSet ds(&FBanco);
    // The first seven characters of the day are its "yyyy-MM". There is no ORDER BY, so callers
    // should find a month by its text rather than by its position.
    ds.setSql(
        u"SELECT substr(quando, 1, 7) AS mes, %1 AS recebido FROM (%2) "
        "WHERE quando >= :inicio AND quando < :fim GROUP BY mes"_s.arg(somaCentavos(), pagas));
    ds.setParam(u"inicio"_s, inicio);
    ds.setParam(u"fim"_s, fim);
    ds.open();
    QList<std::pair<QString, qint64>> r;
    for (ds.first(); !ds.eof(); ds.next())
        r.append({ds.asString(u"mes"_s), ds.asInteger(u"recebido"_s)});
    return r;
}

std::optional<QVariantList> RepositorioFaturas::recorrencia(qlonglong idFatura) {
    // id_fatura is the primary key of this table, so there is at most one row.
    const auto r = linhas(FBanco,
                          u"SELECT dia, ate, meses FROM tbfaturas_recorrencia "
                          "WHERE id_fatura = :id"_s,
                          {{u"id"_s, idFatura}});
    if (r.isEmpty())
        return std::nullopt;
    return r.constFirst();
}

void RepositorioFaturas::gravarRecorrencia(qlonglong idFatura, int dia, const QVariant &ate,
                                           const QVariant &meses) {
    // Replaces the whole row, so a null ate or meses clears what was stored before. The table's
    // CHECK refuses a dia outside 1 to 31, and OR REPLACE does not get round it.
    FBanco.scalar(u"INSERT OR REPLACE INTO tbfaturas_recorrencia (id_fatura, "
                  "dia, ate, meses) VALUES (?1, ?2, ?3, ?4)"_s,
                  {idFatura, dia, ate, meses});
}

// The months already issued stay in tbfaturas_mes_gerado, so a repetition set up again later does
// not issue them twice.
void RepositorioFaturas::apagarRecorrencia(qlonglong idFatura) {
    FBanco.scalar(u"DELETE FROM tbfaturas_recorrencia WHERE id_fatura = ?1"_s, {idFatura});
}

void RepositorioFaturas::marcarMesDoModelo(qlonglong idFatura) {
    // Taking the model's own month makes a later reservarMes for it return false, so the model is
    // not copied into the month it already covers. An invoice without a due date selects no row,
    // and a month already recorded is ignored.
    FBanco.scalar(u"INSERT OR IGNORE INTO tbfaturas_mes_gerado (id_modelo, mes, "
                  "id_fatura) SELECT id_fatura, substr(data_vencimento, 1, 7), "
                  "id_fatura FROM tbfaturas WHERE id_fatura = ?1 AND "
                  "data_vencimento IS NOT NULL"_s,
                  {idFatura});
}

QList<QVariantList> RepositorioFaturas::modelosMensais(const QString &mes) {
    // Callers read the 13 values by position, so the column order is part of the contract. The max
    // over mes works on text because "yyyy-MM" sorts by time; it is NULL when no month is
    // recorded. The final count is 0 or 1, as a model and month are unique together.
    return linhas(FBanco,
                  u"SELECT r.id_fatura, r.dia, r.ate, r.meses, f.data_vencimento, "
                  "(SELECT max(g.mes) FROM tbfaturas_mes_gerado g WHERE g.id_modelo = "
                  "r.id_fatura), f.id_chave, f.nome_cliente, f.email, f.telefone, "
                  "f.descricao_fatura, f.valor, (SELECT count(*) FROM tbfaturas_mes_gerado g "
                  "WHERE g.id_modelo = r.id_fatura AND g.mes = :mes) "
                  "FROM tbfaturas_recorrencia r JOIN tbfaturas f ON f.id_fatura = r.id_fatura "
                  "ORDER BY r.id_fatura"_s,
                  {{u"mes"_s, mes}});
}

// The UNIQUE pair of model and month decides the claim: a duplicate is ignored and changes
// nothing. The claim is stored before any invoice exists, so the caller should hold claim, insert
// and ligarMes in one transaction; otherwise a failure in between leaves the month taken with no
// invoice.
bool RepositorioFaturas::reservarMes(qlonglong idModelo, const QString &mes) {
    FBanco.scalar(u"INSERT OR IGNORE INTO tbfaturas_mes_gerado (id_modelo, "
                  "mes) VALUES (?1, ?2)"_s,
                  {idModelo, mes});
    return FBanco.changes() != 0;
}

// Only updates a row reservarMes has made; for an unclaimed month it changes nothing and reports
// nothing.
void RepositorioFaturas::ligarMes(qlonglong idModelo, const QString &mes, qlonglong idFatura) {
    FBanco.scalar(u"UPDATE tbfaturas_mes_gerado SET id_fatura = ?1 WHERE "
                  "id_modelo = ?2 AND mes = ?3"_s,
                  {idFatura, idModelo, mes});
}

qlonglong RepositorioFaturas::inserirPendente(const QVariant &idChave, const QString &cliente,
                                              const QString &email, const QString &telefone,
                                              const QString &descricao,
                                              const QString &identificador, const QString &emissao,
                                              const QString &vencimento, double valor) {
    FBanco.scalar(
        u"INSERT INTO tbfaturas (id_chave, nome_cliente, email, telefone, "
        "descricao_fatura, identificador, data_emissao, data_vencimento, "
        "status, valor) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, %1, ?9)"_s.arg(kPendente),
        {idChave, cliente, email, telefone, descricao, identificador, emissao, vencimento, valor});
    // id_fatura is an INTEGER PRIMARY KEY, so SQLite's last row id is the invoice number.
    return FBanco.lastInsertRowId();
}

// The payment triggers react to updates, not inserts, so an invoice inserted as paid has no
// payment day until gravarPagamentoHoje or gravarDiaDoPagamento writes one.
qlonglong RepositorioFaturas::inserir(const CamposFatura &c) {
    FBanco.scalar(u"INSERT INTO tbfaturas (id_chave, nome_cliente, email, telefone, "
                  "descricao_fatura, identificador, data_emissao, data_vencimento, status, valor) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"_s,
                  {c.idChave, c.nomeCliente, c.email, c.telefone, c.descricao, c.identificador,
                   c.emissao, c.vencimento, c.status, c.valor});
    return FBanco.lastInsertRowId();
}

// Writes all ten columns, so a field left at its default in c overwrites the stored value. Saving
// a paid invoice as paid again keeps its payment day, because the trigger wants an old status
// other than paid; saving it with another status deletes that day.
bool RepositorioFaturas::atualizar(qlonglong idFatura, const CamposFatura &c) {
    FBanco.scalar(u"UPDATE tbfaturas SET id_chave = ?1, nome_cliente = ?2, email = ?3, "
                  "telefone = ?4, descricao_fatura = ?5, identificador = ?6, data_emissao = ?7, "
                  "data_vencimento = ?8, status = ?9, valor = ?10 WHERE id_fatura = ?11"_s,
                  {c.idChave, c.nomeCliente, c.email, c.telefone, c.descricao, c.identificador,
                   c.emissao, c.vencimento, c.status, c.valor, idFatura});
    return FBanco.changes() == 1;
}

// Unlike marcarPaga, this puts no condition on the current status, so it can also reopen a paid or
// cancelled invoice.
bool RepositorioFaturas::gravarStatus(qlonglong idFatura, int status) {
    FBanco.scalar(u"UPDATE tbfaturas SET status = ?1 WHERE id_fatura = ?2"_s, {status, idFatura});
    return FBanco.changes() == 1;
}

// excetoId lets an invoice being edited keep its own identifier without counting as a clash. An
// invoice with a NULL identifier matches nothing.
int RepositorioFaturas::abertasComIdentificador(const QString &identificador, qlonglong excetoId) {
    return int(
        FBanco
            .scalar(u"SELECT count(*) FROM tbfaturas WHERE coalesce(status, %1) IN (%1, "
                    "%2) AND lower(identificador) = lower(?1) AND id_fatura <> ?2"_s.arg(kPendente)
                        .arg(kVencido),
                    {identificador, excetoId})
            .toLongLong());
}

std::optional<QString> RepositorioFaturas::identificador(qlonglong idFatura) {
    const auto r = linhas(FBanco, u"SELECT identificador FROM tbfaturas WHERE id_fatura = :id"_s,
                          {{u"id"_s, idFatura}});
    // Keeps a missing invoice apart from one whose identifier is NULL, which comes back as an
    // empty string.
    if (r.isEmpty())
        return std::nullopt;
    return r.constFirst().constFirst().toString();
}

std::optional<RepositorioChaves::DadosChave> RepositorioChaves::porId(qlonglong idChave) {
    const auto r =
        linhas(FBanco, u"SELECT chave, tipo, nome, cidade FROM tbchaves WHERE id_chave = :id"_s,
               {{u"id"_s, idChave}});
    if (r.isEmpty())
        return std::nullopt;
    const QVariantList &l = r.constFirst();
    // The positions follow the SELECT list above; change both together.
    return DadosChave{l[0].toString(), l[1].toString(), l[2].toString(), l[3].toString()};
}

// tbfaturas has no foreign key to tbchaves, so the key's invoices stay and keep pointing at the
// deleted id. Call moverFaturas first if they should follow another key.
bool RepositorioChaves::apagar(qlonglong idChave) {
    FBanco.scalar(u"DELETE FROM tbchaves WHERE id_chave = ?1"_s, {idChave});
    return FBanco.changes() == 1;
}

// Moves invoices whatever their status. The UPDATE does not name status, so the payment triggers
// stay quiet and payment days are kept.
int RepositorioChaves::moverFaturas(qlonglong de, qlonglong para) {
    FBanco.scalar(u"UPDATE tbfaturas SET id_chave = ?1 WHERE id_chave = ?2"_s, {para, de});
    return FBanco.changes();
}

// Broader than the UNIQUE constraint on chave, which compares the text exactly: " Abc" and "abc"
// are two keys to the constraint but the same key here.
bool RepositorioChaves::existe(const QString &chave) {
    return FBanco
               .scalar(
                   u"SELECT count(*) FROM tbchaves WHERE lower(trim(chave)) = lower(trim(?1))"_s,
                   {chave})
               .toLongLong() > 0;
}

void RepositorioChaves::abrirParaArvore(db::DataSet &ds) {
    ds.setSql(u"SELECT chave, nome, tipo, cidade, descricao FROM tbchaves ORDER BY chave"_s);
    ds.open();
}

} // namespace storage
