// "Fazer cópia de segurança…" and "Restaurar cópia…" of the main window, on real database
// files in a data folder of the test's own; the file dialogs answer through the window's hooks.
#include "BancoDeTeste.h"
#include "app/unFrmPrincipal.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "shell/CopiaDeSeguranca.h"
#include "shell/unDtmPrincipal.h"
#include "shell/unFrmMsg.h"
#include "support/ScriptedMessages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Reads the whole file and returns its SHA-256, so two calls around an action show whether a
// single byte changed. A file that cannot be opened gives an empty array instead of a failure.
QByteArray hashDe(const QString &arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

// group_concat folds the column into one value, so a single scalar call reads the whole table. On
// an empty table SQL gives NULL, and SkipEmptyParts turns the resulting empty text into an empty
// list, not a list of one empty string. The comma is the separator, so test keys must not contain
// one.
QStringList chavesEm(db::Connection &c) {
    return c
        .scalar(u"SELECT group_concat(chave, ',') FROM (SELECT chave FROM tbchaves "
                "ORDER BY chave)"_s)
        .toString()
        .split(u',', Qt::SkipEmptyParts);
}

// The connection is local to the call, so the file is read on its own, apart from the connection
// the program holds.
QStringList chavesNoArquivo(const QString &arquivo) {
    db::Connection c;
    c.setDatabase(arquivo);
    c.open(db::Connection::OpenMode::ReadWrite);
    return chavesEm(c);
}

// Walks the data set's own cursor and leaves it past the last row, so a caller that needs a
// certain row must position it again. Sorting makes the result independent of the order the query
// uses.
QStringList chavesDoDataSet(db::DataSet *q) {
    QStringList r;
    for (q->first(); !q->eof(); q->next())
        r << q->value(u"chave"_s).toString();
    r.sort();
    return r;
}

} // namespace

// Every test starts with one key and one invoice in a new database, the main window over it, and a
// second temporary folder for the user's copies. A typical test sets the hook that stands in for
// the file dialog, triggers the menu action, and then compares messages, log, rows shown and files
// on disk. Message kind 1 is expected after success, 2 after a refusal or failure, and 4 for the
// question before restoring; answer 6 lets the restore go ahead and 7 declines it.
class TestCopiaSeguranca : public QObject {
    Q_OBJECT

    std::unique_ptr<BancoDeTeste> banco;
    // Borrowed from banco, which owns the data module; valid only between init and cleanup.
    TdtmPrincipal *dtm = nullptr;
    TfrmPrincipal *janela = nullptr;
    std::unique_ptr<QTemporaryDir> fora; // where the user keeps copies
    // Written only when a hook runs, so an empty value after an action means that no dialog was
    // asked for.
    QString sugerido;                    // what the window proposed to the dialog

    QString pastaDeDados() const { return banco->pasta.path(); }
    QString talvoDb() const { return banco->pasta.filePath(u"talvo.db"_s); }
    QString log() const { return janela->mmoLog->toPlainText(); }

    void inserirChave(db::Connection &c, const QString &chave) {
        c.scalar(u"INSERT INTO tbchaves (chave, tipo, nome) VALUES (?1, 'EMAIL', ?2)"_s,
                 {chave, u"Nome de "_s + chave});
    }

    // The hook notes the suggestion and returns the prepared path; an empty answer plays the user
    // closing the dialog. The lambda holds this, and the hooks are static, so cleanup has to clear
    // them.
    void respostaDoDialogo(TfrmPrincipal::EscolherArquivo &gancho, const QString &resposta) {
        gancho = [this, resposta](QWidget *, const QString &sugestao) {
            sugerido = sugestao;
            return resposta;
        };
    }

    // A copy of the program's database as the user would keep one, with keys of its own.
    QString copiaComChaves(const QStringList &chaves) {
        // The name is fixed, so a second call within one test would aim at the same file.
        const QString arquivo = fora->filePath(u"guardada.db"_s);
        // The program's own tables, then rows of the copy's own.
        copiaseguranca::gravarCopia(*dtm->fdConnection, arquivo);
        // This connection goes out of scope at the return, before the caller hashes the file or
        // gives it to the window.
        db::Connection c;
        c.setDatabase(arquivo);
        c.open(db::Connection::OpenMode::ReadWrite);
        c.exec(u"DELETE FROM tbchaves; DELETE FROM tbfaturas"_s);
        for (const QString &chave : chaves)
            inserirChave(c, chave);
        // Both databases hold exactly one invoice, so a count could not tell them apart; the
        // client's name does.
        c.exec(u"INSERT INTO tbfaturas (nome_cliente, valor) VALUES ('Cliente da cópia', 9.5)"_s);
        return arquivo;
    }

