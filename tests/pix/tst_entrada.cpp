// Amounts as people type them, and the check that stands between a payload and a person.

#include "pix/ValorDigitado.h"
#include "pix/VerificarPayload.h"
#include "pix/classPayload.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;

// The tests share one piece of state, the default QLocale of the process. Some set it to try other
// languages, and cleanup puts it back so that no row inherits the locale of the one before.
class TestEntrada : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after every data row, also when a QCOMPARE left the test function early,
    // so the reset does not depend on the row passing.
    void cleanup() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void valorDigitado_data();
    void valorDigitado();
    void valorVazio();
    void recusaChave_data();
    void recusaChave();
    void avisos();
    void verificarPayload_data();
    void verificarPayload();
};

void TestEntrada::valorDigitado_data() {
    QTest::addColumn<QString>("idioma");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("campo");   // the amount as the payload reads it; empty: refused
    QTest::addColumn<QString>("payload"); // FormatMoeda of the field
    QTest::addColumn<QString>("motivo");  // a word of the refusal

    // One typed amount and its outcome. Either campo and payload are filled and motivo is empty,
    // or the other way round; valorDigitado picks its branch by motivo alone.
    struct Caso {
        const char *nome;
        QString texto, campo, payload, motivo;
    };
    // Just a fragment of the message, since the test looks for it with contains. Negative, too
    // precise and too large amounts have reasons of their own, so their rows do not use it.
    const QString naoEValor = u"não é um valor em reais"_s;
    const Caso casos[] = {
        {"virgula decimal", u"12,5"_s, u"12,50"_s, u"12.50"_s, {}},
        {"brancos em volta", u" 7,25 "_s, u"7,25"_s, u"7.25"_s, {}},
        {"milhar e decimal", u"1.234,56"_s, u"1234,56"_s, u"1234.56"_s, {}},
        {"so milhar", u"1.234"_s, u"1234"_s, u"1234.00"_s, {}},
        {"milhoes", u"1.234.567,89"_s, u"1234567,89"_s, u"1234567.89"_s, {}},
        {"milhar de tres zeros", u"12.500"_s, u"12500"_s, u"12500.00"_s, {}},
        {"ponto decimal por habito", u"12.50"_s, u"12,50"_s, u"12.50"_s, {}},
        {"ponto decimal com brancos", u" 0.99 "_s, u"0,99"_s, u"0.99"_s, {}},
        {"ponto decimal apos milhar", u"1.234.50"_s, u"1234,50"_s, u"1234.50"_s, {}},
        {"so centavos", u",5"_s, u"0,50"_s, u"0.50"_s, {}},
        {"zeros a esquerda", u"007"_s, u"7"_s, u"7.00"_s, {}},
        {"zero", u"0"_s, u"0"_s, u"0.00"_s, {}},
        {"maior valor", u"9.999.999.999,99"_s, u"9999999999,99"_s, u"9999999999.99"_s, {}},
        {"negativo", u"-5"_s, {}, {}, u"negativo"_s},
        {"ponto decimal negativo", u"-12.50"_s, {}, {}, u"negativo"_s},
        {"tres casas", u"12,505"_s, {}, {}, u"duas casas"_s},
        {"um centavo alem do maior", u"10.000.000.000"_s, {}, {}, u"grande demais"_s},
        {"cento e vinte digitos", QString(120, u'9'), {}, {}, u"grande demais"_s},
        {"letra O por zero", u"12,5O"_s, {}, {}, naoEValor},
        {"grupo curto", u"1.5"_s, {}, {}, naoEValor},
        {"grupo de dois no meio", u"1.23,4"_s, {}, {}, naoEValor},
        {"ponto e virgula trocados", u"12.50,1"_s, {}, {}, naoEValor},
        {"duas virgulas", u"1,2,3"_s, {}, {}, naoEValor},
        {"texto", u"abc"_s, {}, {}, naoEValor},
        {"recusa diz a forma", u"abc"_s, {}, {}, u"(ex.: 10,50"_s},
        {"moeda escrita", u"R$ 10,00"_s, u"10,00"_s, u"10.00"_s, {}},
        {"moeda sem centavos", u"R$ 10"_s, u"10"_s, u"10.00"_s, {}},
        {"moeda colada", u"r$1.234,5"_s, u"1234,50"_s, u"1234.50"_s, {}},
        {"virgula no fim", u"10,"_s, u"10"_s, u"10.00"_s, {}},
        {"moeda e virgula no fim", u" R$ 10, "_s, u"10"_s, u"10.00"_s, {}},
        {"so a moeda", u"R$"_s, {}, {}, naoEValor},
        {"moeda negativa", u"-R$ 5"_s, {}, {}, u"negativo"_s},
        {"moeda no fim", u"10 R$"_s, {}, {}, naoEValor},
        {"expoente", u"1E+20"_s, {}, {}, naoEValor},
        {"infinito", u"inf"_s, {}, {}, naoEValor},
        {"nan", u"nan"_s, {}, {}, naoEValor},
        {"so virgula", u","_s, {}, {}, naoEValor},
    };
    // Read the same on a machine set to another language.
    for (const QString &idioma : {u"pt_BR"_s, u"en_US"_s, u"C"_s}) {
        // The whole table is repeated for each language with the same expected texts. The language
        // goes into the row name, which keeps the names distinct and shows where a failure
        // happened.
        for (const Caso &c : casos)
            QTest::addRow("%s: %s", qPrintable(idioma), c.nome)
                << idioma << c.texto << c.campo << c.payload << c.motivo;
    }
}

