// The self-update against a local server: the question, the download with its progress, the
// signature check, what is started and what is left in the data folder.
#include "update/unFrmUpdateApps.h"

#include "shell/classAtualizacao.h"
#include "shell/unFrmMsg.h"
#include "support/ChaveMinisign.h"
#include "support/ScriptedMessages.h"
#include "support/ServidorHttp.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Both are paths on the test server. The second is built from the first and must stay below it:
// constants in one file are initialised from top to bottom.
const QString kInstalador = u"/talvo/download/talvo_amd64.deb"_s;
const QString kAssinatura = kInstalador + u".minisig"_s;
const QString kPergunta = u"Podemos começar a atualização?"_s;
// Compared whole with what the window presents, so even the double space after the slash is part
// of the expected text.
const QString kErroBaixar =
    u"Houve um problema ao baixar /  instalar os arquivos necessários. Por favor tente novamente "
    "ou entre em contato conosco pela seção de Suporte Técnico"_s;
const QString kInformacao = u"O aplicativo será fechado e reaberto automaticamente, para que a "
                            "atualização seja aplicada. Clique no botão OK para continuar"_s;
const QString kAguarde = u"Por favor aguarde o término da instalação"_s;

// Fixed bytes rather than random ones, so a failure repeats. They start 11, 48, 85 and, as 37 is
// odd, pass through all 256 values before repeating, so zeros, line ends and bytes above 127
// travel through the download too.
QByteArray instalador(int tamanho = 7000) {
    QByteArray b;
    for (int i = 0; i < tamanho; ++i)
        b += static_cast<char>((i * 37 + 11) % 256);
    return b;
}

} // namespace

// Catches what would be handed to the system's opener.
class Abertos : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Called by name through the URL handler, so it must stay a slot called open that takes one
    // QUrl.
    void open(const QUrl &url) { urls << url; }
};

