/*
 * Passes what a stream writes on to the console as decoded text or to the C stream as unchanged
 * bytes, a choice fixed at construction.
 */
#include "cli/SaidaPadrao.h"

#include "platform/Terminal.h"

#include <cstdio>

namespace cli {

SaidaPadrao::SaidaPadrao(bool erros) : m_erros(erros), m_console(platform::ehConsole(erros)) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 SaidaPadrao::writeData(const char *dados, qint64 n) {
    if (m_console) {
        const QString texto = m_utf8.decode(QByteArrayView(dados, n));
        if (!platform::escreverNoConsole(m_erros, reinterpret_cast<const char16_t *>(texto.utf16()),
                                         std::size_t(texto.size())))
            return -1;
        // Counts the bytes taken, including those of a cut character that the decoder still holds
        // back.
        return n;
    }
    std::FILE *f = m_erros ? stderr : stdout;
    if (std::fwrite(dados, 1, std::size_t(n), f) != std::size_t(n))
        return -1;
    std::fflush(f);
    return n;
}

} // namespace cli
