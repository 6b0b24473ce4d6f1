/*
 * Deletes a key only once no invoice is left on it: counting the invoices, moving them if asked
 * and deleting all happen inside one transaction, and refusals return before anything is written.
 */
#include "storage/ApagarChave.h"

#include "db/Connection.h"
#include "storage/Repositorios.h"

using namespace Qt::StringLiterals;

namespace storage {

ResultadoApagarChave apagarChave(db::Connection &banco, qlonglong idChave,
                                 std::optional<qlonglong> moverPara) {
    db::Transaction unidade(banco);
    RepositorioChaves chaves(banco);
    ResultadoApagarChave r;
    const std::optional<RepositorioChaves::DadosChave> chave = chaves.porId(idChave);
    if (!chave) {
        r.recusa = u"Esta chave não está mais cadastrada."_s;
        return r;
    }
    r.faturas = RepositorioFaturas(banco).contarDaChave(idChave);
    if (r.faturas > 0) {
        if (!moverPara) {
            r.recusa =
                (r.faturas == 1 ? u"A chave %1 não foi apagada: 1 fatura usa esta chave."_s
                                : u"A chave %1 não foi apagada: %2 faturas usam esta chave."_s)
                    .arg(chave->chave)
                    .arg(r.faturas) +
                u" Sem ela, o código Pix dessas faturas não paga ninguém. Passe as faturas "
                "para outra chave ou apague-as antes de apagar a chave."_s;
            return r;
        }
        // The key being deleted is no valid target, since its invoices would stay on a key that is
        // about to go; an id that is not stored is refused too.
        if (*moverPara == idChave || !chaves.porId(*moverPara)) {
            r.recusa = u"Escolha outra chave cadastrada para receber as faturas da chave %1."_s.arg(
                chave->chave);
            return r;
        }
        chaves.moverFaturas(idChave, *moverPara);
    }
    r.apagada = chaves.apagar(idChave);
    // Only the path that deletes gets here; until this commit neither the move nor the deletion is
    // final.
    unidade.commit();
    return r;
}

} // namespace storage
