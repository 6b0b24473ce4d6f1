// Statement import: a busy month (2 000 transactions) up to a year of a shop's statements
// (50 000), read from OFX and from CSV (to 100 000 rows), and 2 000 credits matched against
// 20 000 open invoices.
//
// ofx_processo/<reader>/<n> reads an OFX file of n transactions in a process of its own, once
// with the program's reader (this executable, run as `--ler-ofx <file>`) and once with libofx
// alone (bench_libofx_ler, the same library call ofxdump makes), side by side in one run: the
// time is the child's CPU time (user and system), `pico_MiB` its peak resident memory.
// Targets: at 50 000 transactions the program's reader in at most 0.02x libofx's CPU time and
// at most 1x its peak memory, and 50 000 costing at most 6x what 10 000 cost (no quadratic
// term); the CSV reader growing as linearly (100 000 rows at most about 10x 10 000).
#include "ExtratoOfx.h"
#include "statements/classConciliacao.h"
#include "statements/classLeitorCsv.h"
#include "statements/classLeitorOfx.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

constexpr int kTransacoes = 2000;
constexpr int kFaturas = 20000;

QString gProprioPrograma; // this executable, to run as the program's reader
QString gLibofx;          // bench_libofx_ler beside it, if built

QString identificador(int i) {
    return QString::number(10000 + i, 36);
}

// Every fifth credit pays an invoice with its identifier; every tenth line is a debit.
qint64 centavos(int i) {
    return i % 10 == 9 ? -(1000 + i) : 1000 + (i % 500) * 7;
}

QString memo(int i) {
    return i % 5 == 0 ? u"PIX RECEBIDO - CLIENTE %1 %2"_s.arg(i).arg(identificador(i))
                      : u"PIX RECEBIDO - CLIENTE %1"_s.arg(i);
}

QByteArray ofx(int n = kTransacoes) {
    QList<QStringList> transacoes;
    for (int i = 0; i < n; ++i) {
        const qint64 c = centavos(i);
        transacoes << QStringList{c < 0 ? u"<TRNTYPE>DEBIT"_s : u"<TRNTYPE>CREDIT"_s,
                                  u"<DTPOSTED>202507%1"_s.arg(1 + i % 28, 2, 10, QChar(u'0')),
                                  u"<TRNAMT>%1%2.%3"_s.arg(c < 0 ? u"-"_s : QString())
                                      .arg(std::abs(c) / 100)
                                      .arg(std::abs(c) % 100, 2, 10, QChar(u'0')),
                                  u"<FITID>%1"_s.arg(i), u"<MEMO>"_s + memo(i)};
    }
    return ofxSgml(transacoes);
}

QString csv(int n = kTransacoes) {
    QStringList l{u"Data;Descrição;Valor;Saldo"_s};
    for (int i = 0; i < n; ++i) {
        const qint64 c = centavos(i);
        l << u"%1/07/2025;%2;%3%4,%5;0,00"_s.arg(1 + i % 28, 2, 10, QChar(u'0'))
                 .arg(memo(i), c < 0 ? u"-"_s : QString())
                 .arg(std::abs(c) / 100)
                 .arg(std::abs(c) % 100, 2, 10, QChar(u'0'));
    }
    return l.join(u"\r\n"_s);
}

