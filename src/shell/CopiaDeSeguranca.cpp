/*
 * Saves an open database to a file in three steps: reserve a temporary name beside the target,
 * fill and check that file, then move it onto the target. The move comes last, so until then a
 * file already at the target is untouched. A db::Error from the copy or the check is turned into
 * text, which lets one place delete the temporary file and throw the final error.
 */
#include "shell/CopiaDeSeguranca.h"

#include "db/Connection.h"
#include "platform/Arquivos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sqlite3.h>

namespace copiaseguranca {

namespace {

// What the user can act on, in place of the message about the temporary file.
QString motivoDaFalha(const db::Error &e) {
    // The low byte of an extended SQLite code is its primary code: SQLITE_IOERR_WRITE, 778, masks
    // to 10, which is SQLITE_IOERR.
    switch (e.sqliteCode() & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("não há espaço livre no disco");
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return QStringLiteral("a pasta não permite gravar");
    case SQLITE_IOERR:
        return QStringLiteral("erro de gravação no disco");
    default:
        return e.message();
    }
}

} // namespace

QString problemaDeIntegridade(const QString &arquivo) {
    db::Connection copia;
    copia.setDatabase(arquivo);
    copia.open(db::Connection::OpenMode::ReadWrite);
    const QString resposta = copia.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
    return resposta == QStringLiteral("ok") ? QString() : resposta;
}

void gravarCopia(db::Connection &banco, const QString &destino) {
    const QFileInfo alvo(destino);
    const QString nome = QDir::toNativeSeparators(alvo.absoluteFilePath());
    const auto falha = [&nome](const QString &motivo) {
        return db::Error(QStringLiteral("Não foi possível gravar a cópia de segurança \"%1\": %2")
                             .arg(nome, motivo));
    };

    // A name of its own beside the target, so that no file of the user's is taken for a
    // leftover and overwritten.
    QString temporario;
    {
        // The inner block destroys `reserva` and so closes its handle before SQLite writes to the
        // file and before the move, which Windows can refuse for an open file.
        QTemporaryFile reserva(alvo.absolutePath() + QLatin1Char('/') + alvo.fileName() +
                               QStringLiteral(".XXXXXX.tmp"));
        // Automatic removal would give the reserved name up at the end of the block; from here on
        // this function has to move or delete the file itself.
        reserva.setAutoRemove(false);
        if (!reserva.open())
            throw falha(QStringLiteral("não foi possível gravar na pasta \"%1\": %2")
                            .arg(QDir::toNativeSeparators(alvo.absolutePath()),
                                 platform::motivoDaFalhaAoGravar(destino, reserva.errorString())));
        temporario = reserva.fileName();
    }
    // What went wrong, or empty once the copy is in place.
    const auto copiar = [&]() -> QString {
        try {
            banco.backupTo(temporario);
            const QString problema = problemaDeIntegridade(temporario);
            if (!problema.isEmpty())
                return QStringLiteral("a cópia não passou na verificação de integridade (%1)")
                    .arg(problema);
        } catch (const db::Error &e) {
            return motivoDaFalha(e);
        }
        if (!platform::substituirArquivo(temporario, destino))
            return QStringLiteral("o arquivo não pôde receber o seu nome");
        return {};
    };
    const QString motivo = copiar();
    if (!motivo.isEmpty()) {
        // Only the temporary name is deleted, so this cleanup cannot touch a file already at
        // `destino`.
        QFile::remove(temporario);
        throw falha(motivo);
    }
}

} // namespace copiaseguranca
