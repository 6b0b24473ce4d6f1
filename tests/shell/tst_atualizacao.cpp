// The update check against a local server: what the log says and when the update bar is asked
// for; the update settings.
#include "shell/Servicos.h"
#include "shell/classAtualizacao.h"
#include "shell/classMemoLog.h"
#include "shell/unDtmPrincipal.h"

#include "support/ServidorHttp.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

using namespace Qt::StringLiterals;

namespace {

// These five texts have to match what the check writes letter for letter. linhas() looks for them
// at the end of each log line and returns a line that matches none of them whole, so a reworded
// message shows up as a failed comparison.
const QString kVerificando = u"Verificando se há uma versão mais nova..."_s;
const QString kCinza =
    u"Não foi possível verificar se há atualizações do sistema. Tentaremos em outra oportunidade"_s;
const QString kNova = u"Há uma versão mais nova do sistema disponível!"_s;
const QString kClique = u"Clique no link \"Tem atualização\" e siga as instruções para atualizar"_s;
const QString kEmDia = u"Você já está usando a versão mais nova"_s;
const QString kCaminho = u"/talvo/download/buildatual.txt"_s;

struct Linha {
    QString texto;
    QColor cor;
    bool operator==(const Linha &o) const { return texto == o.texto && cor == o.cor; }
};

QDebug operator<<(QDebug d, const Linha &l) {
    return d << l.texto << l.cor.name();
}

// A data folder, an activity log the check writes to, a data module whose start-up timer stays
// quiet, and the update server pointed at the local one.
struct Ambiente {
    // Members are destroyed in reverse order, so the text edit outlives the log that points at it,
    // and the folder outlives both.
    QTemporaryDir dir;
    ServidorHttp servidor;
    QTextEdit mmoLog;
    TMemoLog log;
    std::unique_ptr<TdtmPrincipal> dm;
    // The environment and the registered log come before the data module, so whatever it looks up
    // while being built already finds the test's own. Stopping the timer right after construction
    // is early enough, because a timer fires only from the event loop and none has run in between.
    Ambiente() {
        qputenv("TALVO_DATA_DIR", dir.path().toUtf8());
        qputenv("TALVO_UPDATE_URL", servidor.base().toUtf8());
        log.gMemo = &mmoLog;
        servicos::registrar(&log, nullptr, nullptr);
        dm = std::make_unique<TdtmPrincipal>();
        dm->tmInicio->stop();
    }
    ~Ambiente() {
        // The data module goes first, while the log is still registered. The registration is then
        // withdrawn before the log itself is destroyed with the members.
        dm.reset();
        servicos::retirar();
        qunsetenv("TALVO_DATA_DIR");
        // A closed local port is put back rather than unsetting the variable, which would bring
        // the compiled-in address back for the tests that follow.
        qputenv("TALVO_UPDATE_URL", "http://127.0.0.1:9");
        // The limits are shared by the whole process. checagem() shortens them for one row, and
        // configuracoes() later expects 15000 again.
        atualizacao::definirTemposLimite(15000, 60000);
    }
    // The text after the time and the mark, and its colour, line by line.
    QList<Linha> linhas() const {
        QList<Linha> r;
        for (QTextBlock b = mmoLog.document()->begin(); b.isValid(); b = b.next()) {
            // A QTextDocument has at least one block even when nothing was written, so without
            // this an empty log would count as one blank line.
            if (b.text().isEmpty())
                continue;
            const QString t = b.text();
            QString texto;
            // The blank in front of the text makes the match start at a word, right after the time
            // and the mark. None of the five texts is the ending of another, so at most one
            // matches.
            for (const QString &conhecido : {kVerificando, kCinza, kNova, kClique, kEmDia}) {
                if (t.endsWith(u' ' + conhecido))
                    texto = conhecido;
            }
            // The colour is read from the first fragment only, which stands for the whole line.
            r << Linha{texto.isEmpty() ? t : texto,
                       b.begin().fragment().charFormat().foreground().color()};
        }
        return r;
    }
};

// Built during static initialisation, after the texts above, since objects in one source file are
// initialised in the order they are defined.
const Linha verificando{kVerificando, TMemoLog::corDe(lcPreto)};
const Linha cinza{kCinza, TMemoLog::corDe(lcCinza)};

} // namespace

