/*
 * Gives a test case a throwaway data folder with an open database in it, and inserts rows through
 * plain SQL. Building the fixture points the environment at the folder, creates the TdtmPrincipal
 * and opens the database, so valida() is worth checking before anything else. fatura() takes the
 * id of a key, so chave() or chaveExemplo() runs first and its result is passed on.
 */
#pragma once

// A case's own data folder and database, with helpers that store keys and invoices the way
// the invoices window does.

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

#include <memory>

#include "db/Connection.h"
#include "shell/unDtmPrincipal.h"

// Values of one tbfaturas row, with usable defaults. Being QVariant, a field can take text, a
// number or nothing at all, as email does by default.
struct DadosFatura {
    QVariant emissao = QStringLiteral("2025-07-14 10:30:00");
    QVariant vencimento = QStringLiteral("2025-07-15 00:00:00");
    QVariant identificador = QStringLiteral("7ps");
    QVariant cliente = QStringLiteral("Maria Souza");
    QVariant email;
    QVariant telefone = QStringLiteral("(11) 3333-4444");
    QVariant descricao = QStringLiteral("Aula de violão");
    QVariant valor = 12.5;
    QVariant status = 0;
};

class FaturaFixture {
public:
    FaturaFixture() {
        FPasta = std::make_unique<QTemporaryDir>();
        // Set before TdtmPrincipal exists, since its constructor and abrirBD() run with whatever
        // the variable holds by then.
        qputenv("TALVO_DATA_DIR", FPasta->path().toUtf8());
        FDtm = std::make_unique<TdtmPrincipal>();
        FDtm->tmInicio->stop();
        FDtm->abrirBD();
    }

    bool valida() const { return FPasta->isValid() && FDtm->gAbriuBD; }
    QString pasta() const { return FPasta->path() + u'/'; }
    QString pastaFaturas() const { return pasta() + QStringLiteral("faturas"); }
    db::Connection *conexao() const { return FDtm->fdConnection; }

    qlonglong chave(const QString &c, const QString &tipo, const QString &nome,
                    const QString &cidade) {
        conexao()->scalar(
            QStringLiteral(
                "INSERT INTO tbchaves (chave, tipo, nome, cidade) VALUES (?1, ?2, ?3, ?4)"),
            {c, tipo, nome, cidade});
        // Read right after the insert: a further insert on this connection would replace the
        // value.
        return conexao()->lastInsertRowId();
    }

    qlonglong fatura(qlonglong idChave, const DadosFatura &d = {}) {
        conexao()->scalar(
            QStringLiteral("INSERT INTO tbfaturas (id_chave, data_emissao, data_vencimento, "
                           "identificador, nome_cliente, email, telefone, descricao_fatura, "
                           "valor, status) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"),
            {idChave, d.emissao, d.vencimento, d.identificador, d.cliente, d.email, d.telefone,
             d.descricao, d.valor, d.status});
        return conexao()->lastInsertRowId();
    }

    // The key of the documented example invoice.
    qlonglong chaveExemplo() {
        return chave(QStringLiteral("+5511987654321"), QStringLiteral("TELEFONE"),
                     QStringLiteral("Loja do João"), QStringLiteral("São Paulo"));
    }

private:
    // Declared first so that it is destroyed last: FDtm goes while the folder still exists.
    std::unique_ptr<QTemporaryDir> FPasta;
    std::unique_ptr<TdtmPrincipal> FDtm;
};
