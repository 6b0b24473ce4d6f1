/*
 * Holds the ordered list of schema steps and brings a database up to the last of them. migrar
 * reads the recorded version and, for a file with none, asks versaoReconhecida which steps its
 * objects already show; it then runs the steps above that version in list order. Recognition goes
 * by object names alone, so each step's name list has to agree with its SQL.
 */
#include "storage/Migracoes.h"

#include "db/Connection.h"
#include "storage/ApiPix.h"
#include "storage/Esquema.h"

using namespace Qt::StringLiterals;

namespace storage {

const QList<Migracao> &migracoes() {
    // Versions must ascend through the list and end at kVersaoEsquema, because migrar skips
    // whatever is not above the version reached so far.
    static const QList<Migracao> passos = {
        {1, sqlCriarChaves() + u";"_s + sqlCriarFaturas(), {tabelaChaves(), tabelaFaturas()}},
        {2, sqlCriarIndiceResumo(), {u"idx_tbfaturas_status_vencimento"_s}},
        {3, sqlCriarExtratoImportado(), {u"extrato_importado"_s}},
        {4,
         sqlCriarPagamentos(),
         {u"tbfaturas_pagamento"_s, u"trg_tbfaturas_paga"_s, u"trg_tbfaturas_nao_paga"_s,
          u"trg_tbfaturas_excluida"_s}},
        {5,
         sqlCriarRecorrencia(),
         {u"tbfaturas_recorrencia"_s, u"tbfaturas_mes_gerado"_s,
          u"trg_tbfaturas_recorrencia_excluida"_s}},
        {6,
         sqlCriarApiPix(),
         {u"tbconexoes_pix"_s, u"tbconexoes_pix_chaves"_s, u"tbfaturas_cobranca"_s,
          u"tbfaturas_documento"_s, u"tbpix_recebidos"_s, u"tbpix_devolucoes"_s,
          u"trg_tbconexoes_pix_excluida"_s, u"trg_tbfaturas_documento_excluida"_s}},
    };
    return passos;
}

int versaoDe(db::Connection &banco) {
    return banco.scalar(u"PRAGMA user_version"_s).toInt();
}

int versaoReconhecida(db::Connection &banco) {
    int versao = 0;
    for (const Migracao &m : migracoes()) {
        // The first missing object ends the search: with steps 1 and 2 complete but
        // extrato_importado absent the answer is 2, even if objects of step 4 exist.
        for (const QString &objeto : m.objetos)
            if (banco
                    .scalar(u"SELECT count(*) FROM sqlite_master WHERE name = ?1 COLLATE NOCASE"_s,
                            {objeto})
                    .toLongLong() == 0)
                return versao;
        versao = m.versao;
    }
    return versao;
}

namespace {

void gravarVersao(db::Connection &banco, int versao) {
    // A pragma takes no parameter; the number is the program's own.
    banco.exec(u"PRAGMA user_version = %1"_s.arg(versao));
}

} // namespace

ResultadoMigracao migrar(db::Connection &banco) {
    ResultadoMigracao r;
    r.antes = versaoDe(banco);
    if (r.antes > kVersaoEsquema) {
        r.depois = r.antes;
        return r;
    }
    try {
        if (r.antes == 0) {
            db::Transaction t(banco);
            r.antes = versaoReconhecida(banco);
            // An empty file shows no objects and stays at 0, so the loop below starts with step 1.
            if (r.antes > 0)
                gravarVersao(banco, r.antes);
            t.commit();
        }
    } catch (const db::Error &e) {
        r.falha = e.message();
        return r;
    }
    r.depois = r.antes;
    for (const Migracao &m : migracoes()) {
        if (m.versao <= r.depois)
            continue;
        try {
            db::Transaction t(banco);
            banco.exec(m.sql);
            gravarVersao(banco, m.versao);
            t.commit();
        } catch (const db::Error &e) {
            r.falha = e.message();
            break;
        }
        // Advanced only after the commit, so after a failure it still names the last completed
        // step.
        r.depois = m.versao;
    }
    return r;
}

} // namespace storage
