/*
 * Keeps a folder of dated copies: it clears leftovers, writes the copy of the day if there is
 * none, then deletes the copies that the retention rule drops. File names are the only record of
 * what exists, so the function that builds a name and the one that reads its date must agree on
 * the format. Thinning also runs when the new copy failed or was already there.
 */
#include "shell/CopiaDiaria.h"

#include "db/Connection.h"
#include "shell/CopiaDeSeguranca.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>

namespace copiadiaria {

namespace {

const QString kPasta = QStringLiteral("backups");
const QString kSufixoTemporario = QStringLiteral(".tmp");

// The week is paired with its ISO year, which can differ from the calendar year. 2027-01-01 falls
// in week 53 of 2026 and gives {2026, 53}, the same as 2026-12-31, so a week across New Year is
// not split.
std::pair<int, int> semana(const QDate &dia) {
    int ano = 0;
    const int numero = dia.weekNumber(&ano);
    return {ano, numero};
}

} // namespace

QString nomeDaCopia(const QDate &dia) {
    return QStringLiteral("talvo-") + dia.toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(".db");
}

QDate diaDaCopia(const QString &nomeDoArquivo) {
    // The end anchor keeps temporary names out. A date that fits the pattern but does not exist,
    // such as 2026-02-30, still comes back invalid from fromString.
    static const QRegularExpression padrao(QStringLiteral("^talvo-(\\d{4}-\\d{2}-\\d{2})\\.db$"));
    const QRegularExpressionMatch m = padrao.match(nomeDoArquivo);
    return m.hasMatch() ? QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd")) : QDate();
}

QList<QDate> diasAManter(QList<QDate> dias) {
    std::sort(dias.begin(), dias.end(), std::greater<>());
    // std::unique drops only neighbouring duplicates, so it depends on the sort above.
    dias.erase(std::unique(dias.begin(), dias.end()), dias.end());
    QList<QDate> manter = dias.mid(0, kDiarias);
    QSet<std::pair<int, int>> semanas;
    // Example with a copy every day up to Thursday 2026-12-17: the daily ones are the 11th to the
    // 17th. The 10th then stands for its week, followed by 6 December, 29 November and 22
    // November. A week without copies uses up no place, so gaps make the weekly copies reach
    // further back.
    for (qsizetype i = kDiarias; i < dias.size() && semanas.size() < kSemanais; ++i) {
        // Newest first: the first copy met in a week is that week's newest.
        if (!semanas.contains(semana(dias[i]))) {
            semanas.insert(semana(dias[i]));
            manter.append(dias[i]);
        }
    }
    return manter;
}

Resultado fazerCopiaDoDia(db::Connection &banco, const QString &pastaDeDados, const QDate &hoje) {
    Resultado r;
    try {
        const QDir pasta(QDir(pastaDeDados).filePath(kPasta));
        if (!QDir().mkpath(pasta.path())) {
            r.erro = QStringLiteral("Não foi possível criar a pasta \"%1\"")
                         .arg(QDir::toNativeSeparators(pasta.path()));
            return r;
        }
        r.arquivo = pasta.filePath(nomeDaCopia(hoje));

        // What an interrupted copy left behind is no copy.
        const QStringList restos =
            pasta.entryList({QStringLiteral("talvo-*") + kSufixoTemporario}, QDir::Files);
        for (const QString &resto : restos)
            QFile::remove(pasta.filePath(resto));

        if (QFile::exists(r.arquivo)) {
            r.estado = Resultado::Estado::JaHavia;
        } else {
            // Written and checked under another name: a copy cut short, or one that fails the
            // check, never lies under a copy's name.
            try {
                copiaseguranca::gravarCopia(banco, r.arquivo);
                r.estado = Resultado::Estado::Feita;
            } catch (const std::exception &e) {
                // Caught here and not by the outer handler, so that a failed copy does not skip
                // the thinning below.
                r.erro = QString::fromUtf8(e.what());
                r.estado = Resultado::Estado::Falhou;
            }
        }

        QList<QDate> dias;
        const QStringList copias =
            pasta.entryList({QStringLiteral("talvo-*.db")}, QDir::Files, QDir::Name);
        for (const QString &nome : copias)
            if (const QDate dia = diaDaCopia(nome); dia.isValid())
                dias.append(dia);
        const QList<QDate> manter = diasAManter(dias);
        for (const QDate &dia : std::as_const(dias)) {
            if (manter.contains(dia))
                continue;
            // Rebuilding the name from the date gives the listed file again, because diaDaCopia
            // accepts no other spelling.
            const QString arquivo = pasta.filePath(nomeDaCopia(dia));
            // A copy that cannot be deleted is left out of the list and is met again on the next
            // run.
            if (QFile::remove(arquivo))
                r.removidas.append(arquivo);
        }
    } catch (const std::exception &e) {
        r.estado = Resultado::Estado::Falhou;
        r.erro = QString::fromUtf8(e.what());
    }
    return r;
}

} // namespace copiadiaria
