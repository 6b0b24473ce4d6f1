// The CSV statement reader (TLeitorCsv): any bytes as the statement file, read with the
// columns the reader suggests and with columns the input's first byte picks.
//
// A file is read or refused with ErroExtrato, naming the file and a line that exists. What is
// read holds credits and debits (never zero) on real days, with identifiers of their own, the
// same on a second reading. Every amount the reader accepts, written back in the Brazilian
// form, reads back to itself.

#include "FuzzInput.h"

#include "statements/classExtrato.h"
#include "statements/classLeitorCsv.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

void conferir(const QString &texto, const TLayoutCsv &layout, const TColunasCsv &colunas) {
    const int linhas = int(texto.count(u'\n') + texto.count(u'\r') + 1);
    TExtrato e;
    try {
        e = TLeitorCsv::ler(texto, layout, colunas, u"entrada.csv"_s);
    } catch (const ErroExtrato &erro) {
        fuzz::require(erro.mensagem().contains(u"\"entrada.csv\""_s), "the message names no file",
                      erro.mensagem());
        fuzz::require(erro.linha() >= 0 && erro.linha() <= linhas,
                      "the message names a line the file does not have", erro.mensagem());
        return;
    }
    QSet<QString> ids;
    for (const TLancamento &l : e.lancamentos) {
        fuzz::require(l.centavos != 0, "a transaction of nothing");
        fuzz::require(l.data.isValid(), "a transaction without a day");
        fuzz::require(l.linha > layout.linhaCabecalho && l.linha <= linhas,
                      "a line out of the table");
        fuzz::require(!l.idBanco.isEmpty() && !ids.contains(l.idBanco),
                      "a transaction identifier missing or repeated", l.idBanco);
        ids.insert(l.idBanco);

        // The Brazilian form of the amount reads back to the same cents.
        const qint64 a = l.centavos < 0 ? -l.centavos : l.centavos;
        const QString escrito = (l.centavos < 0 ? u"-"_s : QString()) +
                                QLocale(QLocale::Portuguese, QLocale::Brazil).toString(a / 100) +
                                u","_s + QString::number(a % 100).rightJustified(2, u'0');
        qint64 relido = 0;
        fuzz::require(TLeitorCsv::lerValor(escrito, u',', relido) && relido == l.centavos,
                      "an amount does not read back", escrito);
    }
    const TExtrato outra = TLeitorCsv::ler(texto, layout, colunas, u"entrada.csv"_s);
    fuzz::require(outra.lancamentos.size() == e.lancamentos.size(), "a second reading differs");
    for (qsizetype i = 0; i < e.lancamentos.size(); ++i)
        fuzz::require(outra.lancamentos[i].idBanco == e.lancamentos[i].idBanco,
                      "a second reading differs", e.lancamentos[i].idBanco);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray conteudo(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString texto = TLeitorCsv::decodificar(conteudo);
    TLayoutCsv layout;
    try {
        layout = TLeitorCsv::examinar(texto, u"entrada.csv"_s);
    } catch (const ErroExtrato &erro) {
        fuzz::require(erro.mensagem().contains(u"\"entrada.csv\""_s), "the message names no file",
                      erro.mensagem());
        return 0;
    }
    fuzz::require(layout.colunas.size() >= 1 && layout.linhaCabecalho >= 1,
                  "a table without a header");
    TLeitorCsv::amostra(texto, layout, 5);
    const int n = int(layout.colunas.size());

    const TColunasCsv sugeridas = TLeitorCsv::sugerir(layout);
    if (sugeridas.valida(n))
        conferir(texto, layout, sugeridas);

    // Columns picked by the first byte: date, amount (or credit and debit), description.
    if (size > 0 && n >= 3) {
        const int b = data[0];
        TColunasCsv c;
        c.data = b % n;
        c.descricao = (c.data + 1) % n;
        if (b & 0x80) {
            c.credito = (c.data + 2) % n;
            if (n >= 4)
                c.debito = (c.data + 3) % n;
        } else {
            c.valor = (c.data + 2) % n;
        }
        if (n >= 5 && (b & 0x40))
            c.idBanco = (c.data + 4) % n;
        fuzz::require(c.valida(n), "the picked columns are refused");
        conferir(texto, layout, c);
    }
    return 0;
}
