// The statement readers on files shaped as Brazilian banks export them: OFX 1.02 SGML in
// windows-1252 with unclosed leaves, OFX 2.11 XML in UTF-8, CSVs with ";" and decimal comma,
// with "," and credit/debit columns, with a byte-order mark; and broken ones, whose message
// must name the file and the line.
#include "ExtratoOfx.h"
#include "PastaDeDados.h"
#include "statements/classExtrato.h"
#include "statements/classLeitorCsv.h"
#include "statements/classLeitorOfx.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <QTest>

using namespace Qt::StringLiterals;

// Lets TColunasCsv travel in a QVariant, which addColumn and QFETCH use for the data rows. It has
// to stand outside any namespace and before its first use.
Q_DECLARE_METATYPE(TColunasCsv)

namespace {

// Returns the raw bytes, since working out the encoding is part of what the readers are tested
// for. A missing file aborts the whole run, so that it cannot pass for an empty statement.
QByteArray fixture(const QString &nome) {
    QFile f(QStringLiteral(EXTRATOS_DIR "/") + nome);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("fixture %s missing", qPrintable(nome));
    return f.readAll();
}

// Amounts in cents and in statement order, debits negative. Comparing the whole list also checks
// the number of transactions.
QList<qint64> valores(const TExtrato &e) {
    QList<qint64> r;
    for (const TLancamento &l : e.lancamentos)
        r << l.centavos;
    return r;
}

// Line numbers count from 1 at the top of the file, including the header lines before the first
// transaction.
QList<int> linhas(const TExtrato &e) {
    QList<int> r;
    for (const TLancamento &l : e.lancamentos)
        r << l.linha;
    return r;
}

// The reading's failure, or an empty one when it did not fail.
ErroExtrato falhaOfx(const QByteArray &conteudo, const QString &arquivo) {
    // Only ErroExtrato is caught; any other exception goes on to Qt Test and fails the run.
    try {
        TLeitorOfx::ler(conteudo, arquivo);
    } catch (const ErroExtrato &e) {
        return e;
    }
    // The line is -1 because 0 already has a meaning, a failure with no line to point to. A
    // reading that wrongly succeeds therefore fails the comparison even in the rows that expect 0.
    return ErroExtrato(QString(), -1, QString());
}

// Column numbers count from 0 and -1 means the table has no such column. A file has either one
// amount column or a credit and debit pair: colunas(0, -1, 3, 4, 1, -1) reads the date from 0,
// credits from 3, debits from 4 and the text from 1.
TColunasCsv colunas(int data, int valor, int credito, int debito, int descricao, int id) {
    TColunasCsv c;
    c.data = data;
    c.valor = valor;
    c.credito = credito;
    c.debito = debito;
    c.descricao = descricao;
    c.idBanco = id;
    return c;
}

} // namespace

// Needs no window or database: bytes or text go in, and a TExtrato comes out or an ErroExtrato is
// thrown. Most cases are tables of data rows, so a new file shape usually means a new row.
class TestLeitores : public QObject {
    Q_OBJECT

private slots:
    // ---------------------------------------------------------------------------------------
    // OFX

    void ofxSgmlEmLatin1ComFolhasAbertas() {
        // The second argument only names the file in the result and in messages, which is why it
        // can differ from the fixture's real name.
        const TExtrato e = TLeitorOfx::ler(fixture(u"bb_sgml_latin1.ofx"_s), u"bb.ofx"_s);
        QCOMPARE(e.arquivo, u"bb.ofx"_s);
        // 1.234,50 becomes 123450 cents and the charge of 50,00 becomes -5000. Whole cents avoid
        // the rounding of floating point.
        QCOMPARE(valores(e), (QList<qint64>{123450, -5000, 1250, 30000}));
        QCOMPARE(linhas(e), (QList<int>{40, 48, 55, 63}));
        // The day the bank wrote, whatever the time and zone after it.
        QCOMPARE(e.lancamentos[0].data, QDate(2025, 7, 14));
        QCOMPARE(e.lancamentos[1].data, QDate(2025, 7, 14));
        QCOMPARE(e.lancamentos[2].data, QDate(2025, 7, 15));
        QCOMPARE(e.lancamentos[0].descricao, u"PIX RECEBIDO - JOÃO DA SILVA 7ps"_s);
        QCOMPARE(e.lancamentos[2].descricao, u"Maria Ávila - Pix 7pt recebido"_s);
        // Prefix, account and the bank's own number are checked separately, which leaves the rest
        // of the identifier's form open.
        QVERIFY2(e.lancamentos[0].idBanco.startsWith(u"ofx:"_s) &&
                     e.lancamentos[0].idBanco.endsWith(u":2025071401"_s),
                 qPrintable(e.lancamentos[0].idBanco));
        QVERIFY(e.lancamentos[0].idBanco.contains(u"98765-4"_s)); // the account qualifies it
        QCOMPARE(e.creditos(), 3);
        QCOMPARE(e.debitos(), 1);
    }

