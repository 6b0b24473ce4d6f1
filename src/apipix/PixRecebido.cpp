/*
 * Settles one Pix reported by the bank against the invoices, and converts amounts between the
 * API's text and whole cents. The Pix is checked for form, matched to an invoice by txid, compared
 * by amount and recorded under its endToEndId, all the database work in one transaction. Each
 * outcome that gets recorded also gets a log line, written after the commit. A Pix already on
 * record ends early and changes nothing.
 */
#include "apipix/PixRecebido.h"

#include "apipix/Problema.h"
#include "db/Connection.h"
#include "db/SqlText.h"
#include "pix/MontarPayload.h"
#include "registro/Atividade.h"
#include "storage/ApiPix.h"
#include "storage/Repositorios.h"

#include <QDateTime>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace apipix {

// "50.05" gives 50 * 100 + 5 = 5005, without passing through floating point. Texts such as "50",
// "50.5" or "-1.00" give -1. Ten digits before the point keep the result well inside qint64.
qint64 centavosDaApi(const QString &valor) {
    static const QRegularExpression re(u"^(\\d{1,10})\\.(\\d{2})$"_s);
    const QRegularExpressionMatch m = re.match(valor);
    if (!m.hasMatch())
        return -1;
    return m.captured(1).toLongLong() * 100 + m.captured(2).toLongLong();
}

// 5005 gives "50.05": the remainder 5 is padded to two digits. Meant for amounts of zero or more.
QString valorDaApi(qint64 centavos) {
    return u"%1.%2"_s.arg(centavos / 100).arg(centavos % 100, 2, 10, QChar(u'0'));
}

namespace {

// The invoice whose charge carries `txid`, or whose static code carries it: the invoice's
// identifier as the payload writes it (ASCII letters and digits, at most 25).
std::optional<qlonglong> faturaDoTxid(storage::RepositorioApiPix &repo, const QString &txid) {
    // A Pix may come without a txid. Without this return, an identifier that cleans to nothing
    // would match it.
    if (txid.isEmpty())
        return std::nullopt;
    if (const std::optional<qlonglong> id = repo.faturaDaCobranca(txid))
        return id;
    // Static codes have no charge on record, so each stored identifier is cleaned as the payload
    // does and compared; the first match wins.
    for (const auto &[id, identificador] : repo.identificadores()) {
        if (pix::limparIdentificador(identificador) == txid)
            return id;
    }
    return std::nullopt;
}

} // namespace

PixAplicado aplicarPixRecebido(db::Connection &banco, qlonglong idConexao, const QJsonObject &pix) {
    static const QRegularExpression reE2e(u"^[a-zA-Z0-9]{32}$"_s);
    static const QRegularExpression reTxid(u"^[a-zA-Z0-9]{1,35}$"_s);
    PixAplicado r;
    const QString e2e = pix.value(u"endToEndId"_s).toString();
    const QString txid = pix.value(u"txid"_s).toString();
    const qint64 centavos = centavosDaApi(pix.value(u"valor"_s).toString());
    const QDateTime horario =
        QDateTime::fromString(pix.value(u"horario"_s).toString(), Qt::ISODateWithMs);
    // An empty txid is allowed, a malformed one is not. This runs before the transaction, so a
    // refused Pix leaves no record.
    if (!reE2e.match(e2e).hasMatch() || centavos < 0 || !horario.isValid() ||
        (!txid.isEmpty() && !reTxid.match(txid).hasMatch())) {
        r.texto =
            u"Um Pix recebido veio fora do formato da API e foi deixado de lado (E2E %1)."_s.arg(
                textoSeguro(e2e, 40));
        return r;
    }
    const QString quando = db::toStorageDateTime(horario.toLocalTime());

    storage::RepositorioApiPix repo(banco);
    storage::RepositorioFaturas faturas(banco);
    // IMMEDIATE takes SQLite's write lock before the lookup below, so two processes cannot both
    // find the same Pix unrecorded and apply it twice.
    banco.exec(u"BEGIN IMMEDIATE"_s);
    try {
        if (repo.pixJaRegistrado(e2e)) {
            banco.exec(u"COMMIT"_s);
            r.situacao = PixAplicado::Situacao::JaAplicado;
            return r;
        }
        const std::optional<qlonglong> idFatura = faturaDoTxid(repo, txid);
        QString situacao;
        TLogColor cor = lcInfo;
        if (!idFatura) {
            r.situacao = PixAplicado::Situacao::SemFatura;
            situacao = u"sem_fatura"_s;
            r.texto = u"Pix recebido de %1 sem fatura correspondente (E2E %2)."_s.arg(
                pix::formatarReais(centavos), e2e);
        } else {
            r.idFatura = *idFatura;
            const std::optional<storage::FaturaParaCobrar> f = repo.faturaParaCobrar(*idFatura);
            const QString nome =
                f && !f->idUnico.isEmpty() ? f->idUnico : QString::number(*idFatura);
            // A due-date charge paid late or early carries fine, interest or discount: its
            // original amount is the invoice's.
            const qint64 original = centavosDaApi(pix.value(u"componentesValor"_s)
                                                      .toObject()
                                                      .value(u"original"_s)
                                                      .toObject()
                                                      .value(u"valor"_s)
                                                      .toString());
            // An invoice of 10000 cents paid late may arrive as "102.00" with an original of
            // "100.00": 10200 differs, but 10000 matches, so it counts as paid. When the component
            // is missing, `original` is -1 and only the amount received can match. The amount is
            // tested before the invoice's state.
            if (!f || (f->centavos != centavos && f->centavos != original)) {
                r.situacao = PixAplicado::Situacao::ValorDiferente;
                situacao = u"valor_diferente"_s;
                cor = lcAlerta;
                r.texto = u"Fatura %1: Pix de %2 não confere com o valor da fatura (%3); ela não "
                          "foi marcada como paga (E2E %4)."_s.arg(
                              nome, pix::formatarReais(centavos),
                              pix::formatarReais(f ? f->centavos : 0), e2e);
            } else if (!faturas.marcarPaga(*idFatura)) {
                r.situacao = PixAplicado::Situacao::FaturaFechada;
                situacao = u"fatura_fechada"_s;
                cor = lcAlerta;
                r.texto = u"Fatura %1: Pix de %2 recebido, mas ela já estava paga ou cancelada "
                          "(E2E %3)."_s.arg(nome, pix::formatarReais(centavos), e2e);
            } else {
                faturas.gravarDiaDoPagamento(*idFatura, quando);
                r.situacao = PixAplicado::Situacao::Paga;
                situacao = u"paga"_s;
                cor = lcSucesso;
                r.texto = u"Fatura %1 paga: %2 por Pix (E2E %3)"_s.arg(
                    nome, pix::formatarReais(centavos), e2e);
            }
        }
        // Recorded whatever the outcome, even without an invoice (a null id), so the next report
        // of this Pix ends at the check above.
        repo.registrarPix(e2e, idConexao, txid, centavos, quando,
                          idFatura ? QVariant(*idFatura) : QVariant(), situacao);
        banco.exec(u"COMMIT"_s);
        // Logged after the commit, so that a rolled-back payment leaves no line.
        registro::logAdd(cor, r.texto);
    } catch (...) {
        // A failing rollback is swallowed so that the caller gets the first error.
        try {
            banco.exec(u"ROLLBACK"_s);
        } catch (...) {
        }
        throw;
    }
    return r;
}

} // namespace apipix
