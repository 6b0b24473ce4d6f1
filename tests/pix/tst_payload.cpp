/*
 * Pins the exact text TPayload produces for PIX codes: length prefixes, checksum, amounts,
 * time-based identifiers, whole payloads, key recognition and the CPF and CNPJ check digits. Most
 * tests pair a table of inputs with a short function that compares one row at a time. The small
 * static helpers are pinned by literal values first, and the payload test then relies on the
 * checksum helper to complete its expected text. The default locale and the time zone are
 * process-wide state, set once before the tests; the locale is restored after each row.
 */
#include "pix/classPayload.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;

// Qt Test runs the private slots in declaration order and feeds each test from the slot of the
// same name ending in _data. One TPayload object serves all the tests, so a call that left state
// behind could show up in a later row.
class TestPayload : public QObject {
    Q_OBJECT

    TPayload payload;

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        // The identifiers count local wall-clock time; the expected ones are in UTC.
        qputenv("TZ", "UTC");
    }
    // Runs after every data row, even one whose comparison failed and returned early. Without it,
    // the locale set by formatMoedaEmOutrosIdiomas would leak into the tests that follow.
    void cleanup() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void formatarTamanho_data();
    void formatarTamanho();
    void calcularCRC16_data();
    void calcularCRC16();
    void formatMoeda_data();
    void formatMoeda();
    void formatMoedaEmOutrosIdiomas_data();
    void formatMoedaEmOutrosIdiomas();
    void gerarCodigoUnico_data();
    void gerarCodigoUnico();
    void gerarCodigoUnicoRelogio();
    void gerarPayload_data();
    void gerarPayload();
    void gerarPayloadComCodigoUnico();
    void tiposChave();
    void minusculasAscii();
    void chaves_data();
    void chaves();
    void validarCPF_data();
    void validarCPF();
    void validarCNPJ_data();
    void validarCNPJ();
};

// The length is padded to at least two digits and is not capped: 7 gives "07", while 100 and 1000
// keep their extra digits. A caller needing a strict two-digit field must limit the text itself.
void TestPayload::formatarTamanho_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("vazio") << QString() << u"00"_s;
    QTest::newRow("7") << u"1234567"_s << u"07"_s;
    QTest::newRow("99") << QString(99, u'x') << u"99"_s;
    QTest::newRow("100") << QString(100, u'x') << u"100"_s;
    QTest::newRow("1000") << QString(1000, u'x') << u"1000"_s;
    // Lengths are UTF-16 code units: a character outside the BMP counts twice.
    QTest::newRow("surrogate") << u"\U0001F600"_s << u"02"_s;
}

void TestPayload::formatarTamanho() {
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    QCOMPARE(TPayload::FormatarTamanho(texto), esperado);
}

// "123456789" giving 29B1 is the usual check for the CRC-16 variant with polynomial 0x1021 and
// initial value 0xFFFF. The empty text returns that initial value untouched. HM and GL exist
// because their checksums are small: without padding to four digits they would print as 3 and 1C.
void TestPayload::calcularCRC16_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("check value") << u"123456789"_s << u"29B1"_s;
    QTest::newRow("vazio") << QString() << u"FFFF"_s;
    QTest::newRow("zeros a esquerda 0003") << u"HM"_s << u"0003"_s;
    QTest::newRow("zeros a esquerda 001C") << u"GL"_s << u"001C"_s;
    QTest::newRow("A") << u"A"_s << u"B915"_s;
    // Above U+00FF only the low byte counts: U+0141 weighs as 0x41 ("A").
    QTest::newRow("acima de U+00FF") << u"\u0141"_s << u"B915"_s;
    // The expected value comes from the function itself, so this row proves equality, not a known
    // checksum. U+00C1 and U+01C1 share the low byte C1; encoding the text as UTF-8 would give
    // them different bytes and break the match.
    QTest::newRow("Latin-1 como um byte") << u"\u00C1"_s << TPayload::CalcularCRC16(u"\u01C1"_s);
    // A published static payload of the central bank's manual, checksum included.
    QTest::newRow("payload publicado")
        << u"00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-42665544000052040000530398658"
           u"02BR5913Fulano de Tal6008BRASILIA62070503***6304"_s
        << u"1D3D"_s;
}

void TestPayload::calcularCRC16() {
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    QCOMPARE(TPayload::CalcularCRC16(texto), esperado);
}

