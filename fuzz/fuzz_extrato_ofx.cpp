// The OFX statement reader (TLeitorOfx): any bytes as the statement file, walked by the
// reader's own single pass.
//
// A file is read or refused with ErroExtrato, the one error its callers catch, naming the file
// and a line that exists. What is read holds transactions with a real day, an amount other
// than what the reader never produces, and identifiers of their own; reading the same bytes
// again gives the same statement.

#include "FuzzInput.h"

#include "statements/classExtrato.h"
#include "statements/classLeitorOfx.h"

#include <QCoreApplication>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

int linhasDe(const QByteArray &b) {
    return int(b.count('\n') + b.count('\r') + 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    // Never destroyed: the targets run until the process ends, and so must the application.
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray conteudo(reinterpret_cast<const char *>(data), qsizetype(size));
    TExtrato e;
    try {
        e = TLeitorOfx::ler(conteudo, u"entrada.ofx"_s);
    } catch (const ErroExtrato &erro) {
        fuzz::require(erro.mensagem().contains(u"\"entrada.ofx\""_s), "the message names no file",
                      erro.mensagem());
        fuzz::require(erro.linha() >= 0 && erro.linha() <= linhasDe(conteudo),
                      "the message names a line the file does not have", erro.mensagem());
        return 0;
    }
    QSet<QString> ids;
    for (const TLancamento &l : e.lancamentos) {
        fuzz::require(l.data.isValid(), "a transaction without a day");
        fuzz::require(l.linha >= 1 && l.linha <= linhasDe(conteudo), "a line out of the file");
        fuzz::require(!l.idBanco.isEmpty() && !ids.contains(l.idBanco),
                      "a transaction identifier missing or repeated", l.idBanco);
        fuzz::require(l.centavos > -100'000'000'000'000LL && l.centavos < 100'000'000'000'000LL,
                      "an amount beyond what is read");
        ids.insert(l.idBanco);
    }
    const TExtrato outra = TLeitorOfx::ler(conteudo, u"entrada.ofx"_s);
    fuzz::require(outra.lancamentos.size() == e.lancamentos.size(), "a second reading differs");
    for (qsizetype i = 0; i < e.lancamentos.size(); ++i)
        fuzz::require(outra.lancamentos[i].idBanco == e.lancamentos[i].idBanco &&
                          outra.lancamentos[i].centavos == e.lancamentos[i].centavos &&
                          outra.lancamentos[i].descricao == e.lancamentos[i].descricao,
                      "a second reading differs", e.lancamentos[i].idBanco);
    return 0;
}
