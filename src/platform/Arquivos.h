#pragma once

#include <QString>

class QSaveFile;

namespace platform {

// Puts the file `origem` in the place of `destino` in one step, replacing it if it exists:
// at every moment `destino` is either the old file whole or the new one whole, never missing
// and never half written. `origem` is flushed to disk first. Both must lie in the same folder
// (or at least on the same volume). False, with both files left as they were, on failure.
bool substituirArquivo(const QString &origem, const QString &destino);

// Puts what was written through `arquivo` in its place (QSaveFile::commit()), its last buffered
// bytes checked first: commit() alone does not notice a write that fails while it flushes them
// (a full disk) and would put a short file in place. Empty when the file is in place; otherwise
// the system's reason (never empty), and nothing was put in place.
QString concluirGravacao(QSaveFile &arquivo);

// Why writing `arquivo` failed, as the user can act on it: the disk is read-only, the disk is
// full or the folder takes no files, followed by the system's own text `erroDoSistema` in
// parentheses; just `erroDoSistema` when none of these is the case.
QString motivoDaFalhaAoGravar(const QString &arquivo, const QString &erroDoSistema);

} // namespace platform