void lerOfx(benchmark::State &state) {
    const QByteArray conteudo = ofx(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(TLeitorOfx::ler(conteudo, u"julho.ofx"_s));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(lerOfx)
    ->Arg(kTransacoes)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// The statement files of n transactions, written once per run.
QString arquivoOfx(int n) {
    static QTemporaryDir pasta;
    static std::map<int, QString> feitos;
    auto &caminho = feitos[n];
    if (caminho.isEmpty()) {
        caminho = pasta.filePath(u"extrato_%1.ofx"_s.arg(n));
        QFile f(caminho);
        if (!f.open(QIODevice::WriteOnly) || f.write(ofx(n)) < 0)
            qFatal("cannot write %s", qPrintable(caminho));
    }
    return caminho;
}

#ifdef Q_OS_UNIX
// Runs the program and gives its CPU time in seconds and its peak memory in KiB, which it
// prints last (a child's resource usage would count the pages it was forked with).
bool medirProcesso(const QString &programa, const QStringList &argumentos, double &cpu,
                   long &picoKib) {
    std::vector<QByteArray> args{QFile::encodeName(programa)};
    for (const QString &a : argumentos)
        args.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int tubo[2];
    if (pipe(tubo) != 0)
        return false;
    const pid_t filho = fork();
    if (filho == 0) {
        dup2(tubo[1], STDOUT_FILENO);
        close(tubo[0]);
        close(tubo[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(tubo[1]);
    QByteArray saida;
    char bloco[256];
    for (ssize_t n; (n = read(tubo[0], bloco, sizeof bloco)) > 0;)
        saida.append(bloco, qsizetype(n));
    close(tubo[0]);
    int estado = 0;
    rusage uso{};
    if (filho < 0 || wait4(filho, &estado, 0, &uso) != filho || !WIFEXITED(estado) ||
        WEXITSTATUS(estado) != 0)
        return false;
    cpu = double(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) +
          double(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
    picoKib = saida.trimmed().split(' ').last().toLong();
    return picoKib > 0;
}

void ofxProcesso(benchmark::State &state, const QString &programa, bool libofx) {
    const int n = int(state.range(0));
    if (programa.isEmpty()) {
        state.SkipWithError("the reader was not built");
        return;
    }
    const QStringList args =
        libofx ? QStringList{arquivoOfx(n)} : QStringList{u"--ler-ofx"_s, arquivoOfx(n)};
    long pico = 0;
    for (auto _ : state) {
        double cpu = 0;
        if (!medirProcesso(programa, args, cpu, pico)) {
            state.SkipWithError("the reader failed");
            return;
        }
        state.SetIterationTime(cpu);
    }
    state.counters["pico_MiB"] = double(pico) / 1024.0;
    state.SetItemsProcessed(state.iterations() * n);
}

void ofxProcessoTalvo(benchmark::State &state) {
    ofxProcesso(state, gProprioPrograma, false);
}
void ofxProcessoLibofx(benchmark::State &state) {
    ofxProcesso(state, gLibofx, true);
}
BENCHMARK(ofxProcessoTalvo)
    ->Name("ofx_processo/talvo")
    ->Arg(2000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(50000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ofxProcessoLibofx)
    ->Name("ofx_processo/libofx")
    ->Arg(2000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(50000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
#endif

void lerCsv(benchmark::State &state) {
    const QString texto = csv(int(state.range(0)));
    TColunasCsv c;
    c.data = 0;
    c.descricao = 1;
    c.valor = 2;
    for (auto _ : state) {
        const TLayoutCsv layout = TLeitorCsv::examinar(texto, u"julho.csv"_s);
        benchmark::DoNotOptimize(TLeitorCsv::ler(texto, layout, c, u"julho.csv"_s));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(lerCsv)->Arg(kTransacoes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void conciliar(benchmark::State &state) {
    TExtrato extrato;
    for (int i = 0; i < kTransacoes; ++i) {
        TLancamento l;
        l.idBanco = u"ofx:555:%1"_s.arg(i);
        l.data = QDate(2025, 7, 1 + i % 28);
        l.centavos = centavos(i);
        l.descricao = memo(i);
        extrato.lancamentos << l;
    }
    QList<TFaturaAberta> abertas;
    for (int i = 0; i < kFaturas; ++i)
        abertas << TFaturaAberta{i + 1, identificador(i), u"Cliente %1"_s.arg(i),
                                 i < kTransacoes ? std::abs(centavos(i)) : 1000 + (i % 900) * 3,
                                 QDate()};
    for (auto _ : state)
        benchmark::DoNotOptimize(TConciliador::conciliar(extrato, abertas, QSet<QString>{}));
    state.SetItemsProcessed(state.iterations() * kTransacoes);
}
BENCHMARK(conciliar)->Unit(benchmark::kMillisecond);

} // namespace

// This process's peak resident memory in KiB (Linux's VmHWM), 0 where unknown.
long picoKib() {
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

int main(int argc, char **argv) {
    // The program's reader on one file, as a process of its own.
    if (argc == 3 && std::strcmp(argv[1], "--ler-ofx") == 0) {
        try {
            const TExtrato e = TLeitorOfx::lerArquivo(QFile::decodeName(argv[2]));
            std::printf("%lld %ld\n", static_cast<long long>(e.lancamentos.size()), picoKib());
            return 0;
        } catch (const ErroExtrato &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    QCoreApplication app(argc, argv);
    gProprioPrograma = QCoreApplication::applicationFilePath();
    const QString libofx = QCoreApplication::applicationDirPath() + u"/bench_libofx_ler"_s;
    if (QFileInfo(libofx).isExecutable())
        gLibofx = libofx;
#ifdef Q_OS_UNIX
    // Another build's reader, to compare with (say, an older commit's): a program that takes
    // `--ler-ofx <file>` and prints the transactions it read and its peak memory in KiB.
    if (const QString outro = qEnvironmentVariable("TALVO_BENCH_LEITOR_OFX"); !outro.isEmpty())
        benchmark::RegisterBenchmark("ofx_processo/comparado",
                                     [outro](benchmark::State &s) { ofxProcesso(s, outro, false); })
            ->Arg(2000)
            ->Arg(10000)
            ->Arg(20000)
            ->Arg(50000)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
