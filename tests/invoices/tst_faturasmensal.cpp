// The invoices window's monthly invoices and remembered customers, driven offscreen on a real
// database: "Repetir todo mês" stored and shown again, "Gerar faturas do mês" listing before
// storing and issuing once, and earlier customers offered while a name is typed.
#include "db/Connection.h"
#include "db/DataSet.h"
#include "invoices/FaturasMensais.h"
#include "invoices/unFrmFaturas.h"
#include "invoices/unFrmGerarMensais.h"
#include "shell/Servicos.h"
#include "shell/classMemoLog.h"
#include "shell/unDtmPrincipal.h"
#include "shell/unFrmMsg.h"
#include "support/ScriptedMessages.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

// Each test runs between init and cleanup with a database folder, services and data module of its
// own. The tests rely on that: they count rows in tbfaturas from a known start and refer to key 1
// and invoice 1 by number.
class TestFaturasMensal : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FPasta;
    // Collects the messages the windows ask for, so no test stops at a message box. An empty
    // requests() after a save shows that the window raised no complaint.
    std::unique_ptr<ScriptedMessages> FMsgs;
    // FLog writes here through a bare pointer. It has no parent, so it counts as a top-level
    // widget, and cleanup must leave it to this unique_ptr.
    std::unique_ptr<QTextEdit> FMemo;
    TMemoLog FLog;

    db::Connection *conexao() const { return dtmPrincipal->fdConnection; }
    // Runs on the application's own connection, so it sees exactly what the windows stored. It
    // also serves for inserts, whose result is ignored.
    QVariant noBanco(const QString &sql, const QVariantList &params = {}) const {
        return conexao()->scalar(sql, params);
    }

    // The window has no parent and the caller need not delete it, since cleanup removes whatever
    // top-level windows remain. Focus and popups depend on an active window, but a timeout only
    // warns, and the test goes on.
    TfrmFaturas *abrir() {
        auto *w = new TfrmFaturas(nullptr);
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            qWarning("invoices window did not become active");
        return w;
    }

    // An open data set keeps the rows it has read, so rows inserted by plain SQL appear in the
    // window only after it is closed and opened again.
    void recarregar() {
        dtmPrincipal->qryFaturas->close();
        dtmPrincipal->qryFaturas->open();
    }

