/*
 * Checks the caption table: how a text is looked up in captions.txt, how special characters are
 * escaped in it, and which folder it is read from. Each test writes its table to a temporary
 * folder with gravarTabela() and only then builds a TIdiomaCaptions on that folder. A text without
 * a usable entry comes back unchanged, so a missing or damaged table leaves the program in its
 * original language. The static traduzir() goes through one active instance shared by the process,
 * which a test has to set and which must be cleared when that instance dies.
 */
#include "shell/classIdiomaCaptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TstCaptions : public QObject {
    Q_OBJECT
    static void gravarTabela(const QString &base, const QByteArray &conteudo) {
        // A failed QVERIFY marks the test as failed but returns only from this helper, so the
        // calling test carries on.
        QVERIFY(QDir().mkpath(base + u"/lang/pt-br"_s));
        QFile f(base + u"/lang/pt-br/captions.txt"_s);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
private slots:
    void semArquivoDevolveOTexto();
    void traduz_data();
    void traduz();
    void escapes_data();
    void escapes();
    void traduzirUsaAInstanciaAtiva();
    void pastaDaTabela_data();
    void pastaDaTabela();
};

void TstCaptions::semArquivoDevolveOTexto() {
    QTemporaryDir dir;
    TIdiomaCaptions c(nullptr, dir.path());
    QCOMPARE(c.Idioma, u"pt-br"_s);
    QCOMPARE(c.FLangFolder, dir.path() + u"/lang/pt-br/"_s);
    QVERIFY(c.FLista.isEmpty());
    QCOMPARE(c.t(u"Não há dados no log"_s), u"Não há dados no log"_s);
    QCOMPARE(c.t(QString()), QString());

    // The default folder is the executable's.
    TIdiomaCaptions padrao;
    QCOMPARE(padrao.FLangFolder, QCoreApplication::applicationDirPath() + u"/lang/pt-br/"_s);
}

void TstCaptions::traduz_data() {
    QTest::addColumn<QByteArray>("tabela");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");

    QTest::newRow("simples") << QByteArray("Não há dados no log=No data in the log\n")
                             << u"Não há dados no log"_s << u"No data in the log"_s;
    // The letters that differ in case include Ã and Á, so folding only ASCII would not find this
    // entry.
    QTest::newRow("chave sem caixa")
        << QByteArray("NÃO HÁ DADOS NO LOG=No data\n") << u"Não há dados no log"_s << u"No data"_s;
    QTest::newRow("branco no início") << QByteArray("#__Olá=#__Hi\n") << u" Olá"_s << u" Hi"_s;
    QTest::newRow("branco no fim") << QByteArray("Olá#__=Hi#__\n") << u"Olá "_s << u"Hi "_s;
    // The text is escaped before the search, giving "#__Olá", so a key written with a plain
    // leading blank is never matched.
    QTest::newRow("sem o escape do branco não acha")
        << QByteArray(" Olá=Hi\n") << u" Olá"_s << u" Olá"_s;
    // An equals sign inside a key is written /#- because the first plain one on the line separates
    // key from translation.
    QTest::newRow("igual no texto") << QByteArray("a/#-b=x/#-y\n") << u"a=b"_s << u"x=y"_s;
    QTest::newRow("quebra de linha")
        << QByteArray("linha1/#13linha2=one/#13two\n") << u"linha1\nlinha2"_s << u"one\ntwo"_s;
    // CRLF and a lone line feed both become /#13, so one entry serves texts with either line
    // ending.
    QTest::newRow("quebra CRLF") << QByteArray("linha1/#13linha2=one\n") << u"linha1\r\nlinha2"_s
                                 << u"one"_s;
    QTest::newRow("tabulação") << QByteArray("a/#9b=c/#9d\n") << u"a\tb"_s << u"c\td"_s;
    QTest::newRow("apóstrofo") << QByteArray("d''água=water''s\n") << u"d'água"_s << u"water's"_s;
    // An empty translation counts as none, so a caption never turns blank.
    QTest::newRow("tradução vazia") << QByteArray("Olá=\n") << u"Olá"_s << u"Olá"_s;
    QTest::newRow("primeira entrada vale")
        << QByteArray("Olá=Hi\nOlá=Hello\n") << u"Olá"_s << u"Hi"_s;
    // Lines with no equals sign, empty lines and lines with an empty key are skipped without
    // losing the valid entry after them.
    QTest::newRow("linhas estranhas e CRLF")
        << QByteArray("sem igual\r\n\r\n=orfã\r\nOlá=Hi\r\n") << u"Olá"_s << u"Hi"_s;
    QTest::newRow("BOM") << QByteArray("\xEF\xBB\xBFOlá=Hi\n") << u"Olá"_s << u"Hi"_s;
    QTest::newRow("segundo igual fica na tradução")
        << QByteArray("Olá=a=b\n") << u"Olá"_s << u"a=b"_s;
}