    QStringList restosNaPastaDeDados() const {
        return QDir(pastaDeDados()).entryList({u"*.tmp"_s}, QDir::Files);
    }

    // QDir lists nothing when the folder is missing or a plain file has its name, so "nothing was
    // kept" is an empty list in those cases too.
    QStringList guardadasAntes() const {
        return QDir(banco->pasta.filePath(u"backups"_s))
            .entryList({u"talvo-antes-da-restauracao-*.db"_s}, QDir::Files);
    }

private slots:
    void init() {
        banco = std::make_unique<BancoDeTeste>();
        dtm = banco->dtm.get();
        fora = std::make_unique<QTemporaryDir>();
        inserirChave(*dtm->fdConnection, u"atual@exemplo.com"_s);
        dtm->fdConnection->exec(
            u"INSERT INTO tbfaturas (nome_cliente, valor) VALUES ('Cliente atual', 1)"_s);
        // The rows above were inserted straight through the connection, behind the data sets'
        // backs. Closing and opening runs the queries again so that they show them.
        dtm->qryChaves->close();
        dtm->qryChaves->open();
        dtm->qryFaturas->close();
        dtm->qryFaturas->open();
        janela = new TfrmPrincipal;
        // The data module was set up before this window existed, so the window cannot have heard
        // an earlier signal. Sending it by hand tells the window that the database is open.
        emit dtm->bdAberto();
        sugerido.clear();
    }

    // The order matters: the hooks are cleared so that no later test calls a lambda of this one,
    // then the window goes while the data module it works on still exists, and only then the
    // database and the folders.
    void cleanup() {
        TfrmPrincipal::escolherArquivoCopia = nullptr;
        TfrmPrincipal::escolherArquivoRestauracao = nullptr;
        delete janela;
        janela = nullptr;
        dtm = nullptr;
        banco.reset();
        fora.reset();
    }

    void menuTemAsDuasAcoes() {
        const QList<QAction *> acoes = janela->Opcoes1->actions();
        QVERIFY(acoes.contains(janela->FazerCopia1));
        QVERIFY(acoes.contains(janela->RestaurarCopia1));
        QCOMPARE(janela->FazerCopia1->text(), u"Fazer cópia de segurança…"_s);
        QCOMPARE(janela->RestaurarCopia1->text(), u"Restaurar cópia…"_s);
        QVERIFY(janela->FazerCopia1->isEnabled() && janela->RestaurarCopia1->isEnabled());

        // Reached with the arrow keys in the open menu, started with Enter.
        respostaDoDialogo(TfrmPrincipal::escolherArquivoCopia, QString());
        janela->show();
        QVERIFY(QTest::qWaitForWindowExposed(janela));
        // popup returns at once, while exec would hold the test here until the menu closed.
        janela->Opcoes1->popup(janela->mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(janela->Opcoes1));
        // The limit of ten presses keeps a missing or unreachable entry from looping for ever; the
        // comparison after the loop then reports it.
        for (int i = 0; i < 10 && janela->Opcoes1->activeAction() != janela->FazerCopia1; ++i)
            QTest::keyClick(janela->Opcoes1, Qt::Key_Down);
        QCOMPARE(janela->Opcoes1->activeAction(), janela->FazerCopia1);
        QTest::keyClick(janela->Opcoes1, Qt::Key_Return);
        QVERIFY(!sugerido.isEmpty()); // the dialog was asked
    }

