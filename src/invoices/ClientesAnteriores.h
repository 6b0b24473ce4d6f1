#pragma once

// The customers of earlier invoices, offered again when a new invoice is typed.

#include <QList>
#include <QString>

namespace db {
class Connection;
}

namespace clientes {

struct ClienteAnterior {
    QString nome, email, telefone;
};

// The form names are compared in: without accents, case folded, blanks collapsed
// ("  JOÃO   Silva" → "joao silva").
QString chaveBusca(const QString &nome);
// Whether `digitado` is found in `nome`, accents, case and extra blanks aside.
bool combina(const QString &digitado, const QString &nome);

// One entry per customer name (names equal by chaveBusca count as one), with the e-mail and
// telephone of that customer's newest invoice; by name.
QList<ClienteAnterior> clientesAnteriores(db::Connection &banco);

} // namespace clientes
