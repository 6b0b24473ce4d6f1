#pragma once

#include "PastaDeDados.h"
#include "shell/unDtmPrincipal.h"

#include <memory>

// The program's data module on a database of its own: a fresh data folder, talvo.db created
// there with both tables, the standing data sets open, and no start-up timer (the test runs
// the initial steps itself).
struct BancoDeTeste {
    PastaDeDados pasta;
    std::unique_ptr<TdtmPrincipal> dtm;

    BancoDeTeste() : dtm(std::make_unique<TdtmPrincipal>()) {
        dtm->tmInicio->stop();
        dtm->abrirBD();
    }
};
