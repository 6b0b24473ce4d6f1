// The OFX reader against libofx, read as a second opinion: every OFX fixture, and statements
// made here in the shapes banks write, read by both, must give the same transactions: as many,
// with the same amounts, days, identifiers (FITID and account) and descriptions (name and memo).
// libofx is handed each file as the program used to hand it over: a <PAYEE> written as a leaf
// named as the <NAME> it stands for, and text in UTF-8 declared as such.
#include "ExtratoOfx.h"
#include "statements/classExtrato.h"
#include "statements/classLeitorOfx.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <QTest>
#include <QTimeZone>

#include <libofx/libofx.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Gives the same bytes to TLeitorOfx and to libofx and holds the two results against each other. A
// data row goes from mesmasTransacoes_data to mesmasTransacoes; lerComLibofx adapts the bytes,
// writes them to a temporary file and runs libofx, whose callback aoLer copies what it reports
// into a list of this struct. The two lists are compared by position, so the order of the
// transactions counts as well as their content. The fixtures refused on purpose stay out of the
// comparison and are checked by recusados.
struct TransacaoLibofx {
    QString conta, fitid, nome, memo;
    double valor = 0;
    bool temValor = false;
    time_t data = 0;
};

// N comes from the array's own type and bounds strnlen, so a buffer filled to its last byte
// without a terminator is not read past its end. A field flagged invalid gives an empty string,
// which the comparison takes as absent.
template <std::size_t N> QString campo(const char (&c)[N], int valido) {
    return valido ? QString::fromUtf8(c, qsizetype(strnlen(c, N))).trimmed() : QString();
}

// Runs inside libofx_proc_file, once per transaction; dados is the list whose address lerComLibofx
// registered, so that list has to be alive until the parse ends.
int aoLer(const struct OfxTransactionData d, void *dados) noexcept {
    TransacaoLibofx t;
    t.conta = campo(d.account_id, d.account_id_valid);
    t.fitid = campo(d.fi_id, d.fi_id_valid);
    t.nome = campo(d.name, d.name_valid);
    t.memo = campo(d.memo, d.memo_valid);
    // A valid flag alone does not rule out NaN or infinity; such an amount fails the temValor
    // check instead of reaching the arithmetic.
    t.temValor = d.amount_valid && std::isfinite(d.amount);
    t.valor = d.amount;
    t.data = d.date_posted_valid ? d.date_posted : 0;
    static_cast<QList<TransacaoLibofx> *>(dados)->append(t);
    return 0;
}

// What libofx was handed: <PAYEE>name leaves as <NAME>, and a header that says UTF-8 over text
// that is valid UTF-8 with accents, whatever it said.
QByteArray comoParaLibofx(QByteArray c) {
    // At least one character that is neither a space nor the start of a tag must follow on the
    // same line, so a <PAYEE> that opens a block of inner tags is left alone. A closing tag is
    // swallowed: <PAYEE>Ana</PAYEE> becomes <NAME>Ana.
    static const QRegularExpression payee(u"<PAYEE>([^<\\r\\n]*[^<\\s][^<\\r\\n]*)(</PAYEE>)?"_s);
    // Latin-1 maps each byte to one character and back, so text in any encoding passes through the
    // expression unharmed.
    QString t = QString::fromLatin1(c);
    t.replace(payee, u"<NAME>\\1"_s);
    c = t.toLatin1();
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString texto = utf8(c);
    // A multi-byte UTF-8 sequence decodes to fewer UTF-16 units than it has bytes ("é" is 2 bytes,
    // 1 unit), so equal sizes mean plain ASCII. That text and text that is not UTF-8 both keep the
    // header they came with.
    if (utf8.hasError() || texto.size() == c.size())
        return c;
    const qsizetype corpo = c.indexOf("<OFX>");
    QString cabecalho = QString::fromLatin1(c.left(corpo));
    cabecalho.replace(QRegularExpression(u"ENCODING:[^\\r\\n]*"_s), u"ENCODING:UTF-8"_s);
    cabecalho.replace(QRegularExpression(u"CHARSET:[^\\r\\n]*"_s), u"CHARSET:NONE"_s);
    return cabecalho.toLatin1() + c.mid(corpo);
}