// Input follows Brazilian notation and output uses a decimal point with two places. Text that is
// not one plain finite number gives "0.00" instead of an error, so callers can't tell a typing
// mistake from a real zero by the result.
void TestPayload::formatMoeda_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("virgula decimal") << u"10,5"_s << u"10.50"_s;
    QTest::newRow("milhar e decimal") << u"1.234,56"_s << u"1234.56"_s;
    // A dot is dropped wherever it stands, even where it looks like a decimal point: "12.50"
    // becomes 1250, then "1250.00".
    QTest::newRow("ponto e milhar") << u"12.50"_s << u"1250.00"_s;
    QTest::newRow("milhoes") << u"1.000.000"_s << u"1000000.00"_s;
    QTest::newRow("negativo") << u"-3"_s << u"-3.00"_s;
    QTest::newRow("inteiro") << u"42"_s << u"42.00"_s;
    QTest::newRow("espacos em volta") << u" 7,1 "_s << u"7.10"_s;
    QTest::newRow("vazio") << QString() << u"0.00"_s;
    QTest::newRow("zero") << u"0"_s << u"0.00"_s;
    QTest::newRow("zero com decimais") << u"0,00"_s << u"0.00"_s;
    QTest::newRow("texto") << u"abc"_s << u"0.00"_s;
    QTest::newRow("moeda escrita") << u"R$ 10,00"_s << u"0.00"_s;
    QTest::newRow("duas virgulas") << u"1,2,3"_s << u"0.00"_s;
    QTest::newRow("infinito") << u"inf"_s << u"0.00"_s;
    QTest::newRow("nan") << u"nan"_s << u"0.00"_s;
    QTest::newRow("arredonda para baixo") << u"2,344"_s << u"2.34"_s;
    QTest::newRow("arredonda para cima") << u"2,346"_s << u"2.35"_s;
    // Halves round away from zero on the amount as typed, not on its binary approximation.
    QTest::newRow("meio centavo 1,005") << u"1,005"_s << u"1.01"_s;
    // As a double, 2.675 lies slightly below the half, so rounding the binary value would give
    // 2.67. The decimal digits have to be rounded instead.
    QTest::newRow("meio centavo 2,675") << u"2,675"_s << u"2.68"_s;
    QTest::newRow("meio centavo negativo") << u"-1,005"_s << u"-1.01"_s;
    // The third decimal pushes 99.99 up by one centavo, and the carry runs through both nines and
    // the units to add a digit.
    QTest::newRow("vai-um ate a unidade") << u"99,995"_s << u"100.00"_s;
    QTest::newRow("so centavos") << u"0,07"_s << u"0.07"_s;
    // The sign is dropped when rounding leaves nothing, so "-0.00" can't appear.
    QTest::newRow("negativo que arredonda a zero") << u"-0,001"_s << u"0.00"_s;
    QTest::newRow("menos zero") << u"-0"_s << u"0.00"_s;
}

void TestPayload::formatMoeda() {
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    QCOMPARE(TPayload::FormatMoeda(texto), esperado);
}

void TestPayload::formatMoedaEmOutrosIdiomas_data() {
    QTest::addColumn<QString>("idioma");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    // Whatever the user's number format, "," is the decimal separator and "." groups.
    for (const QString &idioma : {u"en_US"_s, u"de_DE"_s, u"fr_FR"_s, u"C"_s}) {
        // The locale name is part of the row name, which keeps the rows distinct and shows in a
        // failure which locale broke the parsing.
        QTest::addRow("%s virgula", qPrintable(idioma)) << idioma << u"10,5"_s << u"10.50"_s;
        QTest::addRow("%s milhar", qPrintable(idioma)) << idioma << u"1.234,56"_s << u"1234.56"_s;
        QTest::addRow("%s ponto", qPrintable(idioma)) << idioma << u"12.50"_s << u"1250.00"_s;
        QTest::addRow("%s texto", qPrintable(idioma)) << idioma << u"x"_s << u"0.00"_s;
    }
}

void TestPayload::formatMoedaEmOutrosIdiomas() {
    QFETCH(QString, idioma);
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    // Changes the default for the whole process. FormatMoeda receives no locale, so this is how a
    // hidden dependence on the default would show.
    QLocale::setDefault(QLocale(idioma));
    QCOMPARE(TPayload::FormatMoeda(texto), esperado);
}

