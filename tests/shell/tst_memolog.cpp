/*
 * Runs TMemoLog against real QTextEdit controls. The usual path is to point gMemo at a local memo,
 * call LogAdd with a colour, a text and a flag that adds time and mark, then read back the
 * document's text, blocks and character formats. One test leaves gMemo unset to get the exception,
 * and the last one reaches the control through the activity service instead of calling LogAdd
 * itself.
 */
#include "shell/Servicos.h"
#include "shell/classIdiomaCaptions.h"
#include "shell/classMemoLog.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <stdexcept>

using namespace Qt::StringLiterals;

class TstMemoLog : public QObject {
    Q_OBJECT
private slots:
    void semControleLevantaErro();
    void linhaPorCor_data();
    void linhaPorCor();
    void primeiraLinhaSemQuebraDemaisEmLinhaPropria();
    void semHoraSoTexto();
    void marcaDeErroNasFontesDoPrograma();
    void muitasLinhasMostramAUltima();
    void linhasDoServicoChegamAoControleInscrito();
};

void TstMemoLog::semControleLevantaErro() {
    TMemoLog log;
    // QFAIL returns from the test, so the catch block is reached only by the exception. Another
    // exception type would not be caught here.
    try {
        log.LogAdd(lcErro, u"x"_s, true);
        QFAIL("no error without a bound control");
    } catch (const std::runtime_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), u"Erro ao acessar o painel de Log"_s);
    }

    // The message goes through the active caption table.
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.path() + u"/lang/pt-br"_s));
    QFile f(dir.path() + u"/lang/pt-br/captions.txt"_s);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The left side of "=" is the built-in text and the right side its replacement, so the same
    // failure below must read "Log panel unavailable".
    f.write("Erro ao acessar o painel de Log=Log panel unavailable\n");
    // Closing flushes the buffered line, so it is on disk before the caption table is given this
    // folder.
    f.close();
    TIdiomaCaptions c(nullptr, dir.path());
    TIdiomaCaptions::setAtivo(&c);
    try {
        log.LogAdd(lcErro, u"x"_s, true);
        QFAIL("no error without a bound control");
    } catch (const std::runtime_error &e) {
        QCOMPARE(QString::fromUtf8(e.what()), u"Log panel unavailable"_s);
    }
    // The active table is a pointer to the local c. It has to be withdrawn before c is destroyed,
    // or later tests would run with a dangling table.
    TIdiomaCaptions::setAtivo(nullptr);
}

// The expected mark holds its own trailing space where there is one: lcErro and the square have
// it, lcImportante and lcAlerta do not.
void TstMemoLog::linhaPorCor_data() {
    QTest::addColumn<int>("cor");
    QTest::addColumn<QColor>("rgb");
    QTest::addColumn<QString>("marca");
    const QString quadrado = u"\u25AA\uFE0F "_s;
    QTest::newRow("lcPreto") << int(lcPreto) << QColor(0, 0, 0) << quadrado;
    QTest::newRow("lcCinza") << int(lcCinza) << QColor(128, 128, 128) << quadrado;
    QTest::newRow("lcErro") << int(lcErro) << QColor(255, 0, 0) << u"\u00D7 "_s;
    QTest::newRow("lcSucesso") << int(lcSucesso) << QColor(0, 128, 0) << u"\u2714 "_s;
    QTest::newRow("lcImportante") << int(lcImportante) << QColor(0, 102, 204) << u"\u2139\uFE0F"_s;
    QTest::newRow("lcRoxo") << int(lcRoxo) << QColor(128, 0, 128) << quadrado;
    QTest::newRow("lcAlerta") << int(lcAlerta) << QColor(204, 102, 0) << u"\u26A0\uFE0F"_s;
    QTest::newRow("lcInfo") << int(lcInfo) << QColor(0, 0, 255) << quadrado;
    QTest::newRow("lcAviso") << int(lcAviso) << QColor(255, 165, 0) << quadrado;
    // Same RGB as lcMaroon, so a colour read back from the memo does not identify a single
    // constant.
    QTest::newRow("lcDebug") << int(lcDebug) << QColor(128, 0, 0) << quadrado;
    QTest::newRow("lcDestaque") << int(lcDestaque) << QColor(255, 0, 255) << quadrado;
    QTest::newRow("lcTeal") << int(lcTeal) << QColor(0, 128, 128) << quadrado;
    QTest::newRow("lcMaroon") << int(lcMaroon) << QColor(128, 0, 0) << quadrado;
}

