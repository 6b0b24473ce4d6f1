#pragma once

// Invoices that repeat every month: which months a repeating invoice is due in, the text and
// due date of each month's copy, and issuing the month's copies once. No windows here.

#include <QDate>
#include <QList>
#include <QString>

namespace db {
class Connection;
}

namespace mensal {

// How an invoice repeats. `dia` is the due day in each month (1 to 31, clamped to the month's
// last day); at most one of `ate` (last due date) and `meses` (months in all, counting the
// invoice's own month) limits it; with neither it repeats until it is unmarked.
struct Recorrencia {
    int dia = 1;
    QDate ate;
    int meses = 0;
};

// "janeiro" … "dezembro"; empty outside 1 to 12.
QString nomeMes(int mes);
// "dezembro/2026".
QString textoMes(const QDate &mes);
// "2026-12": the month as the record of issued months keeps it.
QString chaveMes(const QDate &mes);
// The day `dia` of the month of `mes`, or the month's last day when it is shorter.
QDate vencimentoNoMes(int dia, const QDate &mes);
// The due date of the copy issued on `emissao`: the next day `dia` (clamped as above) on or
// after that day, so that no invoice is issued already overdue.
QDate vencimentoDoMes(int dia, const QDate &emissao);
// The description of a month's copy: the model's description with the month and year after
// it ("Mensalidade" → "Mensalidade dezembro/2026"). A month/year the model's text already
// ends with is replaced, not repeated; an empty description reads "Mensalidade <mês>/<ano>".
QString descricaoDoMes(const QString &modelo, const QDate &mes);
// Whether the month of `mes` is due for an invoice first due in the month of `primeiro`:
// after that month, after the last month already issued (`ultimoEmitido`, invalid when none
// was; so a clock set back never reaches back), and within the repetition's limit.
bool mesDevido(const Recorrencia &r, const QDate &primeiro, const QDate &ultimoEmitido,
               const QDate &mes);

// The identifier of the next invoice stored: the highest invoice number ever given (deleted
// ones too), plus 10000, in lower-case base 36.
QString proximoIdentificador(db::Connection &banco);

// The repetition of invoice `idFatura`; `marcada` false when it does not repeat.
struct Marcacao {
    bool marcada = false;
    Recorrencia regra;
};
Marcacao lerRecorrencia(db::Connection &banco, qlonglong idFatura);
// Marks `idFatura` as repeating (or changes how); its own month counts as issued.
void marcarRecorrencia(db::Connection &banco, qlonglong idFatura, const Recorrencia &r);
void desmarcarRecorrencia(db::Connection &banco, qlonglong idFatura);

// One invoice to issue for the month.
struct FaturaDoMes {
    qlonglong idModelo = 0;
    qlonglong idChave = 0;
    QString cliente, email, telefone, descricao;
    double valor = 0;
    QDate vencimento;
};

// The copies due in the month of `hoje` that were not issued yet, oldest model first.
QList<FaturaDoMes> faturasDoMes(db::Connection &banco, const QDate &hoje);
// Issues those copies in one transaction, issued on `hoje`, pending, each with its own
// identifier; a month already recorded for a model is skipped, whoever recorded it. Returns
// the numbers of the invoices stored. On failure nothing is stored and db::Error is thrown.
QList<qlonglong> gerarFaturasDoMes(db::Connection &banco, const QDate &hoje);

} // namespace mensal