    // libofx's Windows build gives every read's working copy one fixed name in the temporary
    // folder: another read's copy there, still being written by another program, must not
    // disturb ours.
    void ofxComCopiaAlheiaNaPastaTemporaria() {
        // CreateFileW gets the path with backslashes. The name must be exactly the one libofx
        // would use, or the test would block nothing.
        const QString alheia = QDir::toNativeSeparators(QDir::temp().filePath(u"libofxtmpXXXXXX"_s));
#ifdef Q_OS_WIN
        // Held open for writing and shared with nobody, as a read in progress holds it.
        HANDLE h = CreateFileW(reinterpret_cast<const wchar_t *>(alheia.utf16()), GENERIC_WRITE, 0,
                               nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        QVERIFY(h != INVALID_HANDLE_VALUE);
        // Runs on every way out, including a failed check below, which returns early. The handle
        // is closed before the removal because Windows does not delete a file held open without
        // sharing.
        const auto soltar = qScopeGuard([&] {
            CloseHandle(h);
            QFile::remove(alheia);
        });
#else
        // On other systems no foreign copy is made, and the test is a plain reading of the file.
        Q_UNUSED(alheia);
#endif
        const TExtrato e = TLeitorOfx::ler(fixture(u"bb_sgml_latin1.ofx"_s), u"bb.ofx"_s);
        QCOMPARE(valores(e), (QList<qint64>{123450, -5000, 1250, 30000}));
    }

    // The same checks on the XML form: signed cents, accented text, the bank's date, the line and
    // the identifier.
    void ofxXmlEmUtf8() {
        const TExtrato e = TLeitorOfx::ler(fixture(u"nubank_xml_utf8.ofx"_s), u"nubank.ofx"_s);
        QCOMPARE(valores(e), (QList<qint64>{15000, -8990, 8000}));
        QCOMPARE(e.lancamentos[0].descricao, u"Transferência recebida pelo Pix - JOSÉ ÇÁ - 7pu"_s);
        QCOMPARE(e.lancamentos[0].data, QDate(2025, 7, 10));
        QCOMPARE(e.lancamentos[0].linha, 26);
        QVERIFY(e.lancamentos[2].idBanco.endsWith(u":6870a1b2-0003"_s));
    }

    // The header says how the text is written; the reader follows it.
    void ofxCharsetDoCabecalho_data() {
        QTest::addColumn<QByteArray>("conteudo");
        // The three rows hold the same statement in different encodings, so one set of expected
        // descriptions serves them all.
        const QByteArray latin1 = fixture(u"bb_sgml_latin1.ofx"_s);
        QTest::newRow("windows-1252") << latin1;
        QByteArray iso = latin1;
        // Only the header changes. ISO-8859-1 and windows-1252 differ only in the bytes 0x80 to
        // 0x9F, so the accented letters keep their bytes.
        iso.replace("CHARSET:1252", "CHARSET:ISO-8859-1");
        QTest::newRow("ISO-8859-1") << iso;
        // Decoding as Latin-1 and encoding again really changes the bytes of the text, so the
        // header has to change with them on the next line.
        QByteArray utf8 = QString::fromLatin1(latin1).toUtf8();
        utf8.replace("ENCODING:USASCII", "ENCODING:UTF-8").replace("CHARSET:1252", "CHARSET:NONE");
        QTest::newRow("UTF-8") << utf8;
    }

    void ofxCharsetDoCabecalho() {
        QFETCH(QByteArray, conteudo);
        const TExtrato e = TLeitorOfx::ler(conteudo, u"x.ofx"_s);
        // "Ã" here and "Ç" in the next check come out wrong if the text is decoded with the wrong
        // character set.
        QCOMPARE(e.lancamentos[0].descricao, u"PIX RECEBIDO - JOÃO DA SILVA 7ps"_s);
        QCOMPARE(e.lancamentos[1].descricao, u"TARIFA PACOTE DE SERVIÇOS"_s);
    }

    void ofxMalformado_data() {
        QTest::addColumn<QByteArray>("conteudo");
        // 0 stands for a failure of the file as a whole, whose message gives no line.
        QTest::addColumn<int>("linha");
        QTest::addColumn<QString>("trecho");
        // The line is that of the transaction left open, not the end of the file where the gap is
        // noticed.
        QTest::newRow("truncado") << fixture(u"truncado.ofx"_s) << 55
                                  << u"<STMTTRN> não foi fechada: o arquivo termina antes"_s;
        QTest::newRow("fechamento solto")
            << fixture(u"marca_solta.ofx"_s) << 70 << u"</STMTTRN> fecha um elemento"_s;
        QTest::newRow("valor") << fixture(u"valor_invalido.ofx"_s) << 58
                               << u"\"12,50,00\" não é um número"_s;
        // </BANKTRANLIST> closes the transaction too, which is then checked as any other.
        QTest::newRow("transação fechada pela lista, sem data")
            << QByteArray("<OFX>\n<BANKTRANLIST>\n<STMTTRN>\n<TRNAMT>1\n</BANKTRANLIST>\n</OFX>\n")
            << 3 << u"a transação não tem data"_s;
        QTest::newRow("fechamento de agregado solto após folha")
            << ofxSgml({{u"<DTPOSTED>20250714"_s, u"<TRNAMT>1.00</BANKACCTFROM>"_s}}) << 31
            << u"</BANKACCTFROM> fecha um elemento que não está aberto"_s;
        QTest::newRow("sem valor")
            << ofxSgml({{u"<DTPOSTED>20250714"_s, u"<FITID>1"_s}}) << 29 << u"não tem valor"_s;
        QTest::newRow("data") << ofxSgml({{u"<DTPOSTED>2025-07-14"_s, u"<TRNAMT>1.00"_s}}) << 30
                              << u"não é uma data"_s;
        QTest::newRow("marca sem fim")
            << QByteArray("<OFX>\r\n<STMTTRN\r\n<X>") << 2 << u"não termina com \">\""_s;
        QTest::newRow("texto qualquer")
            << QByteArray("isto não é um extrato\n") << 0 << u"não é um extrato OFX"_s;
        // Empty input is refused like any text that is not OFX and does not become a statement
        // with no transactions.
        QTest::newRow("vazio") << QByteArray() << 0 << u"não é um extrato OFX"_s;
        // An <OFX> mark in other bytes, with a statement's tag and nothing of one.
        QTest::newRow("lixo com <OFX>")
            << QByteArray("\x89PNG\r\n<OFX><CCSTMTRS><X>\x01\x02</CCSTMTRS></OFX>") << 0
            << u"não traz extrato de conta (<STMTRS>) nem de cartão (<CCSTMTRS>)"_s;
        // Sound OFX with only the sign-on part is refused too, because there is no account or card
        // statement in it.
        QTest::newRow("sem extrato")
            << QByteArray("OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\n\r\n<OFX>\r\n"
                          "<SIGNONMSGSRSV1>\r\n<SONRS>\r\n<STATUS>\r\n<CODE>0\r\n</STATUS>\r\n"
                          "</SONRS>\r\n</SIGNONMSGSRSV1>\r\n</OFX>\r\n")
            << 0 << u"não traz extrato de conta (<STMTRS>)"_s;
        // Found by fuzzing (libofx also left part of its parse tree behind on it).
        QTest::newRow("texto dentro de <OFX>")
            << QByteArray("OFXHEADE<?<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                          "<?OFX OFXHEADER=\"200\" VERSION=\"211\" SECURITY=\"NONE\" "
                          "OLDFILEUID=\"NONE\" NEWFILEUxID=\"NONE\"?>\n<OFX>\nm l ")
            << 3 << u"<OFX> é seguida de um texto (\"m l\")"_s;
        // Sound tags, but libofx sees no statement around one transaction: no line to give,
        // and the file is still named.
        QTest::newRow("transação fora do extrato")
            << ofxSgml({{u"<TRNTYPE>CREDIT"_s, u"<DTPOSTED>20250714"_s, u"<TRNAMT>5.00"_s,
                         u"<FITID>X"_s}})
                   .replace("<BANKMSGSRSV1>", "<SIGNONMSGSRSV1>\r\n<STMTTRN>\r\n<TRNTYPE>CREDIT"
                                              "\r\n<DTPOSTED>20250714\r\n<TRNAMT>1.00\r\n"
                                              "<FITID>Y\r\n</STMTTRN>\r\n</SIGNONMSGSRSV1>\r\n"
                                              "<BANKMSGSRSV1>")
            << 0 << u"reconheceu 1 das 2 transações"_s;
    }

    void ofxMalformado() {
        QFETCH(QByteArray, conteudo);
        QFETCH(int, linha);
        QFETCH(QString, trecho);
        // The name passed differs from the fixtures' names, so a message can only have got it from
        // this argument.
        const ErroExtrato e = falhaOfx(conteudo, u"extrato_julho.ofx"_s);
        QCOMPARE(e.linha(), linha);
        QVERIFY2(e.mensagem().contains(u"\"extrato_julho.ofx\""_s), qPrintable(e.mensagem()));
        QVERIFY2(e.mensagem().contains(trecho), qPrintable(e.mensagem()));
        if (linha > 0)
            QVERIFY2(e.mensagem().contains(u"linha %1:"_s.arg(linha)), qPrintable(e.mensagem()));
    }

    // Files as real banks write them, off the OFX rules in ways every SGML reader forgives.
    void ofxDoMundoReal_data() {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QList<qint64>>("centavos");
        // The amount as written in the file when it is finer than a cent, and empty when the cents
        // say it all.
        QTest::addColumn<QStringList>("exatos");
        QTest::addColumn<QStringList>("descricoes");
        // Here <PAYEE> holds its text directly and has no fields inside it. The name it carries is
        // put before the memo.
        QTest::newRow("<PAYEE> como folha")
            << u"payee_folha.ofx"_s << QList<qint64>{-8990, 30000} << QStringList{{}, {}}
            << QStringList{u"Pagto conta telefone - VIVO FIXO"_s,
                           u"Ana Paula - PIX RECEBIDO 7pu"_s};
        QTest::newRow("fechamento com o nome do irmão")
            << u"fecha_irmao.ofx"_s << QList<qint64>{123450, -1200} << QStringList{{}, {}}
            << QStringList{u"PIX RECEBIDO 7ps"_s, u"TARIFA"_s};
        // A card statement whose transaction list has no closing tag still gives its three
        // transactions.
        QTest::newRow("cartão com a lista nunca fechada")
            << u"cartao_lista_aberta.ofx"_s << QList<qint64>{-4590, -12000, 30000}
            << QStringList{{}, {}, {}}
            << QStringList{u"PADARIA BOM PAO"_s, u"POSTO IPIRANGA"_s, u"PAGAMENTO RECEBIDO 7pu"_s};
        // 1234.5012 gives 123450 cents and -0.123 gives -12, with the written text kept beside
        // them. The third amount has whole cents and keeps no text.
        QTest::newRow("valores com mais de dois decimais")
            << u"investimento_decimais.ofx"_s << QList<qint64>{123450, -12, 1250}
            << QStringList{u"1234.5012"_s, u"-0.123"_s, QString()}
            << QStringList{u"RENDIMENTO CDB 7ps"_s, u"IOF"_s, u"PIX RECEBIDO 7pt"_s};
        // The header names windows-1252 but the bytes are UTF-8; the descriptions must still come
        // out right.
        QTest::newRow("cabeçalho diz 1252, texto em UTF-8")
            << u"charset_mente.ofx"_s << QList<qint64>{30000, 1250} << QStringList{{}, {}}
            << QStringList{u"CRÉDITO PIX - JOSÉ ÇÁ 7pu"_s, u"Antecipação de recebíveis"_s};
    }

    void ofxDoMundoReal() {
        QFETCH(QString, arquivo);
        QFETCH(QList<qint64>, centavos);
        QFETCH(QStringList, exatos);
        QFETCH(QStringList, descricoes);
        const TExtrato e = TLeitorOfx::ler(fixture(arquivo), arquivo);
        QCOMPARE(valores(e), centavos);
        // Collected into lists so that one comparison covers both the texts and how many there
        // are.
        QStringList lidos, exatosLidos;
        for (const TLancamento &l : e.lancamentos) {
            lidos << l.descricao;
            exatosLidos << l.valorExato;
        }
        QCOMPARE(lidos, descricoes);
        QCOMPARE(exatosLidos, exatos);
    }

    // Without valorExato the text is made from the cents. With it, the written digits are shown in
    // full, so 1234.5678 appears as 1.234,5678 and not as the rounded 1.234,57. The sign stands
    // before "R$".
    void valorExatoNaTela() {
        TLancamento l;
        l.centavos = 123457;
        QCOMPARE(textoValor(l), u"R$ 1.234,57"_s);
        l.valorExato = u"1234.5678"_s;
        QCOMPARE(textoValor(l), u"R$ 1.234,5678"_s);
        l.centavos = -12;
        l.valorExato = u"-0.123"_s;
        QCOMPARE(textoValor(l), u"-R$ 0,123"_s);
    }

    void ofxArquivoQueNaoExiste() {
        // Only lerArquivo opens the file itself, so a missing file can be tried only through it.
        // The message names the file without its folder.
        try {
            TLeitorOfx::lerArquivo(u"/nao/existe/extrato.ofx"_s);
            QFAIL("read a missing file");
        } catch (const ErroExtrato &e) {
            QVERIFY(e.mensagem().contains(u"\"extrato.ofx\""_s));
        }
    }

    // Every transaction keeps an identifier of its own, the same on every reading.
    void ofxIdentificadores() {
        // Two transactions share the bank identifier A and are alike in everything; the other two
        // have none and differ only in their date.
        const QByteArray c = ofxSgml({{u"<DTPOSTED>20250714"_s, u"<TRNAMT>10.00"_s, u"<FITID>A"_s},
                                      {u"<DTPOSTED>20250714"_s, u"<TRNAMT>10.00"_s, u"<FITID>A"_s},
                                      {u"<DTPOSTED>20250715"_s, u"<TRNAMT>5.00"_s},
                                      {u"<DTPOSTED>20250716"_s, u"<TRNAMT>5.00"_s}});
        const TExtrato e = TLeitorOfx::ler(c, u"x.ofx"_s);
        QCOMPARE(e.lancamentos.size(), 4);
        // The repeat gets "#2" added, so that the second of two equal payments is not taken for
        // the first.
        QCOMPARE(e.lancamentos[1].idBanco, e.lancamentos[0].idBanco + u"#2"_s);
        // Without an identifier from the bank one is made as a hash. The date must be part of it,
        // since it is all that sets these two apart.
        QVERIFY(e.lancamentos[2].idBanco.startsWith(u"sha256:"_s));
        QVERIFY(e.lancamentos[2].idBanco != e.lancamentos[3].idBanco);
        // Reading the same bytes again must give the same identifiers; otherwise a second import
        // could not recognise what the first one recorded.
        const TExtrato outra = TLeitorOfx::ler(c, u"x.ofx"_s);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(outra.lancamentos[i].idBanco, e.lancamentos[i].idBanco);
    }

    // Tells the formats apart by content: both the SGML and the XML form are accepted and a CSV is
    // not.
    void pareceOfx() {
        QVERIFY(TLeitorOfx::pareceOfx(fixture(u"bb_sgml_latin1.ofx"_s)));
        QVERIFY(TLeitorOfx::pareceOfx(fixture(u"nubank_xml_utf8.ofx"_s)));
        QVERIFY(!TLeitorOfx::pareceOfx(fixture(u"inter_ponto_virgula.csv"_s)));
    }

    // ---------------------------------------------------------------------------------------
    // CSV

    void csvLayout_data() {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("separador");
        QTest::addColumn<int>("cabecalho");
        // The column names in lower case, without accents and joined by "|". Saved column choices
        // are found by this key, so a change in how it is made loses the choices users already
        // have.
        QTest::addColumn<QString>("chave");
        QTest::newRow("ponto e vírgula, com linhas antes")
            << u"inter_ponto_virgula.csv"_s << u";"_s << 6
            << u"data lancamento|historico|descricao|valor|saldo"_s;
        QTest::newRow("vírgula, crédito e débito")
            << u"itau_credito_debito.csv"_s << u","_s << 1
            << u"data|lancamento|ag./origem|credito (r$)|debito (r$)|saldo (r$)"_s;
        // The byte-order mark must be removed when decoding; left in place, it would become part
        // of the first name and the key would not begin with "data".
        QTest::newRow("marca de ordem de bytes")
            << u"nubank_bom.csv"_s << u","_s << 1 << u"data|valor|identificador|descricao"_s;
    }

    void csvLayout() {
        QFETCH(QString, arquivo);
        QFETCH(QString, separador);
        QFETCH(int, cabecalho);
        QFETCH(QString, chave);
        const TLayoutCsv l =
            TLeitorCsv::examinar(TLeitorCsv::decodificar(fixture(arquivo)), arquivo);
        // separador is a single QChar and is made a QString to compare with the column of the data
        // table.
        QCOMPARE(QString(l.separador), separador);
        QCOMPARE(l.linhaCabecalho, cabecalho);
        QCOMPARE(l.chave, chave);
    }

    void csvTabulacao() {
        // The commas in "Pix, de Ana" and in the amounts must not be taken for the separator,
        // which here is the tab.
        const QString t = u"Data\tDescrição\tValor\n01/07/2025\tPix, de Ana\t10,00\n"
                          "02/07/2025\tTarifa\t-1,50\n"_s;
        const TLayoutCsv l = TLeitorCsv::examinar(t, u"x.csv"_s);
        QCOMPARE(l.separador, QChar(u'\t'));
        const TExtrato e = TLeitorCsv::ler(t, l, colunas(0, 2, -1, -1, 1, -1), u"x.csv"_s);
        QCOMPARE(valores(e), (QList<qint64>{1000, -150}));
        QCOMPARE(e.lancamentos[0].descricao, u"Pix, de Ana"_s);
    }

    void csvValores_data() {
        QTest::addColumn<QString>("texto");
        // The character that marks the decimals. The other one of "." and "," can then only
        // separate thousands.
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<bool>("valido");
        QTest::addColumn<qint64>("centavos");
        QTest::newRow("milhar e vírgula") << u"1.234,56"_s << u","_s << true << qint64(123456);
        QTest::newRow("negativo") << u"-50,00"_s << u","_s << true << qint64(-5000);
        QTest::newRow("ponto decimal") << u"1234.56"_s << u"."_s << true << qint64(123456);
        QTest::newRow("milhar com vírgula") << u"1,234.56"_s << u"."_s << true << qint64(123456);
        QTest::newRow("uma casa") << u"+1.234,5"_s << u","_s << true << qint64(123450);
        QTest::newRow("inteiro") << u"300"_s << u","_s << true << qint64(30000);
        QTest::newRow("reais") << u"R$ 10,00"_s << u","_s << true << qint64(1000);
        QTest::newRow("reais negativo") << u"-R$ 10,00"_s << u","_s << true << qint64(-1000);
        QTest::newRow("sinal longe do R$") << u" - R$ 1,00"_s << u","_s << true << qint64(-100);
        // This row and those with parentheses and a final minus are other ways banks write a
        // debit; all of them must come out negative. A final C leaves the amount positive.
        QTest::newRow("D no fim") << u"50,00 D"_s << u","_s << true << qint64(-5000);
        QTest::newRow("C no fim") << u"50,00 C"_s << u","_s << true << qint64(5000);
        QTest::newRow("parênteses") << u"(50,00)"_s << u","_s << true << qint64(-5000);
        QTest::newRow("menos no fim") << u"50,00-"_s << u","_s << true << qint64(-5000);
        // Digits after the cents are accepted only when they are zeros: 12,3400 is 1234 cents,
        // while 12,345 in the next row is refused and not rounded.
        QTest::newRow("zeros a mais") << u"12,3400"_s << u","_s << true << qint64(1234);
        QTest::newRow("três casas") << u"12,345"_s << u","_s << false << qint64(0);
        // A thousands group must have three digits, so 1.23,45 is an error and is not read as
        // 123,45.
        QTest::newRow("milhar torto") << u"1.23,45"_s << u","_s << false << qint64(0);
        QTest::newRow("duas vírgulas") << u"1,2,3"_s << u","_s << false << qint64(0);
        QTest::newRow("letras") << u"12,5x"_s << u","_s << false << qint64(0);
        // An empty text is not zero; it is refused like any other text without an amount.
        QTest::newRow("vazio") << QString() << u","_s << false << qint64(0);
        // In cents this is about 10 to the 16th, which still fits in a qint64, so the refusal
        // comes from a limit lerValor sets and not from an overflow.
        QTest::newRow("grande demais") << u"99999999999999"_s << u","_s << false << qint64(0);
    }

    void csvValores() {
        QFETCH(QString, texto);
        QFETCH(QString, decimal);
        QFETCH(bool, valido);
        QFETCH(qint64, centavos);
        qint64 v = 0;
        QCOMPARE(TLeitorCsv::lerValor(texto, decimal[0], v), valido);
        // The amount is compared only when the text was accepted, so nothing is asked of v after a
        // refusal.
        if (valido)
            QCOMPARE(v, centavos);
    }

    void csvDatas_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QDate>("data");
        QTest::newRow("dd/MM/yyyy") << u"14/07/2025"_s << QDate(2025, 7, 14);
        QTest::newRow("yyyy-MM-dd") << u"2025-07-14"_s << QDate(2025, 7, 14);
        QTest::newRow("com hora ISO") << u"2025-07-14T10:00:00"_s << QDate(2025, 7, 14);
        // Covers both the space in front and the time after the date; neither may stop the day
        // from being read.
        QTest::newRow("com hora") << u" 14/07/2025 10:30"_s << QDate(2025, 7, 14);
        // A default QDate is the invalid date, and lerData returns that for a text it refuses. A
        // day that does not exist is not moved into March.
        QTest::newRow("dia que não existe") << u"31/02/2025"_s << QDate();
        // Two-digit years are refused and no century is assumed.
        QTest::newRow("ano de dois dígitos") << u"14/07/25"_s << QDate();
        QTest::newRow("texto") << u"Saldo anterior"_s << QDate();
    }

