// Draws the program's icon for an installation: the logo's mark as a scalable SVG and as PNG
// files in the hicolor sizes, from the same code the program paints its logo with, so the menu
// icon never drifts from the window's.
//
// Usage: gerar_icones <output folder> <icon name>
// Writes <folder>/scalable/apps/<name>.svg and <folder>/<n>x<n>/apps/<name>.png.
#include "shell/classIcones.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

namespace {

constexpr int kTamanhos[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};
constexpr int kLadoSvg = 256;

bool falhou(const QString &mensagem) {
    std::fprintf(stderr, "gerar_icones: %s\n", qPrintable(mensagem));
    return false;
}

bool gravarPng(const QString &pasta, const QString &nome, int lado) {
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(pasta).arg(lado);
    if (!QDir().mkpath(dir))
        return falhou(QStringLiteral("cannot create %1").arg(dir));
    QImage imagem(lado, lado, QImage::Format_ARGB32_Premultiplied);
    imagem.fill(Qt::transparent);
    QPainter p(&imagem);
    p.setRenderHint(QPainter::Antialiasing);
    Icones::pintarMarca(p, QRectF(0, 0, lado, lado));
    p.end();
    const QString arquivo = dir + u'/' + nome + QStringLiteral(".png");
    if (!imagem.save(arquivo, "PNG"))
        return falhou(QStringLiteral("cannot write %1").arg(arquivo));
    return true;
}

bool gravarSvg(const QString &pasta, const QString &nome) {
    const QString dir = pasta + QStringLiteral("/scalable/apps");
    if (!QDir().mkpath(dir))
        return falhou(QStringLiteral("cannot create %1").arg(dir));
    const QString arquivo = dir + u'/' + nome + QStringLiteral(".svg");
    QSvgGenerator svg;
    svg.setFileName(arquivo);
    svg.setSize(QSize(kLadoSvg, kLadoSvg));
    svg.setViewBox(QRect(0, 0, kLadoSvg, kLadoSvg));
    svg.setTitle(QStringLiteral("Talvo"));
    QPainter p;
    if (!p.begin(&svg))
        return falhou(QStringLiteral("cannot write %1").arg(arquivo));
    p.setRenderHint(QPainter::Antialiasing);
    Icones::pintarMarca(p, QRectF(0, 0, kLadoSvg, kLadoSvg));
    if (!p.end())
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
        std::fprintf(stderr, "usage: gerar_icones <output folder> <icon name>\n");
        return 2;
    }
    const QString pasta = args[1];
    const QString nome = args[2];
    bool ok = gravarSvg(pasta, nome);
    for (int lado : kTamanhos)
        ok = gravarPng(pasta, nome, lado) && ok;
    return ok ? 0 : 1;
}
