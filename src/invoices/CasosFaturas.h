#pragma once

// The invoices' own flows, each one unit of work on the database: what the invoices window
// (or any other caller) asks for, checked by the program's rules, stored in one transaction or
// refused with the reason in Portuguese. No windows here.

#include "invoices/FaturasMensais.h"
#include "storage/StatusFatura.h"

#include <QDate>
#include <QString>

#include <optional>

namespace db {
class Connection;
}

namespace casosFaturas {

// An invoice as the user typed it on the invoice card.
struct FaturaDigitada {
    qlonglong idFatura = 0; // the invoice being changed; 0 for a new one
    qlonglong idChave = 0;  // the key that receives the payment; 0 when none was chosen
    QString nomeCliente;
    QString email;
    QString telefone;
    QString descricao;
    QString identificador;
    QString valor; // as typed, read by the program's one amount rule
    QDate emissao;
    QDate vencimento;
    int status = 0; // the stored status code
    // How it repeats every month; nothing when it does not.
    std::optional<mensal::Recorrencia> repetir;
    // The customer's CPF or CNPJ, which a bank's due-date charge needs: read by the program's
    // one key rule and stored as digits; empty text forgets it, nothing leaves it as it was.
    std::optional<QString> cpfCnpj;
};

struct FaturaSalva {
    qlonglong idFatura = 0;
    QString identificador;
    // Why it was not stored, for the user; empty when it was.
    QString recusa;
    bool ok() const { return recusa.isEmpty(); }
};

// Checks and stores an invoice typed on the card, with its monthly repetition and, for one
// entered already paid, today as its payment day: all of it or, refused, nothing. Refused: no
// key, or a key no longer stored; an amount the amount rule refuses, or zero (a statement could
// never match it); an identifier another open invoice has, letter case aside (a payment would
// match both); an invoice whose payment code banks would refuse or the program's own reader
// calls invalid. A failure of the database is refused with its message.
FaturaSalva salvarFatura(db::Connection &banco, const FaturaDigitada &fatura);

// The rules an invoice's amount and identifier obey wherever they are typed (the card, the
// list): why `digitado` cannot be an invoice's amount, and why invoice `idFatura` (0 for a new
// one) with status `status` cannot take `identificador`; empty when it can.
QString recusaValor(const QString &digitado);
// Why `digitado` is not a customer's CPF or CNPJ (empty when it is, or when nothing was typed);
// `documento` receives its digits.
QString recusaCpfCnpj(const QString &digitado, QString *documento = nullptr);
QString recusaIdentificador(db::Connection &banco, const QString &identificador, qlonglong idFatura,
                            int status);

// Sets the status of invoice `idFatura` (paid, cancelled, ...); the payment day follows it.
// Refused with the reason (empty when done): no such invoice; reopened, an identifier another
// open invoice has; a failure of the database.
QString mudarStatus(db::Connection &banco, qlonglong idFatura, storage::StatusFatura status);

} // namespace casosFaturas