    void csvDatas() {
        QFETCH(QString, texto);
        QFETCH(QDate, data);
        QCOMPARE(TLeitorCsv::lerData(texto), data);
    }

    void csvLeitura_data() {
        QTest::addColumn<QString>("arquivo");
        // Possible because of the metatype declaration near the top.
        QTest::addColumn<TColunasCsv>("cols");
        QTest::addColumn<QList<qint64>>("centavos");
        QTest::addColumn<QList<int>>("linhas");
        QTest::addColumn<QString>("primeira");
        // Only the beginning of the identifier, because what follows "sha256:" is a computed hash.
        QTest::addColumn<QString>("id");
        QTest::newRow("; e vírgula decimal, windows-1252")
            << u"inter_ponto_virgula.csv"_s << colunas(0, 3, -1, -1, 2, -1)
            << QList<qint64>{123450, -5000, 1250, 30000} << QList<int>{7, 8, 9, 10}
            << u"PIX RECEBIDO - JOÃO DA SILVA 7ps"_s << u"sha256:"_s;
        // The balance line has neither credit nor debit: passed over.
        QTest::newRow(", com crédito e débito")
            << u"itau_credito_debito.csv"_s << colunas(0, -1, 3, 4, 1, -1)
            << QList<qint64>{15000, -8990, 8000} << QList<int>{2, 3, 4} << u"PIX TRANSF JOSÉ 7pu"_s
            << u"sha256:"_s;
        // Here column 2 holds the bank's identifier, so it is used after "csv:" and no hash is
        // made.
        QTest::newRow("BOM, datas ISO e identificador do banco")
            << u"nubank_bom.csv"_s << colunas(0, 1, -1, -1, 3, 2)
            << QList<qint64>{15000, -8990, 123450} << QList<int>{2, 3, 4}
            << u"Transferência recebida pelo Pix - JOSÉ ÇÁ - 7pu"_s << u"csv:6870a1b2-0001-4c1e"_s;
    }

