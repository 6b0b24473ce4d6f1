// Cost of reading and checking one "copia e cola" text with the BR Code reader.
#include "pix/LeitorBRCode.h"
#include "pix/classPayload.h"

#include <benchmark/benchmark.h>

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

void BM_LerBRCode(benchmark::State &state) {
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QString payload = TPayload().GerarPayload(u"+5511987654321"_s, u"Jose da Conceicao"_s,
                                                    u"Sao Paulo"_s, u"1.234,56"_s, u"SFZ0K3"_s);
    for (auto _ : state)
        benchmark::DoNotOptimize(pix::lerBRCode(payload));
}

// A broken text costs the messages it carries.
void BM_LerBRCodeQuebrado(benchmark::State &state) {
    QString payload =
        TPayload().GerarPayload(u"(11) 98765-4321"_s, u"Jose"_s, u"Rio"_s, u"-5"_s, u"SFZ0K3"_s);
    payload.chop(4);
    payload += u"0000"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(pix::lerBRCode(payload));
}

} // namespace

BENCHMARK(BM_LerBRCode)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_LerBRCodeQuebrado)->Repetitions(9)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
