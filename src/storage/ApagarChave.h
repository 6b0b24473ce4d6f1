#pragma once

#include <QString>

#include <optional>

namespace db {
class Connection;
}

namespace storage {

// What became of a key asked to be deleted.
struct ResultadoApagarChave {
    bool apagada = false;
    // The invoices that use the key: what stopped it, or what was moved before it went.
    int faturas = 0;
    // Why it was not deleted, in Portuguese for the user; empty when it was.
    QString recusa;
};

// Deletes key `idChave`, in one transaction. A key that invoices use is not deleted: they
// would build codes that pay nobody. With `moverPara` (another stored key) those invoices go
// to that key first and the key is deleted. Database failures throw db::Error, leaving
// everything as it was.
ResultadoApagarChave apagarChave(db::Connection &banco, qlonglong idChave,
                                 std::optional<qlonglong> moverPara = std::nullopt);

} // namespace storage
