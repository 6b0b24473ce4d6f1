/*
 * Checks how typed PIX fields become a payload: money text, identifier cleanup and the assembly
 * that hands them to TPayload. The two helpers are tested alone through data tables. The later
 * tests call montarPayload and inspect its result, which carries either a payload or the reason
 * why none was given out.
 */
#include <QTest>

#include "pix/MontarPayload.h"
#include "pix/classPayload.h"

using namespace Qt::StringLiterals;

class TstMontarPayload : public QObject {
    Q_OBJECT

private slots:
    // The input is whole centavos: 123456 splits into 1234 reais and 56 centavos, and dots then
    // group the reais by threes.
    void reais_data() {
        QTest::addColumn<qint64>("centavos");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("zero") << qint64(0) << u"R$ 0,00"_s;
        QTest::newRow("centavos") << qint64(5) << u"R$ 0,05"_s;
        QTest::newRow("milhar") << qint64(123456) << u"R$ 1.234,56"_s;
        QTest::newRow("milhoes") << qint64(123456789012) << u"R$ 1.234.567.890,12"_s;
        QTest::newRow("negativo") << qint64(-50) << u"-R$ 0,50"_s;
        // The most negative sum has no positive twin in 64 bits.
        QTest::newRow("menor de todos")
            << std::numeric_limits<qint64>::min() << u"-R$ 92.233.720.368.547.758,08"_s;
    }
    void reais() {
        QFETCH(qint64, centavos);
        QFETCH(QString, esperado);
        QCOMPARE(pix::formatarReais(centavos), esperado);
    }

    // The double overload takes reais, not centavos. 0.125 is exact in binary, so it is a true
    // half centavo.
    void reaisDeUmDouble() {
        QCOMPARE(pix::formatarReais(1234.5), u"R$ 1.234,50"_s);
        QCOMPARE(pix::formatarReais(0.125), u"R$ 0,13"_s);  // halves away from zero
        QCOMPARE(pix::formatarReais(-0.004), u"R$ 0,00"_s); // no "-R$ 0,00"
        QCOMPARE(pix::formatarReais(-12.0), u"-R$ 12,00"_s);
    }

    void identificador_data() {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("pontuacao e brancos") << u"Pedido 12/3-A"_s << u"Pedido123A"_s;
        QTest::newRow("acentos caem") << u"ação!"_s << u"ao"_s;
        QTest::newRow("so pontuacao") << u"#/-."_s << QString();
        QTest::newRow("cortado em 25")
            << u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"_s << u"ABCDEFGHIJKLMNOPQRSTUVWXY"_s;
        // The first 25 typed characters hold just 13 letters, so cutting before the cleanup would
        // end the identifier at M.
        QTest::newRow("25 contados depois da limpeza")
            << u"A-B-C-D-E-F-G-H-I-J-K-L-M-N-O-P-Q-R-S-T-U-V-W-X-Y-Z"_s
            << u"ABCDEFGHIJKLMNOPQRSTUVWXY"_s;
    }
    void identificador() {
        QFETCH(QString, digitado);
        QFETCH(QString, esperado);
        QCOMPARE(pix::limparIdentificador(digitado), esperado);
    }

    // Typed fields, stored fields and the builder called by hand give one payload.
    void umSoCaminho() {
        const pix::CamposPix campos{u"(11) 98765-4321"_s, u"TELEFONE"_s, u"Ana Souza"_s,
                                    u"São Paulo"_s,       u"1.234,50"_s, u"Pedido 7"_s};
        const pix::PayloadPix digitado = pix::montarPayload(campos);
        QVERIFY(digitado.ok());
        QCOMPARE(digitado.chave, u"+5511987654321"_s);
        // The grouping dot goes but the comma stays, because TPayload drops dots: "1234.50" would
        // be read as 123450.
        QCOMPARE(digitado.valor, u"1234,50"_s);
        QCOMPARE(digitado.identificador, u"Pedido7"_s);
        QCOMPARE(digitado.payload,
                 TPayload().GerarPayload(u"+5511987654321"_s, u"Ana Souza"_s, u"São Paulo"_s,
                                         u"1234,50"_s, u"Pedido7"_s));
        QCOMPARE(pix::montarPayload(campos, 1234.5).payload, digitado.payload);
    }

    // The last character is the letter O. TPayload turns unreadable text into zero and then omits
    // the amount, which would leave the payer free to choose it, so the error has to surface
    // before that.
    void amountThatCannotBeReadBuildsNothing() {
        const pix::PayloadPix r = pix::montarPayload(
            {u"ana@exemplo.com"_s, u"EMAIL"_s, u"Ana"_s, u"Recife"_s, u"12,5O"_s, u"A1"_s});
        QVERIFY(!r.erroValor.isEmpty());
        QVERIFY(r.payload.isEmpty());
        QCOMPARE(r.erro(), r.erroValor);
    }

    // The key has 92 characters, so object 26 would need 114, more than its two length digits can
    // state. TPayload builds such text regardless; the refusal comes from montarPayload.
    void refusedPayloadIsNotHandedOut() {
        // A key longer than a payload's key field holds: banks refuse the code.
        const pix::PayloadPix r =
            pix::montarPayload({QString(80, u'a') + u"@exemplo.com"_s, u"EMAIL"_s, u"Ana"_s,
                                u"Recife"_s, u"1"_s, u"A1"_s});
        QVERIFY(r.erroValor.isEmpty());
        QVERIFY(!r.recusa.isEmpty());
        QVERIFY(r.payload.isEmpty());
        QVERIFY(!r.ok());
    }
};

// No application object is created, so code tested here must not depend on one.
QTEST_APPLESS_MAIN(TstMontarPayload)
#include "tst_montarpayload.moc"
