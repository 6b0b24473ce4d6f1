#pragma once

#include "apipix/ClienteApiPix.h"
#include "apipix/PixRecebido.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace db {
class Connection;
}

namespace apipix {

struct Resultado {
    bool ok = false;
    QString texto; // the charge's code, the summary of what was done, or why it failed
    bool rede = false;
};

struct Recebidos {
    bool ok = true;
    QList<PixAplicado> aplicados; // every Pix newly looked at, in order
    QStringList erros;            // one per connection that could not be asked
};

// The bank connections' work for the windows and the command line: charging an invoice,
// finding the Pix received, refunding. Each call is asynchronous and ends with its callback;
// the database is only touched between requests, in the use cases' own transactions.
class ServicoApiPix : public QObject {
    Q_OBJECT

public:
    ServicoApiPix(db::Connection &banco, const Ajustes &ajustes = {}, QObject *parent = nullptr);

    // Charges invoice `idFatura` through the connection its key belongs to: PUT /cobv with a
    // due date (the customer's CPF/CNPJ needed), PUT /cob otherwise. The txid is kept before
    // asking, so asking again sends the same one; a charge already made is answered from the
    // database. On success `texto` is the charge's "copia e cola" code.
    void cobrar(qlonglong idFatura, std::function<void(const Resultado &)> aoTerminar);
    // After the invoice's amount or due date changed: PATCH of its charge with the new ones;
    // the new code replaces the stored one. An invoice without an active charge has nothing to
    // revise (ok, saying so).
    void revisar(qlonglong idFatura, std::function<void(const Resultado &)> aoTerminar);
    // After the invoice was cancelled: its charge's status REMOVIDA_PELO_USUARIO_RECEBEDOR.
    void cancelar(qlonglong idFatura, std::function<void(const Resultado &)> aoTerminar);
    // GET /pix for every connection from `desde` (or from its last query) until now, applying
    // each Pix once.
    void consultarRecebidos(std::optional<QDate> desde,
                            std::function<void(const Recebidos &)> aoTerminar);
    // PUT /pix/{e2eid}/devolucao/{id} for `centavos` of the Pix `endToEndId`.
    void devolver(const QString &endToEndId, qint64 centavos, const QString &descricao,
                  std::function<void(const Resultado &)> aoTerminar);
    // Gets a token and lists one day of charges through connection `nome`.
    void testar(const QString &nome, std::function<void(const Resultado &)> aoTerminar);

    // Days after the due date a due-date charge may still be paid, and seconds an immediate
    // charge lives.
    int validadeAposVencimento = 30;
    int expiracao = 86400;
    // A due-date charge's fine (percent, once), interest (percent a month, calendar days) and
    // discount (percent, until `descontoDiasAntes` days before the due date), in hundredths
    // of a percent (200 is 2%); 0 leaves each out.
    struct Encargos {
        int multa = 0;
        int jurosMes = 0;
        int desconto = 0;
        int descontoDiasAntes = 0;
    };
    Encargos encargos;

signals:
    void faturaPaga(qlonglong idFatura, const QString &texto);

private:
    ClienteApiPix *cliente(qlonglong idConexao, QString &erro);
    void patch(qlonglong idFatura, bool cancelamento,
               std::function<void(const Resultado &)> aoTerminar);
    bool aplicar(qlonglong idConexao, const QString &nome, const QList<QJsonObject> &pix,
                 Recebidos &total);
    void conferirCobrancas(ClienteApiPix *c, qlonglong idConexao, const QString &nome,
                           std::shared_ptr<Recebidos> total, std::function<void()> acabar);

    db::Connection &FBanco;
    Ajustes FAjustes;
    QHash<qlonglong, ClienteApiPix *> FClientes;
};

// CPF or CNPJ as the API takes it (digits; a CNPJ may carry upper-case letters), with the
// kind in `cnpj`, or empty when `doc` is neither.
QString documentoDaApi(const QString &doc, bool &cnpj);

} // namespace apipix
