#pragma once

// Runs one of the scripts in interop/ over the npm package pix-utils: a JSON array in on its
// standard input, a JSON array out. The peer parser is part of the test set-up: when it is
// missing the check has not run, which must show as a failure, never as a pass or a skip.

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

// Empty when the script ran and `saida` holds what it printed; else what went wrong.
inline QString rodarPixUtils(const QString &script, const QJsonArray &entrada, QJsonArray &saida) {
    using namespace Qt::StringLiterals;
    const QString node = QStandardPaths::findExecutable(u"node"_s);
    if (node.isEmpty())
        return u"Node.js (node) not found on PATH: run scripts/install-deps"_s;
    const QDir dir(QStringLiteral(PIX_INTEROP_DIR));
    if (!QFileInfo::exists(dir.filePath(u"node_modules/pix-utils/package.json"_s)))
        return u"npm package pix-utils missing in %1: run scripts/install-deps"_s.arg(dir.path());

    QProcess proc;
    proc.setWorkingDirectory(dir.path());
    proc.start(node, {dir.filePath(script)});
    if (!proc.waitForStarted(30000))
        return proc.errorString();
    proc.write(QJsonDocument(entrada).toJson(QJsonDocument::Compact));
    proc.closeWriteChannel();
    if (!proc.waitForFinished(120000))
        return u"node did not finish"_s;
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0)
        return QString::fromUtf8(proc.readAllStandardError());

    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(proc.readAllStandardOutput(), &erro);
    if (erro.error != QJsonParseError::NoError)
        return erro.errorString();
    saida = doc.array();
    return QString();
}