// Reads one typed amount under the row's locale and follows it down to the payload form, or checks
// that it is refused for the right reason.
void TestEntrada::valorDigitado() {
    QFETCH(QString, idioma);
    QFETCH(QString, texto);
    QFETCH(QString, campo);
    QFETCH(QString, payload);
    QFETCH(QString, motivo);
    // Set before LerValor runs: "1.234" must be one thousand two hundred and thirty-four even
    // where the machine's language takes the point as the decimal sign.
    QLocale::setDefault(QLocale(idioma));
    const ValorLido v = LerValor(texto);
    // No row is blank, so vazio must be false for refused texts too: "abc" is an error, not an
    // absent amount.
    QVERIFY(!v.vazio);
    if (motivo.isEmpty()) {
        QVERIFY2(v.ok(), qPrintable(v.erro));
        QCOMPARE(v.texto, campo);
        QCOMPARE(ValorDigitado(texto), campo);
        // The field text carries a decimal comma, as in "12,50", so the FormatMoeda check runs
        // under Brazilian Portuguese whatever language the row has tried.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QCOMPARE(TPayload::FormatMoeda(v.texto), payload);
        // Rebuilds the payload text from whole cents, so texto and centavos cannot drift apart.
        // "1.234,56" is 123456 cents: 1234, a point, 56. For "007" the 700 cents leave a remainder
        // of 0, which the width of two turns into "00".
        QCOMPARE(u"%1.%2"_s.arg(v.centavos / 100).arg(v.centavos % 100, 2, 10, QChar(u'0')),
                 payload);
    } else {
        QVERIFY2(v.erro.contains(motivo), qPrintable(v.erro));
        // A refused text gives an empty string here; the reason is to be had from LerValor.
        QVERIFY(ValorDigitado(texto).isEmpty());
    }
}

// Nothing typed is no refusal: the payer types the amount.
void TestEntrada::valorVazio() {
    // A null string and one of blanks only must end alike: accepted, marked vazio, and with "0" as
    // the field text.
    for (const QString &texto : {QString(), u"   "_s}) {
        const ValorLido v = LerValor(texto);
        QVERIFY(v.ok());
        QVERIFY(v.vazio);
        QCOMPARE(v.texto, u"0"_s);
        QCOMPARE(v.centavos, 0);
    }
}