    void csvLeitura() {
        QFETCH(QString, arquivo);
        QFETCH(TColunasCsv, cols);
        QFETCH(QList<qint64>, centavos);
        QFETCH(QList<int>, linhas);
        QFETCH(QString, primeira);
        QFETCH(QString, id);
        // The usual order: decodificar turns the bytes into text, examinar finds the separator and
        // the header, and ler reads the rows with that layout and the chosen columns.
        const QString texto = TLeitorCsv::decodificar(fixture(arquivo));
        const TLayoutCsv l = TLeitorCsv::examinar(texto, arquivo);
        const TExtrato e = TLeitorCsv::ler(texto, l, cols, arquivo);
        QCOMPARE(valores(e), centavos);
        // The leading :: is needed because the local QList fetched above has the same name as the
        // helper.
        QCOMPARE(::linhas(e), linhas);
        QCOMPARE(e.lancamentos[0].descricao, primeira);
        QVERIFY2(e.lancamentos[0].idBanco.startsWith(id), qPrintable(e.lancamentos[0].idBanco));
        QCOMPARE(e.lancamentos[0].data.month(), 7);
    }

    // Balance lines carry a date and an amount but are no transactions: left out, counted.
    void csvLinhasDeSaldo() {
        const QString texto = TLeitorCsv::decodificar(fixture(u"bb_saldos.csv"_s));
        const TLayoutCsv l = TLeitorCsv::examinar(texto, u"bb.csv"_s);
        // The suggested columns are checked first and then used for reading, so this also covers a
        // CSV accepted as proposed.
        const TColunasCsv c = TLeitorCsv::sugerir(l);
        QCOMPARE(c, colunas(0, 4, -1, -1, 2, 3));
        const TExtrato e = TLeitorCsv::ler(texto, l, c, u"bb.csv"_s);
        QCOMPARE(valores(e), (QList<qint64>{30000, -1250, 1250}));
        QCOMPARE(e.saldosIgnorados, 3);
        // In any spacing and case; a description that only speaks of a balance stays.
        const TLayoutCsv tres = TLeitorCsv::examinar(u"Data;Desc;Valor\n"_s, u"x.csv"_s);
        // Reads a table with one row, changing only the description, to show that this text alone
        // decides whether the line is a balance. The layout is taken from the header once and used
        // again.
        auto ler = [&tres](const QString &descricao) {
            return TLeitorCsv::ler(u"Data;Desc;Valor\n01/07/2025;%1;10,00\n"_s.arg(descricao), tres,
                                   colunas(0, 2, -1, -1, 1, -1), u"x.csv"_s);
        };
        for (const QString &saldo : {u"SALDO ANTERIOR"_s, u"s a l d o"_s, u"Saldo do dia 14/07"_s})
            QCOMPARE(ler(saldo).saldosIgnorados, 1);
        // "Saldo devedor pago" begins with the same word but is a payment, so it must stay among
        // the transactions.
        QCOMPARE(ler(u"Saldo devedor pago"_s).lancamentos.size(), 1);
    }

