// talvo-cli end to end: the program is run as a user runs it, and what it writes is checked
// against TPayload, zbar and an SVG renderer.
#include "CabecalhoBmp.h"
#include "FormasDeChave.h"
#include "LeitorZbar.h"
#include "csvleitor.h"
#include "db/Connection.h"
#include "invoices/ExportarFaturas.h"
#include "pix/RegraChave.h"
#include "pix/classPayload.h"
#include "qrimage/classQRCode.h"
#include "shell/unDtmPrincipal.h"
#include "storage/Migracoes.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

// Outcome of one run. A codigo of -1 means that the program did not start, ran out of time or
// crashed. The tests expect 0 for success, 1 for refused data and 2 for wrong usage or an
// unreadable file.
struct Resultado {
    int codigo = -1;
    QString saida;
    QString erros;
};

// Runs talvo-cli to its end and collects both streams as UTF-8. An empty pasta keeps the test's
// own working directory, and entrada is everything the program will find on standard input. The
// child inherits this process's environment, which is how TALVO_DATA_DIR, set by a test, reaches
// it.
Resultado rodar(const QStringList &args, const QString &pasta = QString(),
                const QByteArray &entrada = QByteArray()) {
    QProcess p;
    if (!pasta.isEmpty())
        p.setWorkingDirectory(pasta);
    // Generous: under Wine, with the whole suite running beside it, a start can take long, and
    // now and then fails at once ("Internal error") without the program having run: once more.
    bool iniciado = false;
    for (int tentativa = 0; tentativa < 3 && !iniciado; ++tentativa) {
        p.start(QStringLiteral(TALVO_CLI), args);
        iniciado = p.waitForStarted(120000);
    }
    // After three failed starts the code stays -1 and the reason goes into erros, so descrever
    // shows it in the test's failure message.
    if (!iniciado) {
        Resultado r;
        r.erros = u"não iniciou: "_s + p.errorString();
        return r;
    }
    p.write(entrada);
    // Closing the channel gives the child its end of input. Without it, "ler -" would go on
    // waiting for more text until the timeout.
    p.closeWriteChannel();
    // On a timeout the process is killed and waited for, because a QProcess should not be
    // destroyed while its program runs. The result then has code -1 and two empty streams.
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    Resultado r;
    // After a crash, exitCode has no meaning, so it is replaced by -1 and can't pass for one of
    // the program's own codes.
    r.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.saida = QString::fromUtf8(p.readAllStandardOutput());
    r.erros = QString::fromUtf8(p.readAllStandardError());
#ifdef Q_OS_WIN
    // Text written to a console stream on Windows ends its lines with CR LF, as it should there.
    r.saida.replace(u"\r\n"_s, u"\n"_s);
    r.erros.replace(u"\r\n"_s, u"\n"_s);
#endif
    return r;
}

// Text for a failed check. The two streams go in through a single two-argument arg call, so a "%3"
// inside the program's output is not taken for a placeholder.
QString descrever(const Resultado &r) {
    return u"código %1\nsaída:\n%2\nerros:\n%3"_s.arg(r.codigo).arg(r.saida, r.erros);
}

// Base arguments as option and value pairs. Tests find an option by name and change the entry
// after it, and payloadRecusado_data removes --nome by its index, 2, so the order and the pairing
// matter.
const QStringList kAna = {u"--chave"_s,  u"(11) 98765-4321"_s, u"--nome"_s,  u"Ana Souza"_s,
                          u"--cidade"_s, u"São Paulo"_s,       u"--valor"_s, u"25,90"_s,
                          u"--id"_s,     u"PEDIDO-123"_s};

// What kAna must produce, made in this process by TPayload from values already in payload form:
// the phone gains +55 and loses its punctuation, and PEDIDO-123 becomes PEDIDO123. The tests that
// use it therefore check that the program agrees with TPayload.
QString payloadAna() {
    return TPayload().GerarPayload(u"+5511987654321"_s, u"Ana Souza"_s, u"São Paulo"_s, u"25,90"_s,
                                   u"PEDIDO123"_s);
}

// Reads the half-block drawing back into a picture, one pixel per module.
QImage imagemDoTerminal(const QString &texto) {
    // Each character covers two modules, one above the other, so the picture is twice as high as
    // the number of lines. Border lines consist of spaces and are not empty, so SkipEmptyParts
    // keeps them. The first line sets the width for all the others.
    const QStringList linhas = texto.split(u'\n', Qt::SkipEmptyParts);
    const int largura = int(linhas.value(0).size());
    QImage img(largura, int(linhas.size()) * 2, QImage::Format_RGB888);
    img.fill(Qt::white);
    for (int y = 0; y < linhas.size(); ++y) {
        // The upper half of text line y is pixel row 2y and the lower half is 2y + 1. A full block
        // darkens both, and a space leaves both white.
        for (int x = 0; x < linhas[y].size(); ++x) {
            const QChar c = linhas[y].at(x);
            if (c == u'█' || c == u'▀')
                img.setPixel(x, 2 * y, qRgb(0, 0, 0));
            if (c == u'█' || c == u'▄')
                img.setPixel(x, 2 * y + 1, qRgb(0, 0, 0));
        }
    }
    // Six pixels per module give zbar enough to work with. The default scaling doesn't smooth, so
    // the module edges stay sharp.
    return img.scaled(img.width() * 6, img.height() * 6);
}

// Writes the bytes unchanged, with no text mode, so the BOM and the line ends in the test data
// arrive as given. Returns the path, or an empty string when the file can't be opened or fully
// written. lerErrosDeUso also uses it for a BMP header.
QString escreverCsv(const QString &pasta, const QString &nome, const QByteArray &conteudo) {
    const QString caminho = QDir(pasta).filePath(nome);
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(conteudo) != conteudo.size())
        return QString();
    return caminho;
}

// Splits only at CR LF and knows nothing of quotes, so it suits indexes whose fields contain no
// line break. A file that can't be opened gives an empty list.
QStringList linhasDoCsv(const QString &caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
}

} // namespace

// The tests share nothing but m_tmp. Those that write there use file names of their own or rewrite
// the file first, while the batch tests make a folder for each run.
class TestCli : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;

private slots:
    void initTestCase() {
        // Affects only this process, where the reference values are made. The talvo-cli processes
        // choose their own locale.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QVERIFY(m_tmp.isValid());
    }

    void ajuda();
    void faturas();
    void bancoDeVersaoMaisNova();
    void payload_data();
    void payload();
    void formasDeChave_data();
    void formasDeChave();
    void formasDeChaveNoLote();
    void payloadAvisos();
    void payloadRecusado_data();
    void payloadRecusado();
    void qrArquivos_data();
    void qrArquivos();
    void qrSvg();
    void qrTerminal();
    void qrFormatoDesconhecido();
    void lerTexto();
    void lerPixAutomaticoEQuebrado();
    void lerCodigoEnorme();
    void lerSaqueEVersao();
    void lerImagemComVariosCodigos();
    void lerErrosDeUso_data();
    void lerErrosDeUso();
    void loteMilLinhas();
    void loteChavesRecusadas();
    void loteVariantes_data();
    void loteVariantes();
    void arquivosQueFalhamEmPortugues();
    void loteCabecalhoRuim();
    void loteNomesSeguros();
};