    // Saved under the chosen name, over a file already there: a sound database with the rows,
    // nothing else left in the folder, the path in the log.
    void copiaNoArquivoEscolhido() {
        const QString destino = fora->filePath(u"minha cópia.db"_s);
        {
            // The inner scope closes the old file before the window writes over it.
            QFile velho(destino);
            QVERIFY(velho.open(QIODevice::WriteOnly));
            velho.write("um arquivo antigo, que o usuário aceitou substituir");
        }
        respostaDoDialogo(TfrmPrincipal::escolherArquivoCopia, destino);
        // Has to exist before the action is triggered, as it collects the messages the window
        // shows and supplies the answers.
        ScriptedMessages msgs;
        janela->FazerCopia1->trigger();

        // On 5 March 2025, for example, the name proposed is "talvo-2025-03-05.db".
        QCOMPARE(QFileInfo(sugerido).fileName(),
                 u"talvo-"_s + QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u".db"_s);
        // The documents folder, or the home folder where there is none.
        const QString documentos =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(QDir(QFileInfo(sugerido).path()).absolutePath(),
                 QDir(QDir(documentos).exists() ? documentos : QDir::homePath()).absolutePath());
        // problemaDeIntegridade returns the problem as text, so an empty string is the passing
        // result.
        QCOMPARE(copiaseguranca::problemaDeIntegridade(destino), QString());
        QCOMPARE(chavesNoArquivo(destino), QStringList{u"atual@exemplo.com"_s});
        // The exact list is compared, so a working file left beside the copy would fail the test
        // as well.
        QCOMPARE(QDir(fora->path()).entryList(QDir::Files), QStringList{u"minha cópia.db"_s});
        QVERIFY2(
            log().contains(u"Cópia de segurança gravada em "_s + QDir::toNativeSeparators(destino)),
            qPrintable(log()));
        QCOMPARE(msgs.requests().size(), 1);
        QCOMPARE(msgs.requests().first().kind, 1);
    }

    // The empty path returned by the hook is the closed dialog. Neither a message nor the log line
    // that starts with "Cópia" may follow from it.
    void copiaCanceladaNaoFazNada() {
        respostaDoDialogo(TfrmPrincipal::escolherArquivoCopia, QString());
        ScriptedMessages msgs;
        janela->FazerCopia1->trigger();
        QVERIFY(msgs.requests().isEmpty());
        QVERIFY(!log().contains(u"Cópia"_s));
    }

    // A folder that cannot take the file: a message naming it, and no file at all.
    void copiaQueFalha_data() {
        QTest::addColumn<QString>("caso");
        QTest::newRow("pasta somente leitura") << u"somente leitura"_s;
        QTest::newRow("pasta que é um arquivo") << u"arquivo"_s;
    }
    void copiaQueFalha() {
        QFETCH(QString, caso);
        const QString pasta = fora->filePath(u"destino"_s);
        // With a plain file holding the name "destino", no "destino/copia.db" can be created
        // beneath it.
        if (caso == u"arquivo"_s) {
            QFile f(pasta);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(pasta));
            // Read and execute let the owner list and enter the folder, but not create a file in
            // it.
            QVERIFY(QFile::setPermissions(pasta, QFile::ReadOwner | QFile::ExeOwner));
            // Permission bits alone do not prove that the folder refuses files, so a probe is
            // tried first. If it can be written, the failure cannot be produced for this user and
            // the case is skipped.
            QFile sonda(pasta + u"/sonda"_s);
            if (sonda.open(QIODevice::WriteOnly)) {
                sonda.remove();
                QSKIP("This user writes to read-only folders (root)");
            }
        }
        const QString destino = pasta + u"/copia.db"_s;
        respostaDoDialogo(TfrmPrincipal::escolherArquivoCopia, destino);
        ScriptedMessages msgs;
        janela->FazerCopia1->trigger();
        // Write access comes back before the first check, because a failing QCOMPARE leaves the
        // function at once and would skip this step.
        QFile::setPermissions(pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QCOMPARE(msgs.requests().size(), 1);
        QCOMPARE(msgs.requests().first().kind, 2);
        const QString texto = msgs.requests().first().texto;
        QVERIFY2(texto.startsWith(u"Não foi possível gravar a cópia de segurança \""_s +
                                  QDir::toNativeSeparators(destino) + u'"'),
                 qPrintable(texto));
        QVERIFY(!QFile::exists(destino));
        // In the other case "destino" is a file, so there is no folder to list.
        if (caso != u"arquivo"_s)
            QCOMPARE(QDir(pasta).entryList(QDir::Files), QStringList());
        QVERIFY(log().contains(u"A cópia de segurança falhou"_s));
    }

