// A batch of 1 000 customers through talvo-cli's "lote": CSV read, payloads built and checked,
// one PNG picture and one line of payloads.csv per row. Reported per row.
#include "cli/ComandosCli.h"
#include "pix/classPayload.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Written into the CSV and also used as the divisor of the per-row figures, so the two can't drift
// apart.
constexpr int kLinhas = 1000;

// Writes a header and kLinhas rows, and returns the file's path, or an empty string if the file
// can't be opened. For i = 7 the row reads "(11) 910000007;Cliente 7 da Silva;São
// Paulo;7,07;FAT7": %2 is filled in three places at once, and the cents are padded to two digits.
QString escreverLote(const QTemporaryDir &dir) {
    QByteArray csv = "chave;nome;cidade;valor;id\n";
    for (int i = 1; i <= kLinhas; ++i)
        csv += u"(11) 9%1;Cliente %2 da Silva;São Paulo;%2,%3;FAT%2\n"_s.arg(10000000 + i)
                   .arg(i)
                   .arg(i % 100, 2, 10, QChar(u'0'))
                   .toUtf8();
    const QString caminho = dir.filePath(u"clientes.csv"_s);
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    // The write is buffered; f closes when the function returns, so the file is complete before
    // the batch reads it.
    f.write(csv);
    return caminho;
}

void rodarLote(benchmark::State &state, const QString &formato) {
    QTemporaryDir dir;
    const QString csv = escreverLote(dir);
    const QString pasta = dir.filePath(u"saida"_s);
    QString saida, erros;
    QTextStream out(&saida), err(&erros);
    for (auto _ : state) {
        // Emptied each time so that the messages of earlier batches don't pile up in memory.
        saida.clear();
        erros.clear();
        cli::Terminal t{out, err};
        const int codigo = cli::executar(
            {u"talvo-cli"_s, u"lote"_s, csv, u"--pasta"_s, pasta, u"--formato"_s, formato}, t);
        if (codigo != cli::kCerto)
            state.SkipWithError("the batch failed");
    }
    // Three iterations count as 3 000 items. The inverted rate below turns a batch of 2 s into 2
    // ms a row.
    state.SetItemsProcessed(state.iterations() * kLinhas);
    // Time per row (CPU time, as the other figures of the line).
    state.counters["por_linha"] = benchmark::Counter(
        kLinhas, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LotePng(benchmark::State &state) {
    rodarLote(state, u"png"_s);
}

void BM_LoteSvg(benchmark::State &state) {
    rodarLote(state, u"svg"_s);
}

// The share of a row that is not the picture.
void BM_MontarPayload(benchmark::State &state) {
    const cli::PedidoPix pedido{u"(11) 98765-4321"_s, u"Cliente 1 da Silva"_s, u"São Paulo"_s,
                                u"1.234,56"_s, u"FAT1"_s};
    for (auto _ : state)
        benchmark::DoNotOptimize(cli::montarPayload(pedido));
}

} // namespace

BENCHMARK(BM_LotePng)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_LoteSvg)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_MontarPayload)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Set before any benchmark runs, since a default-constructed QLocale takes the default in
    // force; the amounts here are written with a decimal comma.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