private slots:
    void init() {
        FPasta = std::make_unique<QTemporaryDir>();
        QVERIFY(FPasta->isValid());
        // Must come before the data module is created and the database opened, so that both find
        // the temporary folder already set.
        qputenv("TALVO_DATA_DIR", FPasta->path().toUtf8());
        FMsgs = std::make_unique<ScriptedMessages>();
        FMemo = std::make_unique<QTextEdit>();
        FLog.gMemo = FMemo.get();
        servicos::registrar(&FLog, nullptr, nullptr);
        // The result is not kept because the object is reached through the global dtmPrincipal,
        // which the next lines already use and cleanup deletes.
        new TdtmPrincipal();
        // Stopped before any event loop runs, so the timer cannot fire in the middle of a test;
        // the database is opened directly instead.
        dtmPrincipal->tmInicio->stop();
        dtmPrincipal->abrirBD();
        noBanco(u"INSERT INTO tbchaves (chave, tipo, nome, cidade) VALUES "
                "('ana@exemplo.com', 'EMAIL', 'Ana', 'Recife')"_s);
        dtmPrincipal->qryChaves->close();
        dtmPrincipal->qryChaves->open();
        // A fixed day makes the expected texts constant: with 3 December 2026 the month to
        // generate is dezembro/2026.
        TfrmGerarMensais::hoje = [] { return QDate(2026, 12, 3); };
    }

    void cleanup() {
        // Windows own the windows they open: a pointer that died with its owner is skipped.
        // Pop-ups belong to what shows them (the name box's completer).
        QList<QPointer<QWidget>> janelas;
        // FMemo is skipped because its unique_ptr would delete it a second time.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != FMemo.get() && w->windowType() != Qt::Popup)
                janelas << w;
        // Windows go before the data module, because they work on its data sets.
        for (const QPointer<QWidget> &w : janelas)
            delete w.data();
        delete dtmPrincipal;
        dtmPrincipal = nullptr;
        servicos::retirar();
        // This function is static and outlives the test object's setup, so a fixed date left here
        // would carry over into the next test.
        TfrmGerarMensais::hoje = [] { return QDate::currentDate(); };
        FMemo.reset();
        FMsgs.reset();
        FPasta.reset();
    }

    void clienteAnteriorPreencheEmailETelefone() {
        noBanco(u"INSERT INTO tbfaturas (id_chave, nome_cliente, email, telefone) VALUES "
                "(1, 'João Silva', 'joao@exemplo.com', '(81) 99999-0000'), "
                "(1, 'Ana Lúcia', 'ana@exemplo.com', NULL)"_s);
        recarregar();
        TfrmFaturas *w = abrir();
        QVERIFY(!w->cmpCliente->popup()->accessibleName().isEmpty());
        w->btnInserirClick();
        w->edtNomeCliente->setFocus();
        // Typed without the accent and in another case, from the middle of the name.
        QTest::keyClicks(w->edtNomeCliente, u"SILV"_s);
        // The popup appears only after events are processed, hence the waiting form of the check.
        QTRY_VERIFY(w->cmpCliente->popup()->isVisible());
        QCOMPARE(w->cmpCliente->completionCount(), 1);
        QCOMPARE(w->cmpCliente->currentCompletion(), u"João Silva"_s);
        // Keys go to the popup, not the edit box: Down highlights the single match and Return
        // accepts it, which also fills in the e-mail and telephone.
        QTest::keyClick(w->cmpCliente->popup(), Qt::Key_Down);
        QTest::keyClick(w->cmpCliente->popup(), Qt::Key_Return);
        QCOMPARE(w->edtNomeCliente->text(), u"João Silva"_s);
        QCOMPARE(w->edtEmail->text(), u"joao@exemplo.com"_s);
        QCOMPARE(w->edtTelefone->text(), u"(81) 99999-0000"_s);
        w->edtValor->setText(u"10"_s);
        w->btnSalvar->click();
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(FMsgs->requests().value(0).texto));
        // Two rows are expected: the one inserted at the start and the one just saved with the
        // details taken from it.
        QCOMPARE(noBanco(u"SELECT count(*) FROM tbfaturas WHERE nome_cliente = 'João Silva' "
                         "AND email = 'joao@exemplo.com' AND telefone = '(81) 99999-0000'"_s)
                     .toInt(),
                 2);

        // "lú" with the accent finds "Ana Lúcia"; a name never used offers nothing.
        w->btnInserirClick();
        w->edtNomeCliente->setFocus();
        QTest::keyClicks(w->edtNomeCliente, u"lu"_s);
        QTRY_COMPARE(w->cmpCliente->currentCompletion(), u"Ana Lúcia"_s);
        w->edtNomeCliente->clear();
        QTest::keyClicks(w->edtNomeCliente, u"zz"_s);
        QCOMPARE(w->cmpCliente->completionCount(), 0);
        w->btnCancelarClick();
    }

    void repeticaoGuardadaEMostradaDeNovo() {
        TfrmFaturas *w = abrir();
        w->btnInserirClick();
        QVERIFY(!w->spnDiaRepetir->isEnabled());
        w->edtNomeCliente->setText(u"Bia"_s);
        w->edtValor->setText(u"150"_s);
        w->mmoDescricao->setPlainText(u"Mensalidade"_s);
        // The day of this date becomes the proposed repetition day, so ticking the box below must
        // show 30.
        w->edtVencimento->setDate(QDate(2026, 11, 30));
        // Reached from the status box with Tab, ticked with Space.
        w->cmbStatus->setFocus();
        QTest::keyClick(w->cmbStatus, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w->ckbRepetir);
        QTest::keyClick(w->ckbRepetir, Qt::Key_Space);
        QVERIFY(w->ckbRepetir->isChecked());
        QCOMPARE(w->spnDiaRepetir->value(), 30);
        QVERIFY(w->spnDiaRepetir->isEnabled() && !w->spnRepetirMeses->isEnabled());
        // Index 2 ends the repetition after a number of months, enabling that box and leaving the
        // end date disabled; index 1, used in dataFinalInteira, ends it on a date.
        w->cmbFimRepetir->setCurrentIndex(2);
        QVERIFY(w->spnRepetirMeses->isEnabled() && !w->edtRepetirAte->isEnabled());
        w->spnRepetirMeses->setValue(3);
        w->btnSalvar->click();
        QVERIFY2(FMsgs->requests().isEmpty(), qPrintable(FMsgs->requests().value(0).texto));
        const qlonglong id = noBanco(u"SELECT max(id_fatura) FROM tbfaturas"_s).toLongLong();
        // Read straight from the database, so the check does not depend on what the window still
        // shows.
        const mensal::Marcacao m = mensal::lerRecorrencia(*conexao(), id);
        QVERIFY(m.marcada);
        QCOMPARE(m.regra.dia, 30);
        QCOMPARE(m.regra.meses, 3);

        // Editing shows it again; clearing the box ends it.
        QVERIFY(dtmPrincipal->qryFaturas->locate(u"id_fatura"_s, id));
        w->btnEditarClick();
        QVERIFY(w->ckbRepetir->isChecked());
        QCOMPARE(w->cmbFimRepetir->currentIndex(), 2);
        QCOMPARE(w->spnRepetirMeses->value(), 3);
        w->ckbRepetir->setChecked(false);
        w->btnSalvar->click();
        QVERIFY(!mensal::lerRecorrencia(*conexao(), id).marcada);
        // A new invoice starts without repetition.
        w->btnInserirClick();
        QVERIFY(!w->ckbRepetir->isChecked());
        w->btnCancelarClick();
    }

    // The end date shows whole in every style, even with the window at its smallest.
    void dataFinalInteira_data() {
        // One row for each style Qt offers on this machine, so the number of runs varies by
        // platform.
        QTest::addColumn<QString>("estilo");
        for (const QString &estilo : QStyleFactory::keys())
            QTest::newRow(qPrintable(estilo)) << estilo;
    }
    void dataFinalInteira() {
        QFETCH(QString, estilo);
        std::unique_ptr<QStyle> s(QStyleFactory::create(estilo));
        TfrmFaturas *w = abrir();
        w->setStyle(s.get());
        // In Qt a style set on a widget does not pass to its children, so each one needs it set.
        for (QWidget *filho : w->findChildren<QWidget *>())
            filho->setStyle(s.get());
        w->btnInserirClick();
        w->ckbRepetir->setChecked(true);
        w->cmbFimRepetir->setCurrentIndex(1);
        w->edtRepetirAte->setDate(QDate(2027, 12, 18));
        // Qt raises this to the window's minimum size, which gives the tightest layout a user can
        // reach.
        w->resize(1, 1);
        QApplication::processEvents();
        // The date box draws its text in an inner line edit, and that is the width that matters.
        auto *texto = w->edtRepetirAte->findChild<QLineEdit *>();
        QVERIFY(texto);
        QCOMPARE(texto->text(), u"18/12/2027"_s);
        // A text box keeps 2 pixels free at each side of its text.
        const int largura = texto->fontMetrics().horizontalAdvance(texto->text()) + 4;
        QVERIFY2(texto->contentsRect().width() >= largura,
                 qPrintable(u"%1 < %2"_s.arg(texto->contentsRect().width()).arg(largura)));
        w->btnCancelarClick();
        w->close();
        // setStyle does not take ownership, so the window must die before s does at the end of
        // this function; waiting for cleanup would leave it with a destroyed style.
        delete w;
    }

    void gerarDoMesMostraAListaAntesEEmiteUmaVez() {
        noBanco(u"INSERT INTO tbfaturas (id_chave, nome_cliente, email, descricao_fatura, "
                "data_vencimento, valor, identificador) VALUES (1, 'Bia', 'bia@exemplo.com', "
                "'Mensalidade', '2026-11-10 00:00:00', 150, '7ps')"_s);
        // Marks invoice 1, the row just inserted, to repeat on day 10.
        mensal::marcarRecorrencia(*conexao(), 1, {10, {}, 0});
        recarregar();
        TfrmFaturas *w = abrir();
        QVERIFY(!w->btnGerarMensais->accessibleName().isEmpty());
        QCOMPARE(w->btnGerarMensais->focusPolicy(), Qt::StrongFocus);

        // Cancelled: the list was shown, nothing stored.
        QStringList vistas;
        // The click on btnGerarMensais blocks while the dialog is open, so the answer is queued
        // first and runs inside the dialog's own event loop. It records the title and the listed
        // rows, then presses one button. If no dialog opened, vistas stays empty and the later
        // comparison fails.
        auto responder = [&vistas](bool gerar) {
            QTimer::singleShot(0, [&vistas, gerar] {
                auto *d = qobject_cast<TfrmGerarMensais *>(QApplication::activeModalWidget());
                QVERIFY(d);
                vistas << d->lbTitulo->text();
                for (int i = 0; i < d->tblFaturas->rowCount(); ++i)
                    vistas << d->tblFaturas->item(i, 0)->text() + u'|' +
                                  d->tblFaturas->item(i, 1)->text() + u'|' +
                                  d->tblFaturas->item(i, 3)->text();
                (gerar ? d->btnGerar : d->btnCancelar)->click();
            });
        };
        responder(false);
        w->btnGerarMensais->click();
        // The November invoice due on the 10th yields one for 10 December, with the month added to
        // its description.
        QCOMPARE(vistas, (QStringList{u"Faturas de dezembro/2026 a emitir (1):"_s,
                                      u"Bia|Mensalidade dezembro/2026|10/12/2026"_s}));
        QCOMPARE(noBanco(u"SELECT count(*) FROM tbfaturas"_s).toInt(), 1);

        vistas.clear();
        responder(true);
        w->btnGerarMensais->click();
        // The title plus one listed invoice.
        QCOMPARE(vistas.size(), 2);
        // The new invoice takes the identifier after '7ps', keeps day 10 and starts with status 0.
        QCOMPARE(noBanco(u"SELECT count(*) FROM tbfaturas WHERE descricao_fatura = "
                         "'Mensalidade dezembro/2026' AND identificador = '7pt' AND "
                         "data_vencimento = '2026-12-10 00:00:00' AND status = 0"_s)
                     .toInt(),
                 1);
        // The list was read again.
        QCOMPARE(dtmPrincipal->qryFaturas->recordCount(), 2);
        QVERIFY(FMemo->toPlainText().contains(u"Faturas de dezembro/2026 geradas: 1"_s));

        // Again the same month, even with the clock set back: nothing to issue, and it says so.
        for (const QDate &dia : {QDate(2026, 12, 20), QDate(2026, 11, 25)}) {
            FMsgs->clear();
            TfrmGerarMensais::hoje = [dia] { return dia; };
            w->btnGerarMensais->click();
            QCOMPARE(FMsgs->requests().size(), 1);
            QCOMPARE(FMsgs->requests()[0].texto,
                     u"Não há faturas mensais a gerar em "_s + mensal::textoMes(dia) + u'.');
        }
        QCOMPARE(noBanco(u"SELECT count(*) FROM tbfaturas"_s).toInt(), 2);

        // Not while an invoice is being typed: reading the list again would lose it.
        FMsgs->clear();
        w->btnInserirClick();
        w->btnGerarMensais->click();
        QCOMPARE(FMsgs->requests().size(), 1);
        QVERIFY(FMsgs->requests()[0].texto.startsWith(u"Salve ou cancele"_s));
        // The refusal must leave the data set still inserting, with the unsaved invoice in place.
        QCOMPARE(dtmPrincipal->qryFaturas->state(), db::DataSet::State::Insert);
        w->btnCancelarClick();
    }
};

// Supplies the main function with the QApplication that widgets need. The moc file is included
// below because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_MAIN(TestFaturasMensal)
#include "tst_faturasmensal.moc"