// Each command must appear in the general help on a line indented by two spaces and followed by a
// description, and must answer --help with its own text and code 0.
void TestCli::ajuda() {
    const Resultado r = rodar({u"--help"_s});
    QCOMPARE(r.codigo, 0);
    for (const QString &comando : {u"payload"_s, u"qr"_s, u"ler"_s, u"lote"_s, u"faturas"_s}) {
        QVERIFY2(r.saida.contains(QRegularExpression(u"\\n  "_s + comando + u"\\s+\\S"_s)),
                 qPrintable(r.saida));
        const Resultado c = rodar({comando, u"--help"_s});
        QCOMPARE(c.codigo, 0);
        QVERIFY2(c.saida.startsWith(u"talvo-cli "_s + comando + u':'), qPrintable(c.saida));
    }
    QVERIFY(rodar({u"qr"_s, u"--help"_s}).saida.contains(u"--saida <arquivo>"_s));
    QVERIFY(rodar({u"lote"_s, u"--help"_s}).saida.contains(u"--pasta <pasta>"_s));
    // No command at all is a usage error; the help goes to the error stream.
    const Resultado nada = rodar({});
    QCOMPARE(nada.codigo, 2);
    QVERIFY(nada.erros.contains(u"Comandos:"_s));
    QCOMPARE(rodar({u"pagar"_s}).codigo, 2);
}

// The invoice list of the program's database, as a spreadsheet, newest first.
void TestCli::faturas() {
    QTemporaryDir dados;
    // Both the TdtmPrincipal below and the child processes take their data folder from this
    // variable. The guard removes it even when a failed check returns early, so later tests don't
    // inherit it.
    qputenv("TALVO_DATA_DIR", dados.path().toUtf8());
    const auto restaurar = qScopeGuard([] { qunsetenv("TALVO_DATA_DIR"); });

    // Runs before any database exists in the folder. The command must report that, with code 2,
    // instead of printing an empty list.
    const Resultado semBanco = rodar({u"faturas"_s, u"--csv"_s});
    QCOMPARE(semBanco.codigo, 2);
    QVERIFY2(semBanco.erros.contains(u"Não há banco de dados em"_s), qPrintable(semBanco.erros));

    {
        // The inner block destroys the data module before talvo-cli opens the same database. The
        // start timer is stopped because abrirBD is called by hand on the next line.
        TdtmPrincipal dm;
        dm.tmInicio->stop();
        dm.abrirBD();
        db::Connection &c = *dm.fdConnection;
        c.exec(u"INSERT INTO tbchaves (chave, tipo, nome, cidade) VALUES "
               "('+5511987654321', 'TELEFONE', 'Loja', 'Recife')"_s);
        const QString sql =
            u"INSERT INTO tbfaturas (id_chave, identificador, data_emissao, data_vencimento, "
            "nome_cliente, email, telefone, descricao_fatura, status, valor) "
            "VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"_s;
        // The description holds a semicolon, quotes and a line break at once, so it only survives
        // if the CSV writer quotes the field and doubles the inner quotes.
        c.scalar(sql, {u"7ps"_s, u"2026-03-09 00:00:00"_s, u"2026-04-01 00:00:00"_s, u"Ana Souza"_s,
                       u"ana@exemplo.com"_s, u"(11) 98765-4321"_s,
                       u"Aula; de \"violão\"\nem casa"_s, 1, 1234.5});
        // This row covers NULL columns, a name that a spreadsheet would read as a formula, and 0.1
        // + 0.2, which in binary is slightly more than 0.3 and has to come out as 0,30.
        c.scalar(sql, {u"7pt"_s, u"2026-03-10 00:00:00"_s, QVariant(), u"=SOMA(1;2)"_s, QVariant(),
                       QVariant(), QVariant(), 0, 0.1 + 0.2});
        c.scalar(sql, {u"7pu"_s, u"2026-03-11 00:00:00"_s, u"2026-03-20 00:00:00"_s, u"Bia"_s,
                       QVariant(), QVariant(), QVariant(), 3, 10});
    }
    // Rows run from the last invoice to the first. Amounts have a decimal comma, two places and no
    // thousands separator. Status 0 reads pendente, 1 pago and 3 cancelado, NULL gives an empty
    // field, and the formula-like name gains a leading apostrophe.
    const QList<QStringList> esperado{
        TExportarFaturas::Titulos(),
        {u"3"_s, u"7pu"_s, u"11/03/2026"_s, u"10,00"_s, u"cancelado"_s, u"Bia"_s, QString(),
         QString(), QString(), u"20/03/2026"_s},
        {u"2"_s, u"7pt"_s, u"10/03/2026"_s, u"0,30"_s, u"pendente"_s, u"'=SOMA(1;2)"_s, QString(),
         QString(), QString(), QString()},
        {u"1"_s, u"7ps"_s, u"09/03/2026"_s, u"1234,50"_s, u"pago"_s, u"Ana Souza"_s,
         u"ana@exemplo.com"_s, u"(11) 98765-4321"_s, u"Aula; de \"violão\"\nem casa"_s,
         u"01/04/2026"_s}};

    const Resultado saida = rodar({u"faturas"_s, u"--csv"_s});
    QVERIFY2(saida.codigo == 0, qPrintable(descrever(saida)));
    QCOMPARE(lerCsv(saida.saida), esperado);

    const QString arquivo = dados.filePath(u"lista.csv"_s);
    const Resultado gravado = rodar({u"faturas"_s, u"--csv"_s, u"-o"_s, arquivo});
    QVERIFY2(gravado.codigo == 0, qPrintable(descrever(gravado)));
    QVERIFY(gravado.saida.contains(u"3 faturas gravadas em"_s));
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The saved file must begin with the UTF-8 byte order mark, by which spreadsheets recognise
    // the encoding of accented names.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(lerCsv(QString::fromUtf8(bytes)), esperado);

    // A format has to be chosen explicitly, and a loose argument after it is refused too.
    QCOMPARE(rodar({u"faturas"_s}).codigo, 2);
    QCOMPARE(rodar({u"faturas"_s, u"--csv"_s, u"mais"_s}).codigo, 2);
    if (TExportarFaturas::XlsxDisponivel()) {
        // A workbook needs an output file, so --xlsx alone is a usage error, as is asking for both
        // formats at once.
        QCOMPARE(rodar({u"faturas"_s, u"--xlsx"_s}).codigo, 2);
        QCOMPARE(rodar({u"faturas"_s, u"--xlsx"_s, u"--csv"_s, u"-o"_s, arquivo}).codigo, 2);
        const QString planilha = dados.filePath(u"lista.xlsx"_s);
        const Resultado x = rodar({u"faturas"_s, u"--xlsx"_s, u"--saida"_s, planilha});
        QVERIFY2(x.codigo == 0, qPrintable(descrever(x)));
        // Row 1 holds the titles, so row 2 is the newest invoice, row 3 the one with the
        // formula-like name and row 4 the oldest. In the workbook that name has no apostrophe,
        // unlike in the CSV.
        const QMap<QString, CelulaXlsx> c = lerXlsx(planilha);
        QCOMPARE(c.value(u"F2"_s).valor, u"Bia"_s);
        QCOMPARE(c.value(u"F3"_s).valor, u"=SOMA(1;2)"_s);
        QCOMPARE(c.value(u"D4"_s).valor.toDouble(), 1234.5);
        // QCOMPARE on doubles allows a tiny relative difference, so this passes whether the cell
        // holds 0.3 or the unrounded sum.
        QCOMPARE(c.value(u"D3"_s).valor.toDouble(), 0.3);
    } else {
        // Where workbook support is absent, the same request must fail as a usage error even
        // though it names an output file.
        QCOMPARE(rodar({u"faturas"_s, u"--xlsx"_s, u"-o"_s, arquivo}).codigo, 2);
    }
}