// The identifier is the number of whole seconds between 2021-01-01 00:00:00 and the given time,
// written in base 36 with digits 0-9 then A-Z. It has no padding, so its length grows with time.
void TestPayload::gerarCodigoUnico_data() {
    QTest::addColumn<QDateTime>("agora");
    QTest::addColumn<QString>("esperado");
    const auto em = [](int a, int m, int d, int h, int mi, int s) {
        return QDateTime(QDate(a, m, d), QTime(h, mi, s));
    };
    // A distance of zero writes no digit at all, so the result is empty, not "0". An invalid date
    // also ends up empty.
    QTest::newRow("instante zero") << em(2021, 1, 1, 0, 0, 0) << QString();
    QTest::newRow("1 s") << em(2021, 1, 1, 0, 0, 1) << u"1"_s;
    QTest::newRow("35 s") << em(2021, 1, 1, 0, 0, 35) << u"Z"_s;
    QTest::newRow("36 s") << em(2021, 1, 1, 0, 0, 36) << u"10"_s;
    // One day is 86400 seconds: 1 x 46656 + 30 x 1296 + 24 x 36 + 0, and the digits 1, 30, 24, 0
    // are written 1UO0.
    QTest::newRow("um dia") << em(2021, 1, 2, 0, 0, 0) << u"1UO0"_s;
    // 36^5 seconds after the start: the first six-digit identifier.
    QTest::newRow("ultimo de 5 digitos") << em(2022, 12, 1, 20, 9, 35) << u"ZZZZZ"_s;
    QTest::newRow("primeiro de 6 digitos") << em(2022, 12, 1, 20, 9, 36) << u"100000"_s;
    QTest::newRow("fracao de segundo")
        << QDateTime(QDate(2021, 1, 1), QTime(0, 0, 1, 999)) << u"1"_s;
    // The sign of the distance is ignored, so one second before the start and one second after it
    // give the same identifier.
    QTest::newRow("antes do inicio") << em(2020, 12, 31, 23, 59, 59) << u"1"_s;
    QTest::newRow("data invalida") << QDateTime() << QString();
    // About 106.75 billion days before the start: in milliseconds the distance leaves 64 bits.
    QTest::newRow("data mais antiga que o Qt guarda")
        << QDateTime::fromMSecsSinceEpoch(-9223371761976868864, Qt::UTC) << u"2ITEV8CWQW4"_s;
    // This time lies 1.999 seconds before the start. The fraction is cut toward zero, giving 1;
    // rounding down on the signed value would give 2.
    QTest::newRow("fracao antes do inicio")
        << QDateTime(QDate(2020, 12, 31), QTime(23, 59, 58, 1)) << u"1"_s;
}

void TestPayload::gerarCodigoUnico() {
    QFETCH(QDateTime, agora);
    QFETCH(QString, esperado);
    QCOMPARE(TPayload::GerarCodigoUnico(agora), esperado);
}

