// What a bank's API Pix sends: any bytes as an error answer and as one received Pix.
//
// Input: the first byte picks the HTTP status, the rest is the body. The problem text must stay
// bounded and free of control characters; the body, read as a Pix, is applied to a database
// with one open invoice, which is marked paid only when the use case says so, and never twice.

#include "FuzzCheck.h"

#include "apipix/PixRecebido.h"
#include "apipix/Problema.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "storage/ApiPix.h"
#include "storage/Esquema.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const int status = 400 + data[0] % 200;
    const QByteArray corpo(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const QString m = apipix::mensagemDoProblema(status, corpo);
    fuzz::require(m.size() < 4000, "mensagem do problema sem limite");
    for (QChar c : m)
        fuzz::require(c.category() != QChar::Other_Control, "caractere de controle na mensagem");

    const QJsonObject pix = QJsonDocument::fromJson(corpo).object();
    static std::unique_ptr<db::Connection> banco;
    if (!banco) {
        banco = std::make_unique<db::Connection>();
        banco->setDatabase(u":memory:"_s);
        banco->open(db::Connection::OpenMode::Create);
        banco->exec(storage::sqlCriarChaves());
        banco->exec(storage::sqlCriarFaturas());
        banco->exec(storage::sqlCriarPagamentos());
        storage::RepositorioApiPix(*banco).criarTabelas();
    }
    banco->exec(u"DELETE FROM tbfaturas; DELETE FROM tbpix_recebidos; DELETE FROM "
                "tbfaturas_pagamento; INSERT INTO tbfaturas (id_unico, identificador, status, "
                "valor) VALUES ('7ps', 'LOJA42', 0, 50.0)"_s);
    try {
        const apipix::PixAplicado a = apipix::aplicarPixRecebido(*banco, 1, pix);
        const int pagas =
            banco->scalar(u"SELECT count(*) FROM tbfaturas WHERE status = 1"_s).toInt();
        fuzz::require(pagas == (a.situacao == apipix::PixAplicado::Situacao::Paga ? 1 : 0),
                      "fatura paga sem o caso de uso dizer");
        const apipix::PixAplicado b = apipix::aplicarPixRecebido(*banco, 1, pix);
        fuzz::require(b.situacao == apipix::PixAplicado::Situacao::JaAplicado ||
                          b.situacao == apipix::PixAplicado::Situacao::Invalido,
                      "o mesmo Pix aplicado duas vezes");
    } catch (const db::Error &) {
        fuzz::fail("o banco de dados falhou com um Pix de fora");
    }
    return 0;
}