// Accepted and refused keys side by side. Punctuation settles what was meant: 123.456.789-00 is
// refused as a CPF with wrong check digits, while 123.456.789-09, whose digits hold, passes.
void TestEntrada::recusaChave_data() {
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("motivo"); // a word of the refusal; empty: accepted

    QTest::newRow("vazia") << QString() << u"Digite a chave Pix"_s;
    QTest::newRow("so brancos") << u"   "_s << u"Digite a chave Pix"_s;
    QTest::newRow("cpf pontuado com digitos errados") << u"123.456.789-00"_s << u"CPF"_s;
    QTest::newRow("cpf pontuado certo") << u"123.456.789-09"_s << QString();
    QTest::newRow("cpf pontuado com brancos") << u" 123.456.789-00 "_s << u"CPF"_s;
    QTest::newRow("cnpj pontuado com digitos errados") << u"12.345.678/0001-00"_s << u"CNPJ"_s;
    QTest::newRow("cnpj pontuado certo") << u"12.345.678/0001-95"_s << QString();
    // Without the punctuation eleven digits may be a mobile number, but these are neither.
    QTest::newRow("onze digitos sem pontuacao") << u"12345678900"_s << u"nem um celular"_s;
    QTest::newRow("telefone") << u"(11) 98765-4321"_s << QString();
    QTest::newRow("email") << u"Ana@Exemplo.com.br"_s << QString();
    // Together the refused e-mail rows ask for one @ with a name before it, and a domain that has
    // a dot which is not its last character.
    QTest::newRow("email sem dominio") << u"ana@"_s << u"e-mail"_s;
    QTest::newRow("email sem ponto no dominio") << u"ana@gmail"_s << u"e-mail"_s;
    QTest::newRow("email com ponto no fim") << u"ana@gmail."_s << u"e-mail"_s;
    QTest::newRow("email sem nome") << u"@gmail.com"_s << u"e-mail"_s;
    QTest::newRow("email com duas arrobas") << u"ana@x@y.com"_s << u"e-mail"_s;
    QTest::newRow("aleatoria") << u"123e4567-e89b-12d3-a456-426614174000"_s << QString();
}

void TestEntrada::recusaChave() {
    QFETCH(QString, chave);
    QFETCH(QString, motivo);
    const QString mensagem = RecusaChave(chave);
    if (motivo.isEmpty())
        QVERIFY2(mensagem.isEmpty(), qPrintable(mensagem));
    else
        QVERIFY2(mensagem.contains(motivo), qPrintable(mensagem));
}

void TestEntrada::avisos() {
    // The name: warned of exactly when the payload says "n/i".
    for (const QString &nome : {QString(), u"  "_s, u"李小龍"_s})
        QVERIFY2(!AvisoNomeBeneficiario(nome).isEmpty(), qPrintable(nome));
    // An accent alone is no reason to warn, since the plain letter remains. The Chinese name above
    // has no ASCII letter to keep.
    QVERIFY(AvisoNomeBeneficiario(u"José"_s).isEmpty());
    // Ties the warning to the payload itself: object 59, length 03, value "n/i".
    QVERIFY(TPayload()
                .GerarPayload(u"+5511987654321"_s, u"李小龍"_s, u"Rio"_s, u"0"_s, u"A"_s)
                .contains(u"5903n/i"_s));
    // The city: 15 characters go in, counted without accents.
    QVERIFY(AvisoCidadeCortada(u"São José do Rio"_s).isEmpty());
    // Without accents the city has 19 characters, and the first 15 are "Sao Jose dos Ca". The
    // warning quotes the text as it will be cut, so the person sees what the payer sees.
    const QString cortada = AvisoCidadeCortada(u"São José dos Campos"_s);
    QVERIFY2(cortada.contains(u"\"Sao Jose dos Ca\""_s), qPrintable(cortada));
    // The name: 25 characters go in, counted the same way.
    QVERIFY(AvisoNomeCortado(u"Padaria Pão Quente Ltda"_s).isEmpty());
    QVERIFY(AvisoNomeCortado(u"Açougue São João da Serra"_s).isEmpty()); // exactly 25
    // "Mercearia Irmaos " takes 17 characters, leaving 8 of the 25 for "Conceica".
    const QString nome = AvisoNomeCortado(u"Mercearia Irmãos Conceição Ltda"_s);
    QVERIFY2(nome.contains(u"\"Mercearia Irmaos Conceica\""_s), qPrintable(nome));
    // The closing 60 in the expected text is the identifier of the city, the next object, which
    // proves that the name ends after exactly 25 characters.
    QVERIFY(TPayload()
                .GerarPayload(u"+5511987654321"_s, u"Mercearia Irmãos Conceição Ltda"_s, u"Rio"_s,
                              u"0"_s, u"A"_s)
                .contains(u"5925Mercearia Irmaos Conceica60"_s));
}

