// The rules of sending and exporting invoices, without windows: the wa.me and mailto: links
// character by character, the cut of a text too long for a link, the overdue reminder, and the
// spreadsheets read back as a spreadsheet reads them.
#include "csvleitor.h"
#include "invoices/EnvioFatura.h"
#include "invoices/ExportarFaturas.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The text a link carries, decoded.
QString textoDoLink(const QString &link, const QString &parametro) {
    // Takes the first "name=" in the link. An "=" inside the encoded subject is written %3D, so
    // typed text cannot be mistaken for the parameter.
    const qsizetype i = link.indexOf(parametro + u'=');
    if (i < 0)
        return {};
    QString resto = link.mid(i + parametro.size() + 1);
    // Cuts at the next raw "&" before decoding. An "&" belonging to the text is still %26 here;
    // decoding first would end the text too early.
    resto.truncate(resto.indexOf(u'&') < 0 ? resto.size() : resto.indexOf(u'&'));
    // A percent-encoded link is plain ASCII, so toLatin1 loses nothing; the accents come back when
    // the bytes are decoded as UTF-8.
    return QUrl::fromPercentEncoding(resto.toLatin1());
}

// Three rows shared by the CSV and XLSX tests: one full of characters that need care, one with a
// tiny amount and several unset fields, one nearly empty. The expected cells below are written out
// by hand, so a change here must be carried over to them.
QList<TLinhaExportada> exemplo() {
    TLinhaExportada a;
    a.id = 12;
    a.identificador = u"7sk"_s;
    a.emissao = QDate(2026, 3, 9);
    a.valor = 1234.5;
    a.status = 0;
    // The semicolon and the quotes both force quoting in CSV, where this becomes "Ana; Filha
    // ""Júnior""".
    a.cliente = u"Ana; Filha \"Júnior\""_s;
    a.email = u"ana@exemplo.com"_s;
    a.telefone = u"+55 11 98765-4321"_s;
    // Starts like a formula and holds a line break: the CSV must disarm the first and quote the
    // second, while the workbook keeps the text as it is.
    a.descricao = u"=HYPERLINK(\"http://x\")\nsegunda linha"_s;
    a.vencimento = QDate(2026, 4, 1);
    TLinhaExportada b;
    b.id = 3;
    b.identificador = u"@pedido"_s;
    b.emissao = QDate(2025, 12, 31);
    b.valor = 0.005; // rounds up to a cent, as the payload does
    b.status = 3;
    b.cliente = u"Bia"_s;
    TLinhaExportada c;
    c.id = 1;
    c.status = QVariant(); // an empty status, no amount, no dates
    return {a, b, c};
}

} // namespace

