#include "qrdecode/LerQR.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QPainter>
#include <QStringDecoder>

#include <algorithm>
#include <vector>

namespace qrdecode {

namespace {

// A code read, where its centre lies in the picture and how tall it is there.
struct Achado {
    QString texto;
    int y = 0;
    int x = 0;
    int altura = 0;
};

// Gray levels of the picture; what is transparent counts as white paper, as a viewer shows it
// (a transparent PNG drawn black on nothing would otherwise turn all black).
QImage emCinza(const QImage &imagem) {
    if (!imagem.hasAlphaChannel())
        return imagem.convertToFormat(QImage::Format_Grayscale8);
    QImage fundo(imagem.size(), QImage::Format_RGB32);
    if (fundo.isNull())
        return {};
    fundo.fill(Qt::white);
    {
        QPainter p(&fundo);
        p.drawImage(0, 0, imagem);
    }
    return fundo.convertToFormat(QImage::Format_Grayscale8);
}

QString textoDe(const ZXing::Result &r) {
    // A character set named in the symbol (ECI) is honoured by ZXing itself.
    if (r.hasECI())
        return QString::fromStdString(r.text());
    const ZXing::ByteArray &bytes = r.bytes();
    const QByteArrayView dados(reinterpret_cast<const char *>(bytes.data()),
                               qsizetype(bytes.size()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8.decode(dados);
    if (!utf8.hasError())
        return texto;
    return QString::fromLatin1(dados);
}

// The picture seen as it is or transposed (rows as columns), without copying it.
ZXing::ImageView vista(const QImage &cinza, bool transposta) {
    const int linha = int(cinza.bytesPerLine());
    if (transposta)
        return {
            cinza.constBits(), cinza.height(), cinza.width(), ZXing::ImageFormat::Lum, 1, linha};
    return {cinza.constBits(), cinza.width(), cinza.height(), ZXing::ImageFormat::Lum, linha};
}

void procurar(const QImage &cinza, ZXing::Binarizer binarizador, std::vector<Achado> &achados) {
    const auto dicas = ZXing::DecodeHints()
                           .setFormats(ZXing::BarcodeFormat::QRCode)
                           .setTryHarder(true)
                           .setTryRotate(true)
                           .setTryDownscale(true)
                           .setBinarizer(binarizador)
                           .setMaxNumberOfSymbols(0xff);
    // A mirrored symbol (some programs and front cameras give them) is read by ZXing 1.4 only
    // sometimes: its format bits can pass for another, valid, format. The transposed picture
    // holds the same symbols unmirrored, so both are searched.
    for (const bool transposta : {false, true}) {
        for (const ZXing::Result &r : ZXing::ReadBarcodes(vista(cinza, transposta), dicas)) {
            if (!r.isValid())
                continue;
            const ZXing::Quadrilateral<ZXing::PointI> &q = r.position();
            const int cx = (q[0].x + q[1].x + q[2].x + q[3].x) / 4;
            const int cy = (q[0].y + q[1].y + q[2].y + q[3].y) / 4;
            const auto [menorX, maiorX] = std::minmax({q[0].x, q[1].x, q[2].x, q[3].x});
            const auto [menorY, maiorY] = std::minmax({q[0].y, q[1].y, q[2].y, q[3].y});
            achados.push_back({textoDe(r), transposta ? cx : cy, transposta ? cy : cx,
                               transposta ? maiorX - menorX : maiorY - menorY});
        }
    }
}

} // namespace

QStringList lerCodigosQR(const QImage &imagem) {
    if (imagem.isNull())
        return {};
    QImage cinza = emCinza(imagem);
    if (cinza.isNull())
        return {};

    // The local binarizer copes with shadows and uneven light; the global one sometimes finds
    // what it misses on soft, low-contrast pictures; and a code printed light on dark is read
    // from the inverted picture.
    std::vector<Achado> achados;
    procurar(cinza, ZXing::Binarizer::LocalAverage, achados);
    if (achados.empty())
        procurar(cinza, ZXing::Binarizer::GlobalHistogram, achados);
    if (achados.empty()) {
        cinza.invertPixels();
        procurar(cinza, ZXing::Binarizer::LocalAverage, achados);
    }

    // Reading order: a code whose centre lies less than half its height below the first code of
    // a row belongs to that row; rows from the top down, each from left to right.
    std::stable_sort(achados.begin(), achados.end(),
                     [](const Achado &a, const Achado &b) { return a.y < b.y; });
    for (auto inicio = achados.begin(); inicio != achados.end();) {
        auto fim = std::find_if(inicio, achados.end(), [&](const Achado &a) {
            return a.y - inicio->y > std::max(inicio->altura, a.altura) / 2;
        });
        std::stable_sort(inicio, fim, [](const Achado &a, const Achado &b) { return a.x < b.x; });
        inicio = fim;
    }
    QStringList textos;
    for (const Achado &a : achados)
        if (!textos.contains(a.texto))
            textos << a.texto;
    return textos;
}

} // namespace qrdecode
