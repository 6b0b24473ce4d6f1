// Finding and reading the QR code in a 1000 x 1000 picture: a clean one as the QR window draws
// it, a photographed-like one, two codes, and a picture with none (every fallback runs).
// Run with QT_QPA_PLATFORM=offscreen on a machine without a display.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>

#include "Fotografada.h"
#include "pix/classPayload.h"
#include "qrdecode/LerQR.h"
#include "qrimage/classQRCode.h"

namespace {

// Only the key varies, so the two codes in duas() carry different texts.
QString payload(const QString &chave) {
    return TPayload().GerarPayload(chave, QStringLiteral("Fulano de Tal Comercio LTDA"),
                                   QStringLiteral("Sao Paulo"), QStringLiteral("1234.56"),
                                   QStringLiteral("RZ5K2Q1"));
}

QImage folha() {
    QImage img(1000, 1000, QImage::Format_RGB32);
    // A light grey slightly off white, so the sheet differs from a pure white background.
    img.fill(QColor(235, 235, 230));
    return img;
}

QImage limpa() {
    QImage img = folha();
    QPainter p(&img);
    p.drawImage(200, 150,
                TQRCode::gerarImagem(payload(QStringLiteral("fulano@exemplo.com.br")), 8));
    return img;
}

QImage fotografia() {
    QImage img = folha();
    const QImage qr = TQRCode::gerarImagem(payload(QStringLiteral("fulano@exemplo.com.br")), 8);
    QPainter p(&img);
    p.drawImage(150, 200, fotografada(qr, 0.8, 6, 2));
    return img;
}

QImage duas() {
    QImage img = folha();
    QPainter p(&img);
    // At 5 pixels per module both codes fit side by side: the first has 480 pixels before the
    // second starts at x = 520, and the second has 480 up to the edge. That is room for 96 modules
    // each; a longer payload or larger scale must stay within it.
    p.drawImage(40, 300, TQRCode::gerarImagem(payload(QStringLiteral("fulano@exemplo.com.br")), 5));
    p.drawImage(520, 300, TQRCode::gerarImagem(payload(QStringLiteral("+5511987654321")), 5));
    return img;
}

void ler(benchmark::State &state, const QImage &img, qsizetype esperados) {
    // An untimed read first checks the count, so a reader that misses a code reports an error
    // instead of a flattering time. Only the number of codes is compared, not their texts.
    if (qrdecode::lerCodigosQR(img).size() != esperados) {
        state.SkipWithError("wrong number of codes read");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(qrdecode::lerCodigosQR(img));
}

void BM_Limpa(benchmark::State &state) {
    ler(state, limpa(), 1);
}
void BM_Fotografada(benchmark::State &state) {
    ler(state, fotografia(), 1);
}
void BM_DuasNaMesma(benchmark::State &state) {
    ler(state, duas(), 2);
}
void BM_Nenhuma(benchmark::State &state) {
    // Zero is the right answer for the bare sheet, so the check passes and the loop times a full
    // unsuccessful search.
    ler(state, folha(), 0);
}

} // namespace

BENCHMARK(BM_Limpa)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fotografada)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DuasNaMesma)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nenhuma)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    // QApplication takes Qt's own options out of argc and argv, so it comes before the benchmark
    // library parses what is left.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
