/*
 * Runs the program's start-up against a fresh data folder for each case and looks at what the user
 * would see. The usual path is: init makes the folder, a case puts its database or update address
 * in place, iniciar builds the windows, and the event loop then lets the delayed opening of the
 * database run. Cases therefore wait on conditions instead of checking at once. The windows and
 * the data module are globals shared by the process, so cleanup has to remove them before the next
 * case. Messages are captured by ScriptedMessages, which lets a case require that none appeared.
 */
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTreeWidget>
#include <QtTest>

#include <stdexcept>

#include "PastaDeDados.h"
#include "app/TalvoApplication.h"
#include "app/unFrmPrincipal.h"
#include "app/unFrmSplash.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "shell/unDtmPrincipal.h"
#include "shell/unFrmMsg.h"
#include "support/ScriptedMessages.h"
#include "support/ServidorHttp.h"
#include "update/unFrmUpdateApps.h"

// An object whose event handler fails the way a faulty handler would.
class Falha : public QObject {
public:
    bool event(QEvent *e) override {
        // Only User events throw; others take the normal route, so the object can live and die
        // like any QObject.
        if (e->type() == QEvent::User)
            throw std::runtime_error("Falha de teste: não foi possível gravar");
        return QObject::event(e);
    }
};

class TestStartup : public QObject {
    Q_OBJECT

    std::unique_ptr<PastaDeDados> pasta;
    // Turns null if the window is destroyed during a case, so cleanup cannot delete it twice.
    QPointer<TfrmPrincipal> principal;

    void iniciar() {
        principal = TalvoApplication::criarJanelasIniciais();
        QVERIFY(principal);
        QVERIFY(dtmPrincipal);
        // The splash and the update window follow the main window's first frame.
        QTRY_VERIFY(frmSplash && frmUpdateApps);
    }

private slots:
    void init() { pasta = std::make_unique<PastaDeDados>(); }

    void cleanup() {
        // The windows go before the data module, and the folder goes last because the database
        // file lives in it. Deleting a null pointer does nothing, so this also serves cases that
        // never called iniciar. dtmPrincipal is a raw pointer and has to be cleared by hand.
        delete principal.data();
        delete frmSplash.data();
        delete frmUpdateApps.data();
        delete dtmPrincipal;
        dtmPrincipal = nullptr;
        pasta.reset();
    }

    void dialogosDoQtEmPortugues() {
#ifndef Q_OS_WIN
        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                           QStringLiteral("/qtbase_pt_BR.qm")))
            QSKIP("Qt's Brazilian Portuguese catalogue is not installed");
#else
        // The Windows build carries the catalogue beside the executable, as the installed
        // program does.
        QVERIFY(QFile::exists(QCoreApplication::applicationDirPath() +
                              QStringLiteral("/translations/qtbase_pt_BR.qm")));
