#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

// The daily copies of the database: at start, once a day, talvo.db is copied into the folder
// "backups" of the data folder as talvo-AAAA-MM-DD.db, checked, and the older copies are thinned
// out to the last 7 daily ones and one for each of the 4 weeks before them. Never throws: a
// failure is told in the result, and the program goes on without its copy.
namespace copiadiaria {

struct Resultado {
    enum class Estado {
        Feita,   // the day's copy was written and checked
        JaHavia, // the day already had its copy
        Falhou,  // no copy for the day: `erro` says why, and nothing was left under its name
    };
    Estado estado = Estado::Falhou;
    QString arquivo; // the day's copy
    QString erro;
    QStringList removidas; // older copies the thinning removed
};

constexpr int kDiarias = 7;
constexpr int kSemanais = 4;

// "talvo-2026-12-17.db"; an invalid date for any other name.
QString nomeDaCopia(const QDate &dia);
QDate diaDaCopia(const QString &nomeDoArquivo);

// Of copies taken on `dias`, the days whose copies stay: the newest kDiarias, and the newest
// copy of each of the kSemanais most recent calendar weeks (Monday to Sunday) older than those.
QList<QDate> diasAManter(QList<QDate> dias);

// Makes the copy of `hoje` from the open database `banco` into `pastaDeDados`/backups, unless
// it already exists, then thins the copies out. The copy is written under a temporary name,
// checked with PRAGMA integrity_check and only then given its name; a copy that fails is
// deleted.
Resultado fazerCopiaDoDia(db::Connection &banco, const QString &pastaDeDados, const QDate &hoje);

} // namespace copiadiaria
