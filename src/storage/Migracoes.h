#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace storage {

// The schema's version, kept in the database's own header (PRAGMA user_version). Version 1 is
// the keys and invoices tables; every later version adds what a release added beside them.
inline constexpr int kVersaoEsquema = 6;

struct Migracao {
    int versao = 0;
    QString sql;         // creates only what is missing
    QStringList objetos; // the tables, indexes and triggers it creates, by name
};

// Every step from an empty file to kVersaoEsquema, in order (versions 1, 2, ...).
const QList<Migracao> &migracoes();

// The version recorded in `banco` (0: none, as in every database made before it was kept).
int versaoDe(db::Connection &banco);
// The version a database without one already has: the last step, counted from the first,
// whose objects are all there (0 when the keys and invoices tables are not both there).
int versaoReconhecida(db::Connection &banco);

struct ResultadoMigracao {
    int antes = 0;  // the version found (reconhecida when none was recorded)
    int depois = 0; // the version the database has now
    QString falha;  // why the step after `depois` was not taken; empty when all were
};

// Brings `banco` to kVersaoEsquema: a database without a version is given the one its objects
// show (nothing is created again), then each missing step runs in a transaction of its own
// that also records its version, so a step cut short leaves the previous version whole. A step
// that fails stops the rest and is told in `falha`; the next opening tries it again. A database
// of a newer version is not touched (depois == antes). Throws db::Error only when the version
// cannot be read (not a database).
ResultadoMigracao migrar(db::Connection &banco);

} // namespace storage
