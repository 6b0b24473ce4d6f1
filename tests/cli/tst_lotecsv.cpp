// The batch CSV reader: the ways spreadsheets write CSV, and the faults it reports by line.
#include "cli/LoteCsv.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A row as "linha|chave|nome|cidade|valor|id", an error as "linha: mensagem".
QStringList linhas(const cli::LeituraLote &l) {
    // Fields are joined without escaping, so a bar inside one would look like a field boundary;
    // keep bars out of the test data.
    QStringList s;
    for (const cli::LinhaLote &r : l.linhas)
        s << QStringList{QString::number(r.linha), r.chave, r.nome, r.cidade, r.valor, r.id}.join(
            u'|');
    return s;
}

QStringList erros(const cli::LeituraLote &l) {
    // The message goes in with the last arg call, so a "%1" inside it would stay as text.
    QStringList s;
    for (const cli::ErroLote &e : l.erros)
        s << u"%1: %2"_s.arg(e.linha).arg(e.mensagem);
    return s;
}

} // namespace

// Qt Test runs ler, campoCsv and idaEVolta once for each row added by the slot of the same name
// ending in _data. QFETCH finds a value by its column's name and type, so a change to either must
// be made in both slots.
class TestLoteCsv : public QObject {
    Q_OBJECT

private slots:
    void ler_data();
    void ler();
    void campoCsv_data();
    void campoCsv();
    void idaEVolta_data();
    void idaEVolta();
};

void TestLoteCsv::ler_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("esperadas");
    QTest::addColumn<QStringList>("errosEsperados");

    QTest::newRow("simples") << QByteArray("chave,nome,cidade,valor,id\na,b,c,1,x\n")
                             << QStringList{u"2|a|b|c|1|x"_s} << QStringList{};
    // The valor and id columns are not in the header; both come out empty, hence the two bars at
    // the end.
    QTest::newRow("sem fim de linha no fim")
        << QByteArray("chave,nome,cidade\na,b,c") << QStringList{u"2|a|b|c||"_s} << QStringList{};
    // With semicolons as separators, the comma in 1,50 is plain text and needs no quotes.
    QTest::newRow("BOM e ponto e vírgula, CRLF")
        << QByteArray("\xEF\xBB\xBF"
                      "chave;nome;cidade;valor;id\r\na;Jo\xC3\xA3o;c;1,50;x\r\n")
        << QStringList{u"2|a|João|c|1,50|x"_s} << QStringList{};
    QTest::newRow("aspas com separador, aspas e quebra de linha")
        << QByteArray("chave,nome,cidade,valor,id\n"
                      "a,\"Silva, \"\"Zé\"\"\",\"Rio\nde Janeiro\",\"1,5\",x\n"
                      "d,e,f,2,y\n")
        << QStringList{u"2|a|Silva, \"Zé\"|Rio\nde Janeiro|1,5|x"_s, u"4|d|e|f|2|y"_s}
        << QStringList{};
    // Header names match whatever their case and the blanks around them. Unquoted " a " is trimmed
    // to "a", while the quoted " b " keeps its inner blanks and loses only those outside the
    // quotes.
    QTest::newRow("espaços em volta, não entre aspas")
        << QByteArray("chave , NOME,cidade\n a , \" b \" ,c \n") << QStringList{u"2|a| b |c||"_s}
        << QStringList{};
    QTest::newRow("linhas em branco e de campos vazios")
        << QByteArray("\n\nchave;nome;cidade\n\n;;\n  \na;b;c\n") << QStringList{u"7|a|b|c||"_s}
        << QStringList{};
    QTest::newRow("campos a menos e a mais")
        << QByteArray("chave,nome,cidade\na,b\na,b,c,d\na,b,c\n") << QStringList{u"4|a|b|c||"_s}
        << QStringList{u"2: A linha tem 2 campos, mas o cabeçalho tem 3."_s,
                       u"3: A linha tem 4 campos, mas o cabeçalho tem 3."_s};
    QTest::newRow("texto depois das aspas")
        << QByteArray("chave,nome,cidade\n\"a\"b,c,d\ne,f,g\n") << QStringList{u"3|e|f|g||"_s}
        << QStringList{u"2: Há texto depois das aspas que fecham um campo."_s};
    QTest::newRow("aspas sem fim")
        << QByteArray("chave,nome,cidade\na,b,c\nd,\"e,f\ng,h,i\n") << QStringList{u"2|a|b|c||"_s}
        << QStringList{u"3: Aspas abertas que não se fecham até o fim do arquivo."_s};
    // The lone byte E9 is not valid UTF-8. Decoding fails for that row alone, and the next one is
    // still read.
    QTest::newRow("linha fora do UTF-8")
        << QByteArray("chave,nome,cidade\na,Jos\xE9,c\nd,e,f\n") << QStringList{u"3|d|e|f||"_s}
        << QStringList{u"2: O texto não está em UTF-8; salve o arquivo como \"CSV UTF-8\"."_s};
    QTest::newRow("vazio") << QByteArray("\xEF\xBB\xBF\n") << QStringList{}
                           << QStringList{u"0: O arquivo está vazio: falta o cabeçalho "
                                          u"chave,nome,cidade,valor,id."_s};
    QTest::newRow("coluna desconhecida")
        << QByteArray("chave,nome,cidade,telefone\n") << QStringList{}
        << QStringList{u"1: Coluna desconhecida no cabeçalho: \"telefone\". As colunas são "
                       u"chave, nome, cidade, valor e id."_s};
    QTest::newRow("coluna repetida")
        << QByteArray("chave,nome,cidade,nome\n") << QStringList{}
        << QStringList{u"1: A coluna \"nome\" aparece duas vezes no cabeçalho."_s};
    QTest::newRow("falta a cidade")
        << QByteArray("chave;nome;valor\n") << QStringList{}
        << QStringList{u"1: Falta a coluna \"cidade\" no cabeçalho (as colunas são chave, nome, "
                       u"cidade, valor e id)."_s};
}

