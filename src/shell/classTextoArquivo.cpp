/*
 * Turns raw file bytes into a QString, letting Qt detect the encoding and removing a leading
 * U+FEFF left after decoding.
 */
#include "classTextoArquivo.h"

#include <QStringDecoder>

QString textoDoArquivo(const QByteArray &dados) {
    QString texto;
    if (auto enc = QStringConverter::encodingForData(dados))
        texto = QStringDecoder(*enc).decode(dados);
    else
        texto = QString::fromUtf8(dados);
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    return texto;
}
