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

// Why writing `arquivo` failed, in Portuguese, as the user can act on it: the disk is
// read-only, the disk is full, the folder is missing or takes no files, or else the system
// refused it. The system's own text `erroDoSistema` (English on many systems) is left out: it
// belongs in the activity log, not in the message.
QString motivoDaFalhaAoGravar(const QString &arquivo, const QString &erroDoSistema);

// Why reading `arquivo` failed, in Portuguese: it does not exist, it is a folder, the system
// does not let it be read, or a reading error.
QString motivoDaFalhaAoLer(const QString &arquivo);

} // namespace platform
