#pragma once

#include "statements/classExtrato.h"

#include <QByteArray>
#include <QString>

// Reads OFX statements, as Brazilian banks export them: OFX 1.x SGML (leaf elements left
// unclosed, text in the charset the header names, usually windows-1252) and OFX 2.x XML
// (UTF-8), in one pass over the file's bytes whose time and memory grow with the file alone. A
// broken file is refused with the line where it breaks.
class TLeitorOfx {
public:
    // Throws ErroExtrato naming the file (and the line where known) when the file cannot be
    // read, is not OFX or is malformed.
    static TExtrato lerArquivo(const QString &caminho);
    // The same for content already read; `arquivo` is the name messages give.
    static TExtrato ler(const QByteArray &conteudo, const QString &arquivo);

    // Whether the content looks like OFX rather than anything else (its header, or an <OFX>
    // tag near the start).
    static bool pareceOfx(const QByteArray &conteudo);
};