QList<TransacaoLibofx> lerComLibofx(const QByteArray &conteudo) {
    QTemporaryFile copia(QDir::tempPath() + u"/oraculo-XXXXXX.ofx"_s);
    if (!copia.open() || copia.write(comoParaLibofx(conteudo)) < 0 || !copia.flush())
        qFatal("no temporary file");
    // Closing leaves the file on disk for libofx to open by name; it is removed when copia is
    // destroyed, so copia has to outlive the parse.
    copia.close();
    // These switches are globals of the library, not part of a context, hence set by address for
    // the whole process.
    for (int *nivel : {&ofx_PARSER_msg, &ofx_DEBUG_msg, &ofx_DEBUG1_msg, &ofx_DEBUG2_msg,
                       &ofx_DEBUG3_msg, &ofx_DEBUG4_msg, &ofx_DEBUG5_msg, &ofx_STATUS_msg,
                       &ofx_INFO_msg, &ofx_WARNING_msg, &ofx_ERROR_msg, &ofx_show_position})
        *nivel = 0;
    QList<TransacaoLibofx> lidas;
    // Declared after lidas, so the context holding the list's address is released first.
    std::unique_ptr<void, int (*)(LibofxContextPtr)> contexto(libofx_get_new_context(),
                                                              libofx_free_context);
    ofx_set_transaction_cb(contexto.get(), aoLer, &lidas);
    libofx_proc_file(contexto.get(), QFile::encodeName(copia.fileName()).constData(), OFX);
    return lidas;
}

QByteArray fixture(const QString &nome) {
    QFile f(QStringLiteral(EXTRATOS_DIR "/") + nome);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture %s missing", qPrintable(nome));
    return f.readAll();
}

// Builds the description expected of our reader: "Ana" and "Pix" give "Ana - Pix", while "Ana" and
// "ANA" give just "Ana", in the name's spelling.
QString juntar(const QString &nome, const QString &memo) {
    if (nome.isEmpty())
        return memo;
    if (memo.isEmpty() || memo.compare(nome, Qt::CaseInsensitive) == 0)
        return nome;
    return nome + u" - "_s + memo;
}

// The fixtures that are broken on purpose: the reader refuses them, with the line.
const QStringList kRecusados{u"marca_solta.ofx"_s, u"truncado.ofx"_s, u"valor_invalido.ofx"_s};

} // namespace

class TestOraculoLibofx : public QObject {
    Q_OBJECT

private slots:
    void mesmasTransacoes_data() {
        QTest::addColumn<QByteArray>("conteudo");
        const QStringList nomes =
            QDir(QStringLiteral(EXTRATOS_DIR)).entryList({u"*.ofx"_s}, QDir::Files, QDir::Name);
        // A wrong directory would yield an empty list and a test that passes without comparing any
        // fixture.
        QVERIFY(nomes.size() >= 10);
        for (const QString &nome : nomes)
            if (!kRecusados.contains(nome))
                QTest::newRow(qPrintable(nome)) << fixture(nome);

        // A busy month, and the accounts and texts banks write.
        QList<QStringList> mes;
        // Days stay within 01 to 28 and odd numbers are debits: i = 137 gives 20250726 and
        // -137.37. The first one has an amount of zero.
        for (int i = 0; i < 300; ++i)
            mes << QStringList{
                u"<TRNTYPE>CREDIT"_s, u"<DTPOSTED>202507%1"_s.arg(1 + i % 28, 2, 10, QChar(u'0')),
                u"<TRNAMT>%1.%2"_s.arg(i % 2 ? u"-"_s + QString::number(i) : QString::number(i))
                    .arg(i % 100, 2, 10, QChar(u'0')),
                u"<FITID>%1"_s.arg(i), u"<MEMO>PIX RECEBIDO - CLIENTE %1"_s.arg(i)};
        QTest::newRow("mês de 300") << ofxSgml(mes);
        const QStringList uma{u"<DTPOSTED>20250714"_s, u"<TRNAMT>10.00"_s, u"<FITID>X1"_s,
                              u"<NAME>Ana &amp; Filhos"_s, u"<MEMO>  Pix   &lt;agendado&gt;  "_s};
        // The rows below are edits of this statement. A replace that finds nothing changes
        // nothing, so the patterns must follow what ofxSgml writes, line ends included, or a row
        // silently tests the plain statement again.
        const QByteArray base = ofxSgml({uma});
        QTest::newRow("conta com agência e chave")
            << QByteArray(base)
                   .replace("<ACCTID>555", "<BRANCHID>3210\r\n<ACCTID>555")
                   .replace("<ACCTTYPE>CHECKING", "<ACCTTYPE>CHECKING\r\n<ACCTKEY>7");
        QTest::newRow("conta longa")
            << QByteArray(base).replace("<ACCTID>555", "<BRANCHID>" + QByteArray(30, 'B') +
                                                           "\r\n<ACCTID>" + QByteArray(30, 'A'));
        QTest::newRow("FITID longo")
            << QByteArray(base).replace("<FITID>X1", "<FITID>" + QByteArray(300, 'F'));
        QTest::newRow("sem FITID") << QByteArray(base).replace("<FITID>X1\r\n", "");
        QTest::newRow("fins de linha LF") << QByteArray(base).replace("\r\n", "\n");
        QTest::newRow("fins de linha CR") << QByteArray(base).replace("\r\n", "\r");
        // Without line breaks only the next tag can end a value.
        QTest::newRow("tudo numa linha") << QByteArray(base).replace("\r\n", "");
        QTest::newRow("marcas em minúsculas")
            << QByteArray(base).replace("<NAME>", "<name>").replace("<MEMO>", "<memo>");
        // The bytes are not valid UTF-8, so comoParaLibofx keeps the header. The "a" is written
        // \x61 because a plain "a" after \xe7 would be read as one more hexadecimal digit.
        QTest::newRow("windows-1252")
            << QByteArray(base).replace("Filhos", "Filhos \x96 Pe\xe7\x61s \x80");
        QTest::newRow("segundo extrato sem conta")
            << QByteArray(base).replace("</STMTTRNRS>", "</STMTTRNRS>\r\n<STMTTRNRS>\r\n<STMTRS>"
                                                        "\r\n<BANKTRANLIST>\r\n<STMTTRN>\r\n"
                                                        "<DTPOSTED>20250716\r\n<TRNAMT>2.00\r\n"
                                                        "<FITID>Y\r\n</STMTTRN>\r\n"
                                                        "</BANKTRANLIST>\r\n</STMTRS>\r\n"
                                                        "</STMTTRNRS>");
        // Midnight at -3 is 03:00 UTC, still 1 July in the Brazilian zone used for the comparison.
        QTest::newRow("XML fechado") << QByteArray(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?OFX OFXHEADER=\"200\" VERSION=\"220\" "
            "SECURITY=\"NONE\" OLDFILEUID=\"NONE\" NEWFILEUID=\"NONE\"?>\n<OFX><CREDITCARDMSGSRSV1>"
            "<CCSTMTTRNRS><TRNUID>1</TRNUID><CCSTMTRS><CURDEF>BRL</CURDEF><CCACCTFROM><ACCTID>"
            "1234</ACCTID><ACCTKEY>9</ACCTKEY></CCACCTFROM><BANKTRANLIST><STMTTRN><TRNTYPE>DEBIT"
            "</TRNTYPE><DTPOSTED>20250701000000[-3:BRT]</DTPOSTED><TRNAMT>-9.99</TRNAMT><FITID>"
            "k1</FITID><NAME>Café Três Corações</NAME><MEMO>Cartão final 1234</MEMO></STMTTRN>"
            "</BANKTRANLIST></CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>\n");
    }

