// The invoices window over the 100 000-invoice database: opening it until its first page is
// painted, repainting the visible grid with the status colours, filtering, sorting, scrolling.
// Targets: open < 300 ms, repaint < 16 ms, filter < 150 ms.
#include "../db/massa_faturas.h"

#include "db/DataSet.h"
#include "invoices/unFrmFaturas.h"
#include "shell/unDtmPrincipal.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct World {
    QTemporaryDir dir;

    World() {
        qputenv("TALVO_DATA_DIR", dir.path().toUtf8());
        sqlite3 *h = nullptr;
        sqlite3_open(dir.filePath(u"talvo.db"_s).toUtf8().constData(), &h);
        massa::criarTabelas(h);
        massa::preencher(h);
        sqlite3_close(h);
        new TdtmPrincipal(qApp);
        dtmPrincipal->abrirBD();
    }
};

World &world() {
    static World w;
    return w;
}

void reportPeak(benchmark::State &state) {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_MB"] = double(u.ru_maxrss) / 1024.0;
}

// Notes when the grid's viewport has been painted.
class Pintura : public QObject {
public:
    bool pintou = false;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            pintou = true;
        return false;
    }
};

// The shared data set as a fresh start finds it: every row, newest first, no filter.
void dadosComoNoInicio() {
    db::DataSet *q = dtmPrincipal->qryFaturas;
    q->setFiltered(false);
    q->setFilter(QString());
    q->setIndexFieldNames(QString());
    q->first();
}

void fechar(TfrmFaturas *w) {
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// --- opening until the first page is on screen ------------------------------------------------

void BM_AbrirJanela(benchmark::State &state) {
    world();
    dadosComoNoInicio();
    for (auto _ : state) {
        Pintura pintura;
        auto *w = new TfrmFaturas(nullptr);
        w->dbgDados->viewport()->installEventFilter(&pintura);
        while (!pintura.pintou)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.PauseTiming();
        w->dbgDados->viewport()->removeEventFilter(&pintura);
        fechar(w);
        state.ResumeTiming();
    }
    reportPeak(state);
}

// --- one full repaint of the visible grid ------------------------------------------------------

void BM_RepintarGrade(benchmark::State &state) {
    world();
    dadosComoNoInicio();
    auto *w = new TfrmFaturas(nullptr);
    w->resize(int(state.range(0)), int(state.range(1)));
    QCoreApplication::processEvents();
    QWidget *vp = w->dbgDados->viewport();
    for (auto _ : state)
        vp->repaint();
    state.counters["linhas"] =
        double(vp->height()) / double(w->dbgDados->verticalHeader()->defaultSectionSize());
    fechar(w);
    reportPeak(state);
}

// --- the filter of the example: "ana", pending and overdue --------------------------------------

void BM_AtualizarFiltro(benchmark::State &state) {
    world();
    dadosComoNoInicio();
    auto *w = new TfrmFaturas(nullptr);
    QCoreApplication::processEvents();
    w->edtFiltro->setText(u"ana"_s);
    w->ckbPago->setChecked(false);
    w->ckbCancelado->setChecked(false);
    for (auto _ : state) {
        w->AtualizarFiltro();
        state.PauseTiming();
        state.counters["linhas"] = dtmPrincipal->qryFaturas->recordCount();
        dadosComoNoInicio();
        state.ResumeTiming();
    }
    fechar(w);
    dadosComoNoInicio();
    reportPeak(state);
}

// --- sorting by a title click (Valor), and the repaint that shows it ----------------------------

void BM_OrdenarPorValor(benchmark::State &state) {
    world();
    dadosComoNoInicio();
    auto *w = new TfrmFaturas(nullptr);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        w->dbgDadosTitleClick(3);
        w->dbgDados->viewport()->repaint();
    }
    fechar(w);
    dadosComoNoInicio();
    reportPeak(state);
}

// --- a page down in the middle of the list, painted ---------------------------------------------

void BM_RolarPagina(benchmark::State &state) {
    world();
    dadosComoNoInicio();
    auto *w = new TfrmFaturas(nullptr);
    QCoreApplication::processEvents();
    QScrollBar *barra = w->dbgDados->verticalScrollBar();
    int pos = barra->maximum() / 2;
    for (auto _ : state) {
        pos = pos + barra->pageStep() > barra->maximum() ? 0 : pos + barra->pageStep();
        barra->setValue(pos);
        w->dbgDados->viewport()->repaint();
    }
    fechar(w);
    reportPeak(state);
}

} // namespace

BENCHMARK(BM_AbrirJanela)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepintarGrade)->Args({806, 522})->Args({1366, 768})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtualizarFiltro)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrdenarPorValor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RolarPagina)->Unit(benchmark::kMillisecond);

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