#endif
        // The save dialog and the text boxes' context menu.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"),
                 QStringLiteral("Procurar em:"));
        // translate returns the source text when it finds no translation, so any difference proves
        // the catalogue is loaded.
        QVERIFY(QCoreApplication::translate("QLineEdit", "&Copy") != QStringLiteral("&Copy"));
    }

    void pastaVaziaCriaOBanco() {
        ScriptedMessages msgs;
        iniciar();
        QCOMPARE(frmPrincipal.data(), principal.data());
        QVERIFY(principal->isVisible());
        QVERIFY(frmSplash && frmSplash->isVisible());
        // Building the windows must not open the database; that waits for the event loop.
        QVERIFY(!dtmPrincipal->gAbriuBD);

        // About a second after the loop runs, the initial operations open the database.
        QTRY_VERIFY_WITH_TIMEOUT(dtmPrincipal->gAbriuBD, 5000);
        QVERIFY(QFile::exists(pasta->filePath(QStringLiteral("talvo.db"))));
        // The inner query sorts the names first, so the joined list can be compared as one string.
        // The name filter keeps out SQLite's own tables, such as sqlite_sequence.
        const QVariant tabelas = dtmPrincipal->fdConnection->scalar(
            QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                           "WHERE type = 'table' AND name LIKE 'tb%' ORDER BY name)"));
        QCOMPARE(tabelas.toString(),
                 QStringLiteral("tbchaves,tbconexoes_pix,tbconexoes_pix_chaves,tbfaturas,"
                                "tbfaturas_cobranca,tbfaturas_documento,tbfaturas_mes_gerado,"
                                "tbfaturas_pagamento,tbfaturas_recorrencia,tbpix_devolucoes,"
                                "tbpix_recebidos"));
        QVERIFY(dtmPrincipal->qryChaves->isOpen());
        QCOMPARE(dtmPrincipal->qryChaves->recordCount(), 0);
        QCOMPARE(principal->treeTables->topLevelItemCount(), 0);
        QVERIFY(msgs.requests().isEmpty());
    }

    // After the database opens, the check finds a newer build: the log says so and the update
    // bar appears; the update window waits hidden.
    void novaVersaoNaPartida() {
        ServidorHttp servidor;
        // 501 is one above the 500 shown in the splash footer, enough to count as newer. The
        // blanks and the line end around it must not spoil the reading of the number.
        servidor.responder(QStringLiteral("/talvo/download/buildatual.txt"), 200, " 501 \n");
        // Set before iniciar, since the check runs during start-up.
        qputenv("TALVO_UPDATE_URL", servidor.base().toUtf8());
        ScriptedMessages msgs;
        iniciar();
        QVERIFY(frmUpdateApps && !frmUpdateApps->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(principal->pnUpdate->isVisible(), 10000);
        // The variable belongs to the whole process while the server ends with this case, so it is
        // pointed away from the server.
        qputenv("TALVO_UPDATE_URL", "http://127.0.0.1:9");
        QVERIFY(dtmPrincipal->gAbriuBD);
        const QString log = principal->mmoLog->toPlainText();
        const QStringList esperadas{
            QStringLiteral("Verificando se há uma versão mais nova..."),
            QStringLiteral("Há uma versão mais nova do sistema disponível!"),
            QStringLiteral(
                "Clique no link \"Tem atualização\" e siga as instruções para atualizar")};
        // Each search starts where the previous match ended, so the lines must appear in this
        // order, though others may stand between them.
        qsizetype depois = 0;
        for (const QString &linha : esperadas) {
            const qsizetype onde = log.indexOf(linha, depois);
            QVERIFY2(onde >= 0, qPrintable(log));
            depois = onde + linha.size();
        }
        QVERIFY(msgs.requests().isEmpty());
    }

    // The update, once agreed to, ends the run without the main window's question.
    void atualizacaoEncerraOPrograma() {
        ScriptedMessages msgs;
        iniciar();
        // The zero timer fires only once exec is running; emitted earlier, the signal would find
        // no loop to end. With the window as context, the call is dropped if the window is gone.
        QTimer::singleShot(0, frmUpdateApps, [] { emit frmUpdateApps->encerrarPrograma(); });
        QTimer limite;
        limite.setSingleShot(true);
        // If nothing ends the loop within five seconds, exit code 1 fails the comparison below
        // instead of leaving the test hanging.
        QObject::connect(&limite, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        limite.start(5000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(msgs.requests().isEmpty());
        QVERIFY(principal);
    }

    void chavesExistentesEnchemAArvore() {
        {
            // The inner scope destroys this connection before the program opens the same file.
            db::Connection c;
            c.setDatabase(pasta->filePath(QStringLiteral("talvo.db")));
            c.open();
            c.exec(QStringLiteral(
                "CREATE TABLE IF NOT EXISTS tbchaves ( id_chave INTEGER PRIMARY KEY "
                "AUTOINCREMENT,  chave VARCHAR UNIQUE,  tipo VARCHAR,  nome VARCHAR,  descricao "
                "VARCHAR,  cidade VARCHAR ); INSERT INTO tbchaves (chave, tipo, nome) VALUES "
                "('b@x.com', 'EMAIL', 'Beto'), ('a@x.com', 'EMAIL', 'Ana');"));
        }
        iniciar();
        QTRY_COMPARE_WITH_TIMEOUT(principal->treeTables->topLevelItemCount(), 2, 5000);
        QCOMPARE(principal->treeTables->topLevelItem(0)->text(0), QStringLiteral("a@x.com"));
    }

    void bancoInvalidoChegaAoRelatorioDeErro() {
        // A data file that is not a database: the initial operations fail once, the user sees
        // the error, the program goes on with an empty tree, and the file is left as it was.
        QFile f(pasta->filePath(QStringLiteral("talvo.db")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' lack the header every SQLite file starts with, so the file cannot be
        // read as a database.
        const QByteArray lixo(4096, 'x');
        f.write(lixo);
        f.close();

        ScriptedMessages msgs;
        iniciar();
        QTRY_VERIFY_WITH_TIMEOUT(!msgs.requests().isEmpty(), 5000);
        QCOMPARE(msgs.requests().first().kind, 0);
        QVERIFY(!msgs.requests().first().texto.isEmpty());
        QVERIFY(!dtmPrincipal->gAbriuBD);
        // A stopped timer means the failed opening is not tried again and again, each time with
        // another message.
        QVERIFY(!dtmPrincipal->tmInicio->isActive());
        QCOMPARE(principal->treeTables->topLevelItemCount(), 0);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Byte for byte the same: the failed start neither replaced nor repaired the user's file.
        QCOMPARE(f.readAll(), lixo);
    }

    void relatorioDeErroPadrao() {
        ScriptedMessages msgs;
        Falha alvo;
        QEvent ev(QEvent::User);
        // The exception has to be stopped inside sendEvent, which then returns false as for an
        // unhandled event; if it escaped, the case would end here.
        QCOMPARE(QCoreApplication::sendEvent(&alvo, &ev), false);
        QCOMPARE(msgs.requests().size(), 1);
        QCOMPARE(msgs.requests().first().kind, 0);
        QCOMPARE(msgs.requests().first().texto,
                 QStringLiteral("Falha de teste: não foi possível gravar"));

        // The program goes on: the next event is delivered normally.
        QEvent outro(QEvent::User);
        // This event throws as well, so the count goes from one to two: a repeated error is
        // reported again, not swallowed.
        QCoreApplication::sendEvent(&alvo, &outro);
        QCOMPARE(msgs.requests().size(), 2);
    }
};

int main(int argc, char *argv[]) {
    // The program's own application class is used in place of the one QTEST_MAIN would create,
    // because the cases on translation and error reports depend on it. It is built once and serves
    // every case.
    TalvoApplication app(argc, argv);
    TestStartup t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_startup.moc"
