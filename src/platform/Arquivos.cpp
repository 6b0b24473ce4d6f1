/*
 * Replaces files, completes safe writes and puts failures into words for the user. The two
 * functions that explain a failure don't see the failed operation itself: they inspect the disk,
 * folder and file afterwards and return the first cause that fits.
 */
#include "platform/Arquivos.h"

#include "platform/ArquivosSystem.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

namespace platform {

bool substituirArquivo(const QString &origem, const QString &destino) {
    return detail::substituirArquivo(QDir::toNativeSeparators(origem).toStdU16String(),
                                     QDir::toNativeSeparators(destino).toStdU16String());
}

// Returns an empty text on success, otherwise the reason. That is why an empty errorString() gets
// a fallback text: passed on as it is, it would read as success.
QString concluirGravacao(QSaveFile &arquivo) {
    const auto motivo = [&arquivo] {
        const QString erro = arquivo.errorString();
        return erro.isEmpty() ? QStringLiteral("erro de gravação") : erro;
    };
    if (!arquivo.flush()) {
        // Taken before cancelling, as the calls below may change the error. After cancelWriting(),
        // commit() leaves the destination file as it was.
        const QString erro = motivo();
        arquivo.cancelWriting();
        arquivo.commit(); // only removes the temporary file
        return erro;
    }
    return arquivo.commit() ? QString() : motivo();
}

QString motivoDaFalhaAoGravar(const QString &arquivo, const QString &erroDoSistema) {
    // Less than this left counts as a full disk: a file of any size failed to fit.
    constexpr qint64 kQuaseCheio = 1 << 20;
    const QString pasta = QFileInfo(arquivo).absolutePath();
    const QStorageInfo disco(pasta);
    const QFileInfo infoPasta(pasta);
    QString motivo;
    // The order decides when several causes hold: a disk with 1,048,575 bytes left is reported as
    // full even if the file is also protected. The validity checks matter because bytesAvailable()
    // gives -1 for an invalid volume, which would pass for a full disk.
    if (disco.isValid() && disco.isReady() && disco.isReadOnly())
        motivo = QStringLiteral("o disco está somente para leitura");
    else if (disco.isValid() && disco.isReady() && disco.bytesAvailable() < kQuaseCheio)
        motivo = QStringLiteral("não há espaço livre no disco");
    else if (!infoPasta.isDir())
        motivo = QStringLiteral("a pasta não existe");
    else if (!infoPasta.isWritable())
        motivo = QStringLiteral("a pasta não permite gravar");
    else if (QFileInfo(arquivo).isDir())
        motivo = QStringLiteral("já existe uma pasta com esse nome");
    else if (QFileInfo(arquivo).exists() && !QFileInfo(arquivo).isWritable())
        motivo = QStringLiteral("o arquivo está protegido contra gravação");
    else
        motivo = QStringLiteral("o sistema não permitiu gravar o arquivo");
    Q_UNUSED(erroDoSistema);
    return motivo;
}

QString motivoDaFalhaAoLer(const QString &arquivo) {
    const QFileInfo info(arquivo);
    // Also taken for a symbolic link whose target is gone.
    if (!info.exists())
        return info.absoluteDir().exists() ? QStringLiteral("o arquivo não existe")
                                           : QStringLiteral("a pasta do arquivo não existe");
    if (info.isDir())
        return QStringLiteral("é uma pasta, não um arquivo");
    if (!info.isReadable())
        return QStringLiteral("o sistema não permite ler o arquivo");
    // What remains once the file is known to exist, to be no folder and to be readable.
    return QStringLiteral("erro de leitura no disco");
}

} // namespace platform
