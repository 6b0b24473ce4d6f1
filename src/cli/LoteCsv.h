#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The customer file of a batch: CSV with the header chave,nome,cidade,valor,id (any order;
// valor and id may be left out), separated by commas or semicolons, UTF-8 with or without a
// byte-order mark, fields optionally in double quotes ("" inside for a quote; line breaks
// allowed). Spreadsheets write all of these.
namespace cli {

struct LinhaLote {
    int linha = 0; // line of the file where the row starts (the header is line 1)
    QString chave, nome, cidade, valor, id;
};

struct ErroLote {
    int linha = 0;    // 0 for the file as a whole
    QString mensagem; // in Portuguese, without the line number
};

struct LeituraLote {
    QChar separador = u',';
    bool bom = false;
    bool cabecalhoValido = false; // when false, nothing else could be read
    QList<LinhaLote> linhas;      // the rows that could be read, in file order
    QList<ErroLote> erros;        // the rows that could not, in file order
};

// Never throws. Blank rows (also rows of empty fields, as spreadsheets leave) are skipped;
// blanks around each field are removed.
LeituraLote lerLoteCsv(const QByteArray &conteudo);

// A field ready to be written between separators: quoted when it holds the separator, a quote,
// a line break or blanks at an end.
QString campoCsv(const QString &campo, QChar separador);

} // namespace cli
