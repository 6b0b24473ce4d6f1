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

QString concluirGravacao(QSaveFile &arquivo) {
    const auto motivo = [&arquivo] {
        const QString erro = arquivo.errorString();
        return erro.isEmpty() ? QStringLiteral("erro de gravação") : erro;
    };
    if (!arquivo.flush()) {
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
    if (disco.isValid() && disco.isReady() && disco.isReadOnly())
        motivo = QStringLiteral("o disco está somente para leitura");
    else if (disco.isValid() && disco.isReady() && disco.bytesAvailable() < kQuaseCheio)
        motivo = QStringLiteral("não há espaço livre no disco");
    else if (infoPasta.isDir() && !infoPasta.isWritable())
        motivo = QStringLiteral("a pasta não permite gravar");
    if (motivo.isEmpty())
        return erroDoSistema;
    return erroDoSistema.isEmpty() ? motivo : motivo + QStringLiteral(" (") + erroDoSistema + u')';
}

} // namespace platform
