// Statement import at the size of a busy month: 2 000 transactions read from OFX (libofx, after
// the structure walk) and from CSV, and 2 000 credits matched against 20 000 open invoices.
// No target is set; the figures show the cost a user waits for after choosing the file.
#include "ExtratoOfx.h"
#include "statements/classConciliacao.h"
#include "statements/classLeitorCsv.h"
#include "statements/classLeitorOfx.h"

#include <QCoreApplication>
#include <QStringList>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTransacoes = 2000;
constexpr int kFaturas = 20000;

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

QByteArray ofx() {
    QList<QStringList> transacoes;
    for (int i = 0; i < kTransacoes; ++i) {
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

QString csv() {
    QStringList l{u"Data;Descrição;Valor;Saldo"_s};
    for (int i = 0; i < kTransacoes; ++i) {
        const qint64 c = centavos(i);
        l << u"%1/07/2025;%2;%3%4,%5;0,00"_s.arg(1 + i % 28, 2, 10, QChar(u'0'))
                 .arg(memo(i), c < 0 ? u"-"_s : QString())
                 .arg(std::abs(c) / 100)
                 .arg(std::abs(c) % 100, 2, 10, QChar(u'0'));
    }
    return l.join(u"\r\n"_s);
}

void lerOfx(benchmark::State &state) {
    const QByteArray conteudo = ofx();
    for (auto _ : state)
        benchmark::DoNotOptimize(TLeitorOfx::ler(conteudo, u"julho.ofx"_s));
    state.SetItemsProcessed(state.iterations() * kTransacoes);
}
BENCHMARK(lerOfx)->Unit(benchmark::kMillisecond);

void lerCsv(benchmark::State &state) {
    const QString texto = csv();
    TColunasCsv c;
    c.data = 0;
    c.descricao = 1;
    c.valor = 2;
    for (auto _ : state) {
        const TLayoutCsv layout = TLeitorCsv::examinar(texto, u"julho.csv"_s);
        benchmark::DoNotOptimize(TLeitorCsv::ler(texto, layout, c, u"julho.csv"_s));
    }
    state.SetItemsProcessed(state.iterations() * kTransacoes);
}
BENCHMARK(lerCsv)->Unit(benchmark::kMillisecond);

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
                                 i < kTransacoes ? std::abs(centavos(i)) : 1000 + (i % 900) * 3};
    for (auto _ : state)
        benchmark::DoNotOptimize(TConciliador::conciliar(extrato, abertas, QSet<QString>{}));
    state.SetItemsProcessed(state.iterations() * kTransacoes);
}
BENCHMARK(conciliar)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
