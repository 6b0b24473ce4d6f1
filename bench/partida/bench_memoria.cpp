// Peak memory of the program with the benchmarks' 100 000 invoices and the invoices window open:
// the program's own start-up (data module, main window, splash) over a data folder holding that
// database, then the "Faturas" button, as a user would press it. The peak is the process's, so
// the figure includes Qt and the program's code; `vazio` is the same start over an empty folder.
// Each figure needs a process of its own: --benchmark_filter=Memoria/0 or Memoria/1.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdlib>

#include "../db/massa_faturas.h"
#include "app/TalvoApplication.h"
#include "app/unFrmPrincipal.h"
#include "invoices/unFrmFaturas.h"
#include "shell/unDtmPrincipal.h"

namespace {

double picoMB() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return double(uso.ru_maxrss) / 1024.0;
}

// Runs the loop for `ms`, or until `pronto` says so.
template <typename F> void esperar(int ms, F pronto) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && !pronto())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void BM_Memoria(benchmark::State &state) {
    const bool comFaturas = state.range(0) == 1;
    QTemporaryDir pasta;
    if (comFaturas) {
        sqlite3 *h = nullptr;
        sqlite3_open((pasta.path() + QStringLiteral("/talvo.db")).toUtf8().constData(), &h);
        massa::criarTabelas(h);
        massa::preencher(h);
        sqlite3_close(h);
    }
    qputenv("TALVO_DATA_DIR", pasta.path().toUtf8());
    qputenv("TALVO_UPDATE_URL", "http://127.0.0.1:9"); // no update check leaves the machine
    const double antes = picoMB();
    for (auto _ : state) {
        TfrmPrincipal *principal = TalvoApplication::criarJanelasIniciais();
        // The start-up operations open the database about a second into the loop.
        esperar(10000, [] { return dtmPrincipal && dtmPrincipal->gAbriuBD; });
        esperar(300, [] { return false; });
        if (comFaturas) {
            principal->btnFaturasClick();
            esperar(1000, [] { return false; });
            if (!frmFaturas || !frmFaturas->isVisible())
                state.SkipWithError("a janela de faturas não abriu");
        }
    }
    state.counters["pico_MB"] = picoMB();
    state.counters["sem_Qt_MB"] = picoMB() - antes;
}
BENCHMARK(BM_Memoria)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TalvoApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::_Exit(0); // the windows stay: closing the main one would ask its question
}