    // A title block as wide as the table (account, period, balances, a blank line) stands
    // before the real header; the sign of an amount may stand apart from "R$".
    void csvBlocoDeTituloAntesDoCabecalho() {
        const QString texto = TLeitorCsv::decodificar(fixture(u"bloco_titulo.csv"_s));
        const TLayoutCsv l = TLeitorCsv::examinar(texto, u"b.csv"_s);
        QCOMPARE(l.separador, QChar(u';'));
        QCOMPARE(l.linhaCabecalho, 7);
        QCOMPARE(l.chave, u"data lancamento|historico|valor|saldo"_s);
        const TColunasCsv c = TLeitorCsv::sugerir(l);
        QCOMPARE(c, colunas(0, 2, -1, -1, 1, -1));
        const TExtrato e = TLeitorCsv::ler(texto, l, c, u"b.csv"_s);
        QCOMPARE(valores(e), (QList<qint64>{7500, -100}));
        QCOMPARE(::linhas(e), (QList<int>{8, 9}));
        QCOMPARE(e.lancamentos[0].data, QDate(2021, 1, 1));
        QCOMPARE(e.saldosIgnorados, 1);
        // Up to 5 rows are asked for and 3 come back, the two transactions and the balance line:
        // the sample shows the table as it stands, before anything is left out.
        QCOMPARE(TLeitorCsv::amostra(texto, l, 5).size(), 3);
    }

