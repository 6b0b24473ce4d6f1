#pragma once

#include <QString>

namespace db {
class Connection;
}

// Copies of the database the user asks for: one saved where the user chooses, and the checks
// a file must pass before it may take the database's place.
namespace copiaseguranca {

// Copies the open database `banco` into `destino` with SQLite's online backup. The copy is
// written under a temporary name beside `destino`, checked with PRAGMA integrity_check and only
// then put in the place of `destino` (replacing a file there): a copy cut short or found
// damaged is deleted, and nothing is ever left under the chosen name but a whole, sound copy.
// Throws db::Error with a message naming `destino` and saying what failed.
void gravarCopia(db::Connection &banco, const QString &destino);

// Empty when the SQLite database `arquivo` passes PRAGMA integrity_check; otherwise the first
// problem SQLite reports. Throws db::Error when the file cannot be opened as a database.
QString problemaDeIntegridade(const QString &arquivo);

} // namespace copiaseguranca
