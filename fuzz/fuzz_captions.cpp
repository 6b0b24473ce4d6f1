// The caption table reader (TIdiomaCaptions): any bytes as lang/pt-br/captions.txt.
//
// Input: the file. Every line's key is looked up, as are a few of the program's own texts; a
// key found in the table gives the unescaped text of its first entry, or the text itself.

#include "FuzzInput.h"

#include "shell/classIdiomaCaptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {
QTemporaryDir *pasta = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    // Never destroyed: the targets run until the process ends, and so must the application.
    new QCoreApplication(*argc, *argv);
    pasta = new QTemporaryDir;
    QDir(pasta->path()).mkpath(u"lang/pt-br"_s);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    {
        QFile f(pasta->filePath(u"lang/pt-br/captions.txt"_s));
        fuzz::require(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write input");
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const TIdiomaCaptions c(nullptr, pasta->path());

    QStringList textos = {u"Não há dados no log"_s, u"O nome do arquivo não pode ser vazio."_s,
                          QString(), u" "_s, u"="_s};
    for (const QString &linha : c.FLista) {
        const qsizetype eq = linha.indexOf(u'=');
        if (eq >= 0)
            textos << TIdiomaCaptions::desescapar(linha.left(eq));
        fuzz::require(!linha.contains(u'\n'), "a table line holds a line break", linha);
    }
    for (const QString &texto : textos) {
        const QString traducao = c.t(texto);
        fuzz::require(traducao == c.t(texto), "translation differs between two calls", texto);
    }
    return 0;
}
