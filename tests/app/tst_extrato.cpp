// "Importar extrato" as the program wires it: opened from the main window's menu and from the
// invoices window's button, and the invoices list showing what a confirmation paid.
#include "BancoDeTeste.h"
#include "app/unFrmPrincipal.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "invoices/unFrmFaturas.h"
#include "shell/unFrmMsg.h"
#include "statements/unFrmImportarExtrato.h"
#include "support/ScriptedMessages.h"

#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;

// Both tests start with two unpaid invoices, 7ps for 12.50 and 7pt for 99, and a statement whose
// single credit matches 7ps in amount and in its memo. The hook hands over that file, so opening
// the import window reads it without a dialog.
class TestExtrato : public QObject {
    Q_OBJECT

    std::unique_ptr<BancoDeTeste> banco;
    // Lives as long as the test, so messages shown while the window is being built are collected
    // too.
    std::unique_ptr<ScriptedMessages> msgs;
    TfrmPrincipal *janela = nullptr;
    // The hook is static and outlives the test, so init saves its value here and cleanup puts it
    // back.
    TfrmImportarExtrato::EscolherArquivo anterior;
    QString arquivo;

    db::DataSet *faturas() const { return banco->dtm->qryFaturas; }

private slots:
    void init() {
        banco = std::make_unique<BancoDeTeste>();
        msgs = std::make_unique<ScriptedMessages>();
        db::Connection *c = banco->dtm->fdConnection;
        c->scalar(u"INSERT INTO tbchaves (chave, tipo, nome, cidade) VALUES "
                  "('12345678909', 'CPF', 'Ana', 'Recife')"_s);
        // id_chave 1 relies on the key above being the first row of a new table.
        c->scalar(u"INSERT INTO tbfaturas (id_chave, identificador, nome_cliente, valor, status) "
                  "VALUES (1, '7ps', 'Maria', 12.5, 0), (1, '7pt', 'Rui', 99, 0)"_s);
        banco->dtm->qryChaves->close();
        banco->dtm->qryChaves->open();
        faturas()->close();
        faturas()->open();

        arquivo = banco->pasta.filePath(u"julho.ofx"_s);
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One-line headers, a blank line and then SGML in which value tags such as TRNAMT are left
        // unclosed, as OFX 1.x allows.
        f.write("OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\n"
                "ENCODING:USASCII\r\nCHARSET:1252\r\nCOMPRESSION:NONE\r\nOLDFILEUID:NONE\r\n"
                "NEWFILEUID:NONE\r\n\r\n<OFX>\r\n<BANKMSGSRSV1>\r\n<STMTTRNRS>\r\n<TRNUID>1\r\n"
                "<STATUS>\r\n<CODE>0\r\n<SEVERITY>INFO\r\n</STATUS>\r\n<STMTRS>\r\n<CURDEF>BRL\r\n"
                "<BANKACCTFROM>\r\n<BANKID>0001\r\n<ACCTID>555\r\n<ACCTTYPE>CHECKING\r\n"
                "</BANKACCTFROM>\r\n<BANKTRANLIST>\r\n<DTSTART>20250701\r\n<DTEND>20250715\r\n"
                "<STMTTRN>\r\n<TRNTYPE>CREDIT\r\n<DTPOSTED>20250714\r\n<TRNAMT>12.50\r\n"
                "<FITID>1\r\n<MEMO>PIX RECEBIDO MARIA 7ps\r\n</STMTTRN>\r\n</BANKTRANLIST>\r\n"
                "</STMTRS>\r\n</STMTTRNRS>\r\n</BANKMSGSRSV1>\r\n</OFX>\r\n");
        // Flushes the text to disk before any window reads the file.
        f.close();
        anterior = TfrmImportarExtrato::escolherArquivoExtrato;
        TfrmImportarExtrato::escolherArquivoExtrato = [this](QWidget *) { return arquivo; };

        janela = new TfrmPrincipal;
        janela->show();
        QVERIFY(QTest::qWaitForWindowExposed(janela));
    }

    void cleanup() {
        // The window goes before the database it shows and takes its child windows with it,
        // including an import window opened from its menu.
        delete janela;
        janela = nullptr;
        TfrmImportarExtrato::escolherArquivoExtrato = anterior;
        msgs.reset();
        banco.reset();
    }

    void menuDaJanelaPrincipal() {
        QCOMPARE(janela->ImportarExtrato1->text(), u"&Importar extrato"_s);
        janela->ImportarExtrato1->trigger();
        // The pointer is null if the window did not open; the first message is then printed as the
        // likely reason, and value(0) copes with an empty list.
        QVERIFY2(frmImportarExtrato, qPrintable(msgs->requests().value(0).texto));
        QCOMPARE(frmImportarExtrato->parent(), janela);
        QVERIFY(janela->mmoLog->toPlainText().contains(u"Extrato julho.ofx lido: 1 crédito"_s));
    }

    // The list the invoices window shows is read again after the confirmation, on the same
    // invoice.
    void botaoDaJanelaDeFaturasEListaAtualizada() {
        QTest::mouseClick(janela->btnFaturas, Qt::LeftButton);
        QPointer<TfrmFaturas> lista = frmFaturas.data();
        QVERIFY(lista);
        QCOMPARE(lista->btnImportarExtrato->text(), u"Importar extrato"_s);
        // The cursor is put on the invoice the statement does not pay, so finding it there after
        // the confirmation shows that reading the list again kept the place.
        QVERIFY(faturas()->locate(u"identificador"_s, u"7pt"_s));
        QTest::mouseClick(lista->btnImportarExtrato, Qt::LeftButton);
        QPointer<TfrmImportarExtrato> importar = frmImportarExtrato.data();
        QVERIFY(importar);
        QCOMPARE(importar->parent(), lista.data());

        // No row is ticked first: the match made on reading the file is what gets confirmed.
        QTest::mouseClick(importar->btnConfirmar, Qt::LeftButton);
        QCOMPARE(faturas()->asString(u"identificador"_s), u"7pt"_s);
        QVERIFY(faturas()->locate(u"identificador"_s, u"7ps"_s));
        // Inserted as 0, so the 1 comes from the confirmation.
        QCOMPARE(faturas()->asInteger(u"status"_s), 1);
        QVERIFY(janela->mmoLog->toPlainText().contains(
            u"Fatura 7ps marcada como paga pelo extrato julho.ofx"_s));
    }
};

QTEST_MAIN(TestExtrato)
#include "tst_extrato.moc"
