#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

// The commands of talvo-cli. The program itself (main.cpp) only sets up the application and
// the streams; everything it does is here, where tests and benchmarks reach it.
namespace cli {

// Exit codes.
enum Saida {
    kCerto = 0,    // done; for "ler", every code read is valid
    kRecusado = 1, // data refused: an invalid code, a field banks reject, rows left out
    kUso = 2,      // the command line is wrong, or a file named on it cannot be used
};

struct Terminal {
    QTextStream &saida;
    QTextStream &erros;
    QTextStream *entrada = nullptr; // standard input, for "ler -"
    bool saidaEhTerminal = false;   // the QR code may be drawn with colour sequences
    bool errosEhTerminal = false;   // the batch shows a progress line
};

// Runs the command line (`argumentos` as QCoreApplication::arguments() gives it, the program
// first) and returns the exit code.
int executar(const QStringList &argumentos, Terminal &t);

// A payload from fields as a person types them, with the mends of the QR window: the key
// read by the one key rule (pix::lerChave) and written in its payload form, a Brazilian
// amount (ValorDigitado; blank means the payer types it), the identifier cut to ASCII letters
// and digits, at most 25. `erro` is empty, or says in Portuguese why no code is made: no key,
// a key the key rule refuses (with its reason), an amount that is no amount, or what
// VerificarPayload refuses.
struct PedidoPix {
    QString chave, nome, cidade, valor, id;
};
struct PayloadPix {
    QString payload;
    QString chave; // as it went into the payload
    QString valor; // in the Brazilian form the amount fields keep ("0" for none)
    QString id;    // as it went into the payload, before "***" stands for an empty one
    QString erro;
};
PayloadPix montarPayload(const PedidoPix &pedido);

// A file name for the picture of a batch row: the identifier's ASCII letters and digits (at
// most 25; "pix" when none), "_" and the row's line number, and the extension. Nothing read
// from the file can make it leave the folder, and no two rows share a name.
QString nomeImagemLote(const QString &id, int linha, const QString &extensao);

} // namespace cli
