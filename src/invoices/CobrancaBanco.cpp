/*
 * Decides whether an invoice's key has a bank connection and passes charges, removals and
 * revisions to one shared service. Reads that fail with a db::Error count as "no connection" or
 * "no charge", so these checks need no handling by the caller. To follow an edit, cobrada takes a
 * snapshot before the invoice changes and acompanhar compares it with the stored row afterwards.
 * Results come back through callbacks guarded by the owner's lifetime.
 */
#include "invoices/CobrancaBanco.h"

#include "apipix/ServicoApiPix.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "shell/Servicos.h"
#include "shell/unDtmPrincipal.h"
#include "storage/ApiPix.h"
#include "storage/StatusFatura.h"

#include <QPointer>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace cobrancaBanco {

namespace {
// Does not own the service: it turns null when the service is destroyed, and the next servico()
// call then makes another.
QPointer<apipix::ServicoApiPix> gServico;
}

bool chaveDeConexao(db::Connection &banco, qlonglong idChave) {
    if (idChave <= 0)
        return false;
    try {
        storage::RepositorioApiPix repo(banco);
        // temConexoes comes first, so the key is not looked up while there are no connections.
        return repo.temConexoes() && repo.conexaoDaChave(idChave).has_value();
    } catch (const db::Error &) {
        return false;
    }
}

bool faturaDeConexao(db::Connection &banco, qlonglong idFatura) {
    if (idFatura <= 0)
        return false;
    try {
        const QVariant chave =
            banco.scalar(u"SELECT id_chave FROM tbfaturas WHERE id_fatura = ?1"_s, {idFatura});
        return chave.isValid() && !chave.isNull() && chaveDeConexao(banco, chave.toLongLong());
    } catch (const db::Error &) {
        return false;
    }
}

void usarServico(apipix::ServicoApiPix *servico) {
    gServico = servico;
}

apipix::ServicoApiPix &servico() {
    if (!gServico) {
        if (!dtmPrincipal || !dtmPrincipal->fdConnection)
            throw std::runtime_error("O banco de dados não está aberto.");
        // The data module is the parent, so the service is destroyed with it.
        gServico = new apipix::ServicoApiPix(*dtmPrincipal->fdConnection, {}, dtmPrincipal);
    }
    return *gServico;
}

void cobrar(QObject *dono, qlonglong idFatura,
            std::function<void(const apipix::Resultado &)> depois) {
    // A null `dono` looks the same as a destroyed one here: the result is dropped, without a log
    // entry.
    QPointer<QObject> guarda(dono);
    servico().cobrar(idFatura, [guarda, depois](const apipix::Resultado &r) {
        if (!guarda)
            return;
        // A charge made is logged by the use case; a refusal is logged here as well.
        if (!r.ok)
            servicos::logAdd(lcErro, r.texto);
        // An exception from `depois` stops here instead of unwinding into the service that called
        // back.
        try {
            depois(r);
        } catch (const std::exception &e) {
            servicos::logAdd(lcErro, QString::fromUtf8(e.what()));
        }
    });
}

std::optional<Cobrada> cobrada(db::Connection &banco, qlonglong idFatura) {
    try {
        storage::RepositorioApiPix repo(banco);
        if (idFatura <= 0 || repo.codigoDaCobranca(idFatura).isEmpty())
            return std::nullopt;
        const std::optional<storage::FaturaParaCobrar> f = repo.faturaParaCobrar(idFatura);
        if (!f)
            return std::nullopt;
        return Cobrada{f->centavos, f->vencimento, f->status};
    } catch (const db::Error &) {
        return std::nullopt;
    }
}

// The row is read again through the data module's connection, so call this once the change is
// stored.
void acompanhar(QObject *dono, qlonglong idFatura, const Cobrada &antes) {
    if (!dtmPrincipal || !dtmPrincipal->fdConnection)
        return;
    std::optional<storage::FaturaParaCobrar> agora;
    try {
        agora = storage::RepositorioApiPix(*dtmPrincipal->fdConnection).faturaParaCobrar(idFatura);
    } catch (const db::Error &) {
        return;
    }
    if (!agora)
        return;
    const int cancelada = storage::codigo(storage::StatusFatura::Cancelado);
    QPointer<QObject> guarda(dono);
    // Just the step into cancelled removes the charge; an invoice that was cancelled before and
    // still is asks nothing.
    if (agora->status == cancelada && antes.status != cancelada) {
        servico().cancelar(idFatura, [guarda](const apipix::Resultado &r) {
            if (!guarda)
                return;
            if (r.ok)
                servicos::logAdd(lcSucesso, u"Cobrança removida no banco"_s);
            else
                servicos::logAdd(lcErro, u"A cobrança no banco não foi removida: "_s + r.texto);
        });
        return;
    }
    // From 5000 to 7500 centavos with the same due date, the charge is revised; a change of status
    // alone, such as to paid, ends here.
    if (agora->status == cancelada ||
        (agora->centavos == antes.centavos && agora->vencimento == antes.vencimento))
        return;
    servico().revisar(idFatura, [guarda](const apipix::Resultado &r) {
        if (!guarda)
            return;
        if (r.ok)
            servicos::logAdd(lcSucesso, u"Cobrança revista no banco"_s);
        else
            servicos::logAdd(lcErro, u"A cobrança no banco não foi revista: "_s + r.texto);
    });
}

} // namespace cobrancaBanco