// The payload is what the QR window would make of the same fields.
void TestCli::payload_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("telefone digitado") << kAna << payloadAna();
    TPayload p;
    // Blanks around the key are dropped and its capitals lowered. An omitted --valor gives the
    // same payload as the amount 0.
    QTest::newRow("e-mail, sem valor nem identificador")
        << QStringList{u"--chave"_s,  u" Fulano@Exemplo.COM "_s,
                       u"--nome"_s,   u"Fulano"_s,
                       u"--cidade"_s, u"Rio"_s}
        << p.GerarPayload(u"fulano@exemplo.com"_s, u"Fulano"_s, u"Rio"_s, u"0"_s, QString());
    // The dot in 1.234,56 separates thousands and is dropped, giving 1234,56. The identifier loses
    // its blank, so "FAT 7" becomes FAT7.
    QTest::newRow("CPF com pontos, valor com milhar")
        << QStringList{u"--chave"_s, u"529.982.247-25"_s, u"--nome"_s,   u"José"_s, u"--cidade"_s,
                       u"Belém"_s,   u"--valor"_s,        u"1.234,56"_s, u"--id"_s, u"FAT 7"_s}
        << p.GerarPayload(u"52998224725"_s, u"José"_s, u"Belém"_s, u"1234,56"_s, u"FAT7"_s);
    // A lone dot followed by two digits is read as the decimal mark: 12.50 is twelve reais and
    // fifty, not 1250.
    QTest::newRow("CNPJ, valor com ponto decimal por hábito")
        << QStringList{u"--chave"_s,  u"11.222.333/0001-81"_s,
                       u"--nome"_s,   u"Loja"_s,
                       u"--cidade"_s, u"Natal"_s,
                       u"--valor"_s,  u"12.50"_s}
        << p.GerarPayload(u"11222333000181"_s, u"Loja"_s, u"Natal"_s, u"12,50"_s, QString());
    QTest::newRow("aleatória em maiúsculas")
        << QStringList{u"--chave"_s,  u"123E4567-E89B-12D3-A456-426614174000"_s,
                       u"--nome"_s,   u"Ana"_s,
                       u"--cidade"_s, u"Rio"_s,
                       u"--valor"_s,  u"0"_s}
        << p.GerarPayload(u"123e4567-e89b-12d3-a456-426614174000"_s, u"Ana"_s, u"Rio"_s, u"0"_s,
                          QString());
}

void TestCli::payload() {
    QFETCH(QStringList, args);
    QFETCH(QString, esperado);
    const Resultado r = rodar(QStringList{u"payload"_s} + args);
    QVERIFY2(r.codigo == 0, qPrintable(descrever(r)));
    // Standard output must be the payload and one line break, nothing more, so that it can be
    // piped or copied. Warnings belong on the error stream.
    QCOMPARE(r.saida, esperado + u'\n');
    // The QR window's warning for a code without identifier.
    QCOMPARE(r.erros.contains(u"não definiu um identificador"_s), !args.contains(u"--id"_s));
}

// Keys as people write them, through the one key rule as the command line applies it.
void TestCli::formasDeChave_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("motivo");
    // The command line has no type option: it reads every key by what it shows.
    for (const formasdechave::Forma &f : formasdechave::formas()) {
        if (f.tipoDado.isEmpty())
            QTest::newRow(f.nome) << f.texto << f.chave << f.motivo;
    }
}

// An empty chave marks a form the rule refuses. It must give code 1, the reason on the error
// stream and nothing on standard output. Otherwise the payload must carry the key as chave states
// it. The --id is there to avoid the missing-identifier warning.
void TestCli::formasDeChave() {
    QFETCH(QString, texto);
    QFETCH(QString, chave);
    QFETCH(QString, motivo);
    const Resultado r = rodar({u"payload"_s, u"--chave"_s, texto, u"--nome"_s, u"Ana"_s,
                               u"--cidade"_s, u"Rio"_s, u"--id"_s, u"A1"_s});
    if (chave.isEmpty()) {
        QVERIFY2(r.codigo == 1, qPrintable(descrever(r)));
        QVERIFY2(r.erros.contains(motivo), qPrintable(descrever(r)));
        QVERIFY2(r.saida.isEmpty(), qPrintable(descrever(r)));
    } else {
        QVERIFY2(r.codigo == 0, qPrintable(descrever(r)));
        QCOMPARE(r.saida,
                 TPayload().GerarPayload(chave, u"Ana"_s, u"Rio"_s, u"0"_s, u"A1"_s) + u'\n');
    }
}

// The same keys in one batch: each row written with its key in payload form, or left out with
// the rule it broke.
void TestCli::formasDeChaveNoLote() {
    // Builds one file from every usable form and then checks each row on its own. The keys are
    // written without quotes, so the forms used here must not contain a semicolon, a quote or a
    // line break.
    QTemporaryDir dir;
    QByteArray csv = "chave;nome;cidade;valor;id\n";
    QList<formasdechave::Forma> linhas;
    for (const formasdechave::Forma &f : formasdechave::formas()) {
        // A blank key leaves a row the batch reads as blank; the tab is not a CSV blank.
        if (!f.tipoDado.isEmpty() || f.texto.trimmed().isEmpty() || f.texto.contains(u'\t'))
            continue;
        // Appended before the size is read, so the first key gets identifier L1.
        linhas << f;
        csv += f.texto.toUtf8() + ";Ana;Rio;10;L" + QByteArray::number(linhas.size()) + "\n";
    }
    const QString arquivo = escreverCsv(dir.path(), u"chaves.csv"_s, csv);
    const Resultado r = rodar({u"lote"_s, arquivo, u"--pasta"_s, dir.filePath(u"qr"_s)});
    // A batch with even one refused row ends with 1, so this needs at least one refused form in
    // the list.
    QCOMPARE(r.codigo, 1);
    const QString indice =
        linhasDoCsv(QDir(dir.filePath(u"qr"_s)).filePath(u"payloads.csv"_s)).join(u'\n');
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const formasdechave::Forma &f = linhas.at(i);
        const QString linha = u"Linha %1: "_s.arg(i + 2);
        if (f.chave.isEmpty()) {
            // The expected reason comes from pix::lerChave itself, so the batch has to pass on the
            // rule's own wording.
            QVERIFY2(r.erros.contains(linha + pix::lerChave(f.texto).erro), f.nome);
        } else {
            QVERIFY2(!r.erros.contains(linha), qPrintable(linha + r.erros));
            // The semicolons around the key make this a whole-field match. The index uses the
            // separator of the input file.
            QVERIFY2(indice.contains(u";"_s + f.chave + u";Ana;Rio;"_s), f.nome);
        }
    }
}