namespace {

// A data folder of its own, the server and the publisher's key, scripted message windows, and the
// system's opener caught.
struct Ambiente {
    QTemporaryDir dir;
    ServidorHttp servidor;
    ChaveMinisign editor;
    ScriptedMessages msgs;
    Abertos abertos;
    // Must run before the form under test starts an update: the variables lead it to this folder,
    // this server and this key.
    Ambiente() {
        qputenv("TALVO_DATA_DIR", dir.path().toUtf8());
        qputenv("TALVO_UPDATE_URL", servidor.base().toUtf8());
        qputenv("TALVO_UPDATE_INSTALLER_PATH", kInstalador.toUtf8());
        qputenv("TALVO_UPDATE_PUBLISHER", editor.publica().toUtf8());
        // From here on a file URL opened through QDesktopServices ends up in abertos, so no real
        // installer starts.
        QDesktopServices::setUrlHandler(u"file"_s, &abertos, "open");
    }
    // This body runs before the members are destroyed, so the handler is withdrawn while abertos
    // still exists. Variables, handler and time limits outlive the object; without the reset one
    // test would change the next.
    ~Ambiente() {
        QDesktopServices::unsetUrlHandler(u"file"_s);
        qunsetenv("TALVO_DATA_DIR");
        qunsetenv("TALVO_UPDATE_INSTALLER_PATH");
        qunsetenv("TALVO_UPDATE_PUBLISHER");
        // Stays set, unlike the others, so that a later request still goes to the local machine.
        qputenv("TALVO_UPDATE_URL", "http://127.0.0.1:9");
        atualizacao::definirTemposLimite(15000, 60000);
    }
    QString local() const { return dir.filePath(u"talvo_amd64.deb"_s); }
    QStringList arquivos() const {
        // Hidden files are listed too, so a partial download left under a hidden name would make
        // the comparisons fail.
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Publishes a matching pair. A test that needs a failure calls this first and then replaces
    // one of the two replies, since a later reply for a path overwrites the earlier one.
    void publicar(const QByteArray &dados) {
        servidor.responder(kInstalador, 200, dados);
        servidor.responder(kAssinatura, 200, editor.assinatura(dados));
    }
    // Comparing the whole list, in order, also catches a message that should not have come.
    QStringList mensagens() const {
        QStringList r;
        for (const MsgRequest &m : msgs.requests())
            r << m.texto;
        return r;
    }
};

} // namespace

class TestUpdateApps : public QObject {
    Q_OBJECT
private slots:
    void janela();
    void btnAcao();
    void naoNaoMudaNada();
    void desfecho_data();
    void desfecho();
    void progressoDuranteODownload();
    void programaEncerradoDuranteODownload();
};

void TestUpdateApps::janela() {
    TfrmUpdateApps frm;
    // Construction alone registers the form in the global pointer; it need not be shown.
    QCOMPARE(frmUpdateApps.data(), &frm);
    QVERIFY(!frm.isVisible());
    QCOMPARE(frm.windowTitle(), u"Verificando atualização..."_s);
    QVERIFY(frm.windowFlags().testFlag(Qt::Tool));
    QCOMPARE(frm.size(), QSize(521, 273));
    QCOMPARE(frm.font().pixelSize(), 15);
    QCOMPARE(frm.lbTitle->font().pixelSize(), 24);
    QCOMPARE(frm.lbDescricao->font().pixelSize(), 13);
    for (QProgressBar *g : {frm.Gauge1, frm.Gauge2}) {
        QCOMPARE(g->size(), QSize(480, 9));
        QVERIFY(!g->isTextVisible());
        QVERIFY(!g->accessibleName().isEmpty());
    }
    QCOMPARE(frm.btnAcao->text(), u"Cancelar"_s);
    QCOMPARE(frm.btnAcao->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(frm.gMaxAtual, 0);

    // The two maxima differ so that swapped gauges would be noticed.
    frm.zerarProgresso(u"Talvo"_s, u"Baixando atualização..."_s, u"x"_s, 4, 9);
    QCOMPARE(frm.lbStatus->text(), u"Baixando atualização..."_s);
    QCOMPARE(frm.Gauge1->maximum(), 4);
    QCOMPARE(frm.Gauge2->maximum(), 9);
    QCOMPARE(frm.Gauge1->value(), 0);
    QCOMPARE(frm.Gauge2->value(), 0);
}

// Until the work is done the button only asks the user to wait; then it closes (hides) the window.
void TestUpdateApps::btnAcao() {
    ScriptedMessages msgs;
    TfrmUpdateApps frm;
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    QTest::mouseClick(frm.btnAcao, Qt::LeftButton);
    QCOMPARE(msgs.requests().size(), 1);
    QCOMPARE(msgs.requests()[0].kind, 2);
    QCOMPARE(msgs.requests()[0].texto, kAguarde);
    QVERIFY(frm.isVisible());

    // Only the caption changes here, and that is enough for the next press to close the window:
    // the text decides what the button does.
    frm.btnAcao->setText(u"Fechar"_s);
    frm.btnAcao->setFocus();
    QTest::keyClick(frm.btnAcao, Qt::Key_Space);
    QVERIFY(!frm.isVisible());
    // Closing must hide the form, not free it, or the global pointer would no longer lead to it.
    QCOMPARE(frmUpdateApps.data(), &frm);
    QCOMPARE(msgs.requests().size(), 1);
}

void TestUpdateApps::naoNaoMudaNada() {
    Ambiente amb;
    amb.publicar(instalador());
    QVERIFY(ChaveMinisign::gravar(amb.local(), "an installer from an earlier try"));
    // An empty queue would answer 6, which goes ahead with the update, so the refusal has to be
    // queued.
    amb.msgs.answers << 7;
    TfrmUpdateApps frm;
    QSignalSpy encerrar(&frm, &TfrmUpdateApps::encerrarPrograma);

    frm.updateNow();

    QCOMPARE(amb.mensagens(), QStringList{kPergunta});
    // The earlier file is still there: nothing may be cleared before the user agrees.
    QCOMPARE(amb.arquivos(), QStringList{u"talvo_amd64.deb"_s});
    QVERIFY(amb.servidor.pedidos.isEmpty());
    QVERIFY(amb.abertos.urls.isEmpty());
    QCOMPARE(encerrar.count(), 0);
    QVERIFY(!frm.isVisible());
}

// Each row names what differs from a good publication. desfecho compares the name with its cases,
// and one without a branch, such as "boa", leaves the good pair as published.
void TestUpdateApps::desfecho_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<bool>("inicia");
    QTest::newRow("signed by the publisher") << u"boa"_s << true;
    QTest::newRow("an earlier download is replaced") << u"anterior"_s << true;
    QTest::newRow("signed with another key") << u"outraChave"_s << false;
    QTest::newRow("one byte changed on the way") << u"byteAlterado"_s << false;
    QTest::newRow("no signature on the server") << u"semAssinatura"_s << false;
    QTest::newRow("an error page instead of the installer") << u"paginaErro"_s << false;
    QTest::newRow("connection cut mid-download") << u"cortada"_s << false;
    QTest::newRow("server stops answering") << u"muda"_s << false;
    QTest::newRow("no publisher configured") << u"semEditor"_s << false;
}

// Whatever happens after "Sim", the program ends; only a file that passed the check is started,
// and nothing that failed is left in the data folder.
void TestUpdateApps::desfecho() {
    QFETCH(QString, caso);
    QFETCH(bool, inicia);
    Ambiente amb;
    // A short limit only where the server stops answering: on a loaded machine a whole
    // download may take longer than that.
    if (caso == u"muda")
        atualizacao::definirTemposLimite(2000, 2000);
    const QByteArray dados = instalador();
    amb.publicar(dados);
    if (caso == u"anterior") {
        QVERIFY(ChaveMinisign::gravar(amb.local(), "an installer from an earlier try"));
        // The old signature is planted as well: the check at the end accepts the new installer
        // alone, so this file has to go too.
        QVERIFY(ChaveMinisign::gravar(amb.local() + u".minisig"_s, "old"));
    } else if (caso == u"outraChave") {
        // The signature covers the right bytes but comes from a second key object, not the one in
        // TALVO_UPDATE_PUBLISHER.
        amb.servidor.responder(kAssinatura, 200, ChaveMinisign().assinatura(dados));
    } else if (caso == u"byteAlterado") {
        QByteArray alterado = dados;
        // Flips a single bit. The length stays 7000, so the size cannot give the change away and
        // only the signature can.
        alterado[4321] = static_cast<char>(alterado[4321] ^ 0x20);
        amb.servidor.responder(kInstalador, 200, alterado);
    } else if (caso == u"semAssinatura") {
        amb.servidor.responder(kAssinatura, 404, "<html><body>Not Found</body></html>");
    } else if (caso == u"paginaErro") {
        amb.servidor.responder(kInstalador, 404, "<html><body>Not Found</body></html>");
    } else if (caso == u"cortada") {
        // The header announces 7000 bytes, but the connection closes after 3000.
        amb.servidor.responder(kInstalador,
                               RespostaHttp{200, dados, RespostaHttp::Modo::Corta, 3000});
    } else if (caso == u"muda") {
        amb.servidor.responder(kInstalador, RespostaHttp{200, dados, RespostaHttp::Modo::Muda, 0});
    } else if (caso == u"semEditor") {
        // The server still offers a good pair, so the missing key is the only reason left to
        // refuse it.
        qunsetenv("TALVO_UPDATE_PUBLISHER");
    }
    TfrmUpdateApps frm;
    QSignalSpy encerrar(&frm, &TfrmUpdateApps::encerrarPrograma);

    // No answer is queued, so the question gets 6. The call returns only when the update has
    // ended, which is why the results can be checked right after it.
    frm.updateNow();

    QCOMPARE(encerrar.count(), 1);
    QVERIFY(!frm.isVisible());
    if (inicia) {
        QCOMPARE(amb.mensagens(), (QStringList{kPergunta, kInformacao}));
        QCOMPARE(amb.abertos.urls, QList<QUrl>{QUrl::fromLocalFile(amb.local())});
        // The exact list also shows that no signature file stays beside the installer.
        QCOMPARE(amb.arquivos(), QStringList{u"talvo_amd64.deb"_s});
        QFile f(amb.local());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), dados);
        QCOMPARE(frm.btnAcao->text(), u"Fechar"_s);
        QCOMPARE(frm.lbStatus->text(), u"Processamento concluído!!"_s);
        QVERIFY(frm.animation->isHidden());
    } else {
        QCOMPARE(amb.mensagens(), (QStringList{kPergunta, kErroBaixar, kInformacao}));
        QCOMPARE(amb.msgs.requests()[1].kind, 2);
        QVERIFY(amb.abertos.urls.isEmpty());
        QCOMPARE(amb.arquivos(), QStringList());
        QCOMPARE(frm.btnAcao->text(), u"Cancelar"_s);
    }
    QCOMPARE(amb.msgs.requests().last().kind, 1);
}

