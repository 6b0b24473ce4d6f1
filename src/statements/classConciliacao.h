#pragma once

#include "statements/classExtrato.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

namespace db {
class Connection;
}

// An invoice that can still be paid: neither paid (1) nor cancelled (3).
struct TFaturaAberta {
    qlonglong id = 0;
    QString identificador;
    QString cliente;
    qint64 centavos = 0;
    QDate vencimento; // invalid when the invoice has none
};

enum class TSituacao {
    Conciliado, // one open invoice has the amount and its identifier is in the text
    AConferir,  // the amount fits, but the identifier does not, or fits two invoices
    // No open invoice has the amount, but the text names open invoices (their identifiers
    // stand in it): shown with what they are for the user to link by hand, never matched.
    ValorDiferente,
    SemCorrespondencia, // no open invoice has the amount
    JaImportado,        // an earlier import recorded this transaction
};

struct TItemConciliacao {
    TLancamento lancamento;
    TSituacao situacao = TSituacao::SemCorrespondencia;
    // Conciliado: the invoice; AConferir: every invoice it may be, for the user to choose;
    // ValorDiferente: the invoices the text names.
    QList<TFaturaAberta> candidatas;
};

struct TConciliacao {
    QList<TItemConciliacao> itens; // the credits, in the statement's order
    int debitosIgnorados = 0;

    int contar(TSituacao situacao) const;
};

// Puts each credit of a statement beside the open invoices. Nothing is ever decided on the
// amount alone: a credit is matched only when its amount equals an invoice's to the cent and
// that invoice's identifier stands in the transaction's text as a word of its own. Debits
// are left out.
class TConciliador {
public:
    static TConciliacao conciliar(const TExtrato &extrato, const QList<TFaturaAberta> &abertas,
                                  const QSet<QString> &jaImportados);
    // The same against the database: its open invoices and the transactions imported before.
    static TConciliacao conciliar(const TExtrato &extrato, db::Connection *conexao);

    static QList<TFaturaAberta> faturasAbertas(db::Connection *conexao);

    // Whether `palavra` occurs in `texto`, ignoring case, with no letter, digit or underscore
    // glued to either side: "7ps" is in "PIX 7PS RECEBIDO" and "ref:7ps", not in "x7psy".
    static bool contemPalavra(const QString &texto, const QString &palavra);
};
