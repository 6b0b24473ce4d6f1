// The invoice documents read from a real database file: the text the invoices window and the
// viewer show, and the picture saved as PNG. Run with QT_QPA_PLATFORM=offscreen on a machine
// without a display.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

#include "db/Connection.h"
#include "invoices/classFatura.h"
#include "pix/classPayload.h"
#include "shell/unDtmPrincipal.h"

namespace {

// One key and one typical invoice in a database of its own, for the whole run.
struct Banco {
    // Declared before dtm so that it is destroyed after it: the data module goes first, then the
    // folder with its database.
    QTemporaryDir pasta;
    std::unique_ptr<TdtmPrincipal> dtm;
    int idFatura = 0;

    Banco() {
        // Set before the data module is made, so that it works in this folder and not in the
        // user's own data.
        qputenv("TALVO_DATA_DIR", pasta.path().toUtf8());
        dtm = std::make_unique<TdtmPrincipal>();
        // Stopped so that its timeout can't fire during the measurements; the database is opened
        // by the direct call below.
        dtm->tmInicio->stop();
        dtm->abrirBD();
        db::Connection *c = dtm->fdConnection;
        c->scalar(QStringLiteral("INSERT INTO tbchaves (chave, tipo, nome, cidade) VALUES "
                                 "('fulano.de.tal@exemplo.com.br', 'EMAIL', "
                                 "'Fulano de Tal Comércio LTDA', 'São Paulo')"));
        // Read before the next INSERT, which would replace it; it then links the invoice to its
        // key.
        const qlonglong chave = c->lastInsertRowId();
        c->scalar(QStringLiteral("INSERT INTO tbfaturas (id_chave, data_emissao, data_vencimento, "
                                 "identificador, nome_cliente, email, telefone, "
                                 "descricao_fatura, valor, status) VALUES (?1, "
                                 "'2025-07-14 10:30:00', '2025-07-21 00:00:00', '7ps', "
                                 "'Maria Souza', 'maria@exemplo.com', '(11) 3333-4444', "
                                 "'Aulas de violão do mês de julho, quatro encontros', "
                                 "1234.56, 0)"),
                  {chave});
        // The id is all the benchmarks hand to TFatura, whose static functions get no connection
        // from here.
        idFatura = int(c->lastInsertRowId());
    }
};

// Points to the object in main while the benchmarks run, and is null before and after; the
// functions below use it without a check.
Banco *banco = nullptr;

// A reference point: the payload alone, without reading the database.
void BM_PayloadOnly(benchmark::State &state) {
    // The literals below repeat the row stored by Banco, with 1234.56 written as "1234,56". Change
    // both together, or the difference from the other figures stops showing the cost of reading
    // the database.
    const TPayload p;
    for (auto _ : state)
        benchmark::DoNotOptimize(p.GerarPayload(QStringLiteral("fulano.de.tal@exemplo.com.br"),
                                                QStringLiteral("Fulano de Tal Comércio LTDA"),
                                                QStringLiteral("São Paulo"),
                                                QStringLiteral("1234,56"), QStringLiteral("7ps")));
}

void BM_GerarTextoFatura(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(TFatura::GerarTextoFatura(banco->idFatura, 50, false));
}

void BM_GerarTextoFaturaWhatsapp(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(TFatura::GerarTextoFaturaWhatsapp(banco->idFatura, 32));
}

void BM_SalvarFaturaComoImagemPng(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(TFatura::SalvarFaturaComoImagem(banco->idFatura, 50, false));
}

// Only the last argument differs from the benchmark above, so the gap between the two figures is
// the effect of that flag.
void BM_SalvarFaturaComoImagemCopiar(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(TFatura::SalvarFaturaComoImagem(banco->idFatura, 50, true));
}

} // namespace

// Nine repetitions are reported only as aggregates such as the mean, median and deviation. The
// text benchmarks use microseconds and the pictures milliseconds.
BENCHMARK(BM_PayloadOnly)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_GerarTextoFatura)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_GerarTextoFaturaWhatsapp)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SalvarFaturaComoImagemPng)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SalvarFaturaComoImagemCopiar)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv) {
    // Qt picks its platform plugin when QApplication is constructed, so this must come first. A
    // value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Made after the application and so destroyed before it, since its data module holds Qt
    // objects.
    Banco b;
    banco = &b;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Cleared before b goes out of scope, so that the pointer never outlives the object.
    banco = nullptr;
    return 0;
}