// While the installer arrives the window shows how much in thousands of bytes, the button only
// asks to wait, a second update is not started, and the download goes on.
void TestUpdateApps::progressoDuranteODownload() {
    Ambiente amb;
    const QByteArray dados = instalador(7000);
    amb.publicar(dados);
    amb.servidor.responder(kInstalador, RespostaHttp{200, dados, RespostaHttp::Modo::Pausa, 3000});
    TfrmUpdateApps frm;
    // The server pauses after 3000 bytes, which the window counts as 3 thousands.
    const QString esperado = u"baixando "_s + amb.servidor.url(kInstalador) + u": 3 kb"_s;

    QString descricao;
    // Start values that the checks below reject, so a probe that never fired fails the test
    // instead of passing unnoticed.
    int maxAtual = -1, posAtual = -1, gMaxAtual = -1;
    bool visivel = false, girando = false;
    QStringList mensagensDurante;
    QTimer sonda;
    int voltas = 0;
    sonda.setInterval(20);
    QObject::connect(&sonda, &QTimer::timeout, [&] {
        // Bounded: after five seconds the server sends the rest whatever the window shows.
        if (frm.lbDescricao->text() == esperado || ++voltas > 250) {
            // Stopped first, so that the probe cannot fire again if the click or the second update
            // runs an event loop.
            sonda.stop();
            descricao = frm.lbDescricao->text();
            maxAtual = frm.Gauge2->maximum();
            posAtual = frm.Gauge2->value();
            gMaxAtual = frm.gMaxAtual;
            visivel = frm.isVisible();
            girando = frm.animation->isVisible();
            QTest::mouseClick(frm.btnAcao, Qt::LeftButton);
            // Runs inside the outer updateNow and must return without asking: a second question
            // would show up in mensagensDurante.
            frm.updateNow();
            mensagensDurante = amb.mensagens();
            // Sends the last 4000 bytes; until then the outer updateNow has no complete file to go
            // on with.
            amb.servidor.liberar();
        }
    });
    // Probing starts once the first part has been written. Server and timer share the test's
    // thread, so both are served by the waiting loop inside updateNow.
    amb.servidor.aoPausar = [&] { sonda.start(); };

    frm.updateNow();

    // Checked out here because a failed QCOMPARE only returns from the function it stands in,
    // which in the probe would be the lambda.
    QCOMPARE(descricao, esperado);
    QCOMPARE(gMaxAtual, 7000);
    // The gauge counts in tens of bytes: 7000 / 10 = 700 and 3000 / 10 = 300, while gMaxAtual
    // keeps the full size.
    QCOMPARE(maxAtual, 700);
    QCOMPARE(posAtual, 300);
    QVERIFY(visivel);
    QVERIFY(girando);
    QCOMPARE(mensagensDurante, (QStringList{kPergunta, kAguarde}));
    QCOMPARE(amb.abertos.urls, QList<QUrl>{QUrl::fromLocalFile(amb.local())});
    // No error text between the two notices: the click and the second call did not disturb the
    // download.
    QCOMPARE(amb.mensagens(), (QStringList{kPergunta, kAguarde, kInformacao}));
}