    // A good copy replaces the data: every data set and the key tree show its rows, the
    // previous data are kept in backups/, and nothing is left over in the data folder.
    void restauraUmaCopiaBoa() {
        const QString copia = copiaComChaves({u"copia1@exemplo.com"_s, u"copia2@exemplo.com"_s});
        // Taken once the copy is complete, so any later difference comes from the restore.
        const QByteArray hashDaCopia = hashDe(copia);
        respostaDoDialogo(TfrmPrincipal::escolherArquivoRestauracao, copia);
        ScriptedMessages msgs;
        // Accepts the question. Two messages are therefore expected: the question itself, then the
        // report of success.
        msgs.answers.enqueue(6);
        janela->RestaurarCopia1->trigger();

        QCOMPARE(msgs.requests().size(), 2);
        QCOMPARE(msgs.requests().at(0).kind, 4);
        QVERIFY(msgs.requests().at(0).texto.contains(u"substituídos"_s));
        QVERIFY(msgs.requests().at(0).texto.contains(u"backups"_s));
        QCOMPARE(msgs.requests().at(1).kind, 1);

        QVERIFY(dtm->gAbriuBD && dtm->qryChaves->isOpen() && dtm->qryFaturas->isOpen());
        QCOMPARE(chavesDoDataSet(dtm->qryChaves),
                 (QStringList{u"copia1@exemplo.com"_s, u"copia2@exemplo.com"_s}));
        QCOMPARE(dtm->qryFaturas->recordCount(), 1);
        dtm->qryFaturas->first();
        QCOMPARE(dtm->qryFaturas->value(u"nome_cliente"_s).toString(), u"Cliente da cópia"_s);
        // Without Qt::MatchRecursive only top-level items are searched, so the key must be one of
        // those. A count of exactly one also rules out a tree that was filled twice.
        QCOMPARE(janela->treeTables->findItems(u"copia1@exemplo.com"_s, Qt::MatchExactly).size(),
                 1);
        QVERIFY(janela->treeTables->findItems(u"atual@exemplo.com"_s, Qt::MatchExactly).isEmpty());

        // Part of the kept file's name varies, so it is found by pattern and its content checked
        // through the name listed here.
        const QStringList guardadas = guardadasAntes();
        QCOMPARE(guardadas.size(), 1);
        QCOMPARE(chavesNoArquivo(banco->pasta.filePath(u"backups/"_s + guardadas.first())),
                 QStringList{u"atual@exemplo.com"_s});
        QCOMPARE(restosNaPastaDeDados(), QStringList());
        QCOMPARE(hashDe(copia), hashDaCopia); // the chosen file is only read

        // At once again: the state just restored is kept too, beside the first one.
        msgs.answers.enqueue(6);
        janela->RestaurarCopia1->trigger();
        // The hook still returns the same copy. The second restore follows within moments, yet it
        // must keep its data under a name of its own, taking the count from 1 to 2.
        QCOMPARE(guardadasAntes().size(), 2);
        // The name comes from the first listing, so this shows that the second restore did not
        // write over the first kept file.
        QCOMPARE(chavesNoArquivo(banco->pasta.filePath(u"backups/"_s + guardadas.first())),
                 QStringList{u"atual@exemplo.com"_s});
        QVERIFY2(log().contains(u"Cópia restaurada de "_s + QDir::toNativeSeparators(copia)),
                 qPrintable(log()));
        QVERIFY(log().contains(u"Os dados anteriores foram guardados em "_s));
    }