Q_DECLARE_METATYPE(RespostaHttp)

class TestAtualizacao : public QObject {
    Q_OBJECT
private slots:
    void checagem_data();
    void checagem();
    void semServidor();
    void instalacaoEmPacoteNaoEscreve();
    void timerVerificaDepoisDeAbrirOBanco();
    void configuracoes();
};

// Together the rows fix how the answer is read: surrounding blanks are dropped, the rest must be
// one whole number, and only a number above 500 asks for the bar. "\t600\r\n" becomes 600 and is
// newer, 500 and 499 are up to date, and "501abc" is a failure, not 501.
void TestAtualizacao::checagem_data() {
    QTest::addColumn<RespostaHttp>("resposta");
    QTest::addColumn<QList<Linha>>("esperado");
    QTest::addColumn<bool>("barra");
    using M = RespostaHttp::Modo;
    const QList<Linha> nova{
        verificando, {kNova, TMemoLog::corDe(lcImportante)}, {kClique, TMemoLog::corDe(lcInfo)}};
    const QList<Linha> emDia{verificando, {kEmDia, TMemoLog::corDe(lcSucesso)}};
    const QList<Linha> falhou{verificando, cinza};
    QTest::newRow("newer, with blanks and a line break")
        << RespostaHttp{200, " 501 \n"} << nova << true;
    QTest::newRow("newer, tab and CRLF") << RespostaHttp{200, "\t600\r\n"} << nova << true;
    QTest::newRow("same build") << RespostaHttp{200, "500"} << emDia << false;
    QTest::newRow("older build") << RespostaHttp{200, "499\n"} << emDia << false;
    QTest::newRow("the word erro") << RespostaHttp{200, "erro"} << falhou << false;
    QTest::newRow("not a number") << RespostaHttp{200, "versão 501"} << falhou << false;
    QTest::newRow("number and more") << RespostaHttp{200, "501abc"} << falhou << false;
    // 99999999999 is above 2147483647, the largest 32-bit int, so it has to fail instead of
    // wrapping round to some other build number.
    QTest::newRow("too large a number") << RespostaHttp{200, "99999999999"} << falhou << false;
    QTest::newRow("empty body") << RespostaHttp{200, ""} << falhou << false;
    QTest::newRow("blanks only") << RespostaHttp{200, " \r\n "} << falhou << false;
    // The body alone would mean a newer build, so this row and the next pass only if the HTTP
    // status is checked too.
    QTest::newRow("404 with a number in the page") << RespostaHttp{404, "501"} << falhou << false;
    QTest::newRow("500 server error") << RespostaHttp{500, "501"} << falhou << false;
    QTest::newRow("accepts and never answers")
        << RespostaHttp{200, "501", M::Muda, 0} << falhou << false;
    // The first three bytes, 501, would pass for a newer build on their own, so a partial body
    // must be rejected and not parsed.
    QTest::newRow("connection cut mid-body")
        << RespostaHttp{200, "501501501", M::Corta, 3} << falhou << false;
}

void TestAtualizacao::checagem() {
    QFETCH(RespostaHttp, resposta);
    QFETCH(QList<Linha>, esperado);
    QFETCH(bool, barra);
    Ambiente amb;
    // A short limit only where the server never answers: a loaded machine (the whole suite in
    // parallel, under Wine) may take longer than that to answer, and the answer is what counts.
    // Even there it leaves the server time to read the request it is checked to have had.
    if (resposta.modo == RespostaHttp::Modo::Muda)
        atualizacao::definirTemposLimite(2000, 2000);
    amb.servidor.responder(kCaminho, resposta);
    QSignalSpy pedidoBarra(amb.dm.get(), &TdtmPrincipal::atualizacaoDisponivel);

    amb.dm->checkUpdates();

    // Exactly one request, with no retry even after a failure. The comparisons follow the call
    // without waiting, so checkUpdates() must have its answer and its log lines ready when it
    // returns.
    QCOMPARE(amb.servidor.pedidos, QStringList{kCaminho});
    QCOMPARE(amb.linhas(), esperado);
    QCOMPARE(pedidoBarra.count(), barra ? 1 : 0);
}

