#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace db {
class Connection;
}

// One month of the receivables chart. Amounts are in cents.
struct TResumoMes {
    QDate mes;           // the first day of the month
    qint64 recebido = 0; // invoices paid in the month (by due date when the day is unknown)
    qint64 aReceber = 0; // pending or overdue invoices due in the month
};

// What the invoices add up to on a given day. Amounts are in cents: each invoice's amount is
// rounded to the cent before it is added, so a hundred thousand amounts still sum exactly
// and every figure agrees with the invoices' own texts.
//
// A paid invoice counts as received in the month it was paid (its recorded payment day); one paid
// before those days were kept counts in the month it was due. Cancelled invoices and invoices
// whose status is unknown count nowhere.
struct TResumo {
    QDate hoje;
    qint64 aReceber = 0;    // pending (0) or overdue (2), whatever the due date
    qint64 vencido = 0;     // overdue (2), or pending (0) and due before today
    qint64 recebidoMes = 0; // paid (1) in today's month
    // The kMesesPassados months up to today's, then the kMesesFuturos after it, oldest first.
    QList<TResumoMes> meses;
};

constexpr int kMesesPassados = 12;
constexpr int kMesesFuturos = 3;

// The receivables overview of the invoices window, computed by the database from the whole
// table (not the list's filter) with aggregate queries on the given connection.
class TResumoFaturas {
public:
    // The figures as of `hoje`; throws db::Error when the table cannot be read.
    static TResumo Calcular(db::Connection *Conexao, const QDate &hoje);

    // Cents as Brazilians read an amount: "R$ 1.234,50", "-R$ 3,00".
    static QString FormatarValor(qint64 centavos);
    // The month's name, "julho"; and its short label on the chart, "jul/25".
    static QString NomeMes(const QDate &data);
    static QString RotuloMes(const QDate &data);
};
