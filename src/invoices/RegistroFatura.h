#pragma once

#include <QString>
#include <QVariant>

// One stored invoice with the columns of its key, as the documents need it. An invoice whose
// key is gone keeps its own fields and reads its key's as empty. Text columns hold empty text
// for nothing stored; the amount and the status read 0.
struct RegistroFatura {
    int id_fatura = 0;
    QString identificador;
    QVariant data_emissao;    // as stored: a date-time, text or nothing
    QVariant data_vencimento; // as stored
    QString nome_cliente;
    QString email;
    QString telefone;
    QString descricao_fatura;
    QString detalhes;
    double valor = 0;
    QVariant status; // as stored (nothing for an invoice without one)

    // The key that receives the payment.
    QString chave;
    QString tipo;
    QString nome_chave;
    QString cidade;

    // The "copia e cola" code of the charge the bank made for it (dynamic), which every
    // document hands out instead of the static code; empty when it has none.
    QString codigoCobranca;
};
