#include "qrdecode/AbrirImagem.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace qrdecode {

namespace {

// Qt refuses to allocate a picture over its allocation limit and then reports only that the
// data could not be read; the size in the file's header tells the two cases apart.
QString grandeDemais(const QImageReader &leitor) {
    const QSize tamanho = leitor.size();
    const int limiteMb = QImageReader::allocationLimit();
    if (!tamanho.isValid() || limiteMb <= 0)
        return {};
    int bits = QImage::toPixelFormat(leitor.imageFormat()).bitsPerPixel();
    if (bits <= 0)
        bits = 32;
    const qint64 bytes = qint64(tamanho.width()) * tamanho.height() * bits / 8;
    const qint64 limite = qint64(limiteMb) * 1024 * 1024;
    if (bytes <= limite)
        return {};
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    const qint64 milhoes = limite * 8 / bits / 1'000'000;
    return u"a imagem tem %1 × %2 pixels e é grande demais para abrir; o limite é de %3 MB na "
           u"memória (cerca de %4 milhões de pixels)."_s
               .arg(br.toString(tamanho.width()), br.toString(tamanho.height()))
               .arg(limiteMb)
               .arg(milhoes);
}

} // namespace

QImage abrirImagem(const QString &caminho, QString &motivo) {
    motivo.clear();
    QImageReader leitor(caminho);
    leitor.setAutoTransform(true);
    if (const QString grande = grandeDemais(leitor); !grande.isEmpty()) {
        motivo = grande;
        return {};
    }
    const QImage imagem = leitor.read();
    if (!imagem.isNull())
        return imagem;
    // Qt's reason is English; the person reading this reads Portuguese.
    switch (leitor.error()) {
    case QImageReader::FileNotFoundError:
        motivo = QFileInfo::exists(caminho) ? u"o arquivo não pôde ser lido."_s
                                            : u"o arquivo não foi encontrado."_s;
        break;
    case QImageReader::DeviceError:
        motivo = u"o arquivo não pôde ser lido."_s;
        break;
    case QImageReader::UnsupportedFormatError:
        motivo = u"o arquivo não é uma imagem num formato conhecido (PNG, JPEG, BMP...)."_s;
        break;
    case QImageReader::InvalidDataError:
        motivo = u"a imagem está corrompida ou incompleta."_s;
        break;
    default:
        motivo = u"a imagem não pôde ser lida."_s;
        break;
    }
    return {};
}

} // namespace qrdecode
