// The API Pix client against a provider of our own: a real HTTPS server on 127.0.0.1 with
// mutual TLS, certificates made by openssl for the run, secrets in a real Secret Service (or
// DPAPI on Windows), and a real SQLite file in a data folder per case.

#include "CertificadosDeTeste.h"
#include "ProvedorFalso.h"

#include "PastaDeDados.h"
#include "apipix/ClienteApiPix.h"
#include "apipix/Conexoes.h"
#include "apipix/PixRecebido.h"
#include "apipix/Problema.h"
#include "apipix/ServicoApiPix.h"
#include "apipix/Txid.h"
#include "apipix/VigiaRecebidos.h"
#include "cli/ComandosCli.h"
#include "db/Connection.h"
#include "platform/Credenciais.h"
#include "registro/Atividade.h"
#include "storage/ApiPix.h"
#include "storage/Esquema.h"

#include <QDirIterator>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>

#include <wincrypt.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Turns a callback-style call into a blocking one: chamar receives a lambda that stores the result
// and stops a local event loop. R has to be given by the caller, since nothing in the arguments
// lets the compiler deduce it.
template <typename R, typename F> R esperar(F &&chamar, int ms = 60000) {
    QEventLoop laco;
    std::optional<R> r;
    chamar([&](const R &x) {
        r = x;
        laco.quit();
    });
    // The callback may already have run inside chamar. Its quit() then hit a loop that was not
    // running and had no effect, so entering exec() would wait out the whole timeout for nothing.
    if (!r) {
        QTimer::singleShot(ms, &laco, &QEventLoop::quit);
        laco.exec();
    }
    // The lambda holds references to laco and r on this stack frame. qFatal ends the process, so
    // after a timeout no late callback can write to variables that are gone.
    if (!r)
        qFatal("a operação não terminou");
    return *r;
}

// A data folder with talvo.db, one key and the provider's connection.
struct Cenario {
    // Members are destroyed in reverse order, so db goes before the provider and the provider
    // before the folder. Keep pasta first, or the database would outlive the folder object its
    // file lives in.
    PastaDeDados pasta;
    std::unique_ptr<ProvedorFalso> banco;
    db::Connection db;
    apipix::Ajustes ajustes;
    QStringList log;
    QMetaObject::Connection ligacao;

    // certServidor picks the certificate the provider presents; conexaoRecusada passes another one
    // to get a server name that does not match.
    explicit Cenario(const QString &certServidor = u"servidor"_s) {
        banco = std::make_unique<ProvedorFalso>(pastaCertificados(), certServidor);
        db.setDatabase(pasta.filePath(u"talvo.db"_s));
        db.open(db::Connection::OpenMode::Create);
        // Only the program's basic tables are made here. A case that uses the Pix tables without
        // adding a connection has to call criarTabelas() itself, as pixForaDoFormatoNaoMudaNada
        // does.
        db.exec(storage::sqlCriarChaves());
        db.exec(storage::sqlCriarFaturas());
        db.exec(storage::sqlCriarPagamentos());
        // fatura() writes the fixed id_chave 1, so this has to stay the first key inserted into
        // the new database.
        db.exec(u"INSERT INTO tbchaves (chave, tipo, nome, cidade) VALUES "
                "('loja@exemplo.com', 'EMAIL', 'Loja Teste', 'Recife')"_s);
        // Short waits keep the cases that retry or time out quick. A case that needs other
        // settings changes ajustes before it builds its ServicoApiPix.
        ajustes.esperaInicialMs = 50;
        ajustes.tempoLimiteMs = 1500;
        // Atividade is one instance for the whole process, and this lambda captures the scenario
        // without a context object, so Qt cannot drop the connection by itself when the scenario
        // dies.
        ligacao = QObject::connect(&registro::Atividade::instancia(),
                                   &registro::Atividade::linhaAdicionada,
                                   [this](TLogColor, const QString &t, bool) { log << t; });
    }
    // Without this, a log line from a later case would be appended to the log of a destroyed
    // scenario.
    ~Cenario() { QObject::disconnect(ligacao); }

    // Describes a connection to this scenario's own provider. The literal secrets below are the
    // ones segredosForaDaPastaDeDados searches the data folder for, so change them in both places.
    apipix::NovaConexao nova(const QString &cert = u"cliente.p12"_s) const {
        apipix::NovaConexao n;
        n.nome = u"Banco Teste"_s;
        n.url = banco->base();
        n.urlToken = banco->urlToken();
        n.clientId = u"loja-teste"_s;
        n.clientSecret = "segredo-do-cliente-XYZ123";
        n.certificado = lerArquivo(cert);
        n.senha = "senha-do-p12";
        // The provider's certificate is made for the run, so the client has to be given the
        // authority to check it against.
        n.ca = lerArquivo(u"ac.pem"_s);
        n.chaves = {u"loja@exemplo.com"_s};
        return n;
    }
    // QVERIFY2 returns from the function it stands in. Here that is conectar() and not the case,
    // so a failed connection is recorded as a failure but the calling case goes on.
    void conectar(const QString &cert = u"cliente.p12"_s) {
        const QString erro = apipix::adicionarConexao(db, nova(cert));
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
    }
    // Inserts an open invoice (status 0) and returns its number. Leaving vencimento empty gives a
    // plain cob when it is charged; a due date gives a cobv.
    qlonglong fatura(double valor, const QString &vencimento = {},
                     const QString &identificador = u"PEDIDO7"_s) {
        // An empty vencimento is bound as a null QVariant and not as an empty text, so that the
        // invoice has no due date at all.
        db.scalar(
            u"INSERT INTO tbfaturas (id_unico, id_chave, nome_cliente, descricao_fatura, "
            "identificador, data_emissao, data_vencimento, status, valor) VALUES "
            "(NULL, 1, 'Ana Souza', 'Aulas de violão', ?1, '2026-12-01 00:00:00', ?2, 0, ?3)"_s,
            {identificador, vencimento.isEmpty() ? QVariant() : QVariant(vencimento), valor});
        const qlonglong id = db.lastInsertRowId();
        // As the invoices window names them: base 36 of the number plus 10000.
        db.scalar(u"UPDATE tbfaturas SET id_unico = ?2 WHERE id_fatura = ?1"_s,
                  {id, QString::number(id + 9999, 36)});
        return id;
    }
    int status(qlonglong id) {
        return db.scalar(u"SELECT status FROM tbfaturas WHERE id_fatura = ?1"_s, {id}).toInt();
    }
    QString pagaEm(qlonglong id) {
        return db
            .scalar(u"SELECT data_pagamento FROM tbfaturas_pagamento WHERE id_fatura = ?1"_s, {id})
            .toString();
    }
    // The inner lambda takes auto because esperar passes a closure whose type has no name.
    // Capturing by reference is fine here, as esperar does not return before the answer.
    apipix::Resultado cobrar(apipix::ServicoApiPix &s, qlonglong id) {
        return esperar<apipix::Resultado>([&](auto cb) { s.cobrar(id, cb); });
    }
    // The search starts yesterday. cobrancaConcluidaForaDaJanela depends on this when it dates a
    // payment three days back.
    apipix::Recebidos recebidos(apipix::ServicoApiPix &s) {
        return esperar<apipix::Recebidos>(
            [&](auto cb) { s.consultarRecebidos(QDate::currentDate().addDays(-1), cb); });
    }
};

