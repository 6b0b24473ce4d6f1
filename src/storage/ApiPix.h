#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace db {
class Connection;
}

namespace storage {

// The tables of the bank connections (API Pix), beside the keys and invoices tables: each
// connection with the keys that belong to it, the charge made for an invoice (its txid is kept
// before the bank is asked, so a retry sends the same one), the customer's CPF/CNPJ of an
// invoice, every Pix received (once per endToEndId) and every refund asked for. No secret is
// ever stored here: those live in the system's credential store.
const QString &sqlCriarApiPix();

struct RegistroConexao {
    qlonglong id = 0;
    QString nome, url, tokenUrl, clientId;
    QString formato;        // "p12" or "pem"
    QByteArray certificado; // PEM of the client certificate (public part); empty for p12
    QByteArray ca;          // extra CA certificates, PEM; may be empty
    QString ultimaConsulta; // "yyyy-MM-dd HH:mm:ss" UTC of the last received-Pix query
    QStringList chaves;     // the Pix keys (tbchaves.chave) that belong to it
    QList<qlonglong> idChaves;
};

struct RegistroCobranca {
    qlonglong idFatura = 0;
    qlonglong idConexao = 0;
    QString txid, tipo; // tipo: "cob" or "cobv"
    QString status;     // empty until the bank answered the creation
    QString copiaECola, location;
};

// What charging an invoice needs from it and its key.
struct FaturaParaCobrar {
    qlonglong idFatura = 0;
    QString idUnico, identificador, cliente, email, descricao, chave;
    QVariant idChave;
    QString vencimento; // "yyyy-MM-dd", empty without a due date
    int status = 0;
    qint64 centavos = 0;
};

class RepositorioApiPix {
public:
    explicit RepositorioApiPix(db::Connection &banco) : FBanco(banco) {}

    void criarTabelas();
    // Whether any connection is set up; reads only (false while the tables do not exist).
    bool temConexoes();

    // Connections. inserir() fails (db::Error, a constraint) on a name already used or a key
    // that already belongs to another connection.
    qlonglong inserirConexao(const RegistroConexao &c);
    QList<RegistroConexao> conexoes();
    std::optional<RegistroConexao> conexao(const QString &nome);
    std::optional<RegistroConexao> conexao(qlonglong id);
    void removerConexao(qlonglong id);
    void gravarUltimaConsulta(qlonglong idConexao, const QString &quando);
    // The key stored as `chave` (trimmed, without regard to case).
    std::optional<qlonglong> idDaChave(const QString &chave);
    // The stored keys (chave) that belong to no connection, by key.
    QStringList chavesSemConexao();
    // The connection key `idChave` belongs to.
    std::optional<qlonglong> conexaoDaChave(const QVariant &idChave);

    // Invoices and charges.
    std::optional<FaturaParaCobrar> faturaParaCobrar(qlonglong idFatura);
    std::optional<RegistroCobranca> cobranca(qlonglong idFatura);
    // Keeps the txid for the invoice before any request; a second call keeps the first.
    void reservarCobranca(const RegistroCobranca &c);
    void gravarRespostaCobranca(qlonglong idFatura, const QString &status,
                                const QString &copiaECola, const QString &location);
    void gravarStatusCobranca(qlonglong idFatura, const QString &status);
    // The invoice whose charge carries `txid`.
    std::optional<qlonglong> faturaDaCobranca(const QString &txid);
    // Every invoice with an identifier: id_fatura, identificador, whether it is open (neither
    // paid nor cancelled); open ones first, then newest first.
    QList<std::pair<qlonglong, QString>> identificadores();
    // The charges of connection `idConexao` the bank has not reported paid: id_fatura, tipo,
    // txid.
    QList<RegistroCobranca> cobrancasAtivas(qlonglong idConexao);
    QString documento(qlonglong idFatura);
    void gravarDocumento(qlonglong idFatura, const QString &cpfCnpj);
    void removerDocumento(qlonglong idFatura);
    // The "copia e cola" code of the charge the bank made for invoice `idFatura`, while it was
    // not removed; empty otherwise. Reads only (empty while the tables do not exist).
    QString codigoDaCobranca(qlonglong idFatura);

    // Received Pix. Whether it was already recorded; records it (fails on a second time).
    bool pixJaRegistrado(const QString &endToEndId);
    void registrarPix(const QString &endToEndId, qlonglong idConexao, const QString &txid,
                      qint64 centavos, const QString &horario, const QVariant &idFatura,
                      const QString &situacao);
    // The situacao recorded for a received Pix ("paga", "valor_diferente", "sem_fatura", ...).
    QString situacaoDoPix(const QString &endToEndId);
    std::optional<qlonglong> conexaoDoPix(const QString &endToEndId);
    // The Pix that paid invoice `idFatura` (its endToEndId and amount in cents), the last one
    // recorded; nothing while none did (or while the tables do not exist). Reads only.
    std::optional<std::pair<QString, qint64>> pixQuePagou(qlonglong idFatura);

    // Refunds.
    void gravarDevolucao(const QString &endToEndId, const QString &id, qint64 centavos,
                         const QString &status, const QString &rtrId);

private:
    db::Connection &FBanco;
};

} // namespace storage