// Each row changes one thing about a good key, amount or payload. Most leave payload empty so that
// the test builds it; the last two give a text of zeros, where only the length counts.
void TestEntrada::verificarPayload_data() {
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("payload"); // empty: the one GerarPayload builds
    QTest::addColumn<QString>("motivo");  // a word of the message; empty: may be handed out

    const QString tel = u"+5511987654321"_s;
    QTest::newRow("tipico") << tel << u"10,5"_s << QString() << QString();
    QTest::newRow("sem valor") << tel << u"0"_s << QString() << QString();
    // At two decimals this is zero, so it counts as no amount rather than a negative one. The row
    // with -0,01 keeps its cent and is refused.
    QTest::newRow("negativo que arredonda a zero") << tel << u"-0,001"_s << QString() << QString();
    QTest::newRow("negativo") << tel << u"-5"_s << QString() << u"negativo"_s;
    QTest::newRow("negativo de um centavo") << tel << u"-0,01"_s << QString() << u"negativo"_s;
    // Written as 9999999999.99 it has 10 digits, a point and 2 decimals: 13 characters. One cent
    // more needs 14.
    QTest::newRow("maior valor de 13 caracteres")
        << tel << u"9.999.999.999,99"_s << QString() << QString();
    QTest::newRow("valor de 14 caracteres")
        << tel << u"10.000.000.000"_s << QString() << u"grande demais"_s;
    // 120 digits typed: the amount object would get a three-digit length.
    QTest::newRow("valor de 120 digitos")
        << tel << QString(120, u'9') << QString() << u"grande demais"_s;
    // Unlike LerValor, which rejects this text as no amount at all, the check takes it as a number
    // and finds it too large.
    QTest::newRow("valor com expoente") << tel << u"1E+20"_s << QString() << u"grande demais"_s;
    QTest::newRow("chave com acento") << u"joão@x.com"_s << u"1"_s << QString() << u"caracteres"_s;
    QTest::newRow("chave com quebra de linha")
        << u"ana@x.com\n"_s << u"1"_s << QString() << u"caracteres"_s;
    QTest::newRow("chave com tabulacao")
        << u"ana\t@x.com"_s << u"1"_s << QString() << u"caracteres"_s;
    QTest::newRow("chave com DEL")
        << u"ana@x.com\u007F"_s << u"1"_s << QString() << u"caracteres"_s;
    // One character to a person, but two UTF-16 units in a QString.
    QTest::newRow("chave fora do BMP")
        << u"ana\U0001F600@x.com"_s << u"1"_s << QString() << u"caracteres"_s;
    // The account object holds 18 characters of GUI, 4 of key header and the key: 18 + 4 + 77 =
    // 99, the most a two-digit length can say. A key of 78 would need 100.
    QTest::newRow("chave de 77") << QString(77, u'k') << u"1"_s << QString() << QString();
    QTest::newRow("chave de 78") << QString(78, u'k') << u"1"_s << QString() << u"longa demais"_s;
    // What a version 40 symbol at level L holds in bytes, and one more.
    QTest::newRow("payload que cabe") << tel << u"1"_s << QString(2953, u'0') << QString();
    QTest::newRow("payload que nao cabe") << tel << u"1"_s << QString(2954, u'0') << u"QR Code"_s;
}

// Builds the payload if the row gives none, then compares the verdict of VerificarPayload: an
// empty message lets the payload through, else it must contain the row's fragment.
void TestEntrada::verificarPayload() {
    QFETCH(QString, chave);
    QFETCH(QString, valor);
    QFETCH(QString, payload);
    QFETCH(QString, motivo);
    // Needed before GerarPayload, because the rows write their amounts with a decimal comma.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    if (payload.isEmpty())
        payload = TPayload().GerarPayload(chave, u"Ana"_s, u"Rio"_s, valor, u"PED1"_s);
    const QString mensagem = VerificarPayload(chave, valor, payload);
    if (motivo.isEmpty())
        QVERIFY2(mensagem.isEmpty(), qPrintable(mensagem));
    else
        QVERIFY2(mensagem.contains(motivo), qPrintable(mensagem));
}

// No window is opened here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestEntrada)
#include "tst_entrada.moc"