// Refused input comes in two kinds: a value that breaks a rule ends with 1, and a command line
// that is put together wrongly ends with 2.
void TestCli::payloadRecusado_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("mensagem");
    // Returns kAna with one option's value replaced. The option must be present in kAna, because a
    // missing one would give index -1 and overwrite the first entry instead.
    const auto com = [](const QString &opcao, const QString &valor) {
        QStringList a = kAna;
        const qsizetype i = a.indexOf(opcao);
        a[i + 1] = valor;
        return a;
    };
    QTest::newRow("chave de tipo desconhecido")
        << com(u"--chave"_s, u"abc"_s) << 1 << u"não é telefone, e-mail, CPF, CNPJ"_s;
    QTest::newRow("chave em branco") << com(u"--chave"_s, u"  "_s) << 1 << u"Digite a chave Pix"_s;
    QTest::newRow("valor que não é valor")
        << com(u"--valor"_s, u"10,5,0"_s) << 1 << u"O valor \"10,5,0\" não é um valor em reais"_s;
    QTest::newRow("valor negativo")
        << com(u"--valor"_s, u"-5"_s) << 1 << u"O valor não pode ser negativo"_s;
    QTest::newRow("valor com letra O")
        << com(u"--valor"_s, u"12,5O"_s) << 1 << u"O valor \"12,5O\" não é um valor em reais"_s;
    // A third decimal place is refused rather than rounded, so the payer is never charged an
    // amount that nobody typed.
    QTest::newRow("valor com tres casas")
        << com(u"--valor"_s, u"12,505"_s) << 1 << u"mais de duas casas decimais"_s;
    // A CPF typed with its punctuation is one, even with wrong check digits: never a phone.
    QTest::newRow("CPF com digitos errados")
        << com(u"--chave"_s, u"123.456.789-00"_s) << 1 << u"O CPF 123.456.789-00 não é válido"_s;
    QTest::newRow("CNPJ com digitos errados")
        << com(u"--chave"_s, u"11.222.333/0001-00"_s) << 1 << u"não é válido"_s;
    QTest::newRow("e-mail sem domínio")
        << com(u"--chave"_s, u"ana@"_s) << 1 << u"não é uma chave Pix válida"_s;
    QTest::newRow("valor grande demais")
        << com(u"--valor"_s, u"10.000.000.000,00"_s) << 1 << u"O valor é grande demais"_s;
    QTest::newRow("chave com acento")
        << com(u"--chave"_s, u"joão@exemplo.com"_s) << 1 << u"caracteres que os bancos não"_s;
    QStringList semNome = kAna;
    // Takes out both the option and its value. Removing only one would turn this into a different
    // error.
    semNome.remove(2, 2);
    QTest::newRow("sem --nome") << semNome << 2 << u"Falta a opção --nome."_s;
    QTest::newRow("opção desconhecida") << (QStringList(kAna) << u"--cor"_s << u"azul"_s) << 2
                                        << u"Opção desconhecida para \"payload\": --cor"_s;
    // kAna already has an --id with a value. This adds a second one at the very end, with nothing
    // after it.
    QTest::newRow("opção sem valor")
        << (QStringList(kAna) << u"--id"_s) << 2 << u"Falta o valor depois de '--id'."_s;
    QTest::newRow("argumento solto")
        << (QStringList(kAna) << u"extra"_s) << 2 << u"Argumento a mais: \"extra\""_s;
}

// Made, but with a word about what the payer's bank will show.
void TestCli::payloadAvisos() {
    QStringList args = kAna;
    // A blank name is not an error. The payload carries the filler n/i instead, seen below as
    // 5903n/i: object 59, length 03, then the text.
    args[args.indexOf(u"--nome"_s) + 1] = u"  "_s;
    // The city loses its accents and is cut at 15 characters, so "São José dos Campos" ends as
    // "Sao Jose dos Ca".
    args[args.indexOf(u"--cidade"_s) + 1] = u"São José dos Campos"_s;
    const Resultado r = rodar(QStringList{u"payload"_s} + args);
    QVERIFY2(r.codigo == 0, qPrintable(descrever(r)));
    QVERIFY2(r.saida.contains(u"5903n/i"_s), qPrintable(descrever(r)));
    QVERIFY2(r.erros.contains(u"Aviso: O nome do beneficiário está vazio"_s),
             qPrintable(descrever(r)));
    QVERIFY2(r.erros.contains(u"vai \"Sao Jose dos Ca\""_s), qPrintable(descrever(r)));
    // The name is cut at 25 characters after its accents are removed: "Mercearia Irmaos " takes
    // 17, which leaves eight for "Conceica".
    args[args.indexOf(u"--nome"_s) + 1] = u"Mercearia Irmãos Conceição Ltda"_s;
    const Resultado longo = rodar(QStringList{u"payload"_s} + args);
    QVERIFY2(longo.erros.contains(u"Aviso: O código Pix leva só 25 caracteres do nome: vai "
                                  u"\"Mercearia Irmaos Conceica\""_s),
             qPrintable(descrever(longo)));
    const Resultado semAviso = rodar(QStringList{u"payload"_s} + kAna);
    QVERIFY(!semAviso.erros.contains(u"beneficiário"_s));
}

void TestCli::payloadRecusado() {
    QFETCH(QStringList, args);
    QFETCH(int, codigo);
    QFETCH(QString, mensagem);
    const Resultado r = rodar(QStringList{u"payload"_s} + args);
    QVERIFY2(r.codigo == codigo, qPrintable(descrever(r)));
    QVERIFY2(r.erros.contains(mensagem), qPrintable(descrever(r)));
    // A refused request must leave standard output empty, so a script that reads it can't pick up
    // a partial code.
    QVERIFY2(r.saida.isEmpty(), qPrintable(descrever(r)));
}

void TestCli::qrArquivos_data() {
    QTest::addColumn<QString>("arquivo");
    QTest::newRow("png") << u"qr.png"_s;
    QTest::newRow("jpg") << u"qr.jpg"_s;
    QTest::newRow("jpeg em maiúsculas") << u"QR.JPEG"_s;
    QTest::newRow("bmp") << u"qr.bmp"_s;
}

void TestCli::qrArquivos() {
    QFETCH(QString, arquivo);
    const QString caminho = m_tmp.filePath(arquivo);
    // m_tmp lasts for the whole run, so an old picture is removed first. Otherwise a run that
    // wrote nothing could still pass.
    QFile::remove(caminho);
    const Resultado r = rodar(QStringList{u"qr"_s} + kAna + QStringList{u"--saida"_s, caminho});
    QVERIFY2(r.codigo == 0, qPrintable(descrever(r)));
    QCOMPARE(r.saida, payloadAna() + u'\n');
    const QImage img(caminho);
    QVERIFY(!img.isNull());
    // The picture must have the size of one drawn at 8 pixels per module. JPEG loses detail, so
    // the check compares the size and the decoded text rather than the pixels.
    QCOMPARE(img.size(), TQRCode::gerarImagem(payloadAna(), 8).size());
    QCOMPARE(zbarDecode(img), QStringList{payloadAna()});
}