void TstMemoLog::linhaPorCor() {
    QFETCH(int, cor);
    QFETCH(QColor, rgb);
    QFETCH(QString, marca);
    QTextEdit memo;
    TMemoLog log;
    log.gMemo = &memo;
    const QString texto = u"Você já está usando a versão mais nova"_s;
    log.LogAdd(TLogColor(cor), texto, true);

    const QString linha = memo.toPlainText();
    // Groups are hour, minute and the rest. The dot does not match a line break, so a message
    // split over two lines fails here.
    static const QRegularExpression re(u"^(\\d\\d):(\\d\\d) (.*)$"_s);
    const auto m = re.match(linha);
    QVERIFY2(m.hasMatch(), qPrintable(linha));
    // The pattern alone would accept 99:99, hence the separate range check.
    QVERIFY(m.captured(1).toInt() < 24 && m.captured(2).toInt() < 60);
    // LogAdd puts one more space between mark and text: lcErro gives two spaces before the text,
    // lcAlerta only one.
    QCOMPARE(m.captured(3), marca + u' ' + texto);

    // Every character of the line, time and mark included, carries the colour.
    const QTextBlock bloco = memo.document()->firstBlock();
    // A block is split into fragments by format, so a time or mark in another colour would appear
    // as a fragment of its own.
    for (auto it = bloco.begin(); !it.atEnd(); ++it)
        QCOMPARE(it.fragment().charFormat().foreground().color(), rgb);
}

void TstMemoLog::primeiraLinhaSemQuebraDemaisEmLinhaPropria() {
    QTextEdit memo;
    TMemoLog log;
    log.gMemo = &memo;
    log.LogAdd(lcTeal, u"Abriu \"Faturas\""_s, true);
    // An empty document already has one block. The first line must fill it rather than open a
    // second.
    QCOMPARE(memo.document()->blockCount(), 1);
    QVERIFY(!memo.toPlainText().startsWith(u'\n'));
    log.LogAdd(lcPreto, u"Selecionou a chave abc"_s, true);
    QCOMPARE(memo.document()->blockCount(), 2);
    // Two spaces: the one that belongs to the square mark and the separator that follows it.
    QVERIFY(memo.document()->lastBlock().text().endsWith(u"  Selecionou a chave abc"_s));
    QVERIFY(memo.document()->firstBlock().text().endsWith(u"Abriu \"Faturas\""_s));

    // A log that holds only blanks still counts as holding text.
    memo.setPlainText(u"   "_s);
    log.LogAdd(lcPreto, u"x"_s, false);
    QCOMPARE(memo.toPlainText(), u"   \nx"_s);
}

void TstMemoLog::marcaDeErroNasFontesDoPrograma() {
    // The log is drawn in Tahoma, which Liberation Sans stands in for where Tahoma is missing
    // (Linux, Wine): the error mark must be a character that face has, not an empty box.
    const QFont liberation(u"Liberation Sans"_s);
    // QFontInfo reports the face really matched, so a different family name means the system
    // substituted another font.
    if (QFontInfo(liberation).family() != u"Liberation Sans"_s)
        QSKIP("Liberation Sans is not installed");
    // Trimming drops the mark's trailing space, leaving only the drawn characters. The empty check
    // matters because the loop below would pass with nothing to test.
    const QString marca = TMemoLog::marcaDe(lcErro).trimmed();
    QVERIFY(!marca.isEmpty());
    for (const QChar c : marca)
        QVERIFY2(QFontMetrics(liberation).inFont(c), qPrintable(u"U+%1"_s.arg(c.unicode(), 4, 16)));
}