    // A card bill in dollars and in reais: the reais are suggested.
    void csvValorEmReais() {
        const QString texto = TLeitorCsv::decodificar(fixture(u"cartao_dolar.csv"_s));
        const TLayoutCsv l = TLeitorCsv::examinar(texto, u"c.csv"_s);
        // Column 2 holds dollars and column 3 reais, and both look like amounts.
        QCOMPARE(TLeitorCsv::sugerir(l), colunas(0, 3, -1, -1, 1, -1));
        const TExtrato dolares =
            TLeitorCsv::ler(texto, l, colunas(0, 2, -1, -1, 1, -1), u"c.csv"_s);
        // In the dollar column every amount is zero, and zeros make no transactions. linhasComData
        // still counts the 3 dated rows, which tells a wrongly chosen column from a statement with
        // nothing in it.
        QVERIFY(dolares.lancamentos.isEmpty());
        QCOMPARE(dolares.linhasComData, 3);
    }

    // Each line quoted whole by a spreadsheet: the table inside is read.
    void csvLinhasEntreAspas() {
        // decodificar takes off the outer quotes, so examinar and ler see an ordinary table with
        // ";".
        const QString texto = TLeitorCsv::decodificar(fixture(u"planilha_aspas.csv"_s));
        const TLayoutCsv l = TLeitorCsv::examinar(texto, u"p.csv"_s);
        QCOMPARE(l.separador, QChar(u';'));
        QCOMPARE(l.chave, u"data|descricao|valor"_s);
        const TExtrato e = TLeitorCsv::ler(texto, l, TLeitorCsv::sugerir(l), u"p.csv"_s);
        QCOMPARE(valores(e), (QList<qint64>{30000, -1250, 1250}));
        // Taking off the quotes does not shift the line numbers.
        QCOMPARE(linhas(e), (QList<int>{2, 3, 4}));
        // The quotes that belong to the text survive when the outer ones are removed.
        QCOMPARE(e.lancamentos[0].descricao, u"Pix recebido \"ANA\" 7pu"_s);
        // A table whose fields are quoted one by one is no such file.
        const QString campos = u"\"Data\";\"Desc\";\"Valor\"\n\"01/07/2025\";\"a\";\"1,00\"\n"_s;
        // A file with each field quoted must come back unchanged: its lines also begin and end
        // with a quote, but removing those would break the first and last fields.
        QCOMPARE(TLeitorCsv::decodificar(campos.toUtf8()), campos);
    }

