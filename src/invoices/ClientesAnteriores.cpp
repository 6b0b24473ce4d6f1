/*
 * Builds the list of earlier customers from the stored invoices, one entry per name, and matches
 * typed text against names; both compare through chaveBusca, so search, duplicates and sorting
 * agree.
 */
#include "invoices/ClientesAnteriores.h"

#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/SqlText.h"
#include "storage/Repositorios.h"

#include <QSet>

#include <algorithm>

namespace clientes {

QString chaveBusca(const QString &nome) {
    return db::semAcentos(nome).toCaseFolded().simplified();
}

bool combina(const QString &digitado, const QString &nome) {
    // Empty or blank typed text becomes an empty key, which every name contains.
    return chaveBusca(nome).contains(chaveBusca(digitado));
}

QList<ClienteAnterior> clientesAnteriores(db::Connection &banco) {
    db::DataSet ds(&banco);
    storage::RepositorioFaturas::abrirClientes(ds);
    QList<ClienteAnterior> lista;
    QSet<QString> vistos;
    for (int i = 0; i < ds.recordCount(); ++i) {
        const QString nome = ds.valueAt(i, 0).toString().simplified();
        // The first row of a name wins: later rows with the same key cannot replace its e-mail and
        // telephone.
        if (vistos.contains(chaveBusca(nome)))
            continue;
        vistos.insert(chaveBusca(nome));
        lista << ClienteAnterior{nome, ds.valueAt(i, 1).toString(), ds.valueAt(i, 2).toString()};
    }
    std::sort(lista.begin(), lista.end(), [](const ClienteAnterior &a, const ClienteAnterior &b) {
        return chaveBusca(a.nome) < chaveBusca(b.nome);
    });
    return lista;
}

} // namespace clientes