// With the flag false both time and mark are left out, but the colour still applies.
void TstMemoLog::semHoraSoTexto() {
    QTextEdit memo;
    TMemoLog log;
    log.gMemo = &memo;
    log.LogAdd(lcErro, u"só o texto"_s, false);
    QCOMPARE(memo.toPlainText(), u"só o texto"_s);
    QCOMPARE(memo.document()->firstBlock().begin().fragment().charFormat().foreground().color(),
             QColor(255, 0, 0));
}

void TstMemoLog::muitasLinhasMostramAUltima() {
    QTextEdit memo;
    // A small panel makes 200 lines overflow, and showing it gives the scroll bars a real layout
    // to work from.
    memo.resize(300, 120);
    memo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&memo));
    TMemoLog log;
    log.gMemo = &memo;
    for (int i = 0; i < 200; ++i)
        log.LogAdd(lcInfo, u"linha %1"_s.arg(i), true);
    QScrollBar *sb = memo.verticalScrollBar();
    // Without this check the next comparison would pass trivially at 0 == 0.
    QVERIFY(sb->maximum() > 0);
    QCOMPARE(sb->value(), sb->maximum());
    // characterCount includes the final paragraph separator, so the end of the text is one less.
    QCOMPARE(memo.textCursor().position(), memo.document()->characterCount() - 1);

    // A line longer than the panel (which does not wrap) leaves the start of the lines in view,
    // not the end of the long one.
    memo.setLineWrapMode(QTextEdit::NoWrap);
    log.LogAdd(lcInfo, u"Nenhuma chave Pix cadastrada ainda. "_s.repeated(6), true);
    QScrollBar *lado = memo.horizontalScrollBar();
    QVERIFY(lado->maximum() > 0);
    QCOMPARE(lado->value(), lado->minimum());
    QCOMPARE(sb->value(), sb->maximum());
}

// Code that knows no window writes to the activity log service; the control registered by the
// main window shows the line, and once it is withdrawn nothing reaches it.
void TstMemoLog::linhasDoServicoChegamAoControleInscrito() {
    QTextEdit memo;
    TMemoLog log;
    log.gMemo = &memo;
    QStringList vistas;
    // With memo as context object the connection ends with this test, although the service
    // instance lives on.
    QObject::connect(&registro::Atividade::instancia(), &registro::Atividade::linhaAdicionada,
                     &memo, [&vistas](TLogColor, const QString &texto, bool) { vistas << texto; });

    // Emitted with no control registered: vistas records it, the memo stays empty.
    registro::logAdd(lcSucesso, QStringLiteral("antes de inscrever"));
    QVERIFY(memo.toPlainText().isEmpty());

    servicos::registrar(&log, nullptr, nullptr);
    registro::logAdd(lcSucesso, QStringLiteral("Fatura 7ps salva!"));
    servicos::logAdd(lcErro, QStringLiteral("pelo atalho"));
    QVERIFY(memo.toPlainText().contains(QStringLiteral("Fatura 7ps salva!")));
    QVERIFY(memo.toPlainText().contains(QStringLiteral("pelo atalho")));
    // Two blocks for two lines: registering does not replay the earlier one.
    QCOMPARE(memo.document()->blockCount(), 2);

    // The service was given the address of a local log, so it is withdrawn before that log is
    // destroyed.
    servicos::retirar();
    // Fourth emission: one before registering, two while registered (the servicos shortcut emits
    // too) and this one.
    registro::logAdd(lcSucesso, QStringLiteral("depois de retirar"));
    QVERIFY(!memo.toPlainText().contains(QStringLiteral("depois de retirar")));
    // Every line was emitted, whoever listened.
    QCOMPARE(vistas.size(), 4);
}

QTEST_MAIN(TstMemoLog)
#include "tst_memolog.moc"