    void csvSugestaoDeColunas() {
        // Goes from file name to suggested columns in one step, with no choice by a user in
        // between.
        auto sugestao = [](const QString &arquivo) {
            return TLeitorCsv::sugerir(
                TLeitorCsv::examinar(TLeitorCsv::decodificar(fixture(arquivo)), arquivo));
        };
        // The identifier column is suggested as well, because transactions keep the bank's own
        // number when there is one.
        QCOMPARE(sugestao(u"nubank_bom.csv"_s), colunas(0, 1, -1, -1, 3, 2));
        QCOMPARE(sugestao(u"itau_credito_debito.csv"_s), colunas(0, -1, 3, 4, 1, -1));
        // "Descrição" says more than "Histórico".
        QCOMPARE(sugestao(u"inter_ponto_virgula.csv"_s), colunas(0, 3, -1, -1, 2, -1));
    }

    void csvMalformado_data() {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<TColunasCsv>("cols");
        QTest::addColumn<int>("linha");
        QTest::addColumn<QString>("trecho");
        QTest::newRow("valor") << fixture(u"inter_valor_invalido.csv"_s)
                               << colunas(0, 3, -1, -1, 2, -1) << 9
                               << u"\"12,5x\" não é um valor"_s;
        QTest::newRow("data") << QByteArray(
                                     "Data;Desc;Valor\n01/07/2025;a;1,00\n32/07/2025;b;2,00\n")
                              << colunas(0, 2, -1, -1, 1, -1) << 3 << u"não é uma data"_s;
        QTest::newRow("aspas") << QByteArray("Data;Desc;Valor\n01/07/2025;a;1,00\n"
                                             "02/07/2025;\"b;2,00\n03/07/2025;c;3,00\n")
                               << colunas(0, 2, -1, -1, 1, -1) << 3 << u"aspas"_s;
        // A short row is an error and its missing amount is not taken as zero.
        QTest::newRow("colunas a menos")
            << QByteArray("Data;Desc;Valor\n01/07/2025;a;1,00\n02/07/2025;b\n")
            << colunas(0, 2, -1, -1, 1, -1) << 3 << u"a linha tem 2 colunas"_s;
        // One row cannot be both money in and money out, and the two amounts are not netted.
        QTest::newRow("crédito e débito juntos")
            << QByteArray("Data;Desc;Entrada;Saída\n01/07/2025;a;1,00;2,00\n")
            << colunas(0, -1, 2, 3, 1, -1) << 2 << u"crédito e débito"_s;
        // No header can be found, so this fails in examinar, before a row is read, and there is no
        // line to give.
        QTest::newRow("sem tabela") << QByteArray("apenas um texto\nsem colunas\n")
                                    << colunas(0, 2, -1, -1, 1, -1) << 0 << u"não há uma tabela"_s;
    }

