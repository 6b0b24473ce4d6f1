#pragma once

#include <QByteArray>
#include <QString>

// Text of a file the user may have edited by hand: a byte-order mark decides the encoding,
// otherwise UTF-8; the mark itself is not part of the text.
QString textoDoArquivo(const QByteArray &dados);
