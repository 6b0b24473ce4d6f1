// The program's forms are Brazilian on a machine set to "C" (this test runs with LC_ALL=C):
// once start-up has set the locale, amounts, dates and currency read and show as in Brazil.

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include "db/DataSet.h"
#include "platform/Localidade.h"
#include "qrimage/unFrmGerarQR.h"
#include "shell/unDtmPrincipal.h"
#include "shell/unFrmMsg.h"
#include "support/ScriptedMessages.h"

#include <memory>

using namespace Qt::StringLiterals;

class TstLocalidade : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FPasta;
    std::unique_ptr<ScriptedMessages> FMsgs;

private slots:
    void initTestCase() {
        // The machine this stands for: without the start-up setting the forms would be "C".
        QCOMPARE(QLocale().decimalPoint(), u"."_s);
        definirLocalidadeBrasileira();
    }

    void init() {
        FPasta = std::make_unique<QTemporaryDir>();
        QVERIFY(FPasta->isValid());
        qputenv("TALVO_DATA_DIR", FPasta->path().toUtf8());
        FMsgs = std::make_unique<ScriptedMessages>();
    }

    void cleanup() {
        FMsgs.reset();
        FPasta.reset();
    }

    void valorNaJanelaDoQR_data() {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("objeto54");
        QTest::newRow("12,5") << u"12,5"_s << u"540512.50"_s;
        QTest::newRow("1.234,56") << u"1.234,56"_s << u"54071234.56"_s;
        QTest::newRow("12.50") << u"12.50"_s << u"540512.50"_s;
    }

    void valorNaJanelaDoQR() {
        QFETCH(QString, valor);
        QFETCH(QString, objeto54);
        QScopedPointer<TfrmGerarQR> w(new TfrmGerarQR);
        w->edtChavePix->setText(u"52998224725"_s);
        w->cmbTipo->setCurrentIndex(w->cmbTipo->findText(u"CPF"_s));
        w->edtValor->setText(valor);
        QVERIFY(w->gerarQRCode());
        QVERIFY2(w->mmoPayload->toPlainText().contains(objeto54),
                 qPrintable(w->mmoPayload->toPlainText()));

        // An amount from an invoice is written the way the field reads it.
        w->gerarViaDados(1234.5, u"52998224725"_s, u"CPF"_s, u"A1"_s, u"Ana"_s, u"Rio"_s);
        QCOMPARE(w->edtValor->text(), u"1234,5"_s);
        QVERIFY(w->mmoPayload->toPlainText().contains(u"54071234.50"_s));
        QVERIFY(FMsgs->requests().isEmpty());
    }

    void dataEMoedaNosDados() {
        TdtmPrincipal dtm;
        dtm.tmInicio->stop();
        dtm.abrirBD();
        db::DataSet *faturas = dtm.qryFaturas;
        faturas->append();
        faturas->setValue(u"valor"_s, u"1.234,5"_s);
        faturas->setValue(u"data_emissao"_s, u"02/01/2024"_s);
        faturas->post();
        QCOMPARE(faturas->value(u"valor"_s).toDouble(), 1234.5);
        QCOMPARE(faturas->value(u"data_emissao"_s).toDateTime().date(), QDate(2024, 1, 2));
        const int linha = faturas->recNo() - 1;
        QCOMPARE(faturas->textAt(linha, faturas->fieldIndex(u"valor"_s)), u"R$\u00A01.234,50"_s);
        QCOMPARE(faturas->textAt(linha, faturas->fieldIndex(u"data_emissao"_s)), u"02/01/2024"_s);

        QDateEdit data(QDate(2024, 1, 2));
        QCOMPARE(data.text(), u"02/01/2024"_s);
    }
};

QTEST_MAIN(TstLocalidade)
#include "tst_localidade.moc"