void TstCaptions::traduz() {
    QFETCH(QByteArray, tabela);
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    QTemporaryDir dir;
    gravarTabela(dir.path(), tabela);
    TIdiomaCaptions c(nullptr, dir.path());
    QCOMPARE(c.t(texto), esperado);
}

void TstCaptions::escapes_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("chave");
    // From left to right: leading blank to #__, equals sign to /#-, tab to /#9, apostrophe
    // doubled, the CR LF pair to a single /#13, trailing blank to #__.
    QTest::newRow("tudo") << u" a=b\tc'd\r\ne "_s << u"#__a/#-b/#9c''d/#13e#__"_s;
    // The only blank is both first and last, yet it must be marked once, not twice.
    QTest::newRow("um branco") << u" "_s << u"#__"_s;
    QTest::newRow("brancos internos") << u"a  b"_s << u"a  b"_s;
}

void TstCaptions::escapes() {
    QFETCH(QString, texto);
    QFETCH(QString, chave);
    QCOMPARE(TIdiomaCaptions::escapar(texto), chave);
}

void TstCaptions::traduzirUsaAInstanciaAtiva() {
    QTemporaryDir dir;
    gravarTabela(dir.path(), "Olá=Hi\n");
    // With no active instance the static call returns its argument, even though a table already
    // exists on disk.
    QCOMPARE(TIdiomaCaptions::traduzir(u"Olá"_s), u"Olá"_s);
    {
        TIdiomaCaptions c(nullptr, dir.path());
        TIdiomaCaptions::setAtivo(&c);
        QCOMPARE(TIdiomaCaptions::traduzir(u"Olá"_s), u"Hi"_s);
    }
    // A destroyed instance is no longer used.
    QCOMPARE(TIdiomaCaptions::ativo(), nullptr);
    QCOMPARE(TIdiomaCaptions::traduzir(u"Olá"_s), u"Olá"_s);
}

void TstCaptions::pastaDaTabela_data() {
    QTest::addColumn<bool>("aoLado");
    QTest::addColumn<bool>("emShare");
    QTest::addColumn<QString>("esperada"); // relative to the installation's root
    QTest::newRow("beside the executable") << true << false << u"bin"_s;
    QTest::newRow("installed in share") << false << true << u"share/talvo"_s;
    QTest::newRow("both: the executable's wins") << true << true << u"bin"_s;
    QTest::newRow("none: the executable's") << false << false << u"bin"_s;
}

// The two tables translate the same word differently, Exit beside the executable and Leave in
// share, so the translation shows which one was loaded. The base must come back as a plain path,
// with no ".." left in it, to equal the expected one.
void TstCaptions::pastaDaTabela() {
    QFETCH(bool, aoLado);
    QFETCH(bool, emShare);
    QFETCH(QString, esperada);
    QTemporaryDir raiz;
    QVERIFY(QDir(raiz.path()).mkpath(u"bin"_s));
    if (aoLado)
        gravarTabela(raiz.filePath(u"bin"_s), "Sair=Exit\n");
    if (emShare)
        gravarTabela(raiz.filePath(u"share/talvo"_s), "Sair=Leave\n");

    const QString base = TIdiomaCaptions::pastaBasePadrao(raiz.filePath(u"bin"_s));
    QCOMPARE(base, raiz.filePath(esperada));
    TIdiomaCaptions c(nullptr, base);
    // With neither table there is nothing to translate, so only the folder is compared.
    if (aoLado || emShare)
        QCOMPARE(c.t(u"Sair"_s), aoLado ? u"Exit"_s : u"Leave"_s);
}

QTEST_MAIN(TstCaptions)
#include "tst_captions.moc"
