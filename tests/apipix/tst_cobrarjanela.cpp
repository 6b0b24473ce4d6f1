// Charging an invoice through the bank from its viewer, as a user would, against the mock
// provider: the window asks without waiting, shows the bank's answer or refusal, and the
// invoice's documents carry the charge's dynamic code from then on.

#include "CertificadosDeTeste.h"
#include "ProvedorFalso.h"

#include "apipix/Conexoes.h"
#include "apipix/ServicoApiPix.h"
#include "db/Connection.h"
#include "invoices/CobrancaBanco.h"
#include "invoices/classFatura.h"
#include "invoices/faturafixture.h"
#include "invoices/unFrmVerFatura.h"
#include "storage/ApiPix.h"

#include <QFile>
#include <QLabel>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace Qt::StringLiterals;

namespace {} // namespace

// Follows two invoices of one Pix key, after two cases where no charge is made. The first is
// charged from the viewer, revised, removed and left with its static code; the second is charged
// through the service, paid and partly refunded. Outcomes are read from the window, the mock's map
// of charges and the database. The steps share one fixture and one mock, so their order matters,
// and bank answers are awaited with the QTRY macros, which keep the event loop running.
class TestCobrarJanela : public QObject {
    Q_OBJECT

private slots:
    void cobrarPeloVisualizador() {
        if (pastaCertificados().isEmpty())
            QSKIP("sem certificados de teste (TALVO_CERTS_APIPIX)");
        if (semTlsMutuo())
            QSKIP("Wine 8 não apresenta certificado de cliente pelo Schannel "
                  "(CertFindChainInStore é um esboço); roda no Windows de verdade");
        FaturaFixture fx;
        QVERIFY(fx.valida());
        ProvedorFalso banco(pastaCertificados());
        const qlonglong chave =
            fx.chave(u"loja@exemplo.com"_s, u"EMAIL"_s, u"Loja Teste"_s, u"Recife"_s);
        const qlonglong outra =
            fx.chave(u"+5511987654321"_s, u"TELEFONE"_s, u"Loja"_s, u"Recife"_s);
        apipix::NovaConexao n;
        n.nome = u"Banco Teste"_s;
        n.url = banco.base();
        n.urlToken = banco.urlToken();
        n.clientId = u"loja-teste"_s;
        n.clientSecret = "segredo-do-cliente-XYZ123";
        n.certificado = lerArquivo(u"cliente.p12"_s);
        n.senha = "senha-do-p12";
        n.ca = lerArquivo(u"ac.pem"_s);
        // Only the e-mail key is tied to the connection. The phone key stays outside it, which is
        // what hides the charge button further down.
        n.chaves = {u"loja@exemplo.com"_s};
        const QString erro = apipix::adicionarConexao(*fx.conexao(), n);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));

        DadosFatura semVencimento;
        // Without a due date the charge needs no CPF or CNPJ; the PEDIDO8 case keeps the fixture's
        // date and is refused.
        semVencimento.vencimento = QVariant();
        semVencimento.identificador = u"PEDIDO7"_s;
        const qlonglong id = fx.fatura(chave, semVencimento);
        // Taken while no charge exists, so it holds the static code for the first amount, to be
        // compared again after the charge is removed.
        const QString estatico = TFatura::GerarTextoFaturaWhatsapp(int(id), 32);

        auto abrir = [](qlonglong idFatura) {
            auto *v = new TfrmVerFatura();
            v->gIdFatura = int(idFatura);
            v->mmoFatura->setPlainText(TFatura::GerarTextoFatura(int(idFatura), 50, false));
            v->show();
            return v;
        };

        // A key of no connection: nothing to charge through a bank.
        {
            QPointer<TfrmVerFatura> v = abrir(fx.fatura(outra));
            QVERIFY(QTest::qWaitForWindowExposed(v));
            QVERIFY(!v->btnCobrarBanco->isVisible());
            v->close();
        }

        // A due date with no CPF/CNPJ known: refused with the reason, nothing asked.
        {
            DadosFatura d;
            d.identificador = u"PEDIDO8"_s;
            QPointer<TfrmVerFatura> v = abrir(fx.fatura(chave, d));
            QVERIFY(QTest::qWaitForWindowExposed(v));
            QVERIFY(v->btnCobrarBanco->isVisible());
            QVERIFY(!v->btnCobrarBanco->accessibleName().isEmpty());
            QTest::mouseClick(v->btnCobrarBanco, Qt::LeftButton);
            QTRY_VERIFY2(v->lbCobranca->text().contains(u"CPF ou CNPJ"_s),
                         qPrintable(v->lbCobranca->text()));
            QVERIFY(banco.cobrancas.isEmpty());
            v->close();
        }

        QPointer<TfrmVerFatura> v = abrir(id);
        QVERIFY(QTest::qWaitForWindowExposed(v));
        QVERIFY(v->btnCobrarBanco->isVisible());
        QTest::mouseClick(v->btnCobrarBanco, Qt::LeftButton);
        // The click returns before the bank answers: the window says it is asking.
        QVERIFY(v->lbCobranca->text().contains(u"Pedindo"_s));
        QVERIFY(!v->btnCobrarBanco->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(v->lbCobranca->text().contains(u"Cobrança criada"_s), 30000);
        QCOMPARE(banco.cobrancas.size(), 1);
        const QJsonObject cob = banco.cobrancas.first();
        const QString dinamico = cob.value(u"pixCopiaECola"_s).toString();
        QVERIFY(!dinamico.isEmpty());
        // Every document of the invoice hands out the charge's code now.
        QVERIFY(v->mmoFatura->toPlainText().remove(u'\n').contains(dinamico));
        QVERIFY(!estatico.contains(dinamico));
        // The generated text may break the long code over several lines, so line feeds are taken
        // out before searching for it.
        QVERIFY(TFatura::GerarTextoFaturaWhatsapp(int(id), 32).remove(u'\n').contains(dinamico));
        QCOMPARE(storage::RepositorioApiPix(*fx.conexao()).codigoDaCobranca(id), dinamico);
        QVERIFY(!v->btnCobrarBanco->isVisible());
        v->close();

        // Another amount revises the charge; the revised code is the invoice's code.
        std::optional<cobrancaBanco::Cobrada> antes = cobrancaBanco::cobrada(*fx.conexao(), id);
        QVERIFY(antes);
        // The row changes straight in the database while antes still describes the charge as first
        // made. That difference leads acompanhar to revise it: 60 in the row becomes "60.00" at
        // the bank.
        fx.conexao()->scalar(u"UPDATE tbfaturas SET valor = 60 WHERE id_fatura = ?1"_s, {id});
        QObject dono;
        cobrancaBanco::acompanhar(&dono, id, *antes);
        // Only one charge exists at the mock by now, so the first key is its txid. It is kept to
        // recognise this charge after the second one is added.
        const QString txid = banco.cobrancas.firstKey();
        QTRY_COMPARE_WITH_TIMEOUT(
            banco.cobrancas[txid].value(u"valor"_s).toObject().value(u"original"_s).toString(),
            u"60.00"_s, 30000);
        // The mock takes the new amount before its answer is stored here, so the local code needs
        // its own wait.
        QTRY_COMPARE(storage::RepositorioApiPix(*fx.conexao()).codigoDaCobranca(id),
                     banco.cobrancas[txid].value(u"pixCopiaECola"_s).toString());
        // An unchanged invoice asks nothing; a cancelled one removes its charge.
        antes = cobrancaBanco::cobrada(*fx.conexao(), id);
        // Baseline for both calls below, which together may raise it by one, for the removal. From
        // 1 it must end at 2; a 3 would mean the unchanged invoice was sent too.
        const int revisao = banco.cobrancas[txid].value(u"revisao"_s).toInt();
        cobrancaBanco::acompanhar(&dono, id, *antes);
        fx.conexao()->scalar(u"UPDATE tbfaturas SET status = 3 WHERE id_fatura = ?1"_s, {id});
        cobrancaBanco::acompanhar(&dono, id, *antes);
        QTRY_COMPARE_WITH_TIMEOUT(banco.cobrancas[txid].value(u"status"_s).toString(),
                                  u"REMOVIDA_PELO_USUARIO_RECEBEDOR"_s, 30000);
        QCOMPARE(banco.cobrancas[txid].value(u"revisao"_s).toInt(), revisao + 1);
        QVERIFY(storage::RepositorioApiPix(*fx.conexao()).codigoDaCobranca(id).isEmpty());
        // Status and amount return to the values the static text was made with; an amount of 60
        // would give another text.
        fx.conexao()->scalar(
            u"UPDATE tbfaturas SET status = 0, valor = 12.5 WHERE id_fatura = ?1"_s, {id});

        // A charge the bank removed gives the invoice its static code back.
        QCOMPARE(TFatura::GerarTextoFaturaWhatsapp(int(id), 32), estatico);

        // Paid by Pix through the connection: the viewer refunds part of it.
        DadosFatura paga;
        paga.vencimento = QVariant();
        paga.identificador = u"PEDIDO9"_s;
        const qlonglong idPaga = fx.fatura(chave, paga);
        std::optional<apipix::Resultado> feito;
        cobrancaBanco::servico().cobrar(idPaga, [&](const apipix::Resultado &r) { feito = r; });
        QTRY_VERIFY_WITH_TIMEOUT(feito, 30000);
        QVERIFY2(feito->ok, qPrintable(feito->texto));
        QString txidPaga;
        // The removed charge is still in the mock's map, so the new charge is the entry whose key
        // differs from the first txid.
        for (auto it = banco.cobrancas.begin(); it != banco.cobrancas.end(); ++it)
            if (it.key() != txid)
                txidPaga = it.key();
        banco.pagar(txidPaga);
        bool consultado = false;
        // The period starts yesterday, so a payment made just before midnight still falls within
        // it. This must finish before the viewer opens, where the refund button is expected.
        cobrancaBanco::servico().consultarRecebidos(
            QDate::currentDate().addDays(-1),
            [&](const apipix::Recebidos &) { consultado = true; });
        QTRY_VERIFY_WITH_TIMEOUT(consultado, 30000);
        QPointer<TfrmVerFatura> d = abrir(idPaga);
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QVERIFY(d->btnDevolver->isVisible());
        QString oferecido;
        // Stands in for the question about the amount, so it must be set before the click. It
        // records the suggestion, 12.5 shown as "12,50", and answers with a larger value.
        TfrmVerFatura::pedirValorDevolucao = [&oferecido](QWidget *, const QString &sugestao) {
            oferecido = sugestao;
            return std::optional<QString>(u"99,00"_s);
        };
        QTest::mouseClick(d->btnDevolver, Qt::LeftButton);
        QCOMPARE(oferecido, u"12,50"_s);
        // More than was paid is refused here, before any request.
        QVERIFY2(d->lbCobranca->text().contains(u"no máximo"_s), qPrintable(d->lbCobranca->text()));
        // This replacement captures nothing, so the static member no longer refers to the local
        // oferecido when the slot ends.
        TfrmVerFatura::pedirValorDevolucao = [](QWidget *, const QString &) {
            return std::optional<QString>(u"5,00"_s);
        };
        QTest::mouseClick(d->btnDevolver, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(d->lbCobranca->text().contains(u"Devolução de R$ 5,00"_s), 30000);
        QCOMPARE(fx.conexao()->scalar(u"SELECT valor_centavos FROM tbpix_devolucoes"_s).toInt(),
                 500);
        d->close();
    }
};

QTEST_MAIN(TestCobrarJanela)
#include "tst_cobrarjanela.moc"