class TestEnvioFatura : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void telefoneWhatsapp_data() {
        QTest::addColumn<QString>("telefone");
        QTest::addColumn<QString>("esperado");
        // Eleven digits are area code plus mobile number, so 55 goes in front: 11987654321 becomes
        // 5511987654321.
        QTest::newRow("celular em forma bonita") << u"(11) 98765-4321"_s << u"5511987654321"_s;
        QTest::newRow("só algarismos") << u"11987654321"_s << u"5511987654321"_s;
        QTest::newRow("com +55") << u"+55 (11) 98765-4321"_s << u"5511987654321"_s;
        // With 13 digits, or 12 for a landline, a leading 55 is already the country code and is
        // not added again.
        QTest::newRow("já com 55, 13") << u"5511987654321"_s << u"5511987654321"_s;
        QTest::newRow("já com 55, 12") << u"551133334444"_s << u"551133334444"_s;
        // Here 55 is an area code: only eleven digits are left after cleaning, so the country code
        // is still added and the result starts with 5555.
        QTest::newRow("DDD 55 sem país") << u"(55) 98765-4321"_s << u"5555987654321"_s;
        QTest::newRow("fixo") << u"(11) 3333-4444"_s << u"551133334444"_s;
        // The long-distance zero is dropped before counting: 011987654321 has twelve digits, and
        // eleven without it.
        QTest::newRow("zero de longa distância") << u"011 98765-4321"_s << u"5511987654321"_s;
        QTest::newRow("00 internacional") << u"0055 11 98765-4321"_s << u"5511987654321"_s;
        // Also eleven digits, but the plus sign marks a country code, so the number is kept
        // without 55.
        QTest::newRow("outro país") << u"+1 (212) 555-0100"_s << u"12125550100"_s;
        QTest::newRow("sem DDD") << u"98765-4321"_s << QString();
        // A mobile number has a 9 after the area code; in 11887654321 that digit is 8, so the
        // number is refused rather than guessed at.
        QTest::newRow("11 algarismos sem o 9") << u"11 88765-4321"_s << QString();
        QTest::newRow("algarismos a mais") << u"(11) 98765-43210"_s << QString();
        QTest::newRow("vazio") << QString() << QString();
        QTest::newRow("sem algarismos") << u"não tem"_s << QString();
        // These are the digits of 11987654321 in Arabic-Indic script. QChar::isDigit accepts such
        // characters, so a cleaning step built on it alone would let them through.
        QTest::newRow("algarismos de outra escrita") << u"١١٩٨٧٦٥٤٣٢١"_s << QString();
    }
    void telefoneWhatsapp() {
        QFETCH(QString, telefone);
        QFETCH(QString, esperado);
        QCOMPARE(TEnvioFatura::TelefoneWhatsapp(telefone), esperado);
    }

    void linkWhatsappExato() {
        const QString texto = u"Olá, Ana!\r\nR$ 12,50 & 100% #1 `x` ~a_b.c-d\r\n"_s;
        // CRLF shrinks to a single %0A and the final line break disappears. Letters, digits and ~
        // _ . - stay as they are, and "á" becomes its two UTF-8 bytes, %C3%A1.
        const QString codificado =
            u"Ol%C3%A1%2C%20Ana%21%0AR%24%2012%2C50%20%26%20100%25%20%231%20%60x%60%20~a_b.c-d"_s;
        QCOMPARE(TEnvioFatura::LinkWhatsapp(u"(11) 98765-4321"_s, texto),
                 u"https://wa.me/5511987654321?text="_s + codificado);
        // Without a usable number the person picks the contact.
        QCOMPARE(TEnvioFatura::LinkWhatsapp(u"98765-4321"_s, texto),
                 u"https://wa.me/?text="_s + codificado);
        // The opener gets the address as encoded here, not decoded or encoded again.
        const QString link = TEnvioFatura::LinkWhatsapp(u"(11) 98765-4321"_s, texto);
        QCOMPARE(QUrl::fromEncoded(link.toLatin1(), QUrl::StrictMode).toString(QUrl::FullyEncoded),
                 link);
    }

    void linkEmail_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("endereco");
        // Outer spaces are trimmed, and the plus sign, valid in an address, is kept unencoded.
        QTest::newRow("comum") << u" ana.souza+loja@exemplo.com.br "_s
                               << u"ana.souza+loja@exemplo.com.br"_s;
        // Anything that could add a recipient or a header leaves the address out.
        QTest::newRow("cópia oculta") << u"ana@x.com?bcc=eu@y.com"_s << QString();
        QTest::newRow("outro campo") << u"ana@x.com&body=outra"_s << QString();
        QTest::newRow("dois endereços") << u"ana@x.com, bia@y.com"_s << QString();
        QTest::newRow("com nome") << u"Ana <ana@x.com>"_s << QString();
        // Refused although %40 stands for "@": a mail program would decode it, so the address
        // checked would not be the address used.
        QTest::newRow("codificado") << u"ana%40x.com"_s << QString();
        QTest::newRow("sem domínio") << u"ana@x"_s << QString();
        QTest::newRow("vazio") << QString() << QString();
    }
    void linkEmail() {
        QFETCH(QString, email);
        QFETCH(QString, endereco);
        QCOMPARE(TEnvioFatura::EmailSeguro(email), endereco);
        // Subject and body are the same for each row; only the address varies. A refused one
        // leaves "mailto:?subject=...", so the person fills in the recipient. Line breaks become
        // %0D%0A here, unlike the single %0A of WhatsApp, and the last one is dropped.
        QCOMPARE(
            TEnvioFatura::LinkEmail(email, u"Fatura 7ps: R$ 12,50"_s,
                                    u"### FATURA ###\nVALOR......: R$ 12,50\n"_s),
            u"mailto:"_s + endereco +
                u"?subject=Fatura%207ps%3A%20R%24%2012%2C50"
                u"&body=%23%23%23%20FATURA%20%23%23%23%0D%0AVALOR......%3A%20R%24%2012%2C50"_s);
    }

    void textoLongoCortadoNumaLinha() {
        QStringList linhas;
        // The number is padded to three digits, so the lines all have the same length and the room
        // left in the link can be worked out exactly.
        for (int i = 1; i <= 400; ++i)
            linhas << u"Linha número %1 com acentuação"_s.arg(i, 3, 10, QChar(u'0'));
        const QString texto = linhas.join(u"\r\n"_s);
        for (const QString &link : {TEnvioFatura::LinkWhatsapp(u"11987654321"_s, texto),
                                    TEnvioFatura::LinkEmail(u"a@b.com"_s, u"Assunto"_s, texto)}) {
            QVERIFY2(link.size() <= TEnvioFatura::kLimiteLink,
                     qPrintable(QString::number(link.size())));
            const bool email = link.startsWith(u"mailto:"_s);
            QString lido = textoDoLink(link, email ? u"body"_s : u"text"_s);
            // The break to split on differs by link: CRLF in a mail body, LF in a WhatsApp text.
            const QStringList partes = lido.split(email ? u"\r\n"_s : u"\n"_s);
            QCOMPARE(partes.constLast(), TEnvioFatura::kContinua);
            // Whole lines from the start, as many as fit.
            QVERIFY(partes.size() > 10);
            // The parts before the closing mark must equal the first original lines, so no line is
            // shortened or skipped.
            QCOMPARE(partes.mid(0, partes.size() - 1), linhas.mid(0, partes.size() - 1));
            // One line takes 31 characters, 54 once its four spaces and three accented letters are
            // encoded, plus at most 6 for its break: 60. With less than that to spare, no further
            // line would have fitted.
            QVERIFY(link.size() + 60 > TEnvioFatura::kLimiteLink);
        }
        // A text that fits is not touched.
        QCOMPARE(textoDoLink(TEnvioFatura::LinkWhatsapp({}, u"a\r\n\r\nb"_s), u"text"_s),
                 u"a\n\nb"_s);

        // One line longer than any link: its beginning, never half a character.
        const QString longa = QStringLiteral("😀").repeated(1000);
        const QString link = TEnvioFatura::LinkWhatsapp({}, longa);
        QVERIFY(link.size() <= TEnvioFatura::kLimiteLink);
        const QString lido = textoDoLink(link, u"text"_s);
        QVERIFY(lido.endsWith(u"\n(continua)"_s));
        // Removes the line break and the ten characters of "(continua)", eleven in all, leaving
        // just the part of the text that was sent.
        const QString inicio = lido.chopped(11);
        QVERIFY(!inicio.isEmpty());
        QVERIFY(longa.startsWith(inicio));
        // An odd length would mean that the cut fell between the two halves of an emoji.
        QCOMPARE(inicio.size() % 2, 0);
    }

    void vencida_data() {
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<QDate>("vencimento");
        QTest::addColumn<bool>("esperado");
        // The same date is written out again in vencida(); the two must change together, or the
        // rows near the limit test something else.
        const QDate hoje(2026, 5, 10);
        QTest::newRow("pendente, venceu ontem") << QVariant(0) << hoje.addDays(-1) << true;
        // An invoice can still be paid on its due date, so it is overdue only from the next day.
        QTest::newRow("pendente, vence hoje") << QVariant(0) << hoje << false;
        QTest::newRow("pendente, sem data") << QVariant(0) << QDate() << false;
        // Status 2 is enough by itself, even with a due date still five days ahead.
        QTest::newRow("marcada vencida") << QVariant(2) << hoje.addDays(5) << true;
        QTest::newRow("paga, venceu") << QVariant(1) << hoje.addDays(-9) << false;
        QTest::newRow("cancelada, venceu") << QVariant(3) << hoje.addDays(-9) << false;
        // A null QVariant turns into 0, the pending status, if converted directly, so it has to be
        // told apart before the date is looked at.
        QTest::newRow("sem status") << QVariant() << hoje.addDays(-9) << false;
    }
    void vencida() {
        QFETCH(QVariant, status);
        QFETCH(QDate, vencimento);
        QFETCH(bool, esperado);
        QCOMPARE(TEnvioFatura::Vencida(status, vencimento, QDate(2026, 5, 10)), esperado);
    }

    void textoLembrete() {
        // Filled by position: client, identifier, description, amount, due date, payload and
        // receiver. The CRLF in the description must come out as one space, since the text quotes
        // it in the middle of a sentence.
        TEnvioFatura::DadosLembrete d{u"Maria Souza"_s,       u"7ps"_s,
                                      u"Aula de\r\nviolão"_s, u"R$ 12,50"_s,
                                      QDate(2025, 7, 15),     u"000201PAYLOAD6304ABCD"_s,
                                      u"Loja do João"_s};
        QCOMPARE(TEnvioFatura::TextoLembrete(d),
                 u"Olá, Maria Souza! Tudo bem?\n\n"
                 u"Passando para lembrar que a fatura 7ps (Aula de violão), no valor de R$ 12,50, "
                 u"venceu em 15/07/2025 e ainda não consta como paga.\n\n"
                 u"Para pagar, é só copiar o código Pix abaixo e colar no aplicativo do seu banco, "
                 u"na opção Pix Copia e Cola:\n\n"
                 u"000201PAYLOAD6304ABCD\n\n"
                 u"Se você já fez o pagamento, por favor desconsidere esta mensagem. Obrigado!\n"
                 u"Loja do João\n"_s);
        // Without name, description, date or receiver, still whole sentences.
        const QString curto = TEnvioFatura::TextoLembrete(
            {QString(), u"7ps"_s, u"  "_s, u"R$ 1,00"_s, QDate(), u"000201X"_s, QString()});
        QVERIFY(curto.startsWith(u"Olá! Tudo bem?\n"_s));
        // A description of spaces only counts as missing, so no empty parentheses appear, and
        // without a date "venceu em" gives way to "está vencida".
        QVERIFY(curto.contains(u"a fatura 7ps, no valor de R$ 1,00, está vencida e"_s));
        QVERIFY(curto.endsWith(u"Obrigado!\n"_s));
        // The code stands alone on its line, so it can be copied without neighbouring text.
        QVERIFY(curto.contains(u"\n000201X\n"_s));
    }

    void campoCsv_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("campo");
        QTest::newRow("comum") << u"Maria Souza"_s << u"Maria Souza"_s;
        QTest::newRow("vazio") << QString() << QString();
        // Spreadsheets may run a cell that begins with =, +, -, @ or a tab as a formula; the
        // apostrophe in front makes it plain text.
        QTest::newRow("fórmula") << u"=1+1"_s << u"'=1+1"_s;
        QTest::newRow("mais") << u"+55 11 98765-4321"_s << u"'+55 11 98765-4321"_s;
        QTest::newRow("menos") << u"-2"_s << u"'-2"_s;
        QTest::newRow("arroba") << u"@SOMA(A1)"_s << u"'@SOMA(A1)"_s;
        QTest::newRow("tab") << u"\t=1"_s << u"'\t=1"_s;
        // The semicolon separates the columns, so a field holding one has to be quoted.
        QTest::newRow("ponto e vírgula") << u"a;b"_s << u"\"a;b\""_s;
        QTest::newRow("aspas") << u"diz \"oi\""_s << u"\"diz \"\"oi\"\"\""_s;
        QTest::newRow("quebra") << u"um\ndois"_s << u"\"um\ndois\""_s;
        // The apostrophe goes in first and the quotes around it. The other way round, a reader
        // would strip the quotes and find the formula at the start of the cell.
        QTest::newRow("fórmula com ;") << u"=A1;B1"_s << u"\"'=A1;B1\""_s;
        // Only the first character decides; a minus further on cannot start a formula.
        QTest::newRow("menos no meio") << u"a-b"_s << u"a-b"_s;
    }
    void campoCsv() {
        QFETCH(QString, texto);
        QFETCH(QString, campo);
        QCOMPARE(TExportarFaturas::CampoCsv(texto), campo);
    }

    void csvLidoDeVolta() {
        const QString csv = TExportarFaturas::Csv(exemplo());
        // The byte order mark lets a spreadsheet recognise the file as UTF-8 and show the accents
        // properly.
        QVERIFY(csv.startsWith(QChar(0xFEFF)));
        QVERIFY(csv.endsWith(u"\r\n"_s));
        const QList<QStringList> linhas = lerCsv(csv);
        // One title row and three invoices: the line break inside the first description must not
        // count as a new row.
        QCOMPARE(linhas.size(), 4);
        QCOMPARE(linhas[0], TExportarFaturas::Titulos());
        QCOMPARE(linhas[0], (QStringList{u"ID"_s, u"Identificador"_s, u"Emissão"_s, u"Valor"_s,
                                         u"Status"_s, u"Cliente"_s, u"Email"_s, u"Telefone"_s,
                                         u"Descrição"_s, u"Vencimento"_s}));
        QCOMPARE(
            linhas[1],
            (QStringList{u"12"_s, u"7sk"_s, u"09/03/2026"_s, u"1234,50"_s, u"pendente"_s,
                         u"Ana; Filha \"Júnior\""_s, u"ana@exemplo.com"_s, u"'+55 11 98765-4321"_s,
                         u"'=HYPERLINK(\"http://x\")\nsegunda linha"_s, u"01/04/2026"_s}));
        // 0.005 comes out as 0,01, and the fields never set are empty cells, so the row still has
        // its ten columns.
        QCOMPARE(linhas[2],
                 (QStringList{u"3"_s, u"'@pedido"_s, u"31/12/2025"_s, u"0,01"_s, u"cancelado"_s,
                              u"Bia"_s, QString(), QString(), QString(), QString()}));
        // A missing amount stays empty instead of becoming 0,00, and a missing status reads
        // "desconhecido", not "pendente".
        QCOMPARE(linhas[3], (QStringList{u"1"_s, QString(), QString(), QString(), u"desconhecido"_s,
                                         QString(), QString(), QString(), QString(), QString()}));
        // The amounts read as numbers in a Brazilian spreadsheet.
        bool ok = false;
        QCOMPARE(QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(linhas[1][3], &ok), 1234.5);
        QVERIFY(ok);
        // Amounts do not get the apostrophe that CampoCsv puts before a minus sign, since it would
        // turn the number into text.
        QCOMPARE(TExportarFaturas::ValorCsv(-3), u"-3,00"_s);
        // No thousands separator is written, even for a million.
        QCOMPARE(TExportarFaturas::ValorCsv(1e6), u"1000000,00"_s);
    }

    void gravarCsv() {
        QTemporaryDir pasta;
        const QString caminho = pasta.filePath(u"faturas.csv"_s);
        TExportarFaturas::GravarCsv(exemplo(), caminho);
        QFile f(caminho);
        // Opened without text mode, so the line ends are compared as they are on disk.
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // fromUtf8 reads the BOM as a mark, not as text.
        QCOMPARE(QString::fromUtf8(bytes), TExportarFaturas::Csv(exemplo()).mid(1));

        // A folder that is not there: a clear message, no file.
        const QString longe = pasta.filePath(u"nao/existe/faturas.csv"_s);
        try {
            TExportarFaturas::GravarCsv(exemplo(), longe);
            // QFAIL records the failure and leaves the function, so it does not end up in the
            // catch below.
            QFAIL("gravou onde não podia");
        } catch (const ExportacaoError &e) {
            QVERIFY(
                QString::fromUtf8(e.what()).startsWith(u"Não foi possível gravar a planilha"_s));
        }
        QVERIFY(!QFile::exists(longe));
    }

    void xlsxLidoDeVolta() {
        if (!TExportarFaturas::XlsxDisponivel())
            QSKIP("built without libxlsxwriter: CSV only");
        QTemporaryDir pasta;
        const QString caminho = pasta.filePath(u"faturas.xlsx"_s);
        // An old file already sits at the destination, so the export has to replace it and not
        // merely create a new one. Hidden files are listed too, which would reveal a leftover with
        // a dot in front of its name.
        QFile antigo(caminho);
        QVERIFY(antigo.open(QIODevice::WriteOnly));
        antigo.write("antigo");
        antigo.close();
        TExportarFaturas::GravarXlsx(exemplo(), caminho);
        // Only the workbook is left in the folder: the partial file took its place.
        QCOMPARE(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"faturas.xlsx"_s});

        // Cells are looked up by their address: row 1 holds the titles and rows 2 to 4 the three
        // invoices.
        const QMap<QString, CelulaXlsx> c = lerXlsx(caminho);
        QVERIFY2(!c.isEmpty(), "unzip could not read the workbook");
        const QStringList colunas{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s,
                                  u"F"_s, u"G"_s, u"H"_s, u"I"_s, u"J"_s};
        for (int i = 0; i < colunas.size(); ++i)
            QCOMPARE(c.value(colunas[i] + u'1').valor, TExportarFaturas::Titulos().at(i));
        // Numbers as numbers, dates as day numbers of the spreadsheet's calendar.
        QCOMPARE(c.value(u"A2"_s).valor, u"12"_s);
        QVERIFY(!c.value(u"A2"_s).texto);
        QCOMPARE(c.value(u"D2"_s).valor.toDouble(), 1234.5);
        QVERIFY(!c.value(u"D2"_s).texto);
        // The cell itself holds the rounded cent; a display format alone would leave 0.005
        // underneath.
        QCOMPARE(c.value(u"D3"_s).valor.toDouble(), 0.01);
        // Day zero of the spreadsheet calendar for modern dates. Counting from it, 9 March 2026 is
        // day 46090 and 1 April 2026 is day 46113.
        const QDate zero(1899, 12, 30);
        QCOMPARE(c.value(u"C2"_s).valor.toLongLong(), zero.daysTo(QDate(2026, 3, 9)));
        QCOMPARE(c.value(u"J2"_s).valor.toLongLong(), zero.daysTo(QDate(2026, 4, 1)));
        // Without a date style the cell would show the bare day number.
        QVERIFY(!c.value(u"C2"_s).estilo.isEmpty());
        // Texts exactly as typed, never formulas.
        QCOMPARE(c.value(u"F2"_s).valor, u"Ana; Filha \"Júnior\""_s);
        // No apostrophe here, unlike in the CSV: the cell is stored as text, so the equals sign
        // has no effect.
        QCOMPARE(c.value(u"I2"_s).valor, u"=HYPERLINK(\"http://x\")\nsegunda linha"_s);
        QVERIFY(c.value(u"I2"_s).texto);
        QCOMPARE(c.value(u"B3"_s).valor, u"@pedido"_s);
        QCOMPARE(c.value(u"E4"_s).valor, u"desconhecido"_s);
        // The third invoice has no amount, so its cell is absent and does not count as zero in a
        // sum.
        QVERIFY(!c.contains(u"D4"_s));
        for (const CelulaXlsx &cel : c)
            QVERIFY(!cel.formula);
    }
};

QTEST_GUILESS_MAIN(TestEnvioFatura)
#include "tst_enviofatura.moc"
