// Encodes the same texts with our EncodeElements, libqrencode and Nayuki's qrcodegen, all in
// byte mode at level L with the mask chosen automatically, and prints the ratio of our median
// time to each peer's. The peers' mask choices may differ from ours: their penalty rules differ.

#include "qrencoder/QRCodeEncoder.h"

#include <benchmark/benchmark.h>
#include <qrcodegen.hpp>
#include <qrencode.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Input {
    const char *name;
    std::u16string text;             // what we encode (ISO-8859-1 characters)
    std::vector<std::uint8_t> bytes; // the same characters as bytes, for the peers
};

std::u16string Latin1(const std::string &s) {
    std::u16string out;
    for (const unsigned char c : s)
        out.push_back(c);
    return out;
}

Input MakeInput(const char *name, const std::string &latin1) {
    return {name, Latin1(latin1), std::vector<std::uint8_t>(latin1.begin(), latin1.end())};
}

const std::vector<Input> &Inputs() {
    static const std::vector<Input> inputs = [] {
        // A static Pix payload as the program produces it: key, name, city, amount, identifier.
        const std::string pix = "00020126360014BR.GOV.BCB.PIX0114+55119876543215204000053039865406"
                                "150.005802BR5913Jo\xe3o da Silva6009S\xe3o Paulo6218"
                                "0514FATURA2026X7K96304B14F";
        std::string long2953;
        const std::string sentence = "Pagamento via Pix recebido com sucesso; obrigado pela "
                                     "prefer\xeancia e at\xe9 a pr\xf3xima compra! ";
        while (long2953.size() < 2953)
            long2953 += sentence;
        long2953.resize(2953);
        return std::vector<Input>{MakeInput("pix", pix), MakeInput("text17", "Pix copia e cola!"),
                                  MakeInput("text2953", long2953)};
    }();
    return inputs;
}

void BM_Talvo(benchmark::State &state, const Input *input) {
    for (auto _ : state) {
        T2DBooleanArray symbol = EncodeElements(input->text, qrISO88591);
        benchmark::DoNotOptimize(symbol.data());
    }
}

void BM_libqrencode(benchmark::State &state, const Input *input) {
    for (auto _ : state) {
        QRcode *code = QRcode_encodeData(static_cast<int>(input->bytes.size()), input->bytes.data(),
                                         0, QR_ECLEVEL_L);
        benchmark::DoNotOptimize(code);
        QRcode_free(code);
    }
}

void BM_qrcodegen(benchmark::State &state, const Input *input) {
    using qrcodegen::QrCode;
    using qrcodegen::QrSegment;
    for (auto _ : state) {
        // No level boost, so the peer stays at level L as we do.
        QrCode code = QrCode::encodeSegments({QrSegment::makeBytes(input->bytes)}, QrCode::Ecc::LOW,
                                             1, 40, -1, false);
        benchmark::DoNotOptimize(code.getSize());
    }
}

// Collects the median (or the single run) of every benchmark for the ratio table. CPU time, not
// wall time: the encoders are single-threaded and CPU time stays fair on a busy machine.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (median || single) {
                std::string name = run.run_name.function_name;
                if (!run.run_name.args.empty())
                    name += "/" + run.run_name.args;
                medians[name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char **argv) {
    // Medians of several repetitions unless the caller asks otherwise.
    std::vector<char *> args(argv, argv + argc);
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i)
        repetitionsGiven =
            repetitionsGiven || std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    std::string repetitions = "--benchmark_repetitions=7";
    std::string aggregatesOnly = "--benchmark_report_aggregates_only=true";
    if (!repetitionsGiven) {
        args.push_back(repetitions.data());
        args.push_back(aggregatesOnly.data());
    }
    int count = static_cast<int>(args.size());
    for (const Input &input : Inputs()) {
        const std::string suffix = std::string("/") + input.name;
        benchmark::RegisterBenchmark(("Talvo" + suffix).c_str(), BM_Talvo, &input);
        benchmark::RegisterBenchmark(("libqrencode" + suffix).c_str(), BM_libqrencode, &input);
        benchmark::RegisterBenchmark(("qrcodegen" + suffix).c_str(), BM_qrcodegen, &input);
    }
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nMedian CPU time per symbol and ratio of ours to each peer\n");
    std::printf("%-10s %14s %14s %14s %10s %10s\n", "input", "Talvo", "libqrencode", "qrcodegen",
                "/libqrenc", "/qrcodegen");
    for (const Input &input : Inputs()) {
        const std::string suffix = std::string("/") + input.name;
        const auto find = [&](const std::string &peer) {
            const auto it = reporter.medians.find(peer + suffix);
            return it == reporter.medians.end() ? 0.0 : it->second;
        };
        const double ours = find("Talvo");
        const double qrencode = find("libqrencode");
        const double qrcodegen = find("qrcodegen");
        if (ours <= 0 || qrencode <= 0 || qrcodegen <= 0)
            continue;
        std::printf("%-10s %11.1f us %11.1f us %11.1f us %10.2f %10.2f\n", input.name, ours / 1e3,
                    qrencode / 1e3, qrcodegen / 1e3, ours / qrencode, ours / qrcodegen);
    }
    benchmark::Shutdown();
    return 0;
}