// Closing the main window mid-download ends the program, and with it every waiting loop, before
// the transfer ends: the part that arrived is neither kept nor started.
void TestUpdateApps::programaEncerradoDuranteODownload() {
    Ambiente amb;
    atualizacao::definirTemposLimite(2000, 2000);
    const QByteArray dados = instalador(7000);
    amb.publicar(dados);
    amb.servidor.responder(kInstalador, RespostaHttp{200, dados, RespostaHttp::Modo::Pausa, 3000});
    // Quits while 4000 bytes are still held back, so the transfer cannot have finished by then.
    amb.servidor.aoPausar = [] { QCoreApplication::quit(); };
    TfrmUpdateApps frm;
    QSignalSpy encerrar(&frm, &TfrmUpdateApps::encerrarPrograma);

    // Started from the event loop, because quit() has an effect only while exec() is running; a
    // direct call to updateNow would not reproduce the program's end.
    QTimer::singleShot(0, &frm, &TfrmUpdateApps::updateNow);
    QCoreApplication::exec();
    // Lets go of the connection the server was holding; it does nothing if the socket is already
    // gone.
    amb.servidor.liberar();

    QCOMPARE(encerrar.count(), 1);
    // Ending the program is reported like a failed download, with the closing notice still last.
    QCOMPARE(amb.mensagens(), (QStringList{kPergunta, kErroBaixar, kInformacao}));
    QVERIFY(amb.abertos.urls.isEmpty());
    QCOMPARE(amb.arquivos(), QStringList());
}

QTEST_MAIN(TestUpdateApps)
#include "tst_updateapps.moc"
