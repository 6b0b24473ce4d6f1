#pragma once

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace storage {

// The tables the user's data lives in.
const QString &tabelaChaves();
const QString &tabelaFaturas();

// The statements that make the schema, in the order the releases added them (the steps of
// storage/Migracoes.h): the keys, the invoices, the index the receivables overview reads, the
// bank transactions of confirmed statements, the payment days (table and triggers), the
// monthly repetition (tables and trigger). Each creates only what is missing.
const QString &sqlCriarChaves();
const QString &sqlCriarFaturas();
const QString &sqlCriarIndiceResumo();
const QString &sqlCriarExtratoImportado();
const QString &sqlCriarPagamentos();
const QString &sqlCriarRecorrencia();

// What the data module's lists of keys and invoices show.
const QString &sqlListaChaves();
const QString &sqlListaFaturas();

// The columns of `tabela` in `banco`, in order; empty when there is no such table.
QStringList colunasDe(db::Connection &banco, const QString &tabela);
// The columns the program creates in `tabela` (the keys or the invoices table), in order.
QStringList colunasEsperadas(const QString &tabela);

} // namespace storage
