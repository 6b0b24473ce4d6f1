// From payload text to the finished QR picture (with the QR window's two captions) and on to
// a PNG file. Run with QT_QPA_PLATFORM=offscreen on a machine without a display.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QTemporaryDir>

#include "pix/classPayload.h"
#include "qrimage/classImageEdit.h"
#include "qrimage/classQRCode.h"
#include "widgets/PictureBox.h"

namespace {

const QString kChave = QStringLiteral("fulano.de.tal@exemplo.com.br");
const QString kNome = QStringLiteral("Fulano de Tal Comercio LTDA");

// A typical payload: e-mail key, name, city, amount and identifier (about 140 characters).
QString typicalPayload() {
    return TPayload().GerarPayload(kChave, kNome, QStringLiteral("Sao Paulo"),
                                   QStringLiteral("1234.56"), QStringLiteral("RZ5K2Q1"));
}

// The QR window's picture: 8 pixels per module, key caption, name caption.
QImage finishedPicture(const QString &payload, const QString &bonita) {
    QImage img = TQRCode::gerarImagem(payload, 8);
    // Each call returns a new image with its caption, so the result must be passed on: the name is
    // added to the picture that already has the key.
    img = TImageEdit::adicionarTexto(img, bonita, true, 20, QStringLiteral("Arial"), -5, 0,
                                     QColor(Qt::black));
    return TImageEdit::adicionarTexto(img, kNome, false, 16, QStringLiteral("Arial"), 0, 20,
                                      QColor(Qt::black));
}

void BM_QrPictureOnly(benchmark::State &state) {
    // Built outside the loop, so the time runs from payload text to image and leaves out making
    // the payload.
    const QString payload = typicalPayload();
    for (auto _ : state)
        benchmark::DoNotOptimize(TQRCode::gerarImagem(payload, 8));
}

void BM_CaptionsOnly(benchmark::State &state) {
    // Drawn once and never changed: each pass starts again from the bare code, so captions don't
    // pile up from one pass to the next.
    const QImage qr = TQRCode::gerarImagem(typicalPayload(), 8);
    const QString bonita = TPayload().FormatarBonito(kChave);
    for (auto _ : state) {
        QImage img = TImageEdit::adicionarTexto(qr, bonita, true, 20, QStringLiteral("Arial"), -5,
                                                0, QColor(Qt::black));
        benchmark::DoNotOptimize(TImageEdit::adicionarTexto(
            img, kNome, false, 16, QStringLiteral("Arial"), 0, 20, QColor(Qt::black)));
    }
}

// What the QR window does on "Gerar": payload text to the picture in its control.
void BM_GenerateToPicture(benchmark::State &state) {
    const QString payload = typicalPayload();
    const QString bonita = TPayload().FormatarBonito(kChave);
    PictureBox box;
    for (auto _ : state) {
        // Generating puts a fresh code in the box, and the two calls after it add their captions
        // to the box's own picture. The code must come first in each pass, or the captions would
        // land on the previous pass's picture.
        TQRCode().GerarQRCode(payload, &box, 8);
        TImageEdit::adicionarTexto(&box, bonita, true, 20, QStringLiteral("Arial"), -5, 0,
                                   QColor(Qt::black));
        TImageEdit::adicionarTexto(&box, kNome, false, 16, QStringLiteral("Arial"), 0, 20,
                                   QColor(Qt::black));
        // constBits() reads the pixels without detaching; bits() could add a deep copy of a shared
        // image to the time.
        benchmark::DoNotOptimize(box.picture().constBits());
    }
}

void BM_GenerateToPngFile(benchmark::State &state) {
    const QString payload = typicalPayload();
    const QString bonita = TPayload().FormatarBonito(kChave);
    // The directory and its file are deleted when this goes out of scope. Every pass writes the
    // same path, so at most one PNG is kept.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qr.png"));
    for (auto _ : state) {
        // Drawing is part of the timed work here; BM_PngEncodeOnly times the encoding alone.
        const QImage img = finishedPicture(payload, bonita);
        if (!img.save(path, "PNG"))
            state.SkipWithError("PNG not written");
    }
}

void BM_PngEncodeOnly(benchmark::State &state) {
    const QImage img = finishedPicture(typicalPayload(), TPayload().FormatarBonito(kChave));
    for (auto _ : state) {
        // A new array each pass, so the encoder's output grows from empty every time. It is
        // declared before the buffer that points to it and so outlives it. Writing to memory keeps
        // the disk out of the figure.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        benchmark::DoNotOptimize(bytes.data());
    }
}

// The largest text a symbol holds (version 40, 181 x 181 modules with the border).
void BM_QrPictureVersion40(benchmark::State &state) {
    // 2953 bytes is the limit of version 40 at level L in byte mode. Lower-case letters are
    // outside QR's alphanumeric set, so the text can't take the denser mode and end up in a
    // smaller symbol. At 8 pixels per module the picture is 181 x 8 = 1448 pixels a side.
    const QString text(2953, QLatin1Char('a'));
    for (auto _ : state)
        benchmark::DoNotOptimize(TQRCode::gerarImagem(text, 8));
}

} // namespace

BENCHMARK(BM_QrPictureOnly)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CaptionsOnly)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_GenerateToPicture)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_GenerateToPngFile)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PngEncodeOnly)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_QrPictureVersion40)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv) {
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that. A value given by the caller is kept; an empty one counts as unset.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must exist before the benchmarks run, since drawing caption text needs Qt's font system.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
