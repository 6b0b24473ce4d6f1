// The batch CSV reader of talvo-cli on any bytes.
//
// Input: the file as it is. Every row read must come back the same when written out again
// with campoCsv and read anew; line numbers must lie in the file, in order; the picture name of
// every row must stay inside its folder.

#include "FuzzInput.h"

#include "cli/ComandosCli.h"
#include "cli/LoteCsv.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

QString descrever(const cli::LinhaLote &l) {
    return u"%1|%2|%3|%4|%5|%6"_s.arg(l.linha).arg(l.chave, l.nome, l.cidade, l.valor, l.id);
}

void conferir(const QByteArray &csv) {
    const cli::LeituraLote l = cli::lerLoteCsv(csv);
    fuzz::require(l.separador == u',' || l.separador == u';', "separator neither , nor ;",
                  QString(l.separador));
    if (!l.cabecalhoValido) {
        fuzz::require(l.linhas.isEmpty() && l.erros.size() == 1,
                      "a bad header must give one error and no rows", QString());
        return;
    }
    const int ultimaLinha = int(csv.count('\n') + csv.count('\r')) + 1;
    int anterior = 1;
    for (const cli::LinhaLote &r : l.linhas) {
        fuzz::require(r.linha > anterior && r.linha <= ultimaLinha, "row line out of order",
                      descrever(r));
        anterior = r.linha;
    }
    for (const cli::ErroLote &e : l.erros) {
        fuzz::require(e.linha > 1 && e.linha <= ultimaLinha && !e.mensagem.isEmpty(),
                      "error line outside the file", e.mensagem);
    }

    // Written out and read again: the same rows.
    const QChar sep = l.separador;
    QString escrito =
        QStringList{u"chave"_s, u"nome"_s, u"cidade"_s, u"valor"_s, u"id"_s}.join(sep) + u'\n';
    for (const cli::LinhaLote &r : l.linhas) {
        QStringList campos{r.chave, r.nome, r.cidade, r.valor, r.id};
        for (QString &c : campos)
            c = cli::campoCsv(c, sep);
        escrito += campos.join(sep) + u'\n';
    }
    const cli::LeituraLote deNovo = cli::lerLoteCsv(escrito.toUtf8());
    fuzz::require(deNovo.erros.isEmpty(), "rows written out read with errors", escrito);
    fuzz::require(deNovo.linhas.size() == l.linhas.size(), "rows lost writing them out", escrito);
    for (qsizetype i = 0; i < l.linhas.size(); ++i) {
        const cli::LinhaLote &a = l.linhas[i];
        const cli::LinhaLote &b = deNovo.linhas[i];
        fuzz::require(a.chave == b.chave && a.nome == b.nome && a.cidade == b.cidade &&
                          a.valor == b.valor && a.id == b.id,
                      "a row changed writing it out", descrever(a) + u" -> "_s + descrever(b));
    }

    static const QRegularExpression seguro(u"^[A-Za-z0-9]{1,25}_[0-9]+\\.png$"_s);
    for (const cli::LinhaLote &r : l.linhas) {
        const QString nome = cli::nomeImagemLote(r.id, r.linha, u"png"_s);
        fuzz::require(seguro.match(nome).hasMatch(), "picture name not safe", nome);
        const cli::PayloadPix p = cli::montarPayload({r.chave, r.nome, r.cidade, r.valor, r.id});
        fuzz::require(p.erro.isEmpty() != p.payload.isEmpty(), "a payload and an error, or neither",
                      descrever(r));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    // Never destroyed: the targets run until the process ends, and so must the application.
    new QCoreApplication(*argc, *argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    conferir(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