void TestCli::qrSvg() {
    const QString caminho = m_tmp.filePath(u"qr.svg"_s);
    const Resultado r = rodar(QStringList{u"qr"_s} + kAna + QStringList{u"-o"_s, caminho});
    QVERIFY2(r.codigo == 0, qPrintable(descrever(r)));
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray svg = f.readAll();

    QXmlStreamReader xml(svg);
    int caminhos = 0;
    QString raiz;
    // A syntax error also makes atEnd true, so the loop ends on broken XML and the hasError check
    // below reports it.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            if (raiz.isEmpty())
                raiz = xml.name().toString();
            if (xml.name() == u"path"_s)
                ++caminhos;
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(raiz, u"svg"_s);
    // All the dark modules share a single path element.
    QCOMPARE(caminhos, 1);

    QSvgRenderer renderizador(svg);
    QVERIFY(renderizador.isValid());
    // QImage's comparison also looks at the pixel format, so the canvas uses the format of the
    // reference picture. It starts white because a new QImage has undefined contents.
    QImage img(renderizador.defaultSize(), QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter pintor(&img);
    renderizador.render(&pintor);
    // Painting has to be finished before the picture is compared and decoded.
    pintor.end();
    // The same picture as the PNG, module for module.
    QCOMPARE(img, TQRCode::gerarImagem(payloadAna(), 8));
    QCOMPARE(zbarDecode(img), QStringList{payloadAna()});
}

void TestCli::qrTerminal() {
    const Resultado r = rodar(QStringList{u"qr"_s} + kAna + QStringList{u"--terminal"_s});
    QVERIFY2(r.codigo == 0, qPrintable(descrever(r)));
    QStringList linhas = r.saida.split(u'\n');
    // The output ends with a line break, so the split leaves an empty last entry. The payload
    // comes just before it, and what remains is the drawing.
    QCOMPARE(linhas.takeLast(), QString());
    QCOMPARE(linhas.takeLast(), payloadAna());
    // Not a terminal: no colour sequences, and the border of four modules is two blank lines.
    QVERIFY(!r.saida.contains(u'\x1b'));
    const QString desenho = linhas.join(u'\n');
    QCOMPARE(linhas.first().trimmed(), QString());
    QCOMPARE(linhas.at(1).trimmed(), QString());
    // The picture has a border of two modules on each side and the terminal drawing has four,
    // hence 4 more in total.
    const int lado = TQRCode::gerarImagem(payloadAna(), 1).width() + 4;
    QCOMPARE(linhas.first().size(), lado);
    // Two modules per line, rounded up because a QR Code's side is odd. For example, a 37-module
    // code with its borders is 45 wide and takes 23 lines, the last using only its upper half.
    QCOMPARE(linhas.size(), (lado + 1) / 2);
    QCOMPARE(zbarDecode(imagemDoTerminal(desenho)), QStringList{payloadAna()});
}

// The unsupported extension must be refused without leaving a file behind. The last check covers
// qr with neither a file nor --terminal, which is also a usage error.
void TestCli::qrFormatoDesconhecido() {
    const QString caminho = m_tmp.filePath(u"qr.gif"_s);
    const Resultado r = rodar(QStringList{u"qr"_s} + kAna + QStringList{u"--saida"_s, caminho});
    QCOMPARE(r.codigo, 2);
    QVERIFY(r.erros.contains(u"Formato não suportado"_s));
    QVERIFY(!QFile::exists(caminho));
    QCOMPARE(rodar(QStringList{u"qr"_s} + kAna).codigo, 2);
}

void TestCli::lerTexto() {
    const Resultado bom = rodar({u"ler"_s, payloadAna()});
    QVERIFY2(bom.codigo == 0, qPrintable(descrever(bom)));
    QVERIFY(bom.saida.contains(u"Situação: válido\n"_s));
    QVERIFY(bom.saida.contains(u"Chave Pix: +5511987654321 (TELEFONE)\n"_s));
    QVERIFY(bom.saida.contains(u"Valor: R$ 25,90\n"_s));

    QString quebrado = payloadAna();
    // The last four characters are the checksum. Replacing them leaves every other field readable,
    // so exactly one problem should be reported.
    quebrado.chop(4);
    quebrado += u"0000"_s;
    const Resultado ruim = rodar({u"ler"_s, u"--json"_s, quebrado});
    QVERIFY2(ruim.codigo == 1, qPrintable(descrever(ruim)));
    QJsonParseError erro;
    const QJsonObject raiz = QJsonDocument::fromJson(ruim.saida.toUtf8(), &erro).object();
    QVERIFY2(erro.error == QJsonParseError::NoError, qPrintable(ruim.saida));
    // The default of true makes a missing "valido" fail the check, where a plain toBool would
    // return false and hide it.
    QCOMPARE(raiz.value(u"valido"_s).toBool(true), false);
    QCOMPARE(raiz.value(u"origem"_s).toString(), u"texto"_s);
    const QJsonObject codigo = raiz.value(u"codigos"_s).toArray().at(0).toObject();
    QCOMPARE(codigo.value(u"texto"_s).toString(), quebrado);
    QCOMPARE(codigo.value(u"campos"_s).toObject().value(u"chave"_s).toString(),
             u"+5511987654321"_s);
    QCOMPARE(codigo.value(u"campos"_s).toObject().value(u"crcEncontrado"_s).toString(), u"0000"_s);
    const QJsonArray problemas = codigo.value(u"problemas"_s).toArray();
    QCOMPARE(problemas.size(), 1);
    QCOMPARE(problemas.at(0).toObject().value(u"gravidade"_s).toString(), u"erro"_s);
    QCOMPARE(problemas.at(0).toObject().value(u"objeto"_s).toString(), u"63"_s);
    // The checksum object is the last 8 characters, 6304 plus four digits. JSON counts positions
    // from 0, so it starts at size - 8.
    QCOMPARE(problemas.at(0).toObject().value(u"posicao"_s).toInt(), quebrado.size() - 8);
    QCOMPARE(codigo.value(u"objetos"_s).toArray().size(), 10);
    // The text counts positions from 1, as the reader window does.
    const Resultado ruimTexto = rodar({u"ler"_s, quebrado});
    QVERIFY2(ruimTexto.saida.contains(u"Erro no objeto 63 (posição %1)"_s.arg(quebrado.size() - 7)),
             qPrintable(descrever(ruimTexto)));

    // From standard input, blanks and line break around.
    const Resultado entrada =
        rodar({u"ler"_s, u"-"_s}, QString(), "  " + payloadAna().toUtf8() + "\n");
    QVERIFY2(entrada.codigo == 0, qPrintable(descrever(entrada)));
}

// A text far longer than any BR Code is read, but not echoed whole.
void TestCli::lerCodigoEnorme() {
    // The text goes in through standard input because 3 MB would exceed what a command line can
    // hold. The length in the message is 6 + 3 × 1,048,576 = 3,145,734.
    const QByteArray enorme = "000201" + QByteArray(3 * 1024 * 1024, 'x');
    const Resultado r = rodar({u"ler"_s, u"-"_s}, QString(), enorme);
    // The failure text is cut as well, so a failing run doesn't flood the log with the whole
    // input.
    QVERIFY2(r.codigo == 1, qPrintable(descrever(r).left(2000)));
    QVERIFY2(r.saida.size() < 3000, qPrintable(r.saida.left(2000)));
    QVERIFY(r.saida.contains(u"… (cortado: o texto tem 3.145.734 caracteres)\n"_s));
    QVERIFY(r.saida.contains(u"um BR Code tem no máximo 512"_s));
}

// A Pix Saque/Troco code names who hands out the cash; the BR Code version template is shown.
void TestCli::lerSaqueEVersao() {
    // Builds one object as identifier, two-digit length and value, so "05" with "SAQUE1" becomes
    // 0506SAQUE1. Calls are nested for templates, whose value is itself a series of objects.
    auto obj = [](const QString &id, const QString &v) {
        return id + TPayload::FormatarTamanho(v) + v;
    };
    // The text ends with 6304 because the checksum is calculated over its own identifier and
    // length too. Only its four digits are appended afterwards. The fixed middle part is three
    // objects: 52 with 0000, 53 with 986 and 58 with BR.
    const QString semCrc =
        obj(u"00"_s, u"01"_s) +
        obj(u"26"_s, obj(u"00"_s, u"br.gov.bcb.pix"_s) + obj(u"01"_s, u"ana@exemplo.com"_s) +
                         obj(u"03"_s, u"12345678"_s)) +
        u"5204000053039865802BR"_s + obj(u"59"_s, u"Ana"_s) + obj(u"60"_s, u"Recife"_s) +
        obj(u"62"_s, obj(u"05"_s, u"SAQUE1"_s) + obj(u"50"_s, obj(u"00"_s, u"BR.GOV.BCB.BRCODE"_s) +
                                                                  obj(u"01"_s, u"1.0.0"_s))) +
        u"6304"_s;
    const Resultado r = rodar({u"ler"_s, semCrc + TPayload::CalcularCRC16(semCrc)});
    QVERIFY2(r.codigo == 0, qPrintable(descrever(r)));
    QVERIFY(r.saida.contains(u"Saque/Troco: pelo participante ISPB 12345678\n"_s));
    QVERIFY(r.saida.contains(u"Versão do BR Code: 1.0.0\n"_s));
    QVERIFY(!r.saida.contains(u"Problemas"_s));
}

// A Pix Automático code says what it is; pasted broken into lines, it is read all the same.
void TestCli::lerPixAutomaticoEQuebrado() {
    auto obj = [](const QString &id, const QString &v) {
        return id + TPayload::FormatarTamanho(v) + v;
    };
    // Object 26 carries no key here. The recurring payment is described by the URL in object 80,
    // from which the program has to recognise the type.
    const QString semCrc = obj(u"00"_s, u"01"_s) + obj(u"26"_s, obj(u"00"_s, u"br.gov.bcb.pix"_s)) +
                           u"5204000053039865802BR"_s + obj(u"59"_s, u"Loja Exemplo"_s) +
                           obj(u"60"_s, u"BRASILIA"_s) + obj(u"62"_s, obj(u"05"_s, u"***"_s)) +
                           obj(u"80"_s, obj(u"00"_s, u"br.gov.bcb.pix"_s) +
                                            obj(u"25"_s, u"pix.exemplo.com.br/rec/RN123"_s)) +
                           u"6304"_s;
    const QString codigo = semCrc + TPayload::CalcularCRC16(semCrc);
    // The break falls after 50 characters, so the warning names position 51, counted from 1. The
    // code is shown joined again, and a warning alone leaves the exit code at 0.
    const Resultado r = rodar({u"ler"_s, u"-"_s}, QString(),
                              codigo.left(50).toUtf8() + "\r\n" + codigo.mid(50).toUtf8() + "\n");
    QVERIFY2(r.codigo == 0, qPrintable(descrever(r)));
    QVERIFY2(r.saida.contains(u"Tipo: Pix Automático (pagamento recorrente)\n"_s),
             qPrintable(r.saida));
    QVERIFY(r.saida.contains(u"URL da recorrência: pix.exemplo.com.br/rec/RN123\n"_s));
    QVERIFY(r.saida.contains(u"Código: "_s + codigo + u'\n'));
    QVERIFY(r.saida.contains(u"Aviso (posição 51): O código tinha quebras de linha"_s));
}

// Every code of a picture is read and reported; one broken code makes the answer 1.
void TestCli::lerImagemComVariosCodigos() {
    QString quebrado = payloadAna();
    quebrado.chop(4);
    quebrado += u"0000"_s;
    const QImage a = TQRCode::gerarImagem(payloadAna(), 6);
    const QImage b = TQRCode::gerarImagem(quebrado, 6);
    // The extra 60 pixels are a left margin, a gap and a right margin of 20 each, so the second
    // code starts at a.width() + 40. The white space keeps the two codes apart for the reader.
    QImage dois(a.width() + b.width() + 60, a.height() + 40, QImage::Format_RGB888);
    dois.fill(Qt::white);
    QPainter pintor(&dois);
    pintor.drawImage(20, 20, a);
    pintor.drawImage(a.width() + 40, 20, b);
    pintor.end();
    const QString caminho = m_tmp.filePath(u"dois.png"_s);
    QVERIFY(dois.save(caminho));

    const Resultado r = rodar({u"ler"_s, caminho, u"--json"_s});
    QVERIFY2(r.codigo == 1, qPrintable(descrever(r)));
    const QJsonObject raiz = QJsonDocument::fromJson(r.saida.toUtf8()).object();
    QCOMPARE(raiz.value(u"origem"_s).toString(), u"imagem"_s);
    const QJsonArray codigos = raiz.value(u"codigos"_s).toArray();
    QCOMPARE(codigos.size(), 2);
    QStringList textos;
    for (const QJsonValue &c : codigos)
        textos << c.toObject().value(u"texto"_s).toString();
    // The order in which codes are found in a picture is not fixed, so both lists are sorted
    // before they are compared.
    textos.sort();
    QStringList esperados{payloadAna(), quebrado};
    esperados.sort();
    QCOMPARE(textos, esperados);

    const Resultado texto = rodar({u"ler"_s, caminho});
    QCOMPARE(texto.codigo, 1);
    QVERIFY(texto.saida.startsWith(u"2 QR Codes encontrados em"_s));
    QVERIFY(texto.saida.contains(u"QR Code 1 de 2"_s));
    QVERIFY(texto.saida.contains(u"QR Code 2 de 2"_s));

    // One good code alone: 0.
    const QString um = m_tmp.filePath(u"um.bmp"_s);
    QVERIFY(a.save(um));
    QCOMPARE(rodar({u"ler"_s, um}).codigo, 0);
}

void TestCli::lerErrosDeUso_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("sem argumento") << QStringList{u"ler"_s} << 2 << u"Falta o código Pix"_s;
    QTest::newRow("dois argumentos")
        << QStringList{u"ler"_s, u"a"_s, u"b"_s} << 2 << u"Leia um código por vez"_s;
    QTest::newRow("imagem que não existe")
        << QStringList{u"ler"_s, u"nao-existe.png"_s} << 2 << u"Arquivo não encontrado"_s;
    // Qt's reason is English; the program's is Portuguese.
    QTest::newRow("arquivo que não é imagem")
        << QStringList{u"ler"_s, QCoreApplication::applicationFilePath()} << 2
        << u"\": o arquivo não é uma imagem num formato conhecido"_s;
    // A readable picture with no code in it ends with 1, not 2. The empty message matches any
    // output, so this row checks only the exit code.
    QTest::newRow("imagem sem QR Code") << QStringList{u"ler"_s, u"branca.png"_s} << 1 << QString();
    // Its header asks for 16000 × 16000 pixels: more than Qt lets one picture take.
    QTest::newRow("imagem grande demais")
        << QStringList{u"ler"_s, u"enorme.bmp"_s} << 2
        << u"\"enorme.bmp\": a imagem tem 16.000 × 16.000 pixels e é grande demais para abrir; o "
           u"limite é de"_s;
}