void TestLoteCsv::ler() {
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, esperadas);
    QFETCH(QStringList, errosEsperados);
    const cli::LeituraLote l = cli::lerLoteCsv(csv);
    QCOMPARE(linhas(l), esperadas);
    QCOMPARE(erros(l), errosEsperados);
}

// A field is quoted when it holds the separator, a quote or a line break, and also when it has a
// blank at its edge, since the reader would trim that blank from an unquoted field.
void TestLoteCsv::campoCsv_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("escrito");
    QTest::newRow("simples") << u"Ana"_s << u"Ana"_s;
    QTest::newRow("vírgula") << u"1,50"_s << u"\"1,50\""_s;
    QTest::newRow("aspas") << u"o \"Zé\""_s << u"\"o \"\"Zé\"\"\""_s;
    QTest::newRow("quebra") << u"a\nb"_s << u"\"a\nb\""_s;
    QTest::newRow("espaço na ponta") << u" a"_s << u"\" a\""_s;
}

void TestLoteCsv::campoCsv() {
    QFETCH(QString, campo);
    QFETCH(QString, escrito);
    QCOMPARE(cli::campoCsv(campo, u','), escrito);
    // What is written reads back the same.
    const QByteArray csv = "chave,nome,cidade\nk," + escrito.toUtf8() + ",c\n";
    const cli::LeituraLote l = cli::lerLoteCsv(csv);
    // A failed QCOMPARE returns from the slot, so this check also keeps first() from being called
    // on an empty list.
    QCOMPARE(l.linhas.size(), 1);
    QCOMPARE(l.linhas.first().nome, campo);
}

// Rows read, written out with campoCsv and read again come back the same.
void TestLoteCsv::idaEVolta_data() {
    // The second case passes its length because the literal holds a zero byte, where a constructor
    // without a length would stop. The 100 is the literal's byte count and must follow any edit to
    // it.
    QTest::addColumn<QByteArray>("csv");
    QTest::newRow("aspas, quebras e espaços")
        << QByteArray("chave,nome,cidade,valor,id\n\" a\",\"b\"\"c\",\"x\r\ny\", 1 ,\t\n");
    // Found by fuzzing: a byte-order mark at the start of a field was dropped when the field was
    // decoded, so a field that began with two of them lost one each time it was read.
    QTest::newRow("BOM no começo de um campo") << QByteArray(
        "\xEF\xBB\xBF\xEF\xBB\xBF"
        "chave;nome;cidade;valor;id\r\n52\r\n;;;;.\n\xEF\xBB\xBF\xEF\xBB\xBF"
        "chave;nome;cidade;valor;id\r\n52\r\n;;;;.\n\x91\x8D\xC9\xC4\xD1\xD1\xD0\x87\r\x00\r\n",
        100);
}

// Errors of the first reading are not checked, since the input may hold bad rows; only the rows it
// accepted have to survive. The second reading must give no error at all.
void TestLoteCsv::idaEVolta() {
    QFETCH(QByteArray, csv);
    const cli::LeituraLote l = cli::lerLoteCsv(csv);
    QString escrito = u"chave,nome,cidade,valor,id\n"_s;
    for (const cli::LinhaLote &r : l.linhas) {
        QStringList campos{r.chave, r.nome, r.cidade, r.valor, r.id};
        for (QString &c : campos)
            c = cli::campoCsv(c, u',');
        escrito += campos.join(u',') + u'\n';
    }
    const cli::LeituraLote deNovo = cli::lerLoteCsv(escrito.toUtf8());
    QCOMPARE(erros(deNovo), QStringList{});
    // The line number is left out, so linhas() does not serve here: skipped lines are not written
    // back, and a row may return under another number.
    QStringList a, b;
    for (const cli::LinhaLote &r : l.linhas)
        a << QStringList{r.chave, r.nome, r.cidade, r.valor, r.id}.join(u'|');
    for (const cli::LinhaLote &r : deNovo.linhas)
        b << QStringList{r.chave, r.nome, r.cidade, r.valor, r.id}.join(u'|');
    QCOMPARE(b, a);
}

QTEST_GUILESS_MAIN(TestLoteCsv)
#include "tst_lotecsv.moc"
