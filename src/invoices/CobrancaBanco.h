#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;
namespace apipix {
class ServicoApiPix;
struct Resultado;
} // namespace apipix
namespace db {
class Connection;
}

// The invoices windows' way to the bank connections (API Pix): whether an invoice can be
// charged through a bank, and the charge itself, asked for without blocking the window.
namespace cobrancaBanco {

// Whether key `idChave` belongs to a bank connection; reads only (false while no connection was
// ever set up).
bool chaveDeConexao(db::Connection &banco, qlonglong idChave);
// Whether invoice `idFatura`'s key does.
bool faturaDeConexao(db::Connection &banco, qlonglong idFatura);

// The service the windows share: the program's own once it gave one, else one made on first
// use on the data module's database.
apipix::ServicoApiPix &servico();
void usarServico(apipix::ServicoApiPix *servico);

// Charges invoice `idFatura` through the same use case as the command line. `depois` runs on
// the windows' thread with the result (the code, or the refusal in Portuguese), unless `dono`
// was destroyed first; whatever it throws is reported, never passed on.
void cobrar(QObject *dono, qlonglong idFatura,
            std::function<void(const apipix::Resultado &)> depois);

// What the bank's charge of an invoice was made from, read before the invoice changes.
struct Cobrada {
    qint64 centavos = 0;
    QString vencimento;
    int status = 0;
};
// The invoice's amount, due date and status while it has a charge the bank did not remove;
// nothing otherwise (and while no connection was ever set up). Reads only.
std::optional<Cobrada> cobrada(db::Connection &banco, qlonglong idFatura);
// After invoice `idFatura` changed from `antes`: cancelled, its charge is removed at the bank;
// with another amount or due date, the charge is revised. Asynchronous; the outcome goes to the
// log. Nothing is asked when neither changed.
void acompanhar(QObject *dono, qlonglong idFatura, const Cobrada &antes);

} // namespace cobrancaBanco