void TestCli::lerErrosDeUso() {
    QFETCH(QStringList, args);
    QFETCH(int, codigo);
    QFETCH(QString, mensagem);
    // The data rows name these files without a folder, so they are created in m_tmp and the
    // program is run with m_tmp as its working directory.
    QImage branca(200, 200, QImage::Format_RGB888);
    branca.fill(Qt::white);
    QVERIFY(branca.save(m_tmp.filePath(u"branca.png"_s)));
    QVERIFY(!escreverCsv(m_tmp.path(), u"enorme.bmp"_s, cabecalhoBmp(16000, 16000)).isEmpty());
    const Resultado r = rodar(args, m_tmp.path());
    QVERIFY2(r.codigo == codigo, qPrintable(descrever(r)));
    QVERIFY2(r.erros.contains(mensagem), qPrintable(descrever(r)));
}

// A thousand rows, two of them bad: both reported by line number, the rest written.
void TestCli::loteMilLinhas() {
    // The expected payloads are collected while the file is written, skipping the two bad rows, so
    // their order must match that of the index.
    QTemporaryDir dir;
    QByteArray csv = "chave,nome,cidade,valor,id\n";
    TPayload p;
    QStringList esperados;
    for (int i = 1; i <= 1000; ++i) {
        const int linha = i + 1;
        if (linha == 137) {
            csv += "sem-tipo,Ana,Rio,1,X\n";
            continue;
        }
        if (linha == 801) {
            csv += "+5511987654321,Ana,Rio,-3,X\n";
            continue;
        }
        // Adding i to 10000000 keeps eight digits, so every row has a different phone of the right
        // length. The first is +5511910000001.
        const QString tel = u"+55119%1"_s.arg(10000000 + i);
        // The second placeholder is used twice, for the name and the identifier. Record 250 reads
        // Cliente 250, "250,50", C250. The amount is quoted because its decimal comma is also the
        // separator.
        csv += u"%1,Cliente %2,Cidade,\"%3,%4\",C%2\n"_s.arg(tel)
                   .arg(i)
                   .arg(i)
                   .arg(i % 100, 2, 10, QChar(u'0'))
                   .toUtf8();
        esperados << p.GerarPayload(tel, u"Cliente %1"_s.arg(i), u"Cidade"_s,
                                    u"%1,%2"_s.arg(i).arg(i % 100, 2, 10, QChar(u'0')),
                                    u"C%1"_s.arg(i));
    }
    const QString arquivo = escreverCsv(dir.path(), u"clientes.csv"_s, csv);
    // Two levels that don't exist yet, so the program has to create the whole path.
    const QString pasta = dir.filePath(u"saida/qr"_s);
    const Resultado r = rodar({u"lote"_s, arquivo, u"--pasta"_s, pasta});
    QVERIFY2(r.codigo == 1, qPrintable(descrever(r)));
    QVERIFY2(r.erros.contains(u"Linha 137: A chave \"sem-tipo\" não é telefone"_s),
             qPrintable(r.erros));
    QVERIFY2(r.erros.contains(u"Linha 801: O valor não pode ser negativo"_s), qPrintable(r.erros));
    QCOMPARE(r.erros.count(u"Linha "_s), 2);
    // No progress line when the error stream is not a terminal.
    QVERIFY(!r.erros.contains(u'\r'));
    QVERIFY(r.saida.contains(u"998 de 1000 linhas gravadas"_s));

    const QStringList linhas = linhasDoCsv(QDir(pasta).filePath(u"payloads.csv"_s));
    // The header plus the 998 accepted rows.
    QCOMPARE(linhas.size(), 999);
    QCOMPARE(linhas.first(), u"linha,arquivo,chave,nome,cidade,valor,id,payload"_s);
    QStringList payloads;
    // The amount contains a comma inside quotes, which would upset a count of fields from the
    // left. Taking the last field avoids that, and the file name used below comes before the
    // amount.
    for (qsizetype i = 1; i < linhas.size(); ++i)
        payloads << linhas[i].section(u',', -1);
    QCOMPARE(payloads, esperados);
    QCOMPARE(QDir(pasta).entryList({u"*.png"_s}, QDir::Files).size(), 998);
    // A sample of the pictures, read back.
    for (int i : {1, 2, 500, 998}) {
        const QString nome = linhas[i].section(u',', 1, 1);
        QCOMPARE(zbarDecode(QImage(QDir(pasta).filePath(nome))), QStringList{payloads[i - 1]});
    }
}

