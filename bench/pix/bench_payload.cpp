// Cost of building one "copia e cola" payload, and of the parts it is made of.
#include "pix/classPayload.h"

#include <benchmark/benchmark.h>

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

void BM_GerarPayload(benchmark::State &state) {
    // The amount below is written the Brazilian way, so the locale is set before the loop. It is
    // the process-wide default and stays in force after this benchmark returns.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    TPayload payload;
    const QString chave = u"+5511987654321"_s;
    // Name and city keep their accents here, while the ready-made text in BM_CalcularCRC16 is
    // plain ASCII.
    const QString nome = u"José da Conceição"_s;
    const QString cidade = u"São Paulo"_s;
    const QString valor = u"1.234,56"_s;
    const QString codigo = u"SFZ0K3"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(payload.GerarPayload(chave, nome, cidade, valor, codigo));
}

void BM_CalcularCRC16(benchmark::State &state) {
    // A whole payload up to "6304", the tag and length of the CRC field: the checksum covers these
    // four characters but not its own digits. Lengths must match their values if the text is
    // edited, as in 5917 for the 17 characters of "Jose da Conceicao".
    const QString texto =
        u"00020126360014BR.GOV.BCB.PIX0114+551198765432152040000530398654071234.56"
        u"5802BR5917Jose da Conceicao6009Sao Paulo62100506SFZ0K36304"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(TPayload::CalcularCRC16(texto));
}

void BM_FormatMoeda(benchmark::State &state) {
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QString valor = u"1.234,56"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(TPayload::FormatMoeda(valor));
}

void BM_FormatarParaPix(benchmark::State &state) {
    TPayload payload;
    const QString chave = u"(11) 98765-4321"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(payload.FormatarParaPix(chave));
}

} // namespace

// Nine repetitions, of which only the aggregates such as mean and median are printed.
BENCHMARK(BM_GerarPayload)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_CalcularCRC16)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_FormatMoeda)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_FormatarParaPix)->Repetitions(9)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
