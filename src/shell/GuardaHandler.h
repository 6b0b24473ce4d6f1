#pragma once

#include "shell/unFrmMsg.h"

#include <QString>

#include <exception>
#include <utility>

// Runs the body of an event handler that can fail. Qt leaves an exception thrown through its
// event loop undefined, so whatever the body throws ends here, in the application's default
// error report, and the program goes on. Returns false when the body failed.
template <typename Corpo> bool comRelatorioDeErro(Corpo &&corpo) noexcept {
    try {
        std::forward<Corpo>(corpo)();
        return true;
    } catch (const std::exception &e) {
        mostrarRelatorioErro(e);
    } catch (...) {
        mostrarRelatorioErro(QStringLiteral("Erro inesperado."));
    }
    return false;
}