// The batch refuses the keys the window refuses: the row is skipped and named.
void TestCli::loteChavesRecusadas() {
    QTemporaryDir dir;
    const QString arquivo = escreverCsv(dir.path(), u"c.csv"_s,
                                        "chave,nome,cidade,valor,id\n"
                                        "(11) 98765-4321,Ana Souza,São Paulo,\"25,90\",PEDIDO-123\n"
                                        "123.456.789-00,Ana,Rio,1,A\n"
                                        "ana@,Ana,Rio,1,B\n"
                                        ",Ana,Rio,1,C\n");
    const Resultado r = rodar({u"lote"_s, arquivo, u"-p"_s, dir.filePath(u"out"_s)});
    QVERIFY2(r.codigo == 1, qPrintable(descrever(r)));
    QVERIFY2(r.erros.contains(u"Linha 3: O CPF 123.456.789-00 não é válido"_s),
             qPrintable(r.erros));
    QVERIFY2(r.erros.contains(u"Linha 4: O e-mail \"ana@\""_s), qPrintable(r.erros));
    // The row without a key still has other fields filled in, so it counts as a row and is
    // refused. An entirely blank row would be passed over, as loteVariantes shows.
    QVERIFY2(r.erros.contains(u"Linha 5: "_s), qPrintable(r.erros));
    QVERIFY2(r.saida.startsWith(u"1 de 4 linhas gravadas"_s), qPrintable(r.saida));
}

// Spreadsheets write CSV in several ways; all read alike.
void TestCli::loteVariantes_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("separador");
    const QByteArray bom = "\xEF\xBB\xBF";
    QTest::newRow("vírgulas") << QByteArray("chave,nome,cidade,valor,id\n"
                                            "(11) 98765-4321,Ana Souza,São Paulo,\"25,90\","
                                            "PEDIDO-123\n")
                              << u","_s;
    QTest::newRow("BOM, ponto e vírgula, CRLF")
        << bom + QByteArray("chave;nome;cidade;valor;id\r\n"
                            "(11) 98765-4321;Ana Souza;São Paulo;25,90;PEDIDO-123\r\n")
        << u";"_s;
    // Columns are found by their header names, whatever their order, capitals or surrounding
    // blanks. The row of bare commas and the empty line must not be counted, since the summary has
    // to say 1 of 1.
    QTest::newRow("BOM, vírgulas, colunas trocadas, aspas e espaços")
        << bom + QByteArray("ID, Valor ,nome,CIDADE,chave\n"
                            " PEDIDO-123 , \"25,90\",\"Ana Souza\", São Paulo ,(11) 98765-4321\n"
                            ",,,,\n\n")
        << u","_s;
}

