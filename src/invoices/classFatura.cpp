/*
 * Serves an invoice's text, picture, PDF, payload and sending data from its number alone. Calls
 * that take a number go through lerFatura and lerRegistro, which copy the row into a
 * RegistroFatura, and documentos then works from that copy. A missing invoice takes one of three
 * ways: the two text builders pass on a null record, CopiarPayload returns false, and the rest go
 * through lerRegistroExistente, which throws. Nothing is kept between calls, so two calls in a row
 * can see different data if the invoice changes in between.
 */
#include "invoices/classFatura.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <memory>
#include <optional>

#include "db/DataSet.h"
#include "invoices/DocumentosFatura.h"
#include "shell/unDtmPrincipal.h"
#include "storage/ApiPix.h"
#include "storage/Repositorios.h"

using namespace Qt::StringLiterals;

// The documents themselves are built in documentos (invoices_core) from the invoice's record;
// here the record is read from the data module's connection and the results reach the
// clipboard.

namespace {

// The tests run left to right and stop at the first failure, so neither pointer is followed while
// null. The connection stays the data module's: callers borrow it and must not delete it.
db::Connection *conexao() {
    if (!dtmPrincipal || !dtmPrincipal->fdConnection || !dtmPrincipal->fdConnection->isOpen())
        throw FaturaError("O banco de dados não está aberto.");
    return dtmPrincipal->fdConnection;
}

// The invoice with its key's columns (empty when the key is gone), or nothing.
std::unique_ptr<db::DataSet> lerFatura(int id_fatura) {
    // Held by unique_ptr so the query is freed on the empty return and when opening it throws.
    auto qry = std::make_unique<db::DataSet>(conexao());
    storage::RepositorioFaturas::abrirComChave(*qry, id_fatura);
    if (qry->isEmpty())
        return nullptr;
    return qry;
}

// The record of an invoice, or nothing when no invoice has that number.
std::optional<RegistroFatura> lerRegistro(int id_fatura) {
    const std::unique_ptr<db::DataSet> qry = lerFatura(id_fatura);
    if (!qry)
        return std::nullopt;
    RegistroFatura r;
    r.id_fatura = id_fatura;
    r.chave = qry->asString(u"chave"_s);
    r.tipo = qry->asString(u"tipo"_s);
    r.nome_chave = qry->asString(u"nome_chave"_s);
    r.cidade = qry->asString(u"cidade"_s);
    r.valor = qry->asFloat(u"valor"_s);
    r.identificador = qry->asString(u"identificador"_s);
    r.data_emissao = qry->value(u"data_emissao"_s);
    r.data_vencimento = qry->value(u"data_vencimento"_s);
    r.nome_cliente = qry->asString(u"nome_cliente"_s);
    r.email = qry->asString(u"email"_s);
    r.telefone = qry->asString(u"telefone"_s);
    r.descricao_fatura = qry->asString(u"descricao_fatura"_s);
    r.detalhes = qry->asString(u"detalhes"_s);
    r.status = qry->value(u"status"_s);
    // A second lookup, by the same number, outside the joined row. It goes through conexao()
    // again, so it too can throw.
    r.codigoCobranca = storage::RepositorioApiPix(*conexao()).codigoDaCobranca(id_fatura);
    return r;
}

RegistroFatura lerRegistroExistente(int id_fatura) {
    std::optional<RegistroFatura> r = lerRegistro(id_fatura);
    if (!r)
        throw FaturaError(documentos::textoNaoEncontrada().toStdString());
    // Moves the record out of the local optional; a plain *r would copy it.
    return *std::move(r);
}

// The data folder, as the data module knows it.
QString pastaDados() {
    // Only the data module has to exist: the connection is not tested, so a closed database does
    // not stop PastaFaturas here.
    if (!dtmPrincipal)
        throw FaturaError("O banco de dados não está aberto.");
    return dtmPrincipal->GetAppDataPath();
}

} // namespace

void TFatura::DividirTexto(const QString &texto, int largura, QStringList &lista) {
    documentos::DividirTexto(texto, largura, lista);
}

QString TFatura::RecusaPagamento(const QString &chave, const QString &tipo, const QString &nome,
                                 const QString &cidade, double valor,
                                 const QString &identificador) {
    return documentos::RecusaPagamento(chave, tipo, nome, cidade, valor, identificador);
}

QString TFatura::GerarTextoFatura(int id_fatura, int LarguraTotal, bool quebrarPayload) {
    // The width is checked before anything is read.
    if (LarguraTotal < 15)
        return documentos::GerarTextoFatura(nullptr, LarguraTotal, quebrarPayload);
    const std::optional<RegistroFatura> r = lerRegistro(id_fatura);
    // Null stands for a missing invoice here and for a refused width above, so only LarguraTotal
    // tells them apart: 14 arrives with null and no query made, 15 with whatever the read found.
    // The pointer is into the local r and is good only during the call.
    return documentos::GerarTextoFatura(r ? &*r : nullptr, LarguraTotal, quebrarPayload);
}

QString TFatura::GerarTextoFaturaWhatsapp(int id_fatura, int LarguraTotal) {
    if (LarguraTotal < 15)
        return documentos::GerarTextoFaturaWhatsapp(nullptr, LarguraTotal);
    const std::optional<RegistroFatura> r = lerRegistro(id_fatura);
    return documentos::GerarTextoFaturaWhatsapp(r ? &*r : nullptr, LarguraTotal);
}

QString TFatura::PastaFaturas() {
    return documentos::PastaFaturas(pastaDados());
}

QString TFatura::SalvarFaturaComoImagem(int id_fatura, int LarguraTotal, bool copiar) {
    const RegistroFatura r = lerRegistroExistente(id_fatura);
    const QString caminho = documentos::caminhoDocumento(r, pastaDados(), u"png"_s);
    // The picture is fully drawn before RenderizarFatura starts, so a failure in drawing leaves
    // the clipboard and any earlier file untouched.
    RenderizarFatura(documentos::imagemFatura(r, LarguraTotal), caminho, copiar);
    return caminho;
}

QImage TFatura::ImagemFatura(int id_fatura, int LarguraTotal) {
    return documentos::imagemFatura(lerRegistroExistente(id_fatura), LarguraTotal);
}

// With copiar true, caminho is ignored. The clipboard belongs to the running QGuiApplication, so
// one must exist.
void TFatura::RenderizarFatura(const QImage &imagem, const QString &caminho, bool copiar) {
    if (copiar)
        QGuiApplication::clipboard()->setImage(imagem);
    else
        documentos::gravarImagem(imagem, caminho);
}

QString TFatura::SalvarFaturaComoPdf(int id_fatura) {
    // C++ does not fix which argument is evaluated first; without a data module both throw the
    // same message.
    return documentos::SalvarFaturaComoPdf(lerRegistroExistente(id_fatura), pastaDados());
}

bool TFatura::CopiarPayload(int id_fatura) {
    const std::optional<RegistroFatura> r = lerRegistro(id_fatura);
    if (!r)
        return false;
    // The payload is built before setText runs, so if building it throws, the clipboard keeps what
    // it had. A closed database also throws, from lerRegistro, rather than returning false.
    QGuiApplication::clipboard()->setText(documentos::payloadFatura(*r));
    return true;
}

TFatura::DadosEnvio TFatura::LerDadosEnvio(int id_fatura) {
    return documentos::LerDadosEnvio(lerRegistroExistente(id_fatura));
}

QString TFatura::GerarTextoLembrete(int id_fatura) {
    return documentos::GerarTextoLembrete(lerRegistroExistente(id_fatura));
}