// The clock can tick between calls, so the value is held between two readings instead of being
// compared with one. Comparing text works as comparing time only while the lengths match, and
// because digits sort before capital letters. Six digits last from December 2022 until December
// 2089, when the count reaches 36^6 seconds.
void TestPayload::gerarCodigoUnicoRelogio() {
    const QString antes = TPayload::GerarCodigoUnico(QDateTime::currentDateTime());
    const QString codigo = TPayload::GerarCodigoUnico();
    const QString depois = TPayload::GerarCodigoUnico(QDateTime::currentDateTime());
    QCOMPARE(codigo.size(), 6);
    QVERIFY(antes <= codigo && codigo <= depois);
    for (QChar c : codigo)
        QVERIFY((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'));
}

// Each row lists the expected payload without its last four characters, the checksum. Objects
// follow one another as a two-digit id, a length and a value, and objects 26 and 62 hold further
// objects of the same form. Changing a value therefore means changing its own length and that of
// the object around it.
void TestPayload::gerarPayload_data() {
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("cidade");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("semCRC");

    const QString inicio = u"000201"_s;
    // These are two whole objects, 52 with length 04 and 53 with length 03. They stand between the
    // key and the amount in every row.
    const QString fixos = u"520400005303986"_s;

    // Object 26 measures 36: 4 + 14 for the first inner object and 4 + 14 for the key. Object 62
    // measures 10, which is 4 for the inner id and length plus the six characters of ABC123.
    QTest::newRow("tipico") << u"+5511987654321"_s << u"Fulano de Tal"_s << u"BRASILIA"_s
                            << u"10,5"_s << u"ABC123"_s
                            << inicio + u"26360014BR.GOV.BCB.PIX0114+5511987654321"_s + fixos +
                                   u"540510.50"_s + u"5802BR5913Fulano de Tal6008BRASILIA"_s +
                                   u"62100506ABC1236304"_s;
    // A name or city made of white space alone is replaced by "n/i", so neither object is ever
    // written with length 00. The next row shows that blanks around real text are kept and
    // counted.
    QTest::newRow("nome e cidade em branco")
        << u"a@b.co"_s << u"   "_s << u"\t\r\n"_s << u"1"_s << u"X"_s
        << inicio + u"26280014BR.GOV.BCB.PIX0106a@b.co"_s + fixos + u"54041.00"_s +
               u"5802BR5903n/i6003n/i62050501X6304"_s;
    QTest::newRow("espacos em volta ficam")
        << u"a@b.co"_s << u" Ana "_s << u" Rio "_s << u"1"_s << u"X"_s
        << inicio + u"26280014BR.GOV.BCB.PIX0106a@b.co"_s + fixos + u"54041.00"_s +
               u"5802BR5905 Ana 6005 Rio 62050501X6304"_s;
    QTest::newRow("acentos viram ASCII")
        << u"a@b.co"_s << u"José Conceição"_s << u"São Paulo"_s << u"1"_s << u"X"_s
        << inicio + u"26280014BR.GOV.BCB.PIX0106a@b.co"_s + fixos + u"54041.00"_s +
               u"5802BR5914Jose Conceicao6009Sao Paulo62050501X6304"_s;
    // The wide A becomes a plain A, the tab vanishes, the no-break space becomes a space and the
    // half sign leaves 12. Lengths are counted after this conversion: "AnaMaria 12" is 11
    // characters.
    QTest::newRow("compatibilidade e controles")
        << u"a@b.co"_s << u"\uFF21na\tMaria\u00A0\u00BD"_s << u"Itu\u00E3\u0301"_s << u"1"_s
        << u"X"_s
        << inicio + u"26280014BR.GOV.BCB.PIX0106a@b.co"_s + fixos + u"54041.00"_s +
               u"5802BR5911AnaMaria 126004Itua62050501X6304"_s;
    QTest::newRow("nome sem letras latinas vira n/i")
        << u"a@b.co"_s << u"東京"_s << u"Москва"_s << u"1"_s << u"X"_s
        << inicio + u"26280014BR.GOV.BCB.PIX0106a@b.co"_s + fixos + u"54041.00"_s +
               u"5802BR5903n/i6003n/i62050501X6304"_s;
    // Names are cut at 25 characters and cities at 15. The cut may fall inside a word, and lengths
    // 25 and 15 are those of the shortened text.
    QTest::newRow("nome e cidade longos cortados")
        << u"a@b.co"_s << u"Maria Aparecida dos Santos Oliveira"_s << u"São José dos Campos"_s
        << u"1"_s << u"X"_s
        << inicio + u"26280014BR.GOV.BCB.PIX0106a@b.co"_s + fixos + u"54041.00"_s +
               u"5802BR5925Maria Aparecida dos Santo6015Sao Jose dos Ca62050501X6304"_s;
    // The first 25 characters are all spaces, so the cut discards "Ana" and what remains is blank.
    // Testing for blank before cutting would let 25 spaces through as the name.
    QTest::newRow("corte antes do teste n/i")
        << u"a@b.co"_s << QString(25, u' ') + u"Ana"_s << u"Rio"_s << u"1"_s << u"X"_s
        << inicio + u"26280014BR.GOV.BCB.PIX0106a@b.co"_s + fixos + u"54041.00"_s +
               u"5802BR5903n/i6003Rio62050501X6304"_s;
    QTest::newRow("identificador vazio vira ***")
        << u"a@b.co"_s << u"Ana"_s << u"Rio"_s << u"1"_s << QString()
        << inicio + u"26280014BR.GOV.BCB.PIX0106a@b.co"_s + fixos + u"54041.00"_s +
               u"5802BR5903Ana6003Rio62070503***6304"_s;
    // The fallback is decided after the cleanup: this text is not empty, but no ASCII letter or
    // digit survives. Accented letters are dropped here, whereas in names they lose just the
    // accent.
    QTest::newRow("identificador so simbolos vira ***")
        << u"a@b.co"_s << u"Ana"_s << u"Rio"_s << u"1"_s << u" -/ç_ "_s
        << inicio + u"26280014BR.GOV.BCB.PIX0106a@b.co"_s + fixos + u"54041.00"_s +
               u"5802BR5903Ana6003Rio62070503***6304"_s;
    QTest::newRow("identificador limpo")
        << u"a@b.co"_s << u"Ana"_s << u"Rio"_s << u"1"_s << u"fat-12/ç 3"_s
        << inicio + u"26280014BR.GOV.BCB.PIX0106a@b.co"_s + fixos + u"54041.00"_s +
               u"5802BR5903Ana6003Rio62100506fat1236304"_s;
    QTest::newRow("identificador cortado em 25")
        << u"a@b.co"_s << u"Ana"_s << u"Rio"_s << u"1"_s
        << u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"_s
        << inicio + u"26280014BR.GOV.BCB.PIX0106a@b.co"_s + fixos + u"54041.00"_s +
               u"5802BR5903Ana6003Rio62290525ABCDEFGHIJKLMNOPQRSTUVWXY6304"_s;
    // Zero lets the payer type the amount: the amount object is left out.
    for (const QString &valor : {QString(), u"0"_s, u"0,00"_s, u"abc"_s}) {
        // The four inputs differ, but FormatMoeda gives "0.00" for each. That includes "abc", so
        // unreadable text yields a code with an open amount and no error.
        QTest::addRow("sem valor '%s'", qPrintable(valor))
            << u"a@b.co"_s << u"Ana"_s << u"Rio"_s << valor << u"X"_s
            << inicio + u"26280014BR.GOV.BCB.PIX0106a@b.co"_s + fixos +
                   u"5802BR5903Ana6003Rio62050501X6304"_s;
    }
    // The minus sign is written and counted: "-3.00" has five characters. Refusing negative
    // amounts is left to the caller.
    QTest::newRow("valor negativo") << u"a@b.co"_s << u"Ana"_s << u"Rio"_s << u"-3"_s << u"X"_s
                                    << inicio + u"26280014BR.GOV.BCB.PIX0106a@b.co"_s + fixos +
                                           u"5405-3.00"_s + u"5802BR5903Ana6003Rio62050501X6304"_s;
    QTest::newRow("valor com milhar")
        << u"a@b.co"_s << u"Ana"_s << u"Rio"_s << u"1.234,56"_s << u"X"_s
        << inicio + u"26280014BR.GOV.BCB.PIX0106a@b.co"_s + fixos + u"54071234.56"_s +
               u"5802BR5903Ana6003Rio62050501X6304"_s;
    // The key goes in exactly as passed: no trimming, any length.
    const QString chave78(78, u'k');
    // The inner objects add up to 18 + 4 + 78 = 100, so the length takes three digits and the text
    // reads 26, 100, 0014. A key of 77 characters is the longest that keeps the length at two
    // digits.
    QTest::newRow("chave de 78 leva o objeto 26 a 100")
        << chave78 << u"Ana"_s << u"Rio"_s << u"1"_s << u"X"_s
        << inicio + u"261000014BR.GOV.BCB.PIX0178"_s + chave78 + fixos + u"54041.00"_s +
               u"5802BR5903Ana6003Rio62050501X6304"_s;
    QTest::newRow("chave vazia") << QString() << u"Ana"_s << u"Rio"_s << u"1"_s << u"X"_s
                                 << inicio + u"26220014BR.GOV.BCB.PIX0100"_s + fixos +
                                        u"54041.00"_s + u"5802BR5903Ana6003Rio62050501X6304"_s;
    // Unlike names, the key keeps its spaces and its non-ASCII character. Callers are expected to
    // run FormatarParaPix first if they want it normalised.
    QTest::newRow("chave nao aparada")
        << u" x€ "_s << u"Ana"_s << u"Rio"_s << u"1"_s << u"X"_s
        << inicio + u"26260014BR.GOV.BCB.PIX0104 x€ "_s + fixos + u"54041.00"_s +
               u"5802BR5903Ana6003Rio62050501X6304"_s;
}

void TestPayload::gerarPayload() {
    QFETCH(QString, chave);
    QFETCH(QString, nome);
    QFETCH(QString, cidade);
    QFETCH(QString, valor);
    QFETCH(QString, codigo);
    QFETCH(QString, semCRC);

    const QString p = payload.GerarPayload(chave, nome, cidade, valor, codigo);
    // The checksum covers everything before it, including its own "6304" id and length. Since the
    // expected one comes from CalcularCRC16, this checks the text and the position of the
    // checksum; calcularCRC16 pins the algorithm.
    QCOMPARE(p, semCRC + TPayload::CalcularCRC16(semCRC));
    // A second call on the same object must repeat the result, which would fail if text from the
    // first call were kept and appended to.
    QCOMPARE(payload.GerarPayload(chave, nome, cidade, valor, codigo), p);
}

// The date lies 139320000 seconds after the start, which is "2AY400" in base 36. The payload must
// then contain 05, 06, that code and 6304, showing that the cleanup leaves generated identifiers
// whole.
void TestPayload::gerarPayloadComCodigoUnico() {
    const QString codigo = TPayload::GerarCodigoUnico(QDateTime(QDate(2025, 6, 1), QTime(12, 0)));
    const QString p = payload.GerarPayload(u"a@b.co"_s, u"Ana"_s, u"Rio"_s, u"5"_s, codigo);
    QVERIFY(p.contains(u"05"_s + TPayload::FormatarTamanho(codigo) + codigo + u"6304"_s));
}

// List equality includes the order, so reordering the types fails here too.
void TestPayload::tiposChave() {
    QCOMPARE(TPayload::tiposChave(),
             QStringList({u"TELEFONE"_s, u"EMAIL"_s, u"CPF"_s, u"CNPJ"_s, u"ALEATORIA"_s}));
}

// Only A-Z change case: accented and other letters reach the bank as typed.
void TestPayload::minusculasAscii() {
    // A locale-aware or Unicode lowercase would also turn Á and Ç into small letters and so change
    // the key.
    QCOMPARE(TPayload::minusculasAscii(u"ANA.Ávila-ÇZ@X.COM 09"_s), u"ana.Ávila-Çz@x.com 09"_s);
    QCOMPARE(TPayload::minusculasAscii(QString()), QString());
}

// Each row gives one typed key and three answers: its type, the form sent in the payload and the
// form shown to the user. An empty type means the key is refused. The three are listed together
// because they can disagree: a refused key may still get a tidy display.
void TestPayload::chaves_data() {
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("paraPix");
    QTest::addColumn<QString>("bonito");

    QTest::newRow("email") << u" Fulano@Exemplo.COM \t"_s << u"EMAIL"_s << u"fulano@exemplo.com"_s
                           << u"fulano@exemplo.com"_s;
    // The @ outranks the leading + and the thirteen digits after it, so this is an e-mail and not
    // a phone.
    QTest::newRow("email vence telefone") << u"+5511987654321@x.com"_s << u"EMAIL"_s
                                          << u"+5511987654321@x.com"_s << u"+5511987654321@x.com"_s;
    QTest::newRow("email so A-Z em minusculas")
        << u"ÁNA@X.COM"_s << u"EMAIL"_s << u"Ána@x.com"_s << u"Ána@x.com"_s;
    QTest::newRow("aleatoria") << u"123E4567-E89B-12D3-A456-426614174000"_s << u"ALEATORIA"_s
                               << u"123e4567-e89b-12d3-a456-426614174000"_s
                               << u"123e4567-e89b-12d3-a456-426614174000"_s;
    QTest::newRow("aleatoria com espacos")
        << u"  123e4567-e89b-12d3-a456-426614174000\n"_s << u"ALEATORIA"_s
        << u"123e4567-e89b-12d3-a456-426614174000"_s << u"123e4567-e89b-12d3-a456-426614174000"_s;
    QTest::newRow("aleatoria so digitos")
        << u"12345678-1234-1234-1234-123456789012"_s << u"ALEATORIA"_s
        << u"12345678-1234-1234-1234-123456789012"_s << u"12345678-1234-1234-1234-123456789012"_s;
    // 32 hex digits without hyphens are accepted, and the hyphens are put back in both forms in
    // groups of 8, 4, 4, 4 and 12.
    QTest::newRow("aleatoria sem hifens")
        << u"123E4567E89B12D3A456426614174000"_s << u"ALEATORIA"_s
        << u"123e4567-e89b-12d3-a456-426614174000"_s << u"123e4567-e89b-12d3-a456-426614174000"_s;
    // Refused keys keep their text; the display lays their digits out as it always did.
    QTest::newRow("quase uuid e recusado")
        << u"123e4567-e89b-12d3-a456-42661417400"_s << QString()
        << u"123e4567-e89b-12d3-a456-42661417400"_s << u"12345678912345642661417400"_s;
    QTest::newRow("uuid com letra fora de hex")
        << u"123e4567-e89b-12d3-a456-42661417400g"_s << QString()
        << u"123e4567-e89b-12d3-a456-42661417400g"_s << u"12345678912345642661417400"_s;
    QTest::newRow("cpf pontuado") << u"529.982.247-25"_s << u"CPF"_s << u"52998224725"_s
                                  << u"529.982.247-25"_s;
    // The wrong last digit rules out CPF, and the payload form keeps the typed text, dots
    // included. The display works from the digit count alone, so eleven digits that are no CPF get
    // the phone layout.
    QTest::newRow("cpf digito errado e recusado")
        << u"529.982.247-24"_s << QString() << u"529.982.247-24"_s << u"(52) 99822-4724"_s;
    // These eleven digits could be a mobile number, yet their check digits are right: the sums 257
    // and 315 leave 4 and 7, giving 7 and 4. CPF wins unless the typing says otherwise, and in the
    // next row parentheses around the area code make the same digits a phone.
    QTest::newRow("celular que e cpf valido")
        << u"11987654374"_s << u"CPF"_s << u"11987654374"_s << u"119.876.543-74"_s;
    QTest::newRow("celular com parenteses")
        << u"(11) 98765-4374"_s << u"TELEFONE"_s << u"+5511987654374"_s << u"(11) 98765-4374"_s;
    // Both signs are present but in the wrong order, so no phone is seen, and the display still
    // reduces the text to its digits. With a single parenthesis, as in "(12345", the text is shown
    // unchanged.
    QTest::newRow("parenteses sem numero") << u")1234("_s << QString() << u")1234("_s << u"1234"_s;
    QTest::newRow("onze digitos iguais")
        << u"11111111111"_s << QString() << u"11111111111"_s << u"(11) 11111-1111"_s;
    QTest::newRow("cnpj pontuado")
        << u"11.222.333/0001-81"_s << u"CNPJ"_s << u"11222333000181"_s << u"11.222.333/0001-81"_s;
    QTest::newRow("cnpj digito errado")
        << u"11.222.333/0001-82"_s << QString() << u"11.222.333/0001-82"_s << u"11222333000182"_s;
    QTest::newRow("quatorze digitos iguais")
        << u"00000000000000"_s << QString() << u"00000000000000"_s << u"00000000000000"_s;
    QTest::newRow("telefone com +")
        << u"+55 11 98765-4321"_s << u"TELEFONE"_s << u"+5511987654321"_s << u"(11) 98765-4321"_s;
    // The + does not make any number a phone key: it must be followed by 55. The display ignores
    // the + and lays out the eleven digits as if 15 were an area code.
    QTest::newRow("telefone estrangeiro")
        << u"+1 555 010 9999"_s << QString() << u"+1 555 010 9999"_s << u"(15) 55010-9999"_s;
    QTest::newRow("espaco antes do +")
        << u" +5511987654321"_s << u"TELEFONE"_s << u"+5511987654321"_s << u"(11) 98765-4321"_s;
    QTest::newRow("codigo do pais sem +")
        << u"5511987654321"_s << u"TELEFONE"_s << u"+5511987654321"_s << u"(11) 98765-4321"_s;
    // Ten digits are a landline, which is refused as a key but still gets a phone layout with four
    // digits before the hyphen. The next row shows the same number with 55 in front, which the
    // display removes.
    QTest::newRow("fixo de 10 digitos")
        << u"11 3456-7890"_s << QString() << u"11 3456-7890"_s << u"(11) 3456-7890"_s;
    QTest::newRow("12 digitos com 55")
        << u"551134567890"_s << QString() << u"551134567890"_s << u"(11) 3456-7890"_s;
    // After +55 just nine digits are left, with no area code, so the key is refused. The display
    // counts eleven digits in all and shows the 55 as the area code.
    QTest::newRow("+55 sem DDD") << u"+55987654321"_s << QString() << u"+55987654321"_s
                                 << u"(55) 98765-4321"_s;
    QTest::newRow("so + sem digitos") << u"+"_s << QString() << u"+"_s << QString();
    QTest::newRow("nove digitos") << u"123.456.789"_s << QString() << u"123.456.789"_s
                                  << u"123.456.789"_s;
    QTest::newRow("um parentese so") << u"(12345"_s << QString() << u"(12345"_s << u"(12345"_s;
    // Refused text is returned exactly as typed, outer spaces included, whereas recognised keys
    // are trimmed.
    QTest::newRow("texto") << u" abc "_s << QString() << u" abc "_s << u" abc "_s;
    QTest::newRow("vazio") << QString() << QString() << QString() << QString();
    // Only ASCII digits count: Arabic-Indic digits are not part of the digit string.
    QTest::newRow("digitos nao ASCII") << u"\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668"
                                          u"\u0669\u0660\u0661"_s
                                       << QString()
                                       << u"\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668"
                                          u"\u0669\u0660\u0661"_s
                                       << u"\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668"
                                          u"\u0669\u0660\u0661"_s;
}

// All three methods get the raw text, not each other's output, so each has to trim and classify by
// itself. The last check ties every type found to the published list, so a new type must be added
// there too.
void TestPayload::chaves() {
    QFETCH(QString, valor);
    QFETCH(QString, tipo);
    QFETCH(QString, paraPix);
    QFETCH(QString, bonito);
    QCOMPARE(payload.DetectarTipoPix(valor), tipo);
    QCOMPARE(payload.FormatarParaPix(valor), paraPix);
    QCOMPARE(payload.FormatarBonito(valor), bonito);
    if (!tipo.isEmpty())
        QVERIFY(TPayload::tiposChave().contains(tipo));
}

// The first nine digits are weighted 10 down to 2, and a remainder r of the sum by 11 gives the
// digit 11 - r. For 529982247 the sum is 295, r is 9 and the digit 2. The second digit repeats
// this over ten digits with weights 11 to 2: 347 leaves 6 and gives 5.
void TestPayload::validarCPF_data() {
    QTest::addColumn<QString>("cpf");
    QTest::addColumn<bool>("valido");
    QTest::newRow("valido") << u"52998224725"_s << true;
    QTest::newRow("valido 2") << u"11144477735"_s << true;
    // The sums are 330 and 375, leaving 0 and 1. Subtracting from 11 would give 11 and 10, which
    // are not single digits, so both become 0.
    QTest::newRow("restos 0 e 1 dao digito 0") << u"98765432100"_s << true;
    QTest::newRow("primeiro digito errado") << u"52998224735"_s << false;
    QTest::newRow("segundo digito errado") << u"52998224726"_s << false;
    QTest::newRow("resto 1 nao vira 10") << u"98765432110"_s << false;
    // Eleven equal digits satisfy the check-digit arithmetic, so they need a refusal of their own.
    QTest::newRow("todos iguais") << u"00000000000"_s << false;
    QTest::newRow("todos iguais 1") << u"11111111111"_s << false;
    QTest::newRow("curto") << u"5299822472"_s << false;
    QTest::newRow("longo") << u"529982247250"_s << false;
    QTest::newRow("vazio") << QString() << false;
    // The validator takes bare digits: punctuation has to be removed first, as DetectarTipoPix
    // accepts the same CPF with its dots.
    QTest::newRow("com pontuacao") << u"529.982.247-25"_s << false;
    QTest::newRow("letra") << u"5299822472a"_s << false;
}

void TestPayload::validarCPF() {
    QFETCH(QString, cpf);
    QFETCH(bool, valido);
    QCOMPARE(payload.ValidarCPF(cpf), valido);
}

// The weights run 5 to 2 and then 9 to 2 for the first digit, and start at 6 for the second. For
// 112223330001 the sum is 102, which leaves 3 and gives 8; the second sum is 120, which leaves 10
// and gives 1.
void TestPayload::validarCNPJ_data() {
    QTest::addColumn<QString>("cnpj");
    QTest::addColumn<bool>("valido");
    QTest::newRow("valido") << u"11222333000181"_s << true;
    QTest::newRow("valido 2") << u"12345678000195"_s << true;
    // The sums are 121 and 133, leaving 0 and 1, and both give the digit 0 as in a CPF.
    QTest::newRow("restos 0 e 1 dao digito 0") << u"11222331007600"_s << true;
    QTest::newRow("primeiro digito errado") << u"11222333000191"_s << false;
    QTest::newRow("segundo digito errado") << u"11222333000182"_s << false;
    // Fourteen ones also fail the arithmetic, as 58 leaves 3 and calls for an 8. Fourteen zeros
    // would pass it, and chaves_data holds that case.
    QTest::newRow("todos iguais") << u"11111111111111"_s << false;
    QTest::newRow("curto") << u"1122233300018"_s << false;
    QTest::newRow("cpf valido nao e cnpj") << u"52998224725"_s << false;
    QTest::newRow("com pontuacao") << u"11.222.333/0001-81"_s << false;
    QTest::newRow("vazio") << QString() << false;
}

void TestPayload::validarCNPJ() {
    QFETCH(QString, cnpj);
    QFETCH(bool, valido);
    QCOMPARE(payload.ValidarCNPJ(cnpj), valido);
}

// Creates a core application without a GUI, so the tests run without a display.
QTEST_GUILESS_MAIN(TestPayload)
#include "tst_payload.moc"
