// Draws, from the same code the program paints its logo with, what Windows shows of Talvo
// before it runs: the icon of the executables, the shortcut and the installer, as one .ico
// holding every size the shell asks for, and the installer's welcome-page picture.
//
// Usage: desenhar_windows <icon.ico> <welcome.bmp>
//
// The .ico holds 32-bit pictures with alpha, 16 to 256 pixels: the 256-pixel one as PNG (what
// Windows reads at that size), the smaller ones as device-independent bitmaps, which every
// reader of icons takes.
#include "shell/classIcones.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <cstdio>
#include <vector>

namespace {

constexpr int kTamanhos[] = {16, 20, 24, 32, 40, 48, 64, 96, 128, 256};

bool falhou(const QString &mensagem) {
    std::fprintf(stderr, "desenhar_windows: %s\n", qPrintable(mensagem));
    return false;
}

QImage marca(int lado) {
    QImage imagem(lado, lado, QImage::Format_ARGB32_Premultiplied);
    imagem.fill(Qt::transparent);
    QPainter p(&imagem);
    p.setRenderHint(QPainter::Antialiasing);
    Icones::pintarMarca(p, QRectF(0, 0, lado, lado));
    p.end();
    return imagem.convertToFormat(QImage::Format_ARGB32);
}

void le16(QByteArray &b, quint16 v) {
    const quint16 le = qToLittleEndian(v);
    b.append(reinterpret_cast<const char *>(&le), 2);
}

void le32(QByteArray &b, quint32 v) {
    const quint32 le = qToLittleEndian(v);
    b.append(reinterpret_cast<const char *>(&le), 4);
}

// One icon picture as a DIB: a BITMAPINFOHEADER of twice the height (the colour rows and the
// mask), the rows bottom-up in BGRA, then the 1-bit mask (set where fully transparent), each of
// its rows padded to 32 bits.
QByteArray comoDib(const QImage &img) {
    const int w = img.width();
    const int h = img.height();
    const int linhaMascara = ((w + 31) / 32) * 4;
    QByteArray b;
    le32(b, 40);
    le32(b, quint32(w));
    le32(b, quint32(2 * h));
    le16(b, 1);
    le16(b, 32);
    le32(b, 0); // BI_RGB
    le32(b, quint32(w * h * 4 + linhaMascara * h));
    le32(b, 0);
    le32(b, 0);
    le32(b, 0);
    le32(b, 0);
    for (int y = h - 1; y >= 0; --y) {
        const auto *linha = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            b.append(char(qBlue(linha[x])));
            b.append(char(qGreen(linha[x])));
            b.append(char(qRed(linha[x])));
            b.append(char(qAlpha(linha[x])));
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        const auto *linha = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        QByteArray mascara(linhaMascara, '\0');
        for (int x = 0; x < w; ++x)
            if (qAlpha(linha[x]) == 0)
                mascara[x / 8] = char(mascara[x / 8] | (0x80 >> (x % 8)));
        b.append(mascara);
    }
    return b;
}

QByteArray comoPng(const QImage &img) {
    QByteArray b;
    QBuffer buffer(&b);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return b;
}

bool gravarIco(const QString &arquivo) {
    std::vector<QByteArray> imagens;
    for (int lado : kTamanhos) {
        const QImage img = marca(lado);
        imagens.push_back(lado >= 256 ? comoPng(img) : comoDib(img));
        if (imagens.back().isEmpty())
            return falhou(QStringLiteral("cannot draw the %1-pixel icon").arg(lado));
    }
    const int n = int(std::size(kTamanhos));
    QByteArray ico;
    le16(ico, 0);
    le16(ico, 1); // an icon, not a cursor
    le16(ico, quint16(n));
    quint32 posicao = 6 + 16 * n;
    for (int i = 0; i < n; ++i) {
        const int lado = kTamanhos[i];
        ico.append(char(lado >= 256 ? 0 : lado)); // 0 stands for 256
        ico.append(char(lado >= 256 ? 0 : lado));
        ico.append('\0'); // no palette
        ico.append('\0');
        le16(ico, 1);  // planes
        le16(ico, 32); // bits per pixel
        le32(ico, quint32(imagens[i].size()));
        le32(ico, posicao);
        posicao += quint32(imagens[i].size());
    }
    for (const QByteArray &img : imagens)
        ico.append(img);
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(ico) != ico.size() || !f.flush())
        return falhou(QStringLiteral("cannot write %1").arg(arquivo));
    return true;
}

// The welcome and finish pages' picture: 164 x 314, the mark on the program's green.
bool gravarLateral(const QString &arquivo) {
    QImage imagem(164, 314, QImage::Format_RGB32);
    imagem.fill(QColor(0, 170, 90));
    QPainter p(&imagem);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(22, 40, 120, 120), 24, 24);
    Icones::pintarMarca(p, QRectF(32, 50, 100, 100));
    QFont nome(QStringLiteral("Liberation Sans"));
    nome.setPixelSize(34);
    nome.setBold(true);
    p.setFont(nome);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 176, 164, 44), Qt::AlignCenter, QStringLiteral("Talvo"));
    QFont sub(QStringLiteral("Liberation Sans"));
    sub.setPixelSize(15);
    p.setFont(sub);
    p.drawText(QRectF(0, 218, 164, 24), Qt::AlignCenter, QStringLiteral("QR Code Pix"));
    p.end();
    if (!imagem.save(arquivo, "BMP"))
        return falhou(QStringLiteral("cannot write %1").arg(arquivo));
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    // Runs during the build, where no display may exist.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: desenhar_windows <icon.ico> <welcome.bmp>\n");
        return 2;
    }
    const bool ok = gravarIco(args[1]) && gravarLateral(args[2]);
    return ok ? 0 : 1;
}
