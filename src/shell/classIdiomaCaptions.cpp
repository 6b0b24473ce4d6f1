/*
 * Looks up fixed texts in a table of key=translation lines held in memory. The constructor settles
 * the folder and loads the lines; t() escapes the text into key form, scans the lines from the top
 * and unescapes the translation it finds. The static traduzir() goes through one shared instance
 * and returns its argument unchanged while none is set.
 */
#include "classIdiomaCaptions.h"
#include "classTextoArquivo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {
QPointer<TIdiomaCaptions> g_ativo;
}

TIdiomaCaptions::TIdiomaCaptions(QObject *AOwner, const QString &pastaBase)
    : QObject(AOwner), Idioma(u"pt-br"_s) {
    QString base =
        pastaBase.isEmpty() ? pastaBasePadrao(QCoreApplication::applicationDirPath()) : pastaBase;
    if (!base.endsWith(u'/'))
        base += u'/';
    FLangFolder = base + u"lang/"_s + Idioma + u'/';
    carregar();
}

TIdiomaCaptions::~TIdiomaCaptions() {
    // Cleared here because the QPointer would reset itself only later, in the QObject destructor.
    if (g_ativo == this)
        g_ativo = nullptr;
}

QString TIdiomaCaptions::pastaBasePadrao(const QString &pastaExecutavel) {
    const QDir exe(pastaExecutavel);
    if (exe.exists(u"lang"_s))
        return exe.path();
    const QString instalada = QDir::cleanPath(exe.filePath(u"../share/talvo"_s));
    if (QDir(instalada).exists(u"lang"_s))
        return instalada;
    return exe.path();
}

void TIdiomaCaptions::carregar() {
    FLista.clear();
    QFile f(FLangFolder + u"captions.txt"_s);
    if (!f.open(QIODevice::ReadOnly))
        return; // no table: every text stays as written
    const QByteArray dados = f.readAll();
    QString texto = textoDoArquivo(dados);
    FLista = texto.split(u'\n');
    // With CRLF line ends, splitting at \n alone would leave a \r at the end of each translation.
    for (QString &l : FLista)
        if (l.endsWith(u'\r'))
            l.chop(1);
}

QString TIdiomaCaptions::escapar(const QString &texto) {
    QString k = texto;
    // CRLF goes first: replacing the lone \n before it would leave a stray \r in the key.
    k.replace(u"\r\n"_s, u"/#13"_s);
    k.replace(u'\n', u"/#13"_s);
    k.replace(u'\t', u"/#9"_s);
    // A raw '=' would end the key early, as t() splits each line at its first one: "a=b" becomes
    // "a/#-b".
    k.replace(u'=', u"/#-"_s);
    k.replace(u'\'', u"''"_s);
    if (k.startsWith(u' '))
        k.replace(0, 1, u"#__"_s);
    if (k.endsWith(u' '))
        k.replace(k.size() - 1, 1, u"#__"_s);
    return k;
}

QString TIdiomaCaptions::desescapar(const QString &texto) {
    QString s = texto;
    s.replace(u"/#13"_s, u"\n"_s);
    s.replace(u"/#9"_s, u"\t"_s);
    s.replace(u"/#-"_s, u"="_s);
    s.replace(u"''"_s, u"'"_s);
    s.replace(u"#__"_s, u" "_s);
    return s;
}

QString TIdiomaCaptions::t(const QString &texto) const {
    const QString chave = escapar(texto);
    for (const QString &linha : FLista) {
        const qsizetype eq = linha.indexOf(u'=');
        if (eq < 0)
            continue;
        // Case is ignored, so texts that differ only in case share the first matching entry.
        if (QStringView(linha).left(eq).compare(chave, Qt::CaseInsensitive) != 0)
            continue;
        // The first entry with this key decides, even when its text is empty.
        const QString traducao = linha.mid(eq + 1);
        return traducao.isEmpty() ? texto : desescapar(traducao);
    }
    return texto;
}

void TIdiomaCaptions::setAtivo(TIdiomaCaptions *c) {
    g_ativo = c;
}

TIdiomaCaptions *TIdiomaCaptions::ativo() {
    return g_ativo.data();
}

QString TIdiomaCaptions::traduzir(const QString &texto) {
    return g_ativo ? g_ativo->t(texto) : texto;
}
