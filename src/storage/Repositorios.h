#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

namespace db {
class Connection;
class DataSet;
} // namespace db

namespace storage {

// The queries on the invoices table and the tables beside it (payment days, monthly
// repetition). Every value reaches SQLite bound, never pasted into the text. Errors are the
// connection's db::Error; nothing here opens or ends a transaction. The abrir* functions set
// the query of `ds` and open it on the data set's own connection (failing as DataSet::open does
// when it has none), for the caller to read its rows.
class RepositorioFaturas {
public:
    explicit RepositorioFaturas(db::Connection &banco) : FBanco(banco) {}

    // The largest invoice number ever given, deleted invoices included (0 when none was): the
    // table's sequence, or its largest number when the sequence keeps none.
    qlonglong maiorNumeroJaDado();

    // The invoice `idFatura` with its key's columns chave, tipo, nome_chave and cidade (empty
    // when the key is gone). No row when there is no such invoice.
    static void abrirComChave(db::DataSet &ds, qlonglong idFatura);
    // What paying invoice `idFatura` takes: valor, identificador and its key's chave, tipo,
    // nome_chave, cidade; no row when the invoice's key is gone.
    static void abrirPagamentoComChave(db::DataSet &ds, qlonglong idFatura);

    // The invoices still open (neither paid nor cancelled; no status counts as pending):
    // id_fatura, identificador, nome_cliente, valor, by number.
    static void abrirEmAberto(db::DataSet &ds);
    // Marks invoice `idFatura` paid if it is still open; whether it was. The database's
    // triggers record the payment day as today.
    bool marcarPaga(qlonglong idFatura);
    // Records `quando` as the day invoice `idFatura` was paid.
    void gravarDiaDoPagamento(qlonglong idFatura, const QVariant &quando);
    // Records today, by the local clock, as the day invoice `idFatura` was paid.
    void gravarPagamentoHoje(qlonglong idFatura);

    // The invoices of key `idChave`.
    int contarDaChave(const QVariant &idChave);
    // The columns `campos` (names of the table's columns) of every invoice, newest first.
    static void abrirParaExportar(db::DataSet &ds, const QStringList &campos);
    // nome_cliente, email, telefone of every invoice with a customer's name, newest first.
    static void abrirClientes(db::DataSet &ds);

    // Sums in whole cents, each amount rounded to the cent before it is added; the index on
    // (status, data_vencimento, valor) answers them without reading the table's rows. Days are
    // "yyyy-MM-dd" text, compared with the stored "yyyy-MM-dd HH:mm:ss" due dates.
    struct EmAberto {
        qint64 aReceber = 0; // pending or overdue, whatever the due date
        qint64 vencido = 0;  // overdue, or pending and due before `hoje`
    };
    EmAberto somasEmAberto(const QString &hoje);
    // Pending or overdue, by month of the due date: element i is the month `i` months after
    // the one starting on day `inicio`, for `meses` months.
    QList<qint64> aReceberPorMes(const QString &inicio, int meses);
    // Paid, by month ("yyyy-MM") of the day paid (of the due date for an invoice paid before
    // payment days were kept), from day `inicio` up to day `fim` exclusive; months with
    // nothing paid are left out.
    QList<std::pair<QString, qint64>> recebidoPorMes(const QString &inicio, const QString &fim);

    // Monthly repetition. The repetition of model `idFatura` as its stored dia, ate, meses, or
    // nothing when it does not repeat.
    std::optional<QVariantList> recorrencia(qlonglong idFatura);
    void gravarRecorrencia(qlonglong idFatura, int dia, const QVariant &ate, const QVariant &meses);
    void apagarRecorrencia(qlonglong idFatura);
    // Records the month of invoice `idFatura`'s due date as issued for itself as a model.
    void marcarMesDoModelo(qlonglong idFatura);
    // Each repeating model with what its month `mes` ("yyyy-MM") takes, by number: id of the
    // model, dia, ate, meses, its due date, the last month issued for it, id_chave,
    // nome_cliente, email, telefone, descricao_fatura, valor, and how many invoices month
    // `mes` has from it.
    QList<QVariantList> modelosMensais(const QString &mes);
    // Claims month `mes` for model `idModelo`; false when it was already issued.
    bool reservarMes(qlonglong idModelo, const QString &mes);
    // Ties the claimed month to the invoice issued for it.
    void ligarMes(qlonglong idModelo, const QString &mes, qlonglong idFatura);
    // A new pending invoice; its number.
    qlonglong inserirPendente(const QVariant &idChave, const QString &cliente, const QString &email,
                              const QString &telefone, const QString &descricao,
                              const QString &identificador, const QString &emissao,
                              const QString &vencimento, double valor);

    // The columns of an invoice the invoice card writes. Days are "yyyy-MM-dd HH:mm:ss" text.
    struct CamposFatura {
        qlonglong idChave = 0;
        QString nomeCliente, email, telefone, descricao, identificador;
        QString emissao, vencimento;
        int status = 0;
        double valor = 0;
    };
    // A new invoice; its number.
    qlonglong inserir(const CamposFatura &campos);
    // Rewrites invoice `idFatura` with `campos`; whether there was such an invoice.
    bool atualizar(qlonglong idFatura, const CamposFatura &campos);
    // Sets the status of invoice `idFatura`; whether there was such an invoice. The database's
    // triggers keep its payment day.
    bool gravarStatus(qlonglong idFatura, int status);
    // How many invoices still open (pending or overdue; no status counts as pending) other
    // than `excetoId` have the identifier `identificador`, without regard to case.
    int abertasComIdentificador(const QString &identificador, qlonglong excetoId);
    // The identifier of invoice `idFatura`; nothing when there is no such invoice.
    std::optional<QString> identificador(qlonglong idFatura);

private:
    db::Connection &FBanco;
};

// The queries on the keys table.
class RepositorioChaves {
public:
    explicit RepositorioChaves(db::Connection &banco) : FBanco(banco) {}

    // Whether `chave` is stored, compared trimmed and without regard to case.
    bool existe(const QString &chave);
    // chave, nome, tipo, cidade, descricao of every key, by key.
    static void abrirParaArvore(db::DataSet &ds);

    // What a payment to key `idChave` takes; nothing when there is no such key.
    struct DadosChave {
        QString chave, tipo, nome, cidade;
    };
    std::optional<DadosChave> porId(qlonglong idChave);
    // Deletes key `idChave`; whether there was such a key.
    bool apagar(qlonglong idChave);
    // Moves the invoices of key `de` to key `para`; how many were moved.
    int moverFaturas(qlonglong de, qlonglong para);

private:
    db::Connection &FBanco;
};

} // namespace storage
