/*
 * Marks invoices as paid from confirmed statement transactions and remembers those transactions,
 * so that none is taken twice. importados tells which identifiers are already recorded; registrar
 * does the writing, and its own insert has the last word if a record appeared in between. Each
 * confirmation is one SQLite transaction: a failure on one payment undoes the earlier ones and
 * reaches the caller as an exception. Both methods create the table themselves, so no set-up call
 * is needed.
 */
#include "statements/classImportacaoExtrato.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "db/SqlText.h"
#include "storage/Esquema.h"
#include "storage/Repositorios.h"

#include <QDateTime>
#include <QHash>

#include <sqlite3.h>

namespace {

const QString kNadaMudou = QStringLiteral(" Nenhuma fatura foi alterada.");

QString nomeDaFatura(const TBaixa &b) {
    return b.identificador.isEmpty() ? QStringLiteral("nº %1").arg(b.idFatura) : b.identificador;
}

db::Connection *exigirConexao(db::Connection *conexao) {
    if (!conexao || !conexao->isOpen())
        throw ErroImportacao("O banco de dados não está aberto." + kNadaMudou.toStdString());
    return conexao;
}

} // namespace

void TImportacaoExtrato::criarTabela(db::Connection *conexao) {
    exigirConexao(conexao)->exec(storage::sqlCriarExtratoImportado());
}

// Creating the table first lets the query work on a database that has never had an import.
// Identifiers are matched exactly, including a "#2" added to a repeated one.
QSet<QString> TImportacaoExtrato::importados(db::Connection *conexao, const QStringList &idsBanco) {
    criarTabela(conexao);
    QSet<QString> r;
    for (const QString &id : idsBanco)
        if (conexao
                ->scalar(
                    QStringLiteral("SELECT count(*) FROM extrato_importado WHERE id_banco = ?1"),
                    {id})
                .toLongLong() > 0)
            r.insert(id);
    return r;
}

QString TFaturaPaga::linhaDoLog() const {
    return QStringLiteral("Fatura %1 marcada como paga pelo extrato %2").arg(nome, extrato);
}

QList<TFaturaPaga> TImportacaoExtrato::registrar(db::Connection *conexao, const QString &arquivo,
                                                 const QList<TBaixa> &baixas) {
    exigirConexao(conexao);
    QHash<qlonglong, int> porFatura;
    for (const TBaixa &b : baixas) {
        if (porFatura.contains(b.idFatura))
            throw ErroImportacao(
                QStringLiteral("A fatura %1 foi escolhida para dois lançamentos (linhas %2 e %3); "
                               "uma fatura é paga uma vez só.")
                    .arg(nomeDaFatura(b))
                    .arg(porFatura.value(b.idFatura))
                    .arg(b.linha)
                    .append(kNadaMudou)
                    .toStdString());
        porFatura.insert(b.idFatura, b.linha);
    }

    const QString agora = db::toStorageDateTime(QDateTime::currentDateTime());
    // IMMEDIATE takes the write lock at once, so no other connection can write between the checks
    // and the COMMIT. SQLite does not nest BEGIN, so the caller must have no transaction open;
    // standing outside the try, a BEGIN that fails does not roll back a transaction begun
    // elsewhere.
    conexao->exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        criarTabela(conexao);
        storage::RepositorioFaturas faturas(*conexao);
        for (const TBaixa &b : baixas) {
            // A false result means the invoice was no longer open; throwing here also undoes the
            // payments marked earlier in this loop.
            if (!faturas.marcarPaga(b.idFatura))
                throw ErroImportacao(QStringLiteral("A fatura %1 não está mais em aberto: foi "
                                                    "paga, cancelada ou excluída depois que o "
                                                    "extrato foi lido.")
                                         .arg(nomeDaFatura(b))
                                         .append(kNadaMudou)
                                         .toStdString());
            // Received on the statement's day, not on the day it was imported.
            if (b.data.isValid())
                faturas.gravarDiaDoPagamento(b.idFatura,
                                             db::toStorageDateTime(b.data.startOfDay()));
            try {
                conexao->scalar(QStringLiteral("INSERT INTO extrato_importado (id_banco, "
                                               "id_fatura, arquivo, data_importacao) VALUES "
                                               "(?1, ?2, ?3, ?4)"),
                                {b.idBanco, b.idFatura, arquivo, agora});
            } catch (const db::Error &e) {
                // The low byte of an extended SQLite code is its primary code:
                // SQLITE_CONSTRAINT_UNIQUE, 2067, gives 19, SQLITE_CONSTRAINT. Other failures pass
                // on unchanged.
                if ((e.sqliteCode() & 0xff) != SQLITE_CONSTRAINT)
                    throw;
                throw ErroImportacao(QStringLiteral("O lançamento da linha %1 já foi importado.")
                                         .arg(b.linha)
                                         .append(kNadaMudou)
                                         .toStdString());
            }
        }
        conexao->exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // A ROLLBACK that fails must not replace the error that led here, which the last throw
        // passes on.
        try {
            conexao->exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // SQLite has already rolled back when the failure was one that ends the transaction.
        }
        throw;
    }

    // Built only after the COMMIT, so the caller never logs a payment that was undone.
    QList<TFaturaPaga> pagas;
    pagas.reserve(baixas.size());
    for (const TBaixa &b : baixas)
        pagas << TFaturaPaga{b.idFatura, nomeDaFatura(b), b.idBanco, arquivo, b.data};
    return pagas;
}