    void csvMalformado() {
        QFETCH(QByteArray, conteudo);
        QFETCH(TColunasCsv, cols);
        QFETCH(int, linha);
        QFETCH(QString, trecho);
        // The three steps share one try because the failure can come from finding the table as
        // well as from reading a row.
        try {
            const QString texto = TLeitorCsv::decodificar(conteudo);
            TLeitorCsv::ler(texto, TLeitorCsv::examinar(texto, u"banco.csv"_s), cols,
                            u"banco.csv"_s);
            // Reached only when nothing was thrown; without it a broken file read in silence would
            // pass the test.
            QFAIL("a broken file was read");
        } catch (const ErroExtrato &e) {
            QCOMPARE(e.linha(), linha);
            QVERIFY2(e.mensagem().contains(u"\"banco.csv\""_s), qPrintable(e.mensagem()));
            QVERIFY2(e.mensagem().contains(trecho), qPrintable(e.mensagem()));
        }
    }

    // Two payments alike make two lines alike: each keeps an identifier of its own.
    void csvLinhasIguais() {
        // The two rows are equal in every column, so a hash of their contents alone cannot tell
        // them apart.
        const QString t =
            u"Data;Desc;Valor\n01/07/2025;Pix Ana;10,00\n01/07/2025;Pix Ana;10,00\n"_s;
        const TLayoutCsv l = TLeitorCsv::examinar(t, u"x.csv"_s);
        const TExtrato e = TLeitorCsv::ler(t, l, colunas(0, 2, -1, -1, 1, -1), u"x.csv"_s);
        QCOMPARE(e.lancamentos.size(), 2);
        // The repeat is numbered by its place in the file, which gives the same "#2" on the next
        // reading, as the last check shows. Two equal payments are thus recorded separately and
        // still recognised later.
        QCOMPARE(e.lancamentos[1].idBanco, e.lancamentos[0].idBanco + u"#2"_s);
        QCOMPARE(
            TLeitorCsv::ler(t, l, colunas(0, 2, -1, -1, 1, -1), u"x.csv"_s).lancamentos[1].idBanco,
            e.lancamentos[1].idBanco);
    }

    void colunasSalvas() {
        PastaDeDados pasta;
        const QString texto = TLeitorCsv::decodificar(fixture(u"nubank_bom.csv"_s));
        const TLayoutCsv l = TLeitorCsv::examinar(texto, u"n.csv"_s);
        // Nothing has been saved yet, and buscar answers with an empty optional.
        QVERIFY(!TColunasSalvas::buscar(l));
        const TColunasCsv c = colunas(0, 1, -1, -1, 3, 2);
        TColunasSalvas::salvar(l, c);
        QCOMPARE(TColunasSalvas::buscar(l), std::optional<TColunasCsv>(c));

        // Another layout is another question; a choice that no longer fits is not used.
        TLayoutCsv outro = l;
        // Only the key differs, and that is enough for the saved choice not to be found.
        outro.chave = u"data|valor"_s;
        QVERIFY(!TColunasSalvas::buscar(outro));
        TLayoutCsv estreito = l;
        // The key stays the same but only columns 0 and 1 are left, while the saved choice names 3
        // for the description and 2 for the identifier. Using it would read past the end of the
        // row.
        estreito.colunas = {u"Data"_s, u"Valor"_s};
        QVERIFY(!TColunasSalvas::buscar(estreito));

        // A damaged file counts as empty, and the next choice writes a sound one.
        {
            // The inner block closes the file, so the broken text is on disk before buscar reads
            // it.
            QFile f(TColunasSalvas::caminho());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("{ quebrado");
        }
        QVERIFY(!TColunasSalvas::buscar(l));
        // Saving must also work over the damaged file and replace its contents; otherwise the
        // columns would be asked for at every import from then on.
        TColunasSalvas::salvar(l, c);
        QCOMPARE(TColunasSalvas::buscar(l), std::optional<TColunasCsv>(c));
    }
};

// Runs on a QCoreApplication only, so the readers have to work without widgets or a display.
QTEST_GUILESS_MAIN(TestLeitores)
#include "tst_leitores.moc"