    // Files that are not a sound copy of the program's database, and the user saying no: the
    // data stay as they were, and nothing is kept or left behind.
    void restauracaoQueNaoAcontece_data() {
        // caso selects how the file is built, and motivo is the part of the message that must name
        // the reason.
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("motivo"); // empty: the user said no
        QTest::newRow("não é banco") << u"texto"_s << u"não é um banco de dados SQLite"_s;
        // SQLite takes a file of zero bytes for a valid, empty database, so the reason given is
        // the missing tables, as for "outro", and not a wrong format.
        QTest::newRow("arquivo vazio") << u"vazio"_s << u"não guarda as chaves Pix"_s;
        QTest::newRow("sem as tabelas") << u"outro"_s << u"não guarda as chaves Pix"_s;
        QTest::newRow("faltam colunas")
            << u"colunas"_s << u"as faturas estão guardadas de outra forma"_s;
        QTest::newRow("danificado") << u"danificado"_s << u"danificado"_s;
        QTest::newRow("usuário diz não") << u"boa"_s << QString();
    }
    void restauracaoQueNaoAcontece() {
        QFETCH(QString, caso);
        QFETCH(QString, motivo);
        QString arquivo = fora->filePath(u"escolhido.db"_s);
        if (caso == u"boa"_s) {
            arquivo = copiaComChaves({u"copia@exemplo.com"_s});
        } else if (caso == u"danificado"_s) {
            arquivo = copiaComChaves({u"a@exemplo.com"_s, u"b@exemplo.com"_s});
            db::Connection c;
            c.setDatabase(arquivo);
            c.open(db::Connection::OpenMode::ReadWrite);
            // An index that no longer matches its table.
            c.exec(u"CREATE INDEX ix ON tbchaves (nome); PRAGMA writable_schema = ON;"
                   "UPDATE sqlite_master SET sql = 'CREATE INDEX ix ON tbchaves (tipo)' "
                   "WHERE name = 'ix'"_s);
        } else if (caso == u"texto"_s || caso == u"vazio"_s) {
            QFile f(arquivo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The text is 31 bytes long, so 200 repeats make 6200, well past SQLite's 100-byte
            // header; the file is refused for its content, not for being short. For "vazio"
            // nothing is written and the size stays zero.
            if (caso == u"texto"_s)
                f.write(QByteArray("chave;nome\nana@exemplo.com;Ana\n").repeated(200));
        } else {
            db::Connection c;
            c.setDatabase(arquivo);
            c.open(db::Connection::OpenMode::Create);
            if (caso == u"outro"_s)
                c.exec(u"CREATE TABLE clientes (id INTEGER PRIMARY KEY, nome)"_s);
            else
                c.exec(u"CREATE TABLE tbchaves (id_chave INTEGER PRIMARY KEY, chave, tipo, "
                       "nome, descricao, cidade);"
                       "CREATE TABLE tbfaturas (id_fatura INTEGER PRIMARY KEY, nome_cliente)"_s);
        }
        // Both hashes wait until the chosen file is finished, as building it may go through the
        // program's own database.
        const QByteArray antes = hashDe(talvoDb());
        const QByteArray escolhido = hashDe(arquivo);
        respostaDoDialogo(TfrmPrincipal::escolherArquivoRestauracao, arquivo);
        ScriptedMessages msgs;
        // Queued for every case but needed only by "boa". For the other files the single message
        // must be the refusal, which shows that the question was never reached.
        msgs.answers.enqueue(7);
        janela->RestaurarCopia1->trigger();

        QCOMPARE(msgs.requests().size(), 1);
        if (motivo.isEmpty()) {
            QCOMPARE(msgs.requests().first().kind, 4);
            QVERIFY(log().contains(u"Restauração cancelada"_s));
        } else {
            QCOMPARE(msgs.requests().first().kind, 2);
            const QString texto = msgs.requests().first().texto;
            QVERIFY2(texto.contains(QDir::toNativeSeparators(arquivo)), qPrintable(texto));
            QVERIFY2(texto.contains(motivo), qPrintable(texto));
            QVERIFY(texto.contains(u"Nada foi alterado"_s));
            QVERIFY(log().contains(u"Restauração recusada"_s));
        }
        // Comparing bytes is stricter than comparing rows: a rewrite of talvo.db with the same
        // data could fail here too.
        QCOMPARE(hashDe(talvoDb()), antes);
        QCOMPARE(hashDe(arquivo), escolhido);
        QVERIFY(dtm->qryChaves->isOpen());
        QCOMPARE(chavesDoDataSet(dtm->qryChaves), QStringList{u"atual@exemplo.com"_s});
        QCOMPARE(guardadasAntes(), QStringList());
        QCOMPARE(restosNaPastaDeDados(), QStringList());
    }

    // Without a copy of the current data nothing is replaced: here "backups" cannot be a
    // folder, as a file holds its name.
    void semGuardarOsDadosAtuaisNadaMuda() {
        const QString copia = copiaComChaves({u"copia@exemplo.com"_s});
        {
            QFile bloqueio(banco->pasta.filePath(u"backups"_s));
            QVERIFY(bloqueio.open(QIODevice::WriteOnly));
        }
        const QByteArray antes = hashDe(talvoDb());
        respostaDoDialogo(TfrmPrincipal::escolherArquivoRestauracao, copia);
        ScriptedMessages msgs;
        // The user agrees, so the restore gets past the question and fails at the next step,
        // keeping the current data. That is why the failure is the second message.
        msgs.answers.enqueue(6);
        janela->RestaurarCopia1->trigger();

        QCOMPARE(msgs.requests().size(), 2);
        QCOMPARE(msgs.requests().at(1).kind, 2);
        const QString texto = msgs.requests().at(1).texto;
        QVERIFY2(texto.contains(u"não foi possível guardar os dados atuais"_s), qPrintable(texto));
        QVERIFY(texto.contains(u"Nada foi alterado"_s));
        QVERIFY(log().contains(u"A restauração falhou"_s));
        QCOMPARE(hashDe(talvoDb()), antes);
        QVERIFY(dtm->gAbriuBD && dtm->qryChaves->isOpen());
        QCOMPARE(chavesDoDataSet(dtm->qryChaves), QStringList{u"atual@exemplo.com"_s});
        QCOMPARE(restosNaPastaDeDados(), QStringList());
    }

    // A step past the closing of the database that fails: the swap itself (the file to put in
    // place is gone), or the file put in place that will not open (handed straight to the data
    // module, past the checks). Either way the previous data are in talvo.db, open again and
    // shown, and the failure is told.
    void falhaNaTrocaReabreOsDadosAnteriores_data() {
        // trocou says whether the swap itself succeeds. If it does not, the old data simply stay
        // in use; if it does, they have to be put back, and the expected text differs accordingly.
        QTest::addColumn<bool>("trocou");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("troca falha") << false << u"continuam em uso"_s;
        QTest::newRow("cópia não abre") << true << u"foram repostos"_s;
    }
    void falhaNaTrocaReabreOsDadosAnteriores() {
        QFETCH(bool, trocou);
        QFETCH(QString, motivo);
        // The name ends in .tmp and lies in the data folder, so restosNaPastaDeDados would report
        // it if it were left there. With trocou false it is never created.
        const QString preparado = banco->pasta.filePath(u"talvo-restauracao-teste.tmp"_s);
        if (trocou) {
            QFile f(preparado);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("isto não é um banco de dados").repeated(100));
        }
        // Created after init has sent its own bdAberto, so it counts only what restaurarCopia
        // sends: one signal, although the second case tries two files.
        QSignalSpy anunciado(dtm, &TdtmPrincipal::bdAberto);
        QString erro;
        // If nothing is thrown, erro stays empty and the search for motivo fails, so a silent
        // return is caught as well.
        try {
            dtm->restaurarCopia(preparado);
        } catch (const db::Error &e) {
            erro = e.message();
        }
        QVERIFY2(erro.contains(motivo), qPrintable(erro));
        QVERIFY(dtm->gAbriuBD && dtm->qryChaves->isOpen() && dtm->qryFaturas->isOpen());
        QCOMPARE(chavesDoDataSet(dtm->qryChaves), QStringList{u"atual@exemplo.com"_s});
        QCOMPARE(copiaseguranca::problemaDeIntegridade(talvoDb()), QString());
        QCOMPARE(anunciado.size(), 1);
        QCOMPARE(janela->treeTables->findItems(u"atual@exemplo.com"_s, Qt::MatchExactly).size(), 1);
        QCOMPARE(restosNaPastaDeDados(), QStringList());
    }

