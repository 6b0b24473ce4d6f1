#include "PastaDeDados.h"

namespace {
const char *const kVariavel = "TALVO_DATA_DIR";
}

PastaDeDados::PastaDeDados()
    : FAnterior(qgetenv(kVariavel)), FHaviaAnterior(qEnvironmentVariableIsSet(kVariavel)) {
    qputenv(kVariavel, FPasta.path().toUtf8());
}

PastaDeDados::~PastaDeDados() {
    // A newer folder may already have taken the variable over (a fixture replaced before the
    // old one is freed): it keeps it.
    if (qgetenv(kVariavel) != FPasta.path().toUtf8())
        return;
    if (FHaviaAnterior)
        qputenv(kVariavel, FAnterior);
    else
        qunsetenv(kVariavel);
}
