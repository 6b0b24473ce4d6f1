// The tip store reader (tipfile.txt): any bytes as the file.
//
// Input: the file. Each of the program's tip identifiers is looked up, then one is silenced or
// shown again: the store must then answer accordingly and keep every other line as it read it.

#include "FuzzAplicacao.h"
#include "FuzzInput.h"

#include "shell/classTextoArquivo.h"
#include "shell/unFrmMsg.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

TfrmMsg *frm = nullptr; // the window whose check box stores the choice

// The lines of the store as the program reads them: any encoding a byte-order mark names, else
// UTF-8, one mark at the start dropped, CR LF or LF between lines.
QStringList linhas(const QByteArray &dados) {
    QStringList l = textoDoArquivo(dados).split(u'\n');
    for (QString &s : l) {
        if (s.endsWith(u'\r'))
            s.chop(1);
    }
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

bool ehDoTip(const QString &linha, const QString &id) {
    const qsizetype eq = linha.indexOf(u'=');
    return eq >= 0 && QStringView(linha).left(eq).compare(id, Qt::CaseInsensitive) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzz::iniciarAplicacao(argc, argv);
    frm = new TfrmMsg;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QByteArray dados(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString caminho = TfrmMsg::tipFilePath();
    {
        QFile f(caminho);
        fuzz::require(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write input");
        f.write(dados);
    }
    static const QStringList ids = {u"dicaFaturas"_s, u"DicaQR"_s, u"x"_s, u"ä"_s};
    for (const QString &id : ids)
        TfrmMsg::tipSilenciada(id);

    const QString id = ids[size % ids.size()];
    const bool naoexibir = size % 2;
    const QStringList antes = linhas(dados);
    frm->updateTip(id, naoexibir);
    fuzz::require(TfrmMsg::tipSilenciada(id) == !naoexibir, "tip state not as just stored");

    // The store rewrites the file as UTF-8, one line per LF: every line it read stays as it read
    // it, and only the first line of this tip changes (or one is added at the end).
    QStringList esperado = antes;
    qsizetype primeiro = -1;
    for (qsizetype i = 0; i < antes.size() && primeiro < 0; ++i)
        if (ehDoTip(antes[i], id))
            primeiro = i;
    const QString linha = id + (naoexibir ? u"=false"_s : u"=true"_s);
    if (primeiro < 0)
        esperado.append(linha);
    else
        esperado[primeiro] = linha;
    QFile f(caminho);
    fuzz::require(f.open(QIODevice::ReadOnly), "store vanished");
    fuzz::require(f.readAll() == (esperado.join(u'\n') + u'\n').toUtf8(),
                  "the store changed, lost or gained a line other than the tip's own");
    return 0;
}
