// The receivables overview of the invoices window over the 100 000-invoice database of
// bench/db, in a file the program itself created (UTF-16 text, with the data module's
// index): the figures alone, the same without the index, and the band as the window
// refreshes it (figures, labels and chart). Target: < 50 ms for the recompute.
#include "../db/massa_faturas.h"

#include "db/Connection.h"
#include "invoices/classResumoFaturas.h"
#include "invoices/unFraResumoFaturas.h"
#include "shell/unDtmPrincipal.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QToolButton>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// The fixed rows are due across 2026: mid-December shows all twelve of their months.
const QDate kHoje(2026, 12, 15);

struct World {
    QTemporaryDir dir;

    World() {
        qputenv("TALVO_DATA_DIR", dir.path().toUtf8());
        auto *dtm = new TdtmPrincipal(qApp);
        dtm->tmInicio->stop();
        dtm->abrirBD();
        massa::preencher(dtm->fdConnection->handle());
        dtm->fdConnection->exec(u"ANALYZE"_s);
        dtm->qryFaturas->close();
        dtm->qryFaturas->open();
    }
};

World &world() {
    static World w;
    return w;
}

void contar(benchmark::State &state, const TResumo &r) {
    state.counters["a_receber_R$"] = double(r.aReceber) / 100.0;
    state.counters["vencido_R$"] = double(r.vencido) / 100.0;
}

void BM_CalcularResumo(benchmark::State &state) {
    world();
    TResumo r;
    for (auto _ : state) {
        r = TResumoFaturas::Calcular(dtmPrincipal->fdConnection, kHoje);
        benchmark::DoNotOptimize(r);
    }
    contar(state, r);
}

// The same queries over the table's rows: what the index saves.
void BM_CalcularResumoSemIndice(benchmark::State &state) {
    world();
    db::Connection *c = dtmPrincipal->fdConnection;
    c->exec(u"DROP INDEX idx_tbfaturas_status_vencimento"_s);
    TResumo r;
    for (auto _ : state) {
        r = TResumoFaturas::Calcular(c, kHoje);
        benchmark::DoNotOptimize(r);
    }
    contar(state, r);
    // Back as the data module makes it.
    dtmPrincipal->abrirBD();
}

// What a save or a status change costs the band: the figures, the labels and the chart.
void BM_AtualizarBanda(benchmark::State &state) {
    world();
    TfraResumoFaturas banda;
    banda.setHoje(kHoje);
    banda.resize(806, 260);
    banda.btnGrafico->setChecked(true);
    banda.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        banda.Atualizar();
        QCoreApplication::processEvents();
    }
    contar(state, banda.resumo());
}

} // namespace

BENCHMARK(BM_CalcularResumo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalcularResumoSemIndice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtualizarBanda)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    world();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete dtmPrincipal;
    return 0;
}
