/*
 * Answers Qt's translation lookups for its command-line parser from a fixed table, matched on the
 * exact English text.
 */
#include "cli/TradutorCli.h"

#include <cstring>

using namespace Qt::StringLiterals;

namespace cli {

QString TradutorCli::translate(const char *context, const char *sourceText, const char *,
                               int) const {
    // A null string makes Qt try the next translator and in the end show the source text, so other
    // contexts are unaffected.
    if (context == nullptr || sourceText == nullptr ||
        std::strcmp(context, "QCommandLineParser") != 0)
        return QString();
    // The parser fills in %1 after the lookup, so a translation must keep the marker its English
    // text has.
    static const struct {
        const char *ingles;
        const char16_t *portugues;
    } tabela[] = {
        {"Unknown option '%1'.", u"Opção desconhecida: '%1'."},
        {"Unknown options: %1.", u"Opções desconhecidas: %1."},
        {"Missing value after '%1'.", u"Falta o valor depois de '%1'."},
        {"Unexpected value after '%1'.", u"A opção '%1' não leva valor."},
        {"Displays help on commandline options.", u"Mostra esta ajuda."},
        {"Displays version information.", u"Mostra a versão do programa."},
        {"[options]", u"[opções]"},
        {"Usage: %1", u"Uso: %1"},
        {"Options:", u"Opções:"},
        {"Arguments:", u"Argumentos:"},
    };
    for (const auto &t : tabela) {
        if (std::strcmp(sourceText, t.ingles) == 0)
            return QString::fromUtf16(t.portugues);
    }
    return QString();
}

} // namespace cli
