/*
 * Keeps one folder for the whole process, in a static inside ultima(): lembrar sets it, esquecer
 * empties it and pastaInicial tries it first. Candidates are checked on disk at each call, so a
 * deleted folder gives way to the next one.
 */
#include "widgets/PastaDosDialogos.h"

#include <QDir>
#include <QFileInfo>

namespace dialogos {

namespace {

QString &ultima() {
    static QString pasta;
    return pasta;
}

bool existe(const QString &pasta) {
    return !pasta.isEmpty() && QFileInfo(pasta).isDir();
}

} // namespace

QString pastaInicial(QStandardPaths::StandardLocation padrao) {
    if (existe(ultima()))
        return ultima();
    const QString doUsuario = QStandardPaths::writableLocation(padrao);
    if (existe(doUsuario))
        return doUsuario;
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return existe(documentos) ? documentos : QDir::homePath();
}

void lembrar(const QString &arquivo) {
    if (!arquivo.isEmpty())
        ultima() = QFileInfo(arquivo).absolutePath();
}

void esquecer() {
    ultima().clear();
}

} // namespace dialogos