    // A key being typed would be lost when the database is opened again: restoring waits.
    void restauracaoEsperaAEdicao() {
        const QString copia = copiaComChaves({u"copia@exemplo.com"_s});
        respostaDoDialogo(TfrmPrincipal::escolherArquivoRestauracao, copia);
        // Puts the data set in the Insert state with a row not yet saved, which is what the
        // restore has to respect.
        dtm->qryChaves->append();
        ScriptedMessages msgs;
        janela->RestaurarCopia1->trigger();
        QCOMPARE(msgs.requests().size(), 1);
        QCOMPARE(msgs.requests().first().kind, 2);
        QVERIFY(sugerido.isEmpty()); // not even asked for a file
        // The refusal must leave the edit as it was, neither saved nor cancelled.
        QCOMPARE(dtm->qryChaves->state(), db::DataSet::State::Insert);
        // The unfinished row is dropped first, so that the walk over the data set sees saved rows
        // only.
        dtm->qryChaves->cancel();
        QCOMPARE(chavesDoDataSet(dtm->qryChaves), QStringList{u"atual@exemplo.com"_s});
    }
};

// The .moc file included after this is needed because the Q_OBJECT class is declared in a .cpp;
// without it the meta-object through which QTest finds the private slots would be missing.
QTEST_MAIN(TestCopiaSeguranca)
#include "tst_copiaseguranca.moc"
