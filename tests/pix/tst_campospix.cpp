/*
 * Checks how typed Pix fields are turned into the text a payload carries. Each data function lists
 * inputs beside the expected result and its partner runs one row at a time. Keys are compared
 * straight after pix::normalizarChave, while amounts go through pix::textoValor and on into
 * TPayload::FormatMoeda, so the two must agree on the decimal sign. The amount test changes the
 * process-wide default locale and sets it to Brazilian Portuguese again at its end.
 */
#include "pix/classCamposPix.h"
#include "pix/classPayload.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;

class TestCamposPix : public QObject {
    Q_OBJECT

private slots:
    void normalizarChave_data() {
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("telefone digitado")
            << u"(11) 98765-4321"_s << u"TELEFONE"_s << u"+5511987654321"_s;
        // A number typed with + keeps its own country digits; without it, as in the row above, 55
        // is put in front.
        QTest::newRow("telefone com +") << u"+1 555-0100"_s << u"TELEFONE"_s << u"+15550100"_s;
        // Only A to Z are lowered: Á stays as typed.
        QTest::newRow("email") << u"Ana.ÁVILA@X.com"_s << u"EMAIL"_s << u"ana.Ávila@x.com"_s;
        QTest::newRow("cpf") << u"529.982.247-25"_s << u"CPF"_s << u"52998224725"_s;
        QTest::newRow("cnpj") << u"11.222.333/0001-81"_s << u"CNPJ"_s << u"11222333000181"_s;
        QTest::newRow("aleatória") << u" ABC-123 "_s << u"ALEATORIA"_s << u"abc-123"_s;
        // With no type the text comes back untouched, blanks included.
        QTest::newRow("sem tipo") << u" (11) X "_s << QString() << u" (11) X "_s;
    }
    void normalizarChave() {
        QFETCH(QString, chave);
        QFETCH(QString, tipo);
        QFETCH(QString, esperado);
        QCOMPARE(pix::normalizarChave(chave, tipo), esperado);
    }

    // The payload reads the amount alike in every locale.
    void textoValor_data() {
        QTest::addColumn<QLocale>("local");
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("payload");
        for (const QLocale &l : {QLocale(QLocale::Portuguese, QLocale::Brazil), QLocale::c(),
                                 QLocale(QLocale::English, QLocale::UnitedStates)}) {
            const QByteArray n = l.name().toLatin1();
            QTest::newRow(n + " 12.5") << l << 12.5 << u"12.50"_s;
            QTest::newRow(n + " 1234.5") << l << 1234.5 << u"1234.50"_s;
            // The third decimal is rounded, not cut: 12.345 gives 12.35.
            QTest::newRow(n + " 12.345") << l << 12.345 << u"12.35"_s;
            QTest::newRow(n + " 0") << l << 0.0 << u"0.00"_s;
        }
    }
    void textoValor() {
        QFETCH(QLocale, local);
        QFETCH(double, valor);
        QFETCH(QString, payload);
        QLocale::setDefault(local);
        QCOMPARE(TPayload::FormatMoeda(pix::textoValor(valor)), payload);
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }
};

QTEST_MAIN(TestCamposPix)
#include "tst_campospix.moc"
