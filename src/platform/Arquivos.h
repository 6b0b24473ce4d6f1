#pragma once

#include <QString>

namespace platform {

// Puts the file `origem` in the place of `destino` in one step, replacing it if it exists:
// at every moment `destino` is either the old file whole or the new one whole, never missing
// and never half written. `origem` is flushed to disk first. Both must lie in the same folder
// (or at least on the same volume). False, with both files left as they were, on failure.
bool substituirArquivo(const QString &origem, const QString &destino);

} // namespace platform
