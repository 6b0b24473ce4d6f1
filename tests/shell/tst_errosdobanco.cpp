// What a failure of the database shows the user: Portuguese only, no SQL, no table names and
// none of SQLite's English; the detail goes to the activity log.
#include "db/Connection.h"
#include "db/DataSet.h"
#include "shell/GuardaHandler.h"
#include "shell/Servicos.h"
#include "shell/classMemoLog.h"
#include "support/ScriptedMessages.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

using namespace Qt::StringLiterals;

class TstErrosDoBanco : public QObject {
    Q_OBJECT
private slots:
    // Runs after the test function even when a failed check made it return early, so the
    // registered log doesn't stay behind for whatever runs next.
    void cleanup() { servicos::retirar(); }

    // A database that takes no writes (a write-protected medium), as the windows meet it.
    void somenteLeituraEmPortuguesComDetalheNoLog() {
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath(u"talvo.db"_s);
        {
            // The inner block ends this connection before the file is opened again. The table has
            // to be made here, because a read-only connection can create neither the file nor the
            // table.
            db::Connection c;
            c.setDatabase(arquivo);
            c.open();
            c.exec(u"CREATE TABLE tbchaves (id INTEGER PRIMARY KEY, chave TEXT)"_s);
        }
        db::Connection c;
        c.setDatabase(arquivo);
        c.open(db::Connection::OpenMode::ReadOnly);
        db::DataSet q(&c);
        q.setSql(u"SELECT * FROM tbchaves"_s);
        q.setUpdateTable(u"tbchaves"_s, u"id"_s);
        q.open();

        QTextEdit memo;
        TMemoLog log;
        log.gMemo = &memo;
        servicos::registrar(&log, nullptr, nullptr);
        ScriptedMessages msgs;
        // False means the block raised an error and it was reported. The words expected below are
        // about writing, so the failure has to come from post; the read-only open and the query
        // before it succeed.
        QVERIFY(!comRelatorioDeErro([&] {
            q.append();
            q.setValue(u"chave"_s, u"ana@exemplo.com"_s);
            q.post();
        }));
        QCOMPARE(msgs.requests().size(), 1);
        const QString texto = msgs.requests().first().texto;
        QVERIFY2(texto.startsWith(u"Não foi possível gravar os dados: o banco de dados"_s),
                 qPrintable(texto));
        QVERIFY2(texto.contains(u"somente para leitura"_s), qPrintable(texto));
        // Compared without regard to case, so INSERT also catches "insert".
        for (const QString &interno : {u"tbchaves"_s, u"readonly"_s, u"attempt"_s, u"INSERT"_s})
            QVERIFY2(!texto.contains(interno, Qt::CaseInsensitive), qPrintable(texto));
        // The reverse of the check above: the words kept from the user must be in the log.
        const QString linha = memo.toPlainText();
        QVERIFY2(linha.contains(u"Detalhe do erro: "_s) &&
                     linha.contains(u"attempt to write a readonly database"_s) &&
                     linha.contains(u"tbchaves"_s),
                 qPrintable(linha));
    }
};

QTEST_MAIN(TstErrosDoBanco)
#include "tst_errosdobanco.moc"