void TestCli::loteVariantes() {
    QFETCH(QByteArray, csv);
    QFETCH(QString, separador);
    QTemporaryDir dir;
    const QString arquivo = escreverCsv(dir.path(), u"c.csv"_s, csv);
    const Resultado r = rodar({u"lote"_s, arquivo, u"-p"_s, dir.filePath(u"out"_s)});
    QVERIFY2(r.codigo == 0, qPrintable(descrever(r)));
    QVERIFY2(r.saida.startsWith(u"1 de 1 linhas gravadas"_s), qPrintable(r.saida));
    const QStringList linhas = linhasDoCsv(dir.filePath(u"out/payloads.csv"_s));
    QCOMPARE(linhas.size(), 2);
    QVERIFY(linhas[0].endsWith(u"payload"_s));
    // The character right after "linha" in the header is the separator, which must be the one the
    // input used. A byte order mark, if still there, shifts it by one.
    QCOMPARE(linhas[0].at(u"linha"_s.size() + (linhas[0].startsWith(QChar(0xFEFF)) ? 1 : 0)),
             separador.at(0));
    QCOMPARE(linhas[1].section(separador, -1), payloadAna());
    QCOMPARE(zbarDecode(QImage(dir.filePath(u"out/PEDIDO123_2.png"_s))), QStringList{payloadAna()});
}

// The system's reason is English on many machines; the program's is Portuguese.
void TestCli::arquivosQueFalhamEmPortugues() {
    // Both failures come from the file system: a CSV that doesn't exist and a picture whose folder
    // doesn't exist. The loop at the end makes sure that no English system text comes along with
    // the Portuguese reason.
    const Resultado lote = rodar(
        {u"lote"_s, m_tmp.filePath(u"nao-existe.csv"_s), u"--pasta"_s, m_tmp.filePath(u"q"_s)});
    QVERIFY2(lote.codigo == 2, qPrintable(descrever(lote)));
    QVERIFY2(lote.erros.contains(u"nao-existe.csv\": o arquivo não existe."_s),
             qPrintable(descrever(lote)));
    const Resultado qr = rodar(QStringList{u"qr"_s} + kAna +
                               QStringList{u"--saida"_s, m_tmp.filePath(u"falta/pix.png"_s)});
    QVERIFY2(qr.codigo != 0 && qr.erros.contains(u"a pasta não existe"_s),
             qPrintable(descrever(qr)));
    for (const Resultado &r : {lote, qr})
        QVERIFY2(!r.erros.contains(u"No such file"_s) && !r.erros.contains(u"directory"_s),
                 qPrintable(descrever(r)));
}

void TestCli::loteCabecalhoRuim() {
    QTemporaryDir dir;
    const QString arquivo =
        escreverCsv(dir.path(), u"c.csv"_s, "chave,nome,cidade,valr\n+5511987654321,A,B,1\n");
    const Resultado r = rodar({u"lote"_s, arquivo, u"--pasta"_s, dir.filePath(u"out"_s)});
    QCOMPARE(r.codigo, 1);
    QVERIFY2(r.erros.contains(u"Linha 1: Coluna desconhecida no cabeçalho: \"valr\""_s),
             qPrintable(r.erros));
    // The header is judged before anything is written, so a misspelt column leaves no output
    // folder behind.
    QVERIFY(!QFile::exists(dir.filePath(u"out"_s)));

    QCOMPARE(rodar({u"lote"_s, dir.filePath(u"nao-existe.csv"_s), u"--pasta"_s, dir.path()}).codigo,
             2);
    QCOMPARE(rodar({u"lote"_s, arquivo}).codigo, 2);
}

// Identifiers from the file never make a picture leave its folder or overwrite another.
void TestCli::loteNomesSeguros() {
    // There is no valor column, which is allowed. Characters that don't belong in an identifier
    // are dropped, so "../../fora" becomes fora and "C:\\x" becomes Cx. When nothing is left, as
    // with "..", the name is pix.
    QTemporaryDir dir;
    const QString arquivo = escreverCsv(dir.path(), u"c.csv"_s,
                                        "chave,nome,cidade,id\n"
                                        "+5511987654321,A,B,../../fora\n"
                                        "+5511987654321,A,B,/etc/passwd\n"
                                        "+5511987654321,A,B,C:\\\\x\n"
                                        "+5511987654321,A,B,fora\n"
                                        "+5511987654321,A,B,..\n");
    // A folder name that looks like a placeholder is shown as it is.
    const QString pasta = dir.filePath(u"out %4"_s);
    const Resultado r = rodar({u"lote"_s, arquivo, u"--pasta"_s, pasta, u"--formato"_s, u"svg"_s});
    QVERIFY2(r.codigo == 0, qPrintable(descrever(r)));
    QVERIFY2(r.saida.contains(u"em \""_s + QDir::toNativeSeparators(pasta) + u"\"; 0 ignoradas"_s),
             qPrintable(r.saida));
    QStringList nomes = QDir(pasta).entryList(QDir::Files, QDir::Name);
    // The line number keeps names apart: two identifiers both reduce to fora but give fora_2 and
    // fora_5.
    QCOMPARE(nomes, (QStringList{u"Cx_4.svg"_s, u"etcpasswd_3.svg"_s, u"fora_2.svg"_s,
                                 u"fora_5.svg"_s, u"payloads.csv"_s, u"pix_6.svg"_s}));
    // The input must still be the only file beside the output folder, so no name climbed up to its
    // parent.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"c.csv"_s});
}

// The bank commands change the database: one of a newer release is left as it is.
void TestCli::bancoDeVersaoMaisNova() {
    QTemporaryDir dados;
    qputenv("TALVO_DATA_DIR", dados.path().toUtf8());
    const auto restaurar = qScopeGuard([] { qunsetenv("TALVO_DATA_DIR"); });
    {
        TdtmPrincipal dm;
        dm.tmInicio->stop();
        dm.abrirBD();
        // Makes the database look one schema version ahead and drops a table as a marker. If the
        // program tried to bring the database to its own schema, the table could reappear.
        dm.fdConnection->exec(u"DROP TABLE tbconexoes_pix; PRAGMA user_version = %1"_s.arg(
            storage::kVersaoEsquema + 1));
    }
    const Resultado r = rodar({u"banco"_s, u"listar"_s});
    QVERIFY(r.codigo != 0);
    QVERIFY2(r.erros.contains(u"versão mais nova do Talvo"_s), qPrintable(r.erros));
    db::Connection c;
    c.setDatabase(dados.filePath(u"talvo.db"_s));
    // Opened for reading only, so the check itself can't create or alter anything in the database
    // it inspects.
    c.open(db::Connection::OpenMode::ReadOnly);
    QCOMPARE(
        c.scalar(u"SELECT count(*) FROM sqlite_master WHERE name = 'tbconexoes_pix'"_s).toInt(), 0);
}

QTEST_MAIN(TestCli)
#include "tst_cli.moc"
