#pragma once

#include <QString>

namespace platform {

// Puts the file `origem` in the place of `destino` in one step, replacing it if it exists:
// at every moment `destino` is either the old file whole or the new one whole, never missing
// and never half written. `origem` is flushed to disk first. Both must lie in the same folder
// (or at least on the same volume). False, with both files left as they were, on failure.
bool substituirArquivo(const QString &origem, const QString &destino);

// Why writing `arquivo` failed, as the user can act on it: the disk is read-only, the disk is
// full or the folder takes no files, followed by the system's own text `erroDoSistema` in
// parentheses; just `erroDoSistema` when none of these is the case.
QString motivoDaFalhaAoGravar(const QString &arquivo, const QString &erroDoSistema);

} // namespace platform
