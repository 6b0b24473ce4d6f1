#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <stdexcept>

namespace db {
class Connection;
class DataSet;
} // namespace db

// Raised when a spreadsheet cannot be written; the text is ready to be shown (UTF-8).
class ExportacaoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One invoice as the list shows it.
struct TLinhaExportada {
    qlonglong id = 0;
    QString identificador;
    QDate emissao;
    QVariant valor; // double, or null when no amount is stored
    QVariant status;
    QString cliente;
    QString email;
    QString telefone;
    QString descricao;
    QDate vencimento;
};

// The invoice list as a spreadsheet: the columns of the invoices window's list, in its order
// and with its titles. CSV as Brazilian spreadsheets open it (UTF-8 with BOM, ";" between
// fields, decimal comma, dates dd/MM/yyyy, CR LF); .xlsx when the program was built with
// libxlsxwriter. Free of windows: talvo-cli writes the same files.
class TExportarFaturas {
public:
    // The column titles, as the list shows them.
    static QStringList Titulos();
    // The word the list shows for a status code ("pendente", ..., "desconhecido").
    static QString PalavraStatus(const QVariant &status);

    // The visible rows of a data set over the invoices table, in its order, its filter applied.
    static QList<TLinhaExportada> LinhasDoDataSet(const db::DataSet &ds);
    // Every invoice of the database, newest first, as the list opens.
    static QList<TLinhaExportada> LerFaturas(db::Connection &conexao);

    // One field: quoted (inner quotes doubled) when it holds ";", a quote or a line break.
    // A text that a spreadsheet would take for a formula (starting with =, +, -, @, a tab or
    // a carriage return) gets a leading apostrophe and is shown as typed, never computed.
    static QString CampoCsv(const QString &texto);
    // An amount as "1234,50": two decimals, comma, no thousands marks; rounded as the
    // invoice's payload rounds it.
    static QString ValorCsv(double valor);
    // The whole file: the BOM, the title line and one line per invoice.
    static QString Csv(const QList<TLinhaExportada> &linhas);
    // Writes the CSV at `caminho`, whole or not at all. Throws ExportacaoError.
    static void GravarCsv(const QList<TLinhaExportada> &linhas, const QString &caminho);

    // Whether this build writes .xlsx files.
    static bool XlsxDisponivel();
    // Writes an .xlsx workbook with one sheet "Faturas": numbers as numbers, dates as dates,
    // texts as texts. Whole or not at all. Throws ExportacaoError (also when not built in).
    static void GravarXlsx(const QList<TLinhaExportada> &linhas, const QString &caminho);
};