    void mesmasTransacoes() {
        QFETCH(QByteArray, conteudo);
        const TExtrato nosso = TLeitorOfx::ler(conteudo, u"x.ofx"_s);
        const QList<TransacaoLibofx> deles = lerComLibofx(conteudo);
        // Must come before the loop, which indexes both lists with the same k.
        QCOMPARE(nosso.lancamentos.size(), deles.size());
        // libofx gives instants; the day a Brazilian bank wrote is the day in its own zone.
        const QTimeZone brasil("America/Sao_Paulo");
        for (qsizetype k = 0; k < deles.size(); ++k) {
            const TLancamento &l = nosso.lancamentos[k];
            const TransacaoLibofx &t = deles[k];
            QVERIFY(t.temValor);
            // Ours are whole centavos and libofx's a double in reais: half a centavo covers
            // rounding, and the 1e-6 the noise of multiplying by 100.
            QVERIFY2(std::fabs(t.valor * 100.0 - double(l.centavos)) <= 0.5 + 1e-6,
                     qPrintable(u"%1: %2 e %3"_s.arg(k).arg(t.valor).arg(l.centavos)));
            QCOMPARE(l.data, QDateTime::fromSecsSinceEpoch(t.data, brasil).date());
            // Without a FITID libofx has no identifier to compare, so only the prefix of the one
            // made by our reader is checked. Otherwise anything from the first '#' on is cut
            // before comparing: "ofx:555:X1#2" counts as "ofx:555:X1".
            if (t.fitid.isEmpty())
                QVERIFY2(l.idBanco.startsWith(u"sha256:"_s), qPrintable(l.idBanco));
            else
                QCOMPARE(l.idBanco.section(u'#', 0, 0), u"ofx:"_s + t.conta + u':' + t.fitid);
            QCOMPARE(l.descricao, juntar(t.nome, t.memo));
        }
    }

    // The broken fixtures are refused, and so read by neither; each still gets its line.
    void recusados() {
        for (const QString &nome : kRecusados) {
            try {
                TLeitorOfx::ler(fixture(nome), nome);
                QFAIL(qPrintable(nome));
            } catch (const ErroExtrato &e) {
                QVERIFY2(e.linha() > 0, qPrintable(e.mensagem()));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestOraculoLibofx)
#include "oraculo_libofx.moc"
