// Amounts as people type them, and the check that stands between a payload and a person.

#include "pix/ValorDigitado.h"
#include "pix/VerificarPayload.h"
#include "pix/classPayload.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;

class TestEntrada : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void valorDigitado_data();
    void valorDigitado();
    void verificarPayload_data();
    void verificarPayload();
};

void TestEntrada::valorDigitado_data() {
    QTest::addColumn<QString>("idioma");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("campo");   // what the amount field keeps; empty: no amount
    QTest::addColumn<QString>("payload"); // FormatMoeda of the field

    struct Caso {
        const char *nome;
        QString texto, campo, payload;
    };
    const Caso casos[] = {
        {"virgula decimal", u"12,5"_s, u"12,5"_s, u"12.50"_s},
        {"brancos em volta", u" 7,25 "_s, u" 7,25 "_s, u"7.25"_s},
        {"milhar e decimal", u"1.234,56"_s, u"1.234,56"_s, u"1234.56"_s},
        {"so milhar", u"1.234"_s, u"1.234"_s, u"1234.00"_s},
        {"milhoes", u"1.234.567,89"_s, u"1.234.567,89"_s, u"1234567.89"_s},
        {"milhar de tres zeros", u"12.500"_s, u"12.500"_s, u"12500.00"_s},
        {"ponto decimal por habito", u"12.50"_s, u"12,50"_s, u"12.50"_s},
        {"ponto decimal com brancos", u" 0.99 "_s, u"0,99"_s, u"0.99"_s},
        {"ponto decimal apos milhar", u"1.234.50"_s, u"1.234,50"_s, u"1234.50"_s},
        {"ponto decimal negativo", u"-12.50"_s, u"-12,50"_s, u"-12.50"_s},
        {"negativo", u"-5"_s, u"-5"_s, u"-5.00"_s},
        {"grupo curto", u"1.5"_s, QString(), QString()},
        {"grupo de dois no meio", u"1.23,4"_s, QString(), QString()},
        {"ponto e virgula trocados", u"12.50,1"_s, QString(), QString()},
        {"duas virgulas", u"1,2,3"_s, QString(), QString()},
        {"texto", u"dez"_s, QString(), QString()},
        {"moeda escrita", u"R$ 10,00"_s, QString(), QString()},
        {"infinito", u"inf"_s, QString(), QString()},
        {"nan", u"nan"_s, QString(), QString()},
        {"vazio", QString(), QString(), QString()},
    };
    // Read the same on a machine set to another language.
    for (const QString &idioma : {u"pt_BR"_s, u"en_US"_s, u"C"_s}) {
        for (const Caso &c : casos)
            QTest::addRow("%s: %s", qPrintable(idioma), c.nome)
                << idioma << c.texto << c.campo << c.payload;
    }
}

void TestEntrada::valorDigitado() {
    QFETCH(QString, idioma);
    QFETCH(QString, texto);
    QFETCH(QString, campo);
    QFETCH(QString, payload);
    QLocale::setDefault(QLocale(idioma));
    QCOMPARE(ValorDigitado(texto), campo);
    if (!campo.isEmpty()) {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QCOMPARE(TPayload::FormatMoeda(campo), payload);
    }
}

void TestEntrada::verificarPayload_data() {
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("payload"); // empty: the one GerarPayload builds
    QTest::addColumn<QString>("motivo");  // a word of the message; empty: may be handed out

    const QString tel = u"+5511987654321"_s;
    QTest::newRow("tipico") << tel << u"10,5"_s << QString() << QString();
    QTest::newRow("sem valor") << tel << u"0"_s << QString() << QString();
    QTest::newRow("negativo que arredonda a zero") << tel << u"-0,001"_s << QString() << QString();
    QTest::newRow("negativo") << tel << u"-5"_s << QString() << u"negativo"_s;
    QTest::newRow("negativo de um centavo") << tel << u"-0,01"_s << QString() << u"negativo"_s;
    QTest::newRow("maior valor de 13 caracteres")
        << tel << u"9.999.999.999,99"_s << QString() << QString();
    QTest::newRow("valor de 14 caracteres")
        << tel << u"10.000.000.000"_s << QString() << u"grande demais"_s;
    // 120 digits typed: the amount object would get a three-digit length.
    QTest::newRow("valor de 120 digitos")
        << tel << QString(120, u'9') << QString() << u"grande demais"_s;
    QTest::newRow("valor com expoente") << tel << u"1E+20"_s << QString() << u"grande demais"_s;
    QTest::newRow("chave com acento") << u"joão@x.com"_s << u"1"_s << QString() << u"caracteres"_s;
    QTest::newRow("chave com quebra de linha")
        << u"ana@x.com\n"_s << u"1"_s << QString() << u"caracteres"_s;
    QTest::newRow("chave com tabulacao")
        << u"ana\t@x.com"_s << u"1"_s << QString() << u"caracteres"_s;
    QTest::newRow("chave com DEL")
        << u"ana@x.com\u007F"_s << u"1"_s << QString() << u"caracteres"_s;
    QTest::newRow("chave fora do BMP")
        << u"ana\U0001F600@x.com"_s << u"1"_s << QString() << u"caracteres"_s;
    QTest::newRow("chave de 77") << QString(77, u'k') << u"1"_s << QString() << QString();
    QTest::newRow("chave de 78") << QString(78, u'k') << u"1"_s << QString() << u"longa demais"_s;
    // What a version 40 symbol at level L holds in bytes, and one more.
    QTest::newRow("payload que cabe") << tel << u"1"_s << QString(2953, u'0') << QString();
    QTest::newRow("payload que nao cabe") << tel << u"1"_s << QString(2954, u'0') << u"QR Code"_s;
}

void TestEntrada::verificarPayload() {
    QFETCH(QString, chave);
    QFETCH(QString, valor);
    QFETCH(QString, payload);
    QFETCH(QString, motivo);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    if (payload.isEmpty())
        payload = TPayload().GerarPayload(chave, u"Ana"_s, u"Rio"_s, valor, u"PED1"_s);
    const QString mensagem = VerificarPayload(chave, valor, payload);
    if (motivo.isEmpty())
        QVERIFY2(mensagem.isEmpty(), qPrintable(mensagem));
    else
        QVERIFY2(mensagem.contains(motivo), qPrintable(mensagem));
}

QTEST_GUILESS_MAIN(TestEntrada)
#include "tst_entrada.moc"
