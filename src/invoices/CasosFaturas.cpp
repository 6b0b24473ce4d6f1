/*
 * Saves invoices and changes their status, returning a refusal text when a check fails or the
 * database raises db::Error. salvarFatura wraps gravar, which does all its checks before the first
 * write and then stores the invoice, its recurrence and the customer's document in one
 * transaction. mudarStatus repeats only the identifier check. The field checks can also be called
 * on their own, and an empty text from them means the input is accepted.
 */
#include "invoices/CasosFaturas.h"

#include "db/Connection.h"
#include "db/Error.h"
#include "invoices/DocumentosFatura.h"
#include "pix/RegraChave.h"
#include "pix/ValorDigitado.h"
#include "storage/ApiPix.h"
#include "storage/Repositorios.h"

using namespace Qt::StringLiterals;
using storage::StatusFatura;

namespace casosFaturas {

namespace {

// Dates are stored as text at midnight: 5 March 2024 becomes "2024-03-05 00:00:00".
QString guardarDia(const QDate &d) {
    return d.toString(u"yyyy-MM-dd"_s) + u" 00:00:00"_s;
}

// Pending and overdue are the statuses in which an invoice still awaits payment, and the only ones
// for which a repeated identifier is refused.
bool emAberto(int status) {
    return status == storage::codigo(StatusFatura::Pendente) ||
           status == storage::codigo(StatusFatura::Vencido);
}

QString recusaIdentificadorRepetido(storage::RepositorioFaturas &faturas,
                                    const QString &identificador, qlonglong idFatura) {
    // A blank identifier is not looked up, so several open invoices may go without one.
    if (identificador.trimmed().isEmpty() ||
        faturas.abertasComIdentificador(identificador, idFatura) == 0)
        return QString();
    return u"Já existe uma fatura em aberto com o identificador \"%1\". Use outro identificador, "
           "para que o pagamento no extrato aponte uma só fatura."_s.arg(identificador);
}

FaturaSalva gravar(db::Connection &banco, const FaturaDigitada &f) {
    // Opened before the checks so that lookups and writes share one unit; every refusal returns
    // before the commit at the end.
    db::Transaction unidade(banco);
    storage::RepositorioFaturas faturas(banco);
    FaturaSalva r;
    r.idFatura = f.idFatura;
    r.identificador = f.identificador;

    // An id of 0 or less means no key was chosen; it gets the same refusal as an id that is no
    // longer found.
    const std::optional<storage::RepositorioChaves::DadosChave> chave =
        f.idChave > 0 ? storage::RepositorioChaves(banco).porId(f.idChave) : std::nullopt;
    if (!chave) {
        r.recusa = u"Escolha a chave Pix que recebe o pagamento."_s;
        return r;
    }
    r.recusa = recusaValor(f.valor);
    if (!r.ok())
        return r;
    // Parsed again after recusaValor accepted the same text, so the amount can be used without
    // another check.
    const ValorLido valor = LerValor(f.valor);
    r.recusa = recusaIdentificador(banco, f.identificador, f.idFatura, f.status);
    if (!r.ok())
        return r;
    QString documento;
    // Three cases: no value leaves the stored document alone, a blank one removes it, and a filled
    // one is checked here and stored further down.
    if (f.cpfCnpj) {
        r.recusa = recusaCpfCnpj(*f.cpfCnpj, &documento);
        if (!r.ok())
            return r;
    }
    // Nothing is stored that could not be handed to a customer.
    r.recusa = documentos::RecusaPagamento(chave->chave, chave->tipo, chave->nome, chave->cidade,
                                           valor.reais(), f.identificador);
    if (!r.ok())
        return r;

    storage::RepositorioFaturas::CamposFatura c;
    c.idChave = f.idChave;
    c.nomeCliente = f.nomeCliente;
    c.email = f.email;
    c.telefone = f.telefone;
    c.descricao = f.descricao;
    c.identificador = f.identificador;
    c.emissao = guardarDia(f.emissao);
    c.vencimento = guardarDia(f.vencimento);
    c.status = f.status;
    c.valor = valor.reais();
    if (f.idFatura > 0) {
        // A failed update means the invoice is not there; nothing is inserted in its place.
        if (!faturas.atualizar(f.idFatura, c)) {
            r.recusa = documentos::textoNaoEncontrada();
            return r;
        }
    } else {
        // The new id must be in r before the steps below, which attach the payment date,
        // recurrence and document to it.
        r.idFatura = faturas.inserir(c);
        // A status changed later is dated by the database; one entered already paid was paid
        // today.
        if (f.status == storage::codigo(StatusFatura::Pago))
            faturas.gravarPagamentoHoje(r.idFatura);
    }
    // An absent repetir is not "unchanged": it removes the recurrence mark.
    if (f.repetir)
        mensal::marcarRecorrencia(banco, r.idFatura, *f.repetir);
    else
        mensal::desmarcarRecorrencia(banco, r.idFatura);
    if (f.cpfCnpj) {
        // Without a document the bank connections' tables are not made for it.
        storage::RepositorioApiPix apiPix(banco);
        if (!documento.isEmpty()) {
            apiPix.criarTabelas();
            apiPix.gravarDocumento(r.idFatura, documento);
        } else if (banco
                       .scalar(u"SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                               "name = 'tbfaturas_documento'"_s)
                       .toLongLong() > 0) {
            apiPix.removerDocumento(r.idFatura);
        }
    }
    unidade.commit();
    return r;
}

} // namespace

QString recusaValor(const QString &digitado) {
    const ValorLido valor = LerValor(digitado);
    if (!valor.ok())
        return valor.erro;
    // Compared in whole cents, so "0" and "0,00" are both refused without rounding doubts.
    if (valor.centavos == 0)
        return u"Informe o valor da fatura: uma fatura de R$ 0,00 nunca seria reconhecida no "
               "extrato."_s;
    return QString();
}

// Blank text is accepted, as the document is optional. The output is cleared first, so it holds a
// value only when a filled document was accepted.
QString recusaCpfCnpj(const QString &digitado, QString *documento) {
    if (documento)
        documento->clear();
    if (digitado.trimmed().isEmpty())
        return QString();
    // Digits are counted without punctuation to choose how to read the text: "123.456.789-09" has
    // 11 and is read as CPF, while 12 or more are read as CNPJ.
    qsizetype digitos = 0;
    for (QChar c : digitado)
        digitos += c.isDigit() ? 1 : 0;
    const pix::ChaveLida lida = pix::lerChave(digitado, digitos > 11 ? u"CNPJ"_s : u"CPF"_s);
    // The reader may recognise another kind of key, so a successful reading is still refused
    // unless it is one of the two documents.
    if (!lida.ok() || (lida.tipo != u"CPF"_s && lida.tipo != u"CNPJ"_s))
        return u"O CPF/CNPJ do cliente não vale: "_s +
               (lida.ok() ? u"escreva 11 algarismos (CPF) ou 14 (CNPJ)."_s : lida.erro);
    if (documento)
        *documento = lida.chave;
    return QString();
}

QString recusaIdentificador(db::Connection &banco, const QString &identificador, qlonglong idFatura,
                            int status) {
    // A closed invoice may repeat an identifier, so the database is not consulted for it.
    if (!emAberto(status))
        return QString();
    storage::RepositorioFaturas faturas(banco);
    return recusaIdentificadorRepetido(faturas, identificador, idFatura);
}

FaturaSalva salvarFatura(db::Connection &banco, const FaturaDigitada &fatura) {
    try {
        return gravar(banco, fatura);
    } catch (const db::Error &e) {
        // Starts from a fresh result with the caller's id: if a new invoice fails after its
        // insert, the id it got in the uncommitted unit is not handed back. Exceptions other than
        // db::Error pass through.
        FaturaSalva r;
        r.idFatura = fatura.idFatura;
        r.recusa = e.message();
        return r;
    }
}

QString mudarStatus(db::Connection &banco, qlonglong idFatura, StatusFatura status) {
    try {
        db::Transaction unidade(banco);
        storage::RepositorioFaturas faturas(banco);
        const std::optional<QString> identificador = faturas.identificador(idFatura);
        if (!identificador)
            return documentos::textoNaoEncontrada();
        // Reopening needs the check because another open invoice may have taken the identifier
        // meanwhile; a change to paid skips it.
        if (emAberto(storage::codigo(status))) {
            const QString recusa = recusaIdentificadorRepetido(faturas, *identificador, idFatura);
            if (!recusa.isEmpty())
                return recusa;
        }
        faturas.gravarStatus(idFatura, storage::codigo(status));
        unidade.commit();
        return QString();
    } catch (const db::Error &e) {
        return e.message();
    }
}

} // namespace casosFaturas
