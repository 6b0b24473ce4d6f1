#pragma once

#include <QString>

namespace pix {
struct LeituraBRCode;
}

// What a code read says, in the words the reader window shows: the key as people write it,
// its kind, the amount in reais, whether the code is static or dynamic.
struct TCamposLidos {
    QString chave;
    QString tipoChave;
    QString nome;
    QString cidade;
    QString valor;
    QString identificador;
    QString tipoCodigo;
    QString url;
    QString urlRecorrencia; // Pix Automático
    QString saque;          // Pix Saque/Troco: who hands out the cash
    QString versaoBRCode;   // the BR Code version the maker declares

    static TCamposLidos de(const pix::LeituraBRCode &leitura);

    // "1234.50" (as a payload carries it) as "R$ 1.234,50"; a text that is not such a number
    // comes back as written, so that what the code really holds is what the user sees.
    static QString valorEmReais(const QString &valorPayload);
    // "TELEFONE" as "Telefone", "ALEATORIA" as "Chave aleatória"...
    static QString nomeDoTipo(const QString &tipo);
};