void TestAtualizacao::semServidor() {
    Ambiente amb;
    // Replaces the address after the data module was built, so the test also needs the setting to
    // be read at each check.
    qputenv("TALVO_UPDATE_URL", "http://127.0.0.1:9");
    amb.dm->checkUpdates();
    QCOMPARE(amb.linhas(), (QList<Linha>{verificando, cinza}));
}

// Flatpak, Snap or a system folder: the package manager updates the program.
void TestAtualizacao::instalacaoEmPacoteNaoEscreve() {
#ifdef Q_OS_WIN
    QSKIP(
        "the copy counts as packaged through Flatpak here; a Windows package is an MSIX identity");
#endif
    Ambiente amb;
    // The server offers a newer build, so an empty log and no request can only mean that the check
    // was not made.
    amb.servidor.responder(kCaminho, 200, "501");
    qputenv("FLATPAK_ID", "br.app.talvo");
    QSignalSpy pedidoBarra(amb.dm.get(), &TdtmPrincipal::atualizacaoDisponivel);
    amb.dm->checkUpdates();
    // Unset before the verifications, because a failing one returns at once and would leave the
    // variable set for the next tests.
    qunsetenv("FLATPAK_ID");
    QVERIFY(amb.mmoLog.toPlainText().isEmpty());
    QVERIFY(amb.servidor.pedidos.isEmpty());
    QCOMPARE(pedidoBarra.count(), 0);
}

void TestAtualizacao::timerVerificaDepoisDeAbrirOBanco() {
    Ambiente amb;
    amb.servidor.responder(kCaminho, 200, "501");
    QSignalSpy pedidoBarra(amb.dm.get(), &TdtmPrincipal::atualizacaoDisponivel);
    // Restarts the timer that Ambiente stopped. The wait below runs the event loop for up to ten
    // seconds, and afterwards the timer must be inactive, so the check is not repeated.
    amb.dm->tmInicio->start();
    QTRY_COMPARE_WITH_TIMEOUT(pedidoBarra.count(), 1, 10000);
    QVERIFY(amb.dm->gAbriuBD);
    QVERIFY(!amb.dm->tmInicio->isActive());
}

void TestAtualizacao::configuracoes() {
    // The rows of checagem_data() are chosen around this number: when the build goes up, 499, 500,
    // 501 and 600 have to be looked at again.
    QCOMPARE(atualizacao::kBuildAtual, 500);
    QCOMPARE(atualizacao::tempoLimiteConexaoMs(), 15000);
    // The blanks are trimmed, and /base/ disappears from the result because the build path begins
    // with a slash and so replaces the whole path, keeping only host and port.
    qputenv("TALVO_UPDATE_URL", " http://staging.local:8080/base/ ");
    qputenv("TALVO_UPDATE_BUILD_PATH", "/talvo/download/buildatual.txt");
    qputenv("TALVO_UPDATE_INSTALLER_PATH", "https://cdn.local/pacotes/talvo_amd64.deb");
    QCOMPARE(atualizacao::enderecoBuildAtual(),
             u"http://staging.local:8080/talvo/download/buildatual.txt"_s);
    // A full address in a path setting names another host.
    QCOMPARE(atualizacao::enderecoInstalador(), u"https://cdn.local/pacotes/talvo_amd64.deb"_s);
    QCOMPARE(atualizacao::nomeArquivoInstalador(), u"talvo_amd64.deb"_s);
    // A blank variable leaves the compiled-in default.
    qputenv("TALVO_UPDATE_INSTALLER_PATH", "  ");
    QVERIFY(atualizacao::enderecoInstalador().startsWith(u"http://staging.local:8080/"_s));
    qunsetenv("TALVO_UPDATE_BUILD_PATH");
    qunsetenv("TALVO_UPDATE_INSTALLER_PATH");
    qputenv("TALVO_UPDATE_URL", "http://127.0.0.1:9");
}

QTEST_MAIN(TestAtualizacao)
#include "tst_atualizacao.moc"
