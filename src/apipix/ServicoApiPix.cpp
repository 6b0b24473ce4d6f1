/*
 * Runs the operations between the stored invoices and the bank: charging, revising, cancelling,
 * collecting received Pix, refunding and testing a connection. Each reads what it needs from the
 * database, gets the client of the right connection, sends the request and handles the answer in a
 * callback. Failures known before a request is sent are reported through the same callback, before
 * the method returns. Collecting asks all connections at once and joins their results in one
 * shared total, with counters that tell when the last answer is in. Callbacks that touch the
 * service first test a QPointer, since it may be gone by then.
 */
#include "apipix/ServicoApiPix.h"

#include "apipix/Conexoes.h"
#include "apipix/Problema.h"
#include "apipix/Txid.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "pix/MontarPayload.h"
#include "registro/Atividade.h"
#include "storage/ApiPix.h"
#include "storage/StatusFatura.h"

#include <QJsonArray>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <memory>

using namespace Qt::StringLiterals;

namespace apipix {

// Only the shape decides: 11 digits are a CPF; 12 letters or digits plus 2 digits are a CNPJ, so
// "12.ABC.345/01DE-35" becomes "12ABC34501DE35" with `cnpj` true. Other input gives an empty text
// and `cnpj` false.
QString documentoDaApi(const QString &doc, bool &cnpj) {
    QString limpo;
    for (QChar c : doc) {
        if (c.isDigit() || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            limpo += c.toUpper();
    }
    static const QRegularExpression reCpf(u"^\\d{11}$"_s);
    static const QRegularExpression reCnpj(u"^[0-9A-Z]{12}\\d{2}$"_s);
    cnpj = false;
    if (reCpf.match(limpo).hasMatch())
        return limpo;
    if (reCnpj.match(limpo).hasMatch()) {
        cnpj = true;
        return limpo;
    }
    return {};
}

ServicoApiPix::ServicoApiPix(db::Connection &banco, const Ajustes &ajustes, QObject *parent)
    : QObject(parent), FBanco(banco), FAjustes(ajustes) {}

// One client is kept per connection, so its token serves later requests too. `erro` is filled only
// when null is returned. A failure is not remembered: the next call reads the record and the
// secrets again. The client is a child of the service and is destroyed with it.
ClienteApiPix *ServicoApiPix::cliente(qlonglong idConexao, QString &erro) {
    if (ClienteApiPix *c = FClientes.value(idConexao))
        return c;
    storage::RepositorioApiPix repo(FBanco);
    const std::optional<storage::RegistroConexao> reg = repo.conexao(idConexao);
    if (!reg) {
        erro = u"A conexão com o banco foi removida."_s;
        return nullptr;
    }
    const std::optional<Credenciais> cred = credenciaisDe(*reg, erro);
    if (!cred)
        return nullptr;
    auto *c = new ClienteApiPix(QUrl(reg->url), QUrl(reg->tokenUrl), *cred, FAjustes, this);
    FClientes.insert(idConexao, c);
    return c;
}

// Refuses what the bank would not take, reserves the txid, then asks for the charge. Calling it
// again is fine: a finished charge is answered from the database, and one left without an answer
// is sent again under the same txid.
void ServicoApiPix::cobrar(qlonglong idFatura, std::function<void(const Resultado &)> aoTerminar) {
    // Holds `aoTerminar` by reference, so it may be used only before this method returns; the
    // callbacks further down take their own copies.
    auto falha = [&aoTerminar](const QString &t) { aoTerminar(Resultado{false, t, false}); };
    storage::RepositorioApiPix repo(FBanco);
    std::optional<storage::FaturaParaCobrar> f;
    std::optional<qlonglong> idConexao;
    std::optional<storage::RegistroCobranca> feita;
    QString documento;
    try {
        repo.criarTabelas();
        f = repo.faturaParaCobrar(idFatura);
        if (f) {
            idConexao = repo.conexaoDaChave(f->idChave);
            feita = repo.cobranca(idFatura);
            documento = repo.documento(idFatura);
        }
    } catch (const db::Error &e) {
        return falha(u"Não foi possível ler a fatura: "_s + e.message());
    }
    if (!f)
        return falha(u"Não há fatura de número %1."_s.arg(idFatura));
    const QString nome = f->idUnico.isEmpty() ? QString::number(idFatura) : f->idUnico;
    if (f->status == storage::codigo(storage::StatusFatura::Pago) ||
        f->status == storage::codigo(storage::StatusFatura::Cancelado))
        return falha(u"A fatura %1 já está paga ou cancelada; não há o que cobrar."_s.arg(nome));
    // A prefix test, because the API has more than one removed status, depending on who removed
    // the charge.
    if (feita && feita->status.startsWith(u"REMOVIDA"_s))
        return falha(u"A cobrança da fatura %1 foi removida no banco; o código dela não vale "
                     "mais."_s.arg(nome));
    // The charge was answered before: its stored code is returned and the bank is not asked. A
    // reserved charge has an empty status and goes on.
    if (feita && !feita->status.isEmpty() && !feita->copiaECola.isEmpty())
        return aoTerminar(Resultado{true, feita->copiaECola, false});
    if (!idConexao)
        return falha(
            u"A chave Pix da fatura %1 não pertence a nenhuma conexão com o banco."_s.arg(nome));
    if (f->centavos <= 0)
        return falha(u"A fatura %1 não tem valor; o banco só cobra um valor definido."_s.arg(nome));

    // The due date alone chooses the kind of charge: with one it is `cobv`, which must name its
    // debtor, hence the next two checks; without one it is `cob`.
    const bool vencimento = !f->vencimento.isEmpty();
    bool cnpj = false;
    const QString doc = documentoDaApi(documento, cnpj);
    if (vencimento && doc.isEmpty())
        return falha(u"A fatura %1 tem vencimento, e uma cobrança com vencimento precisa do CPF "
                     "ou CNPJ do cliente: informe-o (--cpf-cnpj)."_s.arg(nome));
    if (vencimento && f->cliente.trimmed().isEmpty())
        return falha(u"A fatura %1 tem vencimento, e uma cobrança com vencimento precisa do nome "
                     "do cliente."_s.arg(nome));

    const QString tipo = vencimento ? u"cobv"_s : u"cob"_s;
    // A reserved txid is used again, so a repeated request cannot create a second charge for the
    // invoice. Only a first attempt generates one.
    QString txid =
        feita ? feita->txid : gerarTxid(f->identificador.isEmpty() ? f->idUnico : f->identificador);
    // The txid was reserved under the other type, which happens when the invoice gains or loses
    // its due date between two attempts.
    if (feita && feita->tipo != tipo)
        return falha(u"A fatura %1 já tem uma cobrança de outro tipo no banco."_s.arg(nome));
    QJsonObject corpo;
    QJsonObject calendario;
    if (vencimento) {
        calendario.insert(u"dataDeVencimento"_s, f->vencimento);
        calendario.insert(u"validadeAposVencimento"_s, validadeAposVencimento);
    } else {
        calendario.insert(u"expiracao"_s, expiracao);
    }
    corpo.insert(u"calendario"_s, calendario);
    // For `cob` the debtor is optional and goes in only when both document and name are there. For
    // `cobv` the checks above have made sure of both.
    if (!doc.isEmpty() && !f->cliente.trimmed().isEmpty()) {
        QJsonObject devedor{{cnpj ? u"cnpj"_s : u"cpf"_s, doc},
                            {u"nome"_s, f->cliente.trimmed().left(200)}};
        corpo.insert(u"devedor"_s, devedor);
    }
    QJsonObject valor{{u"original"_s, valorDaApi(f->centavos)}};
    if (vencimento) {
        // The schema's modalities: fine 2 (percent), interest 3 (percent a month, calendar
        // days), discount 2 (percent until the date given).
        if (encargos.multa > 0)
            valor.insert(u"multa"_s, QJsonObject{{u"modalidade"_s, 2},
                                                 {u"valorPerc"_s, valorDaApi(encargos.multa)}});
        // Rates are kept in hundredths of a percent, so the money formatter fits them: 100 becomes
        // "1.00", that is 1% a month. A rate of zero leaves its block out.
        if (encargos.jurosMes > 0)
            valor.insert(u"juros"_s, QJsonObject{{u"modalidade"_s, 3},
                                                 {u"valorPerc"_s, valorDaApi(encargos.jurosMes)}});
        // Due on the 20th with 5 days gives the 15th as the last day of the discount. A negative
        // number of days counts as 0, so the limit cannot fall after the due date.
        const QDate limite = QDate::fromString(f->vencimento, Qt::ISODate)
                                 .addDays(-qMax(0, encargos.descontoDiasAntes));
        if (encargos.desconto > 0 && limite.isValid())
            valor.insert(u"desconto"_s,
                         QJsonObject{{u"modalidade"_s, 2},
                                     {u"descontoDataFixa"_s,
                                      QJsonArray{QJsonObject{
                                          {u"data"_s, limite.toString(Qt::ISODate)},
                                          {u"valorPerc"_s, valorDaApi(encargos.desconto)}}}}});
    }
    corpo.insert(u"valor"_s, valor);
    // The key and the texts are cut to fixed lengths, here 77 characters and below 140, so a long
    // description is shortened and the charge still goes out.
    corpo.insert(u"chave"_s, f->chave.trimmed().left(77));
    if (!f->descricao.trimmed().isEmpty())
        corpo.insert(u"solicitacaoPagador"_s, f->descricao.trimmed().left(140));

    QString erro;
    try {
        // Kept before the bank is asked: whatever happens to the answer, a retry sends it again.
        repo.reservarCobranca({idFatura, *idConexao, txid, tipo, {}, {}, {}});
    } catch (const db::Error &e) {
        return falha(u"Não foi possível guardar o txid da cobrança: "_s + e.message());
    }
    // Obtained after the reservation: if the credentials cannot be read, the txid stays reserved
    // for the next attempt.
    ClienteApiPix *c = cliente(*idConexao, erro);
    if (!c)
        return falha(erro);

    QPointer<ServicoApiPix> eu(this);
    // Stores the bank's charge and reports its code. Shared by the answer to the creation and by
    // the lookup that may follow it, so both pass the same checks.
    auto gravar = [eu, idFatura, nome, txid, aoTerminar](const Resposta &r) {
        if (!eu)
            return;
        const QString status = textoSeguro(r.json.value(u"status"_s).toString(), 40);
        QString copia = r.json.value(u"pixCopiaECola"_s).toString();
        const QString location =
            textoSeguro(r.json.value(u"loc"_s).toObject().value(u"location"_s).toString(), 77);
        // The answer must be about the txid that was sent; otherwise another charge's code could
        // be stored for this invoice. `copia` is refused when too long, not cut, because a
        // shortened code cannot be paid.
        if (r.json.value(u"txid"_s).toString() != txid || status.isEmpty() || copia.size() > 512 ||
            copia.isEmpty()) {
            aoTerminar(Resultado{
                false,
                u"O banco respondeu à cobrança da fatura %1 fora do formato da "
                "API (sem txid, status ou pixCopiaECola); a fatura não mudou."_s.arg(nome),
                false});
            return;
        }
        try {
            storage::RepositorioApiPix(eu->FBanco)
                .gravarRespostaCobranca(idFatura, status, copia, location);
        } catch (const db::Error &e) {
            aoTerminar(
                Resultado{false, u"Não foi possível gravar a cobrança: "_s + e.message(), false});
            return;
        }
        registro::logAdd(lcSucesso, u"Fatura %1 cobrada pelo banco (txid %2)"_s.arg(nome, txid));
        aoTerminar(Resultado{true, copia, false});
    };
    c->criarCobranca(
        tipo, txid, corpo, [eu, c, tipo, txid, nome, gravar, aoTerminar](const Resposta &r) {
            if (!eu)
                return;
            // An accepted creation needs no lookup; `gravar` checks the answer and ends the
            // operation.
            if (r.ok)
                return gravar(r);
            // The charge may exist already (an earlier answer that was lost): if the bank has
            // it under this txid, that is the invoice's charge.
            if (r.status >= 400 && r.status < 500 && r.status != 401 && r.status != 403) {
                // 401 and 403 are left out because they speak of the credentials, not of the
                // charge. Network failures and 5xx skip the lookup as well; the reserved txid lets
                // a later call settle them.
                c->consultarCobranca(
                    tipo, txid, [eu, r, nome, gravar, aoTerminar](const Resposta &consulta) {
                        if (!eu)
                            return;
                        if (consulta.ok)
                            return gravar(consulta);
                        // Reports the error of the creation, not of the lookup: the first tells
                        // why there is no charge.
                        aoTerminar(Resultado{
                            false,
                            u"O banco não criou a cobrança da fatura %1: %2"_s.arg(nome, r.erro),
                            false});
                    });
                return;
            }
            aoTerminar(Resultado{
                false, u"O banco não criou a cobrança da fatura %1: %2"_s.arg(nome, r.erro),
                r.rede});
        });
}

void ServicoApiPix::revisar(qlonglong idFatura, std::function<void(const Resultado &)> aoTerminar) {
    patch(idFatura, false, std::move(aoTerminar));
}

void ServicoApiPix::cancelar(qlonglong idFatura,
                             std::function<void(const Resultado &)> aoTerminar) {
    patch(idFatura, true, std::move(aoTerminar));
}

// Shared by revising and cancelling, which differ only in the body sent and in the final text. The
// database changes only after the bank has answered in the right form.
void ServicoApiPix::patch(qlonglong idFatura, bool cancelamento,
                          std::function<void(const Resultado &)> aoTerminar) {
    std::optional<storage::FaturaParaCobrar> f;
    std::optional<storage::RegistroCobranca> cob;
    try {
        storage::RepositorioApiPix repo(FBanco);
        repo.criarTabelas();
        f = repo.faturaParaCobrar(idFatura);
        cob = repo.cobranca(idFatura);
    } catch (const db::Error &e) {
        return aoTerminar(Resultado{false, e.message(), false});
    }
    // Having nothing to change counts as success, so callers may call this for any invoice. A
    // charge that was reserved but never answered has no status yet and ends here too.
    if (!f || !cob || cob->status != u"ATIVA"_s)
        return aoTerminar(Resultado{true, u"A fatura não tem cobrança ativa no banco."_s, false});
    const QString nome = f->idUnico.isEmpty() ? QString::number(idFatura) : f->idUnico;
    QJsonObject corpo;
    if (cancelamento) {
        corpo.insert(u"status"_s, u"REMOVIDA_PELO_USUARIO_RECEBEDOR"_s);
    } else {
        if (f->centavos <= 0)
            return aoTerminar(Resultado{
                false,
                u"A fatura %1 ficou sem valor; o banco só cobra um valor definido."_s.arg(nome),
                false});
        // The type comes from the stored charge, not from the invoice as it is now: a `cobv` stays
        // one at the bank, so it cannot lose its due date.
        if (cob->tipo == u"cobv"_s) {
            if (f->vencimento.isEmpty())
                return aoTerminar(Resultado{
                    false,
                    u"A fatura %1 perdeu o vencimento; a cobrança com vencimento não pode ficar "
                    "sem data."_s.arg(nome),
                    false});
            corpo.insert(u"calendario"_s,
                         QJsonObject{{u"dataDeVencimento"_s, f->vencimento},
                                     {u"validadeAposVencimento"_s, validadeAposVencimento}});
        }
        corpo.insert(u"valor"_s, QJsonObject{{u"original"_s, valorDaApi(f->centavos)}});
    }
    QString erro;
    ClienteApiPix *c = cliente(cob->idConexao, erro);
    if (!c)
        return aoTerminar(Resultado{false, erro, false});
    QPointer<ServicoApiPix> eu(this);
    const QString txid = cob->txid;
    c->revisarCobranca(
        cob->tipo, txid, corpo,
        [eu, idFatura, nome, txid, cancelamento, aoTerminar](const Resposta &r) {
            if (!eu)
                return;
            if (!r.ok)
                return aoTerminar(Resultado{
                    false, u"O banco não revisou a cobrança da fatura %1: %2"_s.arg(nome, r.erro),
                    r.rede});
            const QString status = textoSeguro(r.json.value(u"status"_s).toString(), 40);
            const QString copia = r.json.value(u"pixCopiaECola"_s).toString();
            // Unlike on creation, an empty code is accepted here, because the stored one can stand
            // in for it.
            if (r.json.value(u"txid"_s).toString() != txid || status.isEmpty() ||
                copia.size() > 512)
                return aoTerminar(Resultado{
                    false,
                    u"O banco respondeu à revisão da cobrança da fatura %1 fora do formato da "
                    "API; a fatura não mudou."_s.arg(nome),
                    false});
            try {
                storage::RepositorioApiPix repo(eu->FBanco);
                const std::optional<storage::RegistroCobranca> atual = repo.cobranca(idFatura);
                // An answer without the code must not wipe the stored one, so it is read again and
                // written back.
                repo.gravarRespostaCobranca(
                    idFatura, status, copia.isEmpty() && atual ? atual->copiaECola : copia,
                    textoSeguro(r.json.value(u"loc"_s).toObject().value(u"location"_s).toString(),
                                77));
            } catch (const db::Error &e) {
                return aoTerminar(Resultado{false, e.message(), false});
            }
            const QString texto = cancelamento
                                      ? u"Cobrança da fatura %1 removida no banco"_s.arg(nome)
                                      : u"Cobrança da fatura %1 revisada no banco"_s.arg(nome);
            registro::logAdd(lcInfo, texto);
            aoTerminar(Resultado{true, cancelamento ? texto : copia, false});
        });
}

// Starts one chain per connection: list the Pix, apply them, store the time of the query, check
// the active charges. `aoTerminar` runs once, when the last chain has ended; one connection's
// failure is noted in the total and the others go on.
void ServicoApiPix::consultarRecebidos(std::optional<QDate> desde,
                                       std::function<void(const Recebidos &)> aoTerminar) {
    QList<storage::RegistroConexao> conexoes;
    try {
        storage::RepositorioApiPix repo(FBanco);
        repo.criarTabelas();
        conexoes = repo.conexoes();
    } catch (const db::Error &e) {
        Recebidos r;
        r.ok = false;
        r.erros << u"Não foi possível ler as conexões: "_s + e.message();
        return aoTerminar(r);
    }
    auto total = std::make_shared<Recebidos>();
    // Set to the full number before the loop. A connection that fails at once counts down while
    // others have not started, and counting up along the way could end too early.
    auto restantes = std::make_shared<int>(int(conexoes.size()));
    if (conexoes.isEmpty()) {
        total->ok = false;
        total->erros << u"Não há conexão com o banco; configure uma primeiro."_s;
        return aoTerminar(*total);
    }
    // Taken once, before any request. It becomes the start of the next window, so a Pix arriving
    // while the answers come in falls into the next query.
    const QDateTime fim = QDateTime::currentDateTimeUtc();
    QPointer<ServicoApiPix> eu(this);
    for (const storage::RegistroConexao &reg : conexoes) {
        QDateTime inicio;
        if (desde) {
            inicio = desde->startOfDay();
        } else if (!reg.ultimaConsulta.isEmpty()) {
            // A little overlap: a Pix the bank lists late is still found, and applied once.
            inicio = QDateTime::fromString(reg.ultimaConsulta, u"yyyy-MM-dd HH:mm:ss"_s);
            // The stored text is in UTC but parses as local time; this relabels it without
            // shifting the clock. A last query at 12:00:00 then gives a window starting at
            // 11:00:00 UTC.
            inicio.setTimeSpec(Qt::UTC);
            inicio = inicio.addSecs(-3600);
        }
        // Covers a connection never queried before and a stored time that does not parse: both
        // start one day back.
        if (!inicio.isValid())
            inicio = fim.addDays(-1);
        // Ends one connection's chain. Each path through the callbacks must call it exactly once,
        // or the total is reported too early or not at all.
        auto acabar = [total, restantes, aoTerminar] {
            if (--*restantes == 0)
                aoTerminar(*total);
        };
        QString erro;
        ClienteApiPix *c = cliente(reg.id, erro);
        if (!c) {
            total->ok = false;
            total->erros << erro;
            acabar();
            continue;
        }
        const qlonglong id = reg.id;
        const QString nome = reg.nome;
        c->listarPix(inicio, fim,
                     [eu, c, id, nome, fim, total, acabar](const Resposta &r,
                                                           const QList<QJsonObject> &pix) {
                         if (!eu)
                             return;
                         if (!r.ok) {
                             total->ok = false;
                             total->erros << u"Conexão \"%1\": %2"_s.arg(nome, r.erro);
                             acabar();
                             return;
                         }
                         // On a database failure the time of the query is not stored, so the next
                         // run covers the same window again.
                         if (!eu->aplicar(id, nome, pix, *total)) {
                             acabar();
                             return;
                         }
                         // Failing to store the time is noted but does not stop the chain. The
                         // next window merely starts earlier, and a Pix seen twice is skipped.
                         try {
                             storage::RepositorioApiPix(eu->FBanco)
                                 .gravarUltimaConsulta(
                                     id, fim.toUTC().toString(u"yyyy-MM-dd HH:mm:ss"_s));
                         } catch (const db::Error &e) {
                             total->ok = false;
                             total->erros << e.message();
                         }
                         // From here on the duty to call `acabar` passes to conferirCobrancas.
                         eu->conferirCobrancas(c, id, nome, total, acabar);
                     });
    }
}

// Each Pix has its own transaction, so those before a failure stay applied and are skipped as
// JaAplicado when the list comes again. False means that the database failed and the rest was not
// tried. A Pix with a wrong amount or no invoice is no failure; it goes into the total.
bool ServicoApiPix::aplicar(qlonglong idConexao, const QString &nome, const QList<QJsonObject> &pix,
                            Recebidos &total) {
    try {
        for (const QJsonObject &p : pix) {
            const PixAplicado a = aplicarPixRecebido(FBanco, idConexao, p);
            if (a.situacao == PixAplicado::Situacao::JaAplicado)
                continue;
            total.aplicados << a;
            // Emitted once aplicarPixRecebido has committed, so a slot that reads the invoice
            // finds it paid.
            if (a.situacao == PixAplicado::Situacao::Paga)
                emit faturaPaga(a.idFatura, a.texto);
        }
    } catch (const db::Error &e) {
        total.ok = false;
        total.erros << u"Conexão \"%1\": não foi possível gravar os Pix recebidos: %2"_s.arg(
            nome, e.message());
        return false;
    }
    return true;
}

void ServicoApiPix::conferirCobrancas(ClienteApiPix *c, qlonglong idConexao, const QString &nome,
                                      std::shared_ptr<Recebidos> total,
                                      std::function<void()> acabar) {
    // A charge the bank reports CONCLUIDA carries its Pix: found so even when the list of
    // received Pix left it out (a provider that lists late, or a window already passed).
    QList<storage::RegistroCobranca> ativas;
    try {
        ativas = storage::RepositorioApiPix(FBanco).cobrancasAtivas(idConexao);
    } catch (const db::Error &e) {
        total->ok = false;
        total->erros << e.message();
    }
    // Also reached when the query failed; the chain must end here, since no answer will come to do
    // it.
    if (ativas.isEmpty())
        return acabar();
    // Counts this connection's lookups in the way `restantes` counts connections. It is shared
    // because the callbacks run after this method has returned.
    auto faltam = std::make_shared<int>(int(ativas.size()));
    QPointer<ServicoApiPix> eu(this);
    for (const storage::RegistroCobranca &cob : ativas) {
        const qlonglong idFatura = cob.idFatura;
        c->consultarCobranca(
            cob.tipo, cob.txid,
            [eu, idConexao, idFatura, nome, total, acabar, faltam](const Resposta &r) {
                if (!eu)
                    return;
                // A failed lookup is noted and still counted below; otherwise one lost answer
                // would hold back the whole result.
                if (!r.ok) {
                    total->ok = false;
                    total->erros << u"Conexão \"%1\": %2"_s.arg(nome, r.erro);
                } else if (r.json.value(u"status"_s).toString() == u"CONCLUIDA"_s) {
                    QList<QJsonObject> pix;
                    for (const QJsonValue &v : r.json.value(u"pix"_s).toArray())
                        if (v.isObject())
                            pix << v.toObject();
                    // The status is stored only after the Pix were applied. If applying fails, the
                    // charge keeps its old status and is looked up again next time. Pix already
                    // taken from the list come back as JaAplicado and are not counted twice.
                    if (eu->aplicar(idConexao, nome, pix, *total)) {
                        try {
                            storage::RepositorioApiPix(eu->FBanco)
                                .gravarStatusCobranca(idFatura, u"CONCLUIDA"_s);
                        } catch (const db::Error &e) {
                            total->ok = false;
                            total->erros << e.message();
                        }
                    }
                }
                if (--*faltam == 0)
                    acabar();
            });
    }
}

// Finds the connection the Pix came through, asks the bank for the refund and stores it once the
// bank has accepted. The callback's text gives the bank's status, which may still be pending.
void ServicoApiPix::devolver(const QString &endToEndId, qint64 centavos, const QString &descricao,
                             std::function<void(const Resultado &)> aoTerminar) {
    static const QRegularExpression reE2e(u"^[a-zA-Z0-9]{32}$"_s);
    if (!reE2e.match(endToEndId).hasMatch())
        return aoTerminar(
            Resultado{false,
                      u"\"%1\" não é um endToEndId: são 32 letras e algarismos."_s.arg(
                          textoSeguro(endToEndId, 40)),
                      false});
    if (centavos <= 0)
        return aoTerminar(
            Resultado{false, u"O valor a devolver deve ser maior que zero."_s, false});
    std::optional<qlonglong> idConexao;
    try {
        storage::RepositorioApiPix repo(FBanco);
        repo.criarTabelas();
        idConexao = repo.conexaoDoPix(endToEndId);
        if (!idConexao) {
            const QList<storage::RegistroConexao> todas = repo.conexoes();
            // A Pix that is not on record can still be refunded when there is a single connection,
            // since it leaves no choice. With several, guessing could ask the wrong bank, so the
            // call is refused.
            if (todas.size() == 1)
                idConexao = todas.first().id;
        }
    } catch (const db::Error &e) {
        return aoTerminar(Resultado{false, e.message(), false});
    }
    if (!idConexao)
        return aoTerminar(Resultado{false,
                                    u"Não se sabe por qual conexão o Pix %1 chegou; consulte os "
                                    "recebidos antes de devolver."_s.arg(endToEndId),
                                    false});
    QString erro;
    ClienteApiPix *c = cliente(*idConexao, erro);
    if (!c)
        return aoTerminar(Resultado{false, erro, false});
    static const char kLetras[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString id = u"D"_s;
    // "D" plus 31 random characters makes 32. `sizeof` counts the closing zero byte, hence the -
    // 1: the index runs from 0 to 35. A new id is drawn on each call, so calling twice makes two
    // separate refund requests.
    while (id.size() < 32)
        id += QLatin1Char(kLetras[QRandomGenerator::system()->bounded(int(sizeof kLetras - 1))]);
    QPointer<ServicoApiPix> eu(this);
    c->devolver(endToEndId, id, valorDaApi(centavos), descricao,
                [eu, endToEndId, id, centavos, aoTerminar](const Resposta &r) {
                    if (!eu)
                        return;
                    if (!r.ok)
                        return aoTerminar(
                            Resultado{false, u"O banco não fez a devolução: "_s + r.erro, r.rede});
                    const QString status = textoSeguro(r.json.value(u"status"_s).toString(), 40);
                    const QString rtr = textoSeguro(r.json.value(u"rtrId"_s).toString(), 40);
                    try {
                        storage::RepositorioApiPix(eu->FBanco)
                            .gravarDevolucao(endToEndId, id, centavos, status, rtr);
                    } catch (const db::Error &e) {
                        return aoTerminar(Resultado{false, e.message(), false});
                    }
                    // An answer without a status is still an accepted refund; the text then says
                    // "sem situação".
                    const QString texto = u"Devolução de %1 do Pix %2 pedida ao banco: %3"_s.arg(
                        pix::formatarReais(centavos), endToEndId,
                        status.isEmpty() ? u"sem situação"_s : status);
                    registro::logAdd(lcInfo, texto);
                    aoTerminar(Resultado{true, texto, false});
                });
}

// Lists the charges of the last day, which changes nothing at the bank but uses the address, the
// certificate, the token and the permission to read.
void ServicoApiPix::testar(const QString &nome, std::function<void(const Resultado &)> aoTerminar) {
    std::optional<storage::RegistroConexao> reg;
    try {
        storage::RepositorioApiPix repo(FBanco);
        repo.criarTabelas();
        reg = repo.conexao(nome);
    } catch (const db::Error &e) {
        return aoTerminar(Resultado{false, e.message(), false});
    }
    if (!reg)
        return aoTerminar(
            Resultado{false, u"Não há conexão chamada \"%1\"."_s.arg(nome.left(100)), false});
    QString erro;
    ClienteApiPix *c = cliente(reg->id, erro);
    if (!c)
        return aoTerminar(Resultado{false, erro, false});
    const QDateTime fim = QDateTime::currentDateTimeUtc();
    // No QPointer is needed: the callback uses only its own copies of `nome` and `aoTerminar`,
    // nothing of the service.
    c->listarCobrancas(fim.addDays(-1), fim, [nome, aoTerminar](const Resposta &r) {
        if (!r.ok)
            return aoTerminar(Resultado{
                false, u"A conexão \"%1\" não funcionou: %2"_s.arg(nome, r.erro), r.rede});
        // Zero charges is a good result too. The number counts what this one answer lists, and the
        // client asks for the first page only.
        const int n = r.json.value(u"cobs"_s).toArray().size();
        aoTerminar(Resultado{true,
                             u"Conexão \"%1\" funcionando: token obtido e %2 cobrança(s) "
                             "listada(s) nas últimas 24 horas."_s.arg(nome)
                                 .arg(n),
                             false});
    });
}

} // namespace apipix
