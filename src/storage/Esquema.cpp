#include "storage/Esquema.h"

#include "db/Connection.h"

namespace storage {

namespace {

const QString kCreateChaves = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS tbchaves ( id_chave INTEGER PRIMARY KEY AUTOINCREMENT,  chave "
    "VARCHAR UNIQUE,  tipo VARCHAR,  nome VARCHAR,  descricao VARCHAR,  cidade VARCHAR )");

const QString kCreateFaturas = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS tbfaturas ( id_fatura INTEGER PRIMARY KEY AUTOINCREMENT,  "
    "id_unico VARCHAR,  id_chave INTEGER,  nome_cliente VARCHAR,  email VARCHAR,  telefone "
    "VARCHAR,  descricao_fatura VARCHAR,  detalhes VARCHAR,  identificador VARCHAR,  "
    "data_emissao DATETIME,  data_vencimento DATETIME,  status INTEGER DEFAULT 0,  valor REAL )");

// The invoices window's receivables overview sums amounts by status and due date over the
// whole table on every change; this index holds all three columns, so those sums read it alone
// instead of every row.
const QString kCreateIndiceResumo =
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_tbfaturas_status_vencimento ON tbfaturas "
                   "(status, data_vencimento, valor)");

// Every bank transaction a confirmed statement paid an invoice with, once per transaction, so
// that importing the same statement again pays nothing twice.
const QString kCreateExtratoImportado = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS extrato_importado ( id INTEGER PRIMARY KEY AUTOINCREMENT,  "
    "id_banco VARCHAR NOT NULL UNIQUE,  id_fatura INTEGER,  arquivo VARCHAR,  data_importacao "
    "DATETIME )");

// When each invoice became paid, beside the invoices table rather than in it: the statement's
// date for an imported payment, the day of the change for one marked by hand. The triggers keep
// it whichever window or query changes the status; an invoice paid before this table existed
// has no row and counts by its due date.
const QString kCreatePagamentos = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS tbfaturas_pagamento ( id_fatura INTEGER PRIMARY KEY,  "
    "data_pagamento DATETIME NOT NULL );"
    "CREATE TRIGGER IF NOT EXISTS trg_tbfaturas_paga AFTER UPDATE OF status ON tbfaturas "
    "WHEN new.status = 1 AND coalesce(old.status, -1) <> 1 BEGIN "
    "INSERT OR REPLACE INTO tbfaturas_pagamento (id_fatura, data_pagamento) "
    "VALUES (new.id_fatura, datetime('now', 'localtime')); END;"
    "CREATE TRIGGER IF NOT EXISTS trg_tbfaturas_nao_paga AFTER UPDATE OF status ON tbfaturas "
    "WHEN coalesce(new.status, -1) <> 1 BEGIN "
    "DELETE FROM tbfaturas_pagamento WHERE id_fatura = old.id_fatura; END;"
    "CREATE TRIGGER IF NOT EXISTS trg_tbfaturas_excluida AFTER DELETE ON tbfaturas BEGIN "
    "DELETE FROM tbfaturas_pagamento WHERE id_fatura = old.id_fatura; END");

// Invoices that repeat every month, beside the invoices table: how each model invoice repeats,
// and every month issued for it. The months issued are unique per model, so no second run,
// second program or clock set back can issue a month twice. Deleting a model ends its
// repetition; the months it issued stay recorded.
const QString kCreateRecorrencia = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS tbfaturas_recorrencia ( id_fatura INTEGER PRIMARY KEY,  "
    "dia INTEGER NOT NULL CHECK (dia BETWEEN 1 AND 31),  ate DATETIME,  meses INTEGER );"
    "CREATE TABLE IF NOT EXISTS tbfaturas_mes_gerado ( id_modelo INTEGER NOT NULL,  "
    "mes VARCHAR NOT NULL,  id_fatura INTEGER,  UNIQUE (id_modelo, mes) );"
    "CREATE TRIGGER IF NOT EXISTS trg_tbfaturas_recorrencia_excluida AFTER DELETE ON tbfaturas "
    "BEGIN DELETE FROM tbfaturas_recorrencia WHERE id_fatura = old.id_fatura; END");

} // namespace

const QString &tabelaChaves() {
    static const QString nome = QStringLiteral("tbchaves");
    return nome;
}

const QString &tabelaFaturas() {
    static const QString nome = QStringLiteral("tbfaturas");
    return nome;
}

const QString &sqlCriarChaves() {
    return kCreateChaves;
}

const QString &sqlCriarFaturas() {
    return kCreateFaturas;
}

const QString &sqlCriarIndiceResumo() {
    return kCreateIndiceResumo;
}

const QString &sqlCriarExtratoImportado() {
    return kCreateExtratoImportado;
}

const QString &sqlCriarPagamentos() {
    return kCreatePagamentos;
}

const QString &sqlCriarRecorrencia() {
    return kCreateRecorrencia;
}

const QString &sqlListaChaves() {
    static const QString sql = QStringLiteral("select * from tbchaves order by nome");
    return sql;
}

const QString &sqlListaFaturas() {
    static const QString sql = QStringLiteral("select * from tbfaturas order by id_fatura desc");
    return sql;
}

QStringList colunasDe(db::Connection &banco, const QString &tabela) {
    const QString lista =
        banco
            .scalar(QStringLiteral("SELECT group_concat(name, char(10)) FROM "
                                   "(SELECT name FROM pragma_table_info(?1) ORDER BY cid)"),
                    {tabela})
            .toString();
    return lista.isEmpty() ? QStringList() : lista.split(QLatin1Char('\n'));
}

QStringList colunasEsperadas(const QString &tabela) {
    // Read from the very statements that create the tables, so the two never disagree.
    db::Connection modelo;
    modelo.setDatabase(QStringLiteral(":memory:"));
    modelo.open(db::Connection::OpenMode::Create);
    modelo.exec(kCreateChaves);
    modelo.exec(kCreateFaturas);
    return colunasDe(modelo, tabela);
}

} // namespace storage
