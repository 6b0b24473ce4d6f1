#include "cli/QRSaida.h"

#include "platform/Arquivos.h"

#include "qrpicture/ImagemQR.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

#include <cstring>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

// Pixels per module of the pictures, as in the QR window.
constexpr int kEscala = 8;

bool escuro(const QImage &m, int x, int y) {
    if (x < 0 || y < 0 || x >= m.width() || y >= m.height())
        return false;
    return qRed(m.pixel(x, y)) < 128;
}

// The modules scaled up into a picture of one bit per pixel (0 white, 1 black).
QImage imagemMono(const QImage &modulos, int escala) {
    const int n = modulos.width();
    QImage img(n * escala, n * escala, QImage::Format_Mono);
    img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    img.fill(0);
    for (int y = 0; y < n; ++y) {
        uchar *linha = img.scanLine(y * escala);
        for (int x = 0; x < n; ++x) {
            if (!escuro(modulos, x, y))
                continue;
            for (int i = x * escala; i < (x + 1) * escala; ++i)
                linha[i >> 3] |= uchar(0x80 >> (i & 7));
        }
        for (int k = 1; k < escala; ++k)
            std::memcpy(img.scanLine(y * escala + k), linha, size_t(img.bytesPerLine()));
    }
    return img;
}

} // namespace

QImage modulosQR(const QString &payload) {
    return qrpicture::imagemQR(payload, 1);
}

QString terminalQR(const QImage &modulos, bool cores) {
    // Two more modules of border on each side than the picture has.
    constexpr int extra = 2;
    const int lado = modulos.width() + 2 * extra;
    QString s;
    for (int y = 0; y < lado; y += 2) {
        if (cores)
            s += u"\x1b[30;107m"_s;
        for (int x = 0; x < lado; ++x) {
            const bool cima = escuro(modulos, x - extra, y - extra);
            const bool baixo = escuro(modulos, x - extra, y + 1 - extra);
            s += cima ? (baixo ? u'█' : u'▀') : (baixo ? u'▄' : u' ');
        }
        if (cores)
            s += u"\x1b[0m"_s;
        s += u'\n';
    }
    return s;
}

bool formatoQRSuportado(const QString &extensao) {
    static const QStringList formatos = {u"png"_s, u"jpg"_s, u"jpeg"_s, u"bmp"_s, u"svg"_s};
    return formatos.contains(extensao.toLower());
}

QString gravarQR(const QString &payload, const QString &arquivo, Gravacao modo) {
    const QString extensao = QFileInfo(arquivo).suffix().toLower();
    QByteArray formato;
    if (extensao == u"png"_s)
        formato = "png";
    else if (extensao == u"jpg"_s || extensao == u"jpeg"_s)
        formato = "jpeg";
    else if (extensao == u"bmp"_s)
        formato = "bmp";
    else if (extensao != u"svg"_s)
        return u"Formato não suportado."_s;

    const QImage modulos = modulosQR(payload);
    // The border alone: no QR version holds the text.
    if (modulos.isNull() || modulos.width() <= 4)
        return u"O código Pix ficou grande demais para caber em um QR Code."_s;

    // Encoded in memory first: a picture that cannot be encoded never touches the file.
    QByteArray bytes;
    if (formato.isEmpty()) {
        bytes = qrpicture::svgQR(modulos, kEscala).toUtf8();
    } else {
        // Black and white only, with no caption: as a PNG of one bit per pixel the same
        // picture takes a tenth of the bytes and of the time to compress.
        const QImage imagem =
            formato == "png" ? imagemMono(modulos, kEscala) : qrpicture::imagemQR(payload, kEscala);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter escritor(&buffer, formato);
        if (!escritor.write(imagem))
            return u"Não foi possível gravar \"%1\": a imagem não pôde ser montada."_s.arg(arquivo);
    }

    if (modo == Gravacao::Segura) {
        QSaveFile f(arquivo);
        // Unbuffered: QSaveFile::commit() misses a write that fails while it flushes its buffer (a
        // full disk) and would put a short file in place; unbuffered, every failed write is seen.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
            f.write(bytes) != bytes.size() || !f.commit())
            return u"Não foi possível gravar \"%1\": %2."_s.arg(
                arquivo, platform::motivoDaFalhaAoGravar(arquivo, f.errorString()));
        return QString();
    }
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() ||
        !f.flush()) {
        const QString erro = f.errorString();
        f.close();
        // No broken picture is left behind.
        QFile::remove(arquivo);
        return u"Não foi possível gravar \"%1\": %2."_s.arg(
            arquivo, platform::motivoDaFalhaAoGravar(arquivo, erro));
    }
    return QString();
}

} // namespace cli
