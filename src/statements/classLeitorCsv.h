#pragma once

#include "statements/classExtrato.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The shape of a bank's CSV export, found in the file itself: the separator and the header
// line, whose column names (normalised) name the layout.
struct TLayoutCsv {
    QChar separador;
    int linhaCabecalho = 0; // 1-based
    QStringList colunas;    // as written in the header
    QString chave;          // the normalised names joined with "|": one per bank layout

    // A column's name without accents, in lower case, blanks collapsed.
    static QString normalizar(const QString &nome);
};

// Which column holds what (indices into TLayoutCsv::colunas, -1 for none). A statement has
// a date, a description and either one signed amount or a credit column (with an optional
// debit column); the bank's own identifier of each line is optional.
struct TColunasCsv {
    int data = -1;
    int valor = -1;
    int credito = -1;
    int debito = -1;
    int descricao = -1;
    int idBanco = -1;

    // Whether the choice makes a statement out of a layout with `colunas` columns: the
    // required columns set, every index in range, no column used twice.
    bool valida(int colunas) const;
    bool operator==(const TColunasCsv &) const = default;
};

// Reads bank statements exported as CSV: the separator (";", "," or tab) and the decimal
// comma are found in the file; dates as dd/MM/yyyy or yyyy-MM-dd (a time after them is
// ignored); amounts as "1.234,56", "-50,00", "1234.56", "R$ 10,00", "50,00 D" or "(50,00)".
// Text in UTF-8 (with or without byte-order mark), UTF-16 with its mark, or windows-1252; a
// file whose every line a spreadsheet wrapped whole in quotes is read as the lines inside.
class TLeitorCsv {
public:
    static QString decodificar(const QByteArray &conteudo);

    // Finds the separator and the header. Throws ErroExtrato when the text has no table.
    static TLayoutCsv examinar(const QString &texto, const QString &arquivo);
    // Up to `quantas` lines after the header, split into fields, for the column choice.
    static QList<QStringList> amostra(const QString &texto, const TLayoutCsv &layout, int quantas);
    // A first guess from the column names; columns it cannot tell stay -1.
    static TColunasCsv sugerir(const TLayoutCsv &layout);
    // The statement. Lines without a date or without an amount (totals), lines of a single
    // field (titles) and balance lines ("Saldo Anterior", "S A L D O", "Saldo do dia", counted
    // in TExtrato::saldosIgnorados) are passed over; any other line that cannot be read stops
    // the reading with ErroExtrato naming the line.
    static TExtrato ler(const QString &texto, const TLayoutCsv &layout, const TColunasCsv &colunas,
                        const QString &arquivo);

    // One amount in cents, with `decimal` as the decimal separator and the other of "." and
    // "," as the thousands separator. False for anything else.
    static bool lerValor(const QString &texto, QChar decimal, qint64 &centavos);
    static QDate lerData(const QString &texto);
};

// The column choices the user made, one per layout, in a JSON file of the data folder, so
// that each bank's layout is asked about once.
class TColunasSalvas {
public:
    static QString caminho();
    // The choice for the layout, if one was saved and still fits it.
    static std::optional<TColunasCsv> buscar(const TLayoutCsv &layout);
    // Throws std::runtime_error when the file cannot be written.
    static void salvar(const TLayoutCsv &layout, const TColunasCsv &colunas);
};
