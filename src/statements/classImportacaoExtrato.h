#pragma once

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace db {
class Connection;
}

// One confirmed payment: the statement's transaction and the invoice it pays.
struct TBaixa {
    QString idBanco;
    qlonglong idFatura = 0;
    QString identificador; // for the log line
    int linha = 0;         // of the transaction in the file, for messages
    QDate data;            // of the transaction: the day the invoice was paid
};

// One invoice a confirmation paid, as the activity log names it.
struct TFaturaPaga {
    qlonglong idFatura = 0;
    QString nome;    // its identifier, or "nº <id>" when it has none
    QString idBanco; // of the transaction that paid it
    QString extrato; // the statement's file name
    QDate data;      // of the transaction

    // "Fatura <nome> marcada como paga pelo extrato <extrato>"
    QString linhaDoLog() const;
};

// A confirmation refused as a whole; the text says why, and that nothing was changed.
class ErroImportacao : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Records what a statement paid. The table extrato_importado keeps each transaction taken
// (its bank identifier, unique), the invoice it paid and when, so that a statement read again,
// or a later statement that overlaps it, pays nothing twice.
class TImportacaoExtrato {
public:
    // Creates the table when it is missing; an existing one is left as it is.
    static void criarTabela(db::Connection *conexao);
    // Which of the identifiers an earlier import recorded.
    static QSet<QString> importados(db::Connection *conexao, const QStringList &idsBanco);
    // Marks each invoice paid (status 1) and records its transaction, all in one database
    // transaction: an invoice no longer open (paid, cancelled or deleted since the statement
    // was read), a transaction recorded meanwhile or any database failure undoes the whole
    // confirmation and throws. Returns the invoices it paid, in the order given; writing them
    // to the activity log is the caller's.
    static QList<TFaturaPaga> registrar(db::Connection *conexao, const QString &arquivo,
                                        const QList<TBaixa> &baixas);
};