// This has to be a macro: QSKIP returns from the function it is written in, so inside a helper it
// would leave only the helper and the case would carry on. The do/while makes it a single
// statement.
#define PRECISA_DE_TLS_MUTUO()                                                                     \
    do {                                                                                           \
        if (semTlsMutuo())                                                                         \
            QSKIP("Wine 8 não apresenta certificado de cliente pelo Schannel "                    \
                  "(CertFindChainInStore é um esboço); roda no Windows de verdade");               \
    } while (false)

// The process number keeps simultaneous runs apart, while every case of one run gets the same
// path, which pedidosSeguemOEsquema later hands to the validator.
QString arquivoDePedidos() {
    return QDir::temp().filePath(
        u"talvo-apipix-pedidos-%1.jsonl"_s.arg(QCoreApplication::applicationPid()));
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the one it is named after. pedidosSeguemOEsquema has to stay last, because
// it reads the requests the earlier cases saved.
class TestApiPix : public QObject {
    Q_OBJECT

private:
    QList<ProvedorFalso *> m_vistos;
    // Cases call this as their last step. A check that fails earlier returns first, so the
    // requests of a failed case are not saved for the schema check.
    void guardarPedidos(Cenario &c) { c.banco->gravarPedidos(arquivoDePedidos()); }

private slots:
    void initTestCase() {
        // Skipping inside initTestCase skips the whole class, not just this step.
        if (pastaCertificados().isEmpty())
            QSKIP("sem certificados de teste (TALVO_CERTS_APIPIX)");
        // Process numbers are reused, so a file left by an older run could have this very name and
        // mix its requests with ours.
        QFile::remove(arquivoDePedidos());
#ifdef Q_OS_WIN
        // Schannel builds the client's chain from the system's trusted roots, as a bank's
        // certificate chains to a root Windows trusts. The scratch Wine prefix asks nobody.
        const QByteArray der = QSslCertificate(lerArquivo(u"ac.pem"_s)).toDer();
        // Opens the system store named ROOT, the trusted authorities. What is added here stays
        // after the process ends.
        HCERTSTORE loja = CertOpenSystemStoreW(0, L"ROOT");
        QVERIFY(loja);
        // Replacing an existing entry lets a second run on the same system pass where the
        // authority is already installed.
        QVERIFY(CertAddEncodedCertificateToStore(
            loja, X509_ASN_ENCODING, reinterpret_cast<const BYTE *>(der.constData()),
            DWORD(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr));
        CertCloseStore(loja, 0);
#endif
    }

    // The prefix keeps ASCII letters and digits only: in "Ação nº 5 / já" the ç, ã, º, á, spaces
    // and slash drop out, leaving Aon5j. An empty identifier must still give a valid txid, and a
    // long one is cut but keeps at least its first 20 characters.
    void txidTemOFormatoDaApi_data() {
        QTest::addColumn<QString>("identificador");
        QTest::addColumn<QString>("comeco");
        QTest::newRow("comum") << u"PEDIDO7"_s << u"PEDIDO7"_s;
        QTest::newRow("acentos e espaços") << u"Ação nº 5 / já"_s << u"Aon5j"_s;
        QTest::newRow("vazio") << QString() << QString();
        QTest::newRow("longo") << QString(60, u'x') << QString(20, u'x');
    }
    void txidTemOFormatoDaApi() {
        QFETCH(QString, identificador);
        QFETCH(QString, comeco);
        const QString a = apipix::gerarTxid(identificador);
        QVERIFY2(apipix::txidValido(a), qPrintable(a));
        QVERIFY(a.startsWith(comeco));
        // Two calls with the same identifier must differ, so the identifier can only be a prefix
        // and the rest has to vary.
        QVERIFY(a != apipix::gerarTxid(identificador));
    }

    void problemaEmPortugues_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("corpo");
        QTest::addColumn<QString>("contem");
        // A violation is shown as property, colon, reason, so the message names the field the bank
        // refused.
        QTest::newRow("violações")
            << 400
            << QByteArray(
                   R"({"title":"Cobrança inválida.","detail":"Não respeita o schema.","violacoes":[{"razao":"inválido","propriedade":"cob.valor.original"}]})")
            << u"cob.valor.original: inválido"_s;
        // A body that is not JSON falls back on the HTTP status alone, and its HTML must not be
        // needed to form the message.
        QTest::newRow("sem json") << 503 << QByteArray("<html>oops</html>")
                                  << u"indisponível (HTTP 503)"_s;
        QTest::newRow("escopo") << 403 << QByteArray(R"({"title":"Acesso Negado"})")
                                << u"permissão"_s;
        // The doubled backslash leaves a JSON escape in the body, which only becomes a real ESC
        // character when parsed. The expected text has a space in its place.
        QTest::newRow("controle") << 400 << QByteArray("{\"detail\":\"a\\u001b[31mb\"}")
                                  << u"a [31mb"_s;
    }
    void problemaEmPortugues() {
        QFETCH(int, status);
        QFETCH(QByteArray, corpo);
        QFETCH(QString, contem);
        const QString m = apipix::mensagemDoProblema(status, corpo);
        QVERIFY2(m.contains(contem), qPrintable(m));
        // Checked on every row: text sent by the provider must not bring terminal control
        // sequences into a message that is printed or logged.
        QVERIFY(!m.contains(QChar(0x1b)));
    }

    void enderecoSoHttps_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("aceita");
        QTest::newRow("https") << u"https://api.banco.com.br/v2"_s << true;
        QTest::newRow("http") << u"http://api.banco.com.br/v2"_s << false;
        QTest::newRow("sem servidor") << u"https:///v2"_s << false;
        QTest::newRow("com usuário") << u"https://a:b@api.banco.com.br"_s << false;
    }
    void enderecoSoHttps() {
        QFETCH(QString, url);
        QFETCH(bool, aceita);
        // recusaDeEndereco returns the reason for refusing, so an empty text means the address is
        // accepted.
        QCOMPARE(apipix::recusaDeEndereco(url).isEmpty(), aceita);
    }

    // A charge created, paid at the bank and found by itself: the invoice is paid once, on the
    // Pix's time, with its log line; the secrets are nowhere in the data folder.
    void cobrancaPagaMarcaAFaturaUmaVez() {
        PRECISA_DE_TLS_MUTUO();
        Cenario c;
        c.conectar();
        const qlonglong id = c.fatura(50.0);
        apipix::ServicoApiPix s(c.db, c.ajustes);
        // Counts the signal over both rounds below, which is how a second application of the same
        // Pix would show.
        QSignalSpy pagas(&s, &apipix::ServicoApiPix::faturaPaga);
        const apipix::Resultado r = c.cobrar(s, id);
        QVERIFY2(r.ok, qPrintable(r.texto));
        QCOMPARE(c.banco->cobrancas.size(), 1);
        const QString txid = c.banco->cobrancas.firstKey();
        QVERIFY(apipix::txidValido(txid));
        QVERIFY(txid.startsWith(u"PEDIDO7"_s));
        // On success the result's text is the copy-and-paste code exactly as the provider returned
        // it, not one built by the client.
        QCOMPARE(r.texto, c.banco->cobrancas.first().value(u"pixCopiaECola"_s).toString());
        // Amounts travel as text with two decimals, so the stored 50.0 has to leave as "50.00".
        QCOMPARE(
            c.banco->cobrancas.first().value(u"valor"_s).toObject().value(u"original"_s).toString(),
            u"50.00"_s);

        // Ten minutes in the past, so that a payment wrongly stamped with the current time would
        // not match.
        const QDateTime quando = QDateTime::currentDateTimeUtc().addSecs(-600);
        c.banco->pagar(txid);
        c.banco->pix.last().insert(u"horario"_s, quando.toString(Qt::ISODateWithMs));
        const QString e2e = c.banco->pix.last().value(u"endToEndId"_s).toString();
        apipix::Recebidos rec = c.recebidos(s);
        QVERIFY2(rec.ok, qPrintable(rec.erros.join(u'\n')));
        QCOMPARE(rec.aplicados.size(), 1);
        QCOMPARE(c.status(id), 1);
        // The bank gives the time in UTC with milliseconds and the invoice stores local time to
        // the second: at UTC-3, 13:00:00.000Z is stored as 10:00:00.
        QCOMPARE(c.pagaEm(id), quando.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s));
        const QString nome = QString::number(id + 9999, 36);
        QVERIFY2(c.log.contains(u"Fatura %1 paga: R$ 50,00 por Pix (E2E %2)"_s.arg(nome, e2e)),
                 qPrintable(c.log.join(u'\n')));
        QCOMPARE(pagas.size(), 1);

        // Asked again: the same Pix is not applied twice, and the charge is not made twice.
        rec = c.recebidos(s);
        QVERIFY(rec.ok);
        QCOMPARE(rec.aplicados.size(), 0);
        QCOMPARE(pagas.size(), 1);
        // The charge and both searches share one access token; the service keeps it instead of
        // asking for one per request.
        QCOMPARE(c.banco->tokensDados, 1);

        guardarPedidos(c);
    }

    // The secrets go to the credential store (Secret Service, DPAPI), never to a file of the
    // data folder: database, settings or anything else.
    void segredosForaDaPastaDeDados() {
        // Needs no mutual TLS, since adding, reading back and removing a connection work without
        // reaching the bank.
        Cenario c;
        c.conectar();
        // The second connection uses the other form of certificate, a PEM file with a separate
        // private key, so both forms go through the store. The key has no password, hence the
        // cleared senha.
        apipix::NovaConexao n = c.nova(u"cliente.pem"_s);
        n.nome = u"Outro Banco"_s;
        n.chavePrivada = lerArquivo(u"cliente.key"_s);
        n.senha.clear();
        c.db.exec(u"INSERT INTO tbchaves (chave, tipo, nome, cidade) VALUES "
                  "('11987654321', 'TELEFONE', 'Loja Teste', 'Recife')"_s);
        n.chaves = {u"11987654321"_s};
        const QString erro = apipix::adicionarConexao(c.db, n);
        QVERIFY2(erro.isEmpty(), qPrintable(erro));
        QCOMPARE(storage::RepositorioApiPix(c.db).conexoes().size(), 2);
        // No secret in any file of the data folder (database, settings, anything).
        QDirIterator it(c.pasta.path(), QDir::Files, QDirIterator::Subdirectories);
        // Skipping 40 bytes passes the PEM header line, so the sample is taken from the key's own
        // text and not from words any PEM file contains.
        const QByteArray chave = lerArquivo(u"cliente.key"_s).mid(40, 40);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray dados = f.readAll();
            QVERIFY(!dados.contains("segredo-do-cliente-XYZ123"));
            QVERIFY(!dados.contains("senha-do-p12"));
            QVERIFY(!dados.contains(chave));
            // The PKCS#12 file is searched for by a slice of its raw bytes, because the container
            // holds the private key and must not be stored in the folder either.
            QVERIFY(!dados.contains(lerArquivo(u"cliente.p12"_s).mid(100, 64)));
        }
        // And they come back from the store.
        QString falha;
        const std::optional<apipix::Credenciais> cred = apipix::credenciaisDe(
            *storage::RepositorioApiPix(c.db).conexao(u"Outro Banco"_s), falha);
        QVERIFY2(cred, qPrintable(falha));
        QCOMPARE(cred->clientSecret, QByteArray("segredo-do-cliente-XYZ123"));
        QVERIFY(!cred->chave.isNull());
        QCOMPARE(apipix::removerConexao(c.db, u"Outro Banco"_s), QString());
        // This was the second connection added to a new database, so its secrets are named after
        // number 2. Removing the connection has to delete them from the store as well.
        QVERIFY(!platform::lerSegredo(apipix::nomesDosSegredos(2).first()).ok);
    }

    // Static codes carry the invoice's identifier as the txid; Pix with another amount or no
    // invoice are recorded and left.
    void pixEstaticoValorDiferenteESemFatura() {
        PRECISA_DE_TLS_MUTUO();
        Cenario c;
        c.conectar();
        // The payload carries the identifier's letters and digits only.
        const qlonglong estatica = c.fatura(25.90, {}, u"LOJA-42"_s);
        // This invoice is for 80.00 but its Pix below brings 8.00, so it must stay open.
        const qlonglong outra = c.fatura(80.0, {}, u"LOJA43"_s);
        c.banco->receber(u"LOJA42"_s, u"25.90"_s);
        c.banco->receber(u"LOJA43"_s, u"8.00"_s);
        c.banco->receber(u"NINGUEM"_s, u"1.00"_s);
        // Paid late, with interest: the original amount is the invoice's.
        const qint64 comJuros = c.fatura(100.0, {}, u"LOJA44"_s);
        // 102.50 received is 100.00 plus 2.50 of interest. Compared by the total it would differ
        // from the invoice; the match has to use componentesValor.original.
        c.banco->receber(u"LOJA44"_s, u"102.50"_s);
        c.banco->pix.last().insert(
            u"componentesValor"_s,
            QJsonObject{{u"original"_s, QJsonObject{{u"valor"_s, u"100.00"_s}}},
                        {u"juros"_s, QJsonObject{{u"valor"_s, u"2.50"_s}}}});
        // A Pix with no txid at all, as in a plain transfer to the key. It must not stop the
        // round.
        c.banco->receber(QString(), u"3.00"_s);
        // One item per page makes the client follow the paging to its end; reading just the first
        // page would give one result instead of five.
        c.banco->itensPorPagina = 1; // five pages
        apipix::ServicoApiPix s(c.db, c.ajustes);
        const apipix::Recebidos rec = c.recebidos(s);
        QVERIFY2(rec.ok, qPrintable(rec.erros.join(u'\n')));
        // aplicados lists every Pix handled, including those that paid nothing, in the order the
        // provider received them. The indexes 1 and 2 below rely on that order.
        QCOMPARE(rec.aplicados.size(), 5);
        QCOMPARE(c.status(estatica), 1);
        QCOMPARE(c.status(comJuros), 1);
        QCOMPARE(c.status(outra), 0);
        QCOMPARE(rec.aplicados[1].situacao, apipix::PixAplicado::Situacao::ValorDiferente);
        QCOMPARE(rec.aplicados[2].situacao, apipix::PixAplicado::Situacao::SemFatura);
        QVERIFY(c.log.join(u'\n').contains(u"não confere com o valor da fatura (R$ 80,00)"_s));
        guardarPedidos(c);
    }

    // Each row spoils one field of a Pix that would otherwise pay the invoice, so a refusal can
    // only come from that field. An amount sent as a JSON number is refused too, as the API writes
    // amounts as text.
    void pixForaDoFormatoNaoMudaNada_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QJsonValue>("valor");
        QTest::newRow("valor com vírgula") << u"valor"_s << QJsonValue(u"25,90"_s);
        QTest::newRow("valor número") << u"valor"_s << QJsonValue(25.9);
        QTest::newRow("e2e curto") << u"endToEndId"_s << QJsonValue(u"E1"_s);
        QTest::newRow("txid com aspas") << u"txid"_s << QJsonValue(u"LOJA42' OR 1=1"_s);
        QTest::newRow("horário inválido") << u"horario"_s << QJsonValue(u"ontem"_s);
    }
    void pixForaDoFormatoNaoMudaNada() {
        QFETCH(QString, campo);
        QFETCH(QJsonValue, valor);
        Cenario c;
        const qlonglong id = c.fatura(25.90, {}, u"LOJA42"_s);
        // No connection is added in this case, so the Pix tables have to be created by hand before
        // the call and the count below.
        storage::RepositorioApiPix(c.db).criarTabelas();
        // As it stands this would settle the invoice: same txid, same amount, and an end-to-end id
        // of the full 32 characters.
        QJsonObject pix{{u"endToEndId"_s, u"E1234567820261201123412345678901"_s},
                        {u"txid"_s, u"LOJA42"_s},
                        {u"valor"_s, u"25.90"_s},
                        {u"horario"_s, u"2026-12-01T10:00:00.000Z"_s}};
        // Inserting an existing key into a QJsonObject replaces its value, so the other three
        // fields stay valid.
        pix.insert(campo, valor);
        const apipix::PixAplicado a = apipix::aplicarPixRecebido(c.db, 1, pix);
        QCOMPARE(a.situacao, apipix::PixAplicado::Situacao::Invalido);
        QCOMPARE(c.status(id), 0);
        // An invalid Pix is not even recorded, unlike one with a different amount or without an
        // invoice, which is kept in the table.
        QCOMPARE(c.db.scalar(u"SELECT count(*) FROM tbpix_recebidos"_s).toInt(), 0);
    }

    // While the program runs, rounds come by themselves, one at a time, and only with a
    // connection set up.
    void vigiaPorSi() {
        PRECISA_DE_TLS_MUTUO();
        Cenario c;
        apipix::ServicoApiPix s(c.db, c.ajustes);
        // Declared after the service it uses, so it is destroyed before it.
        apipix::VigiaRecebidos vigia(s, c.db);
        QSignalSpy rodadas(&vigia, &apipix::VigiaRecebidos::rodadaTerminada);
        QSignalSpy pagas(&vigia, &apipix::VigiaRecebidos::faturaPaga);
        vigia.setIntervaloMs(200);
        vigia.iniciar();
        // 500 ms covers two intervals of 200 ms, long enough for a round to have come if the
        // watcher did not hold back.
        QTest::qWait(500);
        QCOMPARE(rodadas.size(), 0); // no connection: no network at all
        QVERIFY(c.banco->pedidos.isEmpty());
        c.conectar();
        const qlonglong id = c.fatura(50.0, {}, u"LOJA42"_s);
        c.banco->receber(u"LOJA42"_s, u"50.00"_s);
        // The QTRY macros run the event loop while they wait, which the timer and the network
        // answers need; a plain comparison would block both.
        QTRY_COMPARE_WITH_TIMEOUT(pagas.size(), 1, 20000);
        QCOMPARE(pagas.first().at(0).toLongLong(), id);
        // A second finished round has seen the same Pix again, which gives the count of one paid
        // invoice below its meaning.
        QTRY_VERIFY_WITH_TIMEOUT(rodadas.size() >= 2, 20000);
        // Stopped before the last checks so that no new round begins while they run.
        vigia.parar();
        QCOMPARE(pagas.size(), 1);
        QCOMPARE(c.status(id), 1);
    }

    // A charge the bank reports CONCLUIDA is applied from its own Pix, even when the list of
    // received Pix does not reach back to it.
    void cobrancaConcluidaForaDaJanela() {
        PRECISA_DE_TLS_MUTUO();
        Cenario c;
        c.conectar();
        const qlonglong id = c.fatura(50.0);
        apipix::ServicoApiPix s(c.db, c.ajustes);
        QVERIFY(c.cobrar(s, id).ok);
        // Three days back is outside the search that recebidos() starts yesterday, so the list
        // comes back without this Pix and the service has to ask about the open charge itself.
        const QDateTime antes = QDateTime::currentDateTimeUtc().addDays(-3);
        c.banco->pagar(c.banco->cobrancas.firstKey(), {}, antes);
        const apipix::Recebidos rec = c.recebidos(s);
        QVERIFY2(rec.ok, qPrintable(rec.erros.join(u'\n')));
        QCOMPARE(rec.aplicados.size(), 1);
        QCOMPARE(c.status(id), 1);
        // The payment date comes from the Pix inside the charge, three days ago, and not from the
        // moment it was found.
        QCOMPARE(c.pagaEm(id), antes.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s));
        QCOMPARE(storage::RepositorioApiPix(c.db).cobranca(id)->status, u"CONCLUIDA"_s);
        guardarPedidos(c);
    }

    // A due date makes a cobv, which needs the customer's document.
    void cobvPedeDocumento() {
        Cenario c;
        c.conectar();
        // The due date alone turns the charge into a cobv; nothing else differs from the invoices
        // of the other cases.
        const qlonglong id = c.fatura(120.0, u"2026-12-30 00:00:00"_s);
        apipix::ServicoApiPix s(c.db, c.ajustes);
        apipix::Resultado r = c.cobrar(s, id);
        QVERIFY(!r.ok);
        QVERIFY2(r.texto.contains(u"CPF ou CNPJ"_s), qPrintable(r.texto));
        // The missing document is noticed before any network use, not even a token is requested.
        // That is why the mutual TLS check comes only after this half.
        QVERIFY(c.banco->pedidos.isEmpty());
        PRECISA_DE_TLS_MUTUO();
        storage::RepositorioApiPix(c.db).gravarDocumento(id, u"123.456.789-09"_s);
        // The 200 is in hundredths of a percent and leaves as a multa of "2.00". The last 5 is a
        // number of days: the discount ends on 2026-12-25, five days before the due date of
        // 2026-12-30.
        s.encargos = {200, 100, 500, 5};
        r = c.cobrar(s, id);
        QVERIFY2(r.ok, qPrintable(r.texto));
        const QJsonObject cob = c.banco->cobrancas.first();
        // Splitting a path such as /api/v2/cobv/... at the slashes gives an empty part 0, then
        // api, v2 and cobv, so part 3 is the kind of charge.
        QCOMPARE(c.banco->pedidos.last().caminho.section(u'/', 3, 3), u"cobv"_s);
        QCOMPARE(cob.value(u"calendario"_s).toObject().value(u"dataDeVencimento"_s).toString(),
                 u"2026-12-30"_s);
        // The document was saved with dots and a dash, but the API receives digits only.
        QCOMPARE(cob.value(u"devedor"_s).toObject().value(u"cpf"_s).toString(), u"12345678909"_s);
        const QJsonObject valor = cob.value(u"valor"_s).toObject();
        QCOMPARE(valor.value(u"multa"_s).toObject().value(u"valorPerc"_s).toString(), u"2.00"_s);
        QCOMPARE(valor.value(u"juros"_s).toObject().value(u"modalidade"_s).toInt(), 3);
        QCOMPARE(valor.value(u"desconto"_s)
                     .toObject()
                     .value(u"descontoDataFixa"_s)
                     .toArray()
                     .first()
                     .toObject()
                     .value(u"data"_s)
                     .toString(),
                 u"2026-12-25"_s);
        guardarPedidos(c);
    }

    // Changing the invoice revises its charge; cancelling it removes the charge at the bank.
    void revisaoECancelamento() {
        PRECISA_DE_TLS_MUTUO();
        Cenario c;
        c.conectar();
        const qlonglong id = c.fatura(50.0);
        apipix::ServicoApiPix s(c.db, c.ajustes);
        const QString antes = c.cobrar(s, id).texto;
        // The invoice is changed straight in the database, so revisar() has to read the new amount
        // from there.
        c.db.scalar(u"UPDATE tbfaturas SET valor = 65.5 WHERE id_fatura = ?1"_s, {id});
        apipix::Resultado r = esperar<apipix::Resultado>([&](auto cb) { s.revisar(id, cb); });
        QVERIFY2(r.ok, qPrintable(r.texto));
        const QJsonObject cob = c.banco->cobrancas.first();
        QCOMPARE(cob.value(u"valor"_s).toObject().value(u"original"_s).toString(), u"65.50"_s);
        QCOMPARE(cob.value(u"revisao"_s).toInt(), 1);
        // The revision brings a new code. The old one must also be replaced in the database, or
        // asking again would hand the customer the code from before the change.
        QVERIFY(r.texto != antes);
        QCOMPARE(storage::RepositorioApiPix(c.db).cobranca(id)->copiaECola, r.texto);
        QCOMPARE(c.cobrar(s, id).texto, r.texto); // the stored code is the revised one

        r = esperar<apipix::Resultado>([&](auto cb) { s.cancelar(id, cb); });
        QVERIFY2(r.ok, qPrintable(r.texto));
        QCOMPARE(c.banco->cobrancas.first().value(u"status"_s).toString(),
                 u"REMOVIDA_PELO_USUARIO_RECEBEDOR"_s);
        QCOMPARE(storage::RepositorioApiPix(c.db).cobranca(id)->status,
                 u"REMOVIDA_PELO_USUARIO_RECEBEDOR"_s);
        // Asking for a removed charge reports that it was removed instead of returning its old
        // code.
        QVERIFY(c.cobrar(s, id).texto.contains(u"removida"_s));
        // Nothing left to revise, and no request for it.
        const int pedidos = c.banco->pedidos.size();
        r = esperar<apipix::Resultado>([&](auto cb) { s.revisar(id, cb); });
        // Revising a removed charge counts as success, so a caller may revise after any change to
        // an invoice without checking its charge first.
        QVERIFY(r.ok);
        QCOMPARE(c.banco->pedidos.size(), pedidos);
        guardarPedidos(c);
    }

    // The answer to the creation is lost: the retry sends the same txid and the bank keeps one
    // charge; asking again later answers from the database.
    void criacaoRepetidaFazUmaCobranca() {
        PRECISA_DE_TLS_MUTUO();
        Cenario c;
        c.conectar();
        const qlonglong id = c.fatura(50.0);
        apipix::ServicoApiPix s(c.db, c.ajustes);
        // The list holds one failure per affected request and is used up in order, so only the
        // first attempt suffers.
        c.banco->falhas = {ProvedorFalso::Falha::PerderResposta};
        const apipix::Resultado r = c.cobrar(s, id);
        QVERIFY2(r.ok, qPrintable(r.texto));
        // Works because the txid is fixed before the first attempt and reused. A new txid per
        // attempt would leave two charges at the bank for one invoice.
        QCOMPARE(c.banco->cobrancas.size(), 1);
        const int pedidos = c.banco->pedidos.size();
        QCOMPARE(c.cobrar(s, id).texto, r.texto);
        // The second call sends no request, since the code is already stored with the invoice's
        // charge.
        QCOMPARE(c.banco->pedidos.size(), pedidos);
        guardarPedidos(c);
    }

    // Each failure gives its message and changes nothing stored.
    void falhasDoBanco_data() {
        QTest::addColumn<QList<ProvedorFalso::Falha>>("falhas");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("mensagem");
        using F = ProvedorFalso::Falha;
        QTest::newRow("401 uma vez") << QList<F>{F::Recusar401} << true << QString();
        QTest::newRow("503 passageiro") << QList<F>{F::Indisponivel} << true << QString();
        QTest::newRow("503 sempre") << QList<F>{F::Indisponivel, F::Indisponivel, F::Indisponivel}
                                    << false << u"indisponível (HTTP 503)"_s;
        QTest::newRow("problema") << QList<F>{F::Problema} << false << u"cob.valor.original"_s;
        QTest::newRow("sem escopo") << QList<F>{F::SemEscopo} << false << u"(escopo)"_s;
        QTest::newRow("malformada") << QList<F>{F::Malformada} << false << u"JSON válido"_s;
        QTest::newRow("enorme") << QList<F>{F::Enorme} << false << u"tamanho aceito"_s;
        QTest::newRow("lenta") << QList<F>{F::Lenta, F::Lenta, F::Lenta} << false
                               << u"não respondeu a tempo"_s;
    }
    void falhasDoBanco() {
        PRECISA_DE_TLS_MUTUO();
        QFETCH(QList<ProvedorFalso::Falha>, falhas);
        QFETCH(bool, ok);
        QFETCH(QString, mensagem);
        Cenario c;
        c.conectar();
        const qlonglong id = c.fatura(50.0);
        // 65536 bytes, lowered so that the Enorme answer passes the limit without a huge transfer.
        // Set before the service is built.
        c.ajustes.limiteCorpo = 64 * 1024;
        apipix::ServicoApiPix s(c.db, c.ajustes);
        c.banco->falhas = falhas;
        const apipix::Resultado r = c.cobrar(s, id);
        QCOMPARE(r.ok, ok);
        // Rows that succeed have an empty message, and contains() is true for an empty text, so
        // this checks only the failures.
        QVERIFY2(r.texto.contains(mensagem), qPrintable(r.texto));
        const std::optional<storage::RegistroCobranca> guardada =
            storage::RepositorioApiPix(c.db).cobranca(id);
        // Even a failed creation leaves a record of the charge, with the code still empty, so a
        // charge that may exist at the bank is not lost from view. Only success fills in
        // copiaECola.
        QVERIFY(guardada);
        QCOMPARE(guardada->copiaECola.isEmpty(), !ok);
        QCOMPARE(c.status(id), 0);
        guardarPedidos(c);
    }

    // TLS: a client certificate the bank does not trust, a server named otherwise than the
    // address, wrong client credentials.
    void conexaoRecusada_data() {
        QTest::addColumn<QString>("certCliente");
        QTest::addColumn<QString>("certServidor");
        QTest::addColumn<QByteArray>("segredo");
        QTest::addColumn<QString>("mensagem");
        // The unknown certificate is opened with the same password as the good one, so it loads
        // normally and the refusal comes from the bank during the connection.
        QTest::newRow("certificado do cliente recusado")
            << u"cliente-estranho.p12"_s << u"servidor"_s << QByteArray()
            << u"certificado do cliente"_s;
        QTest::newRow("nome do servidor")
            << u"cliente.p12"_s << u"servidor-outro"_s << QByteArray() << u"não confere"_s;
        QTest::newRow("credenciais erradas") << u"cliente.p12"_s << u"servidor"_s
                                             << QByteArray("outro") << u"recusou as credenciais"_s;
    }
    void conexaoRecusada() {
        PRECISA_DE_TLS_MUTUO();
        QFETCH(QString, certCliente);
        QFETCH(QString, certServidor);
        QFETCH(QByteArray, segredo);
        QFETCH(QString, mensagem);
        Cenario c(certServidor);
        // The wrong secret is set on the provider's side, so the client is set up as usual; an
        // empty row value leaves the provider's default.
        if (!segredo.isEmpty())
            c.banco->clientSecret = segredo;
        c.conectar(certCliente);
        const qlonglong id = c.fatura(50.0);
        apipix::ServicoApiPix s(c.db, c.ajustes);
        const apipix::Resultado r = c.cobrar(s, id);
        QVERIFY(!r.ok);
        QVERIFY2(r.texto.contains(mensagem), qPrintable(r.texto));
        QVERIFY(c.banco->cobrancas.isEmpty());
        QCOMPARE(c.status(id), 0);
    }

    // "Testar conexão" with nobody listening says the server cannot be reached.
    void servidorInacessivel() {
        Cenario c;
        apipix::NovaConexao n = c.nova();
        // Port 9 of the local machine, where no service is expected, refuses the connection at
        // once. Adding the connection still succeeds, because that step does not contact the
        // server.
        n.url = u"https://127.0.0.1:9/api/v2"_s;
        n.urlToken = u"https://127.0.0.1:9/oauth/token"_s;
        QCOMPARE(apipix::adicionarConexao(c.db, n), QString());
        c.ajustes.tentativas = 2;
        apipix::ServicoApiPix s(c.db, c.ajustes);
        const apipix::Resultado r =
            esperar<apipix::Resultado>([&](auto cb) { s.testar(u"Banco Teste"_s, cb); });
        QVERIFY(!r.ok);
        // rede tells a network failure apart from an answer in which the bank refused the request.
        QVERIFY(r.rede);
        QVERIFY2(r.texto.contains(u"inacessível"_s), qPrintable(r.texto));
    }

    void devolucao() {
        PRECISA_DE_TLS_MUTUO();
        Cenario c;
        c.conectar();
        const qlonglong id = c.fatura(50.0, {}, u"LOJA42"_s);
        const QString e2e = c.banco->receber(u"LOJA42"_s, u"50.00"_s);
        apipix::ServicoApiPix s(c.db, c.ajustes);
        // The Pix has to be received and applied before it can be returned, since the refund
        // refers to it by its end-to-end id.
        QCOMPARE(c.recebidos(s).aplicados.size(), 1);
        QCOMPARE(c.status(id), 1);
        const apipix::Resultado r =
            esperar<apipix::Resultado>([&](auto cb) { s.devolver(e2e, 1000, u"Troca"_s, cb); });
        QVERIFY2(r.ok, qPrintable(r.texto));
        QCOMPARE(c.banco->devolucoes.size(), 1);
        QCOMPARE(c.banco->devolucoes.first().value(u"valor"_s).toString(), u"10.00"_s);
        // The refund is stored with the state the bank reported, still in process, and not as
        // finished.
        QCOMPARE(c.db.scalar(u"SELECT status FROM tbpix_devolucoes"_s).toString(),
                 u"EM_PROCESSAMENTO"_s);
        guardarPedidos(c);
    }

    // The command line, as a user types it, with the secrets in files.
    void linhaDeComando() {
        Cenario c;
        const qlonglong id = c.fatura(50.0);
        QString out, err;
        // Runs one command in this process and returns its exit code. Both texts are cleared
        // first, so each check sees the output of the last command only. The codes expected below
        // are 0 for success, 1 for a refused or failed operation and 2 for wrong arguments.
        auto rodar = [&](const QStringList &args) {
            out.clear();
            err.clear();
            QTextStream so(&out), se(&err);
            cli::Terminal t{so, se};
            const int codigo = cli::executar(QStringList{u"talvo-cli"_s} + args, t);
            so.flush();
            se.flush();
            return codigo;
        };
        const QString d = pastaCertificados() + u'/';
        // The client secret and the private key are given as file paths, so their contents do not
        // appear among the arguments.
        const QStringList adicionar{u"banco"_s,
                                    u"adicionar"_s,
                                    u"--nome"_s,
                                    u"Banco Teste"_s,
                                    u"--url"_s,
                                    c.banco->base(),
                                    u"--token-url"_s,
                                    c.banco->urlToken(),
                                    u"--client-id"_s,
                                    u"loja-teste"_s,
                                    u"--client-secret-arquivo"_s,
                                    d + u"client-secret.txt"_s,
                                    u"--certificado"_s,
                                    d + u"cliente.pem"_s,
                                    u"--chave-privada"_s,
                                    d + u"cliente.key"_s,
                                    u"--ca"_s,
                                    d + u"ac.pem"_s,
                                    u"--chave-pix"_s,
                                    u"loja@exemplo.com"_s};
        // replaceInStrings changes the list it is called on, so a copy is used and adicionar stays
        // good for the real call. The http address is a well-formed command with a refused value,
        // hence 1 and not 2.
        QCOMPARE(rodar(QStringList(adicionar).replaceInStrings(c.banco->base(), u"http://x"_s)), 1);
        QCOMPARE(rodar(QStringList{u"banco"_s, u"adicionar"_s, u"--nome"_s, u"X"_s}), 2);
        QCOMPARE(rodar(adicionar), 0);
        QCOMPARE(rodar({u"banco"_s, u"listar"_s}), 0);
        QVERIFY2(out.contains(u"Banco Teste"_s) && out.contains(u"loja@exemplo.com"_s),
                 qPrintable(out));
        QVERIFY(!out.contains(u"segredo"_s));
        // The credential store is not part of the scenario's folder, so the connection is removed
        // before skipping; otherwise its secrets would stay behind.
        if (semTlsMutuo()) {
            QCOMPARE(rodar({u"banco"_s, u"remover"_s, u"Banco Teste"_s}), 0);
            PRECISA_DE_TLS_MUTUO();
        }
        QVERIFY2(rodar({u"banco"_s, u"testar"_s}) == 0, qPrintable(err));
        QCOMPARE(rodar({u"cobrar"_s, QString::number(id)}), 0);
        const QString codigo = out.trimmed();
        // The code is the only thing printed to the output, apart from the line end, so it can be
        // piped or copied as it is.
        QCOMPARE(codigo, c.banco->cobrancas.first().value(u"pixCopiaECola"_s).toString());
        // 999 is a valid number with no such invoice, so the operation fails with 1; abc is not a
        // number, so the arguments are wrong and it gives 2.
        QCOMPARE(rodar({u"cobrar"_s, u"999"_s}), 1);
        QCOMPARE(rodar({u"cobrar"_s, u"abc"_s}), 2);
        const QString e2e = c.banco->pagar(c.banco->cobrancas.firstKey());
        QCOMPARE(rodar({u"recebidos"_s, u"--desde"_s,
                        QDate::currentDate().addDays(-1).toString(Qt::ISODate)}),
                 0);
        QVERIFY2(out.contains(u"R$ 50,00 por Pix (E2E %1)"_s.arg(e2e)), qPrintable(out + err));
        QCOMPARE(c.status(id), 1);
        QCOMPARE(rodar({u"recebidos"_s, u"--desde"_s, u"ontem"_s}), 2);
        // The amount is typed with a decimal comma, as Brazilian users write it, while the API
        // gets a point.
        QCOMPARE(rodar({u"devolver"_s, e2e, u"--valor"_s, u"5,00"_s}), 0);
        QCOMPARE(rodar({u"devolver"_s, e2e, u"--valor"_s, u"cinco"_s}), 2);
        QCOMPARE(rodar({u"banco"_s, u"remover"_s, u"Banco Teste"_s}), 0);
        // The second removal finds nothing, which shows that the first one took effect.
        QCOMPARE(rodar({u"banco"_s, u"remover"_s, u"Banco Teste"_s}), 1);
        guardarPedidos(c);
    }

    // Where no credential store runs, nothing is saved, and the user is told why.
    void semCofreNadaSeGrava() {
        // The case needs a session without a credential store, so it runs only in a separate
        // execution that sets this variable.
        if (qEnvironmentVariableIsEmpty("TALVO_SEM_COFRE"))
            QSKIP("só na execução sem cofre (tst_apipix_sem_cofre)");
        Cenario c;
        const QString erro = apipix::adicionarConexao(c.db, c.nova());
        QVERIFY2(erro.contains(u"cofre de senhas"_s), qPrintable(erro));
        // The failure to save the secrets must leave no connection row, as such a row would name
        // secrets that do not exist.
        QCOMPARE(c.db.scalar(u"SELECT count(*) FROM tbconexoes_pix"_s).toInt(), 0);
        // Confirms that the store itself is out of reach in this run, so the refusal above has the
        // expected cause.
        QVERIFY(!platform::gravarSegredo(u"x"_s, "y").ok);
    }

    // Every request the client sent, checked against the API's own document.
    void pedidosSeguemOEsquema() {
#ifdef Q_OS_WIN
        QSKIP("o esquema é conferido pelo Python do Linux");
#else
        // The paths of the API document and of the validator are macros supplied by the build.
        const QString api = QStringLiteral(TALVO_OPENAPI);
        if (!QFileInfo::exists(api))
            QSKIP("sem o documento da API Pix");
        QProcess p;
        // Joins the validator's error output to its normal output, so a Python traceback also
        // appears in the failure message.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(u"python3"_s, {QStringLiteral(TALVO_VALIDADOR), api, arquivoDePedidos()});
        // Also fails when python3 cannot be started, which keeps a missing interpreter from
        // passing as a successful check.
        QVERIFY(p.waitForFinished(120000));
        const QString saida = QString::fromUtf8(p.readAll());
        QVERIFY2(p.exitCode() == 0, qPrintable(saida));
        qInfo().noquote() << saida.trimmed();
#endif
    }
};

QTEST_GUILESS_MAIN(TestApiPix)
#include "tst_apipix.moc"
