// The download verifier: minisign signatures checked against the publisher's key.
#include "platform/Assinatura.h"

#include "support/ChaveMinisign.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Signs a made-up installer, spoils one thing at a time and checks that the verifier accepts or
// refuses it for the expected reason. The table test uses the ChaveMinisign helper for keys and
// signatures; the last test trades files with the real minisign command in both directions, so the
// helper and the verifier cannot merely agree with each other. Each test writes into its own
// temporary folder, with the signature beside the file under the suffix the verifier looks for.
QByteArray instalador() {
    QByteArray b;
    // The bytes are the same on each call (0, 131, 11, ...), so a signature made over a second
    // call still fits the file already written.
    for (int i = 0; i < 200000; ++i)
        b += static_cast<char>((i * 131) % 251);
    return b;
}

} // namespace

class TestAssinatura : public QObject {
    Q_OBJECT
private slots:
    void sufixo() { QCOMPARE(platform::sufixoAssinatura(), u".minisig"_s); }
    void casos_data();
    void casos();
    void comandoMinisign();
};

// What the file, its signature and the setting look like; whether the verifier accepts them, and
// which check turned them down.
void TestAssinatura::casos_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<bool>("valida");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("prehashed") << u"prehashed"_s << true << u""_s;
    QTest::newRow("legacy") << u"legacy"_s << true << u""_s;
    QTest::newRow("setting holds the whole .pub file") << u"pubfile"_s << true << u""_s;
    QTest::newRow("another publisher's key")
        << u"outraChave"_s << false << u"não é da chave do editor"_s;
    // Sharing the key id gets past the check that stops the row above, so the refusal must come
    // from the signature itself.
    QTest::newRow("another key with the same key id")
        << u"mesmoId"_s << false << u"não confere com o arquivo"_s;
    QTest::newRow("one byte changed")
        << u"byteAlterado"_s << false << u"não confere com o arquivo"_s;
    QTest::newRow("one byte appended")
        << u"byteAcrescentado"_s << false << u"não confere com o arquivo"_s;
    QTest::newRow("no signature") << u"semAssinatura"_s << false << u"não foi encontrada"_s;
    QTest::newRow("error page as signature") << u"paginaErro"_s << false << u"não é válida"_s;
    QTest::newRow("trusted comment changed")
        << u"comentario"_s << false << u"comentário confiável"_s;
    QTest::newRow("legacy marker on a prehashed signature")
        << u"algoritmoTrocado"_s << false << u"não confere com o arquivo"_s;
    QTest::newRow("no key configured") << u"semChave"_s << false << u"chave pública"_s;
    QTest::newRow("key that is not base64") << u"chaveInvalida"_s << false << u"chave pública"_s;
}

void TestAssinatura::casos() {
    QFETCH(QString, caso);
    QFETCH(bool, valida);
    QFETCH(QString, motivo);
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(u"talvo_amd64.deb"_s);
    const QString sig = arquivo + u".minisig"_s;
    const ChaveMinisign editor;
    ChaveMinisign outra;
    QByteArray dados = instalador();
    QString chave = editor.publica();
    // Signed before the branches below touch the data, so the altered and lengthened files are
    // stored with the signature of the original.
    QByteArray assinatura = editor.assinatura(dados, caso != u"legacy");

    if (caso == u"pubfile") {
        chave = editor.arquivoPub();
    } else if (caso == u"outraChave") {
        assinatura = outra.assinatura(dados);
    } else if (caso == u"mesmoId") {
        outra.copiarIdDe(editor);
        assinatura = outra.assinatura(dados);
    } else if (caso == u"byteAlterado") {
        // Flips the lowest bit of one byte in the middle, here 53 to 52; the size stays the same.
        dados[123456] = static_cast<char>(dados[123456] ^ 1);
    } else if (caso == u"byteAcrescentado") {
        dados += '\0';
    } else if (caso == u"paginaErro") {
        assinatura = "<html><body>404 Not Found</body></html>\n";
    } else if (caso == u"comentario") {
        // The signature of the file still holds; what breaks is the second one, which also covers
        // this comment.
        assinatura.replace("timestamp:1765000000", "timestamp:1765000001");
    } else if (caso == u"algoritmoTrocado") {
        // "ED" and "Ed" differ in one bit of the second byte of the decoded line.
        QList<QByteArray> linhas = assinatura.split('\n');
        // The second line holds the algorithm mark, the key id and the signature, in that order,
        // so byte 1 is the mark's second letter.
        QByteArray bin = QByteArray::fromBase64(linhas[1]);
        bin[1] = 'd';
        linhas[1] = bin.toBase64();
        assinatura = linhas.join('\n');
    } else if (caso == u"semChave") {
        // A setting of blanks counts as no key at all.
        chave = u"  "_s;
    } else if (caso == u"chaveInvalida") {
        chave = u"RWQ não é base64!"_s;
    }
    // Written after the branches, so the disk holds the spoiled versions.
    QVERIFY(ChaveMinisign::gravar(arquivo, dados));
    if (caso != u"semAssinatura")
        QVERIFY(ChaveMinisign::gravar(sig, assinatura));

    // Receives just the file's path and the key, and finds the signature by its name.
    const platform::ResultadoAssinatura r = platform::verificarAssinatura(arquivo, chave);
    QCOMPARE(r.valida, valida);
    // An accepted file carries no reason; a refused one must name the check that stopped it, so a
    // row cannot pass through the wrong refusal.
    if (valida)
        QVERIFY(r.motivo.isEmpty());
    else
        QVERIFY2(r.motivo.contains(motivo), qPrintable(r.motivo));
}

// The format the tests write is the one the publisher's tool writes, both ways round.
void TestAssinatura::comandoMinisign() {
    const QString minisign = QStandardPaths::findExecutable(u"minisign"_s);
    if (minisign.isEmpty())
        QSKIP("the minisign command is not installed (scripts/install-deps installs it)");
    QTemporaryDir dir;
    const QString pub = dir.filePath(u"editor.pub"_s);
    const QString sec = dir.filePath(u"editor.key"_s);
    const QString arquivo = dir.filePath(u"talvo_amd64.deb"_s);
    QVERIFY(ChaveMinisign::gravar(arquivo, instalador()));
    // Succeeds when the command ends by itself within 30 seconds with code 0.
    auto rodar = [&](const QStringList &args) {
        QProcess p;
        p.start(minisign, args);
        // With its input closed, a command that asks something gets end of file instead of waiting
        // for an answer.
        p.closeWriteChannel();
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    };
    // -W makes a key without a password, so signing below needs no prompt.
    QVERIFY(rodar({u"-G"_s, u"-W"_s, u"-p"_s, pub, u"-s"_s, sec}));
    QFile f(pub);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The whole .pub file, comment line included, is passed on as the key.
    const QString chave = QString::fromUtf8(f.readAll());

    // The second round overwrites the first signature, so each is verified before the next is
    // made.
    for (const bool legado : {false, true}) {
        QStringList args{u"-S"_s, u"-s"_s, sec, u"-m"_s, arquivo};
        if (legado)
            args << u"-l"_s;
        QVERIFY(rodar(args));
        QVERIFY2(platform::verificarAssinatura(arquivo, chave).valida,
                 legado ? "legacy" : "prehashed");
    }

    // Now the other way round: our signature replaces the command's, and the command has to accept
    // it with our public key.
    const ChaveMinisign nossa;
    QVERIFY(ChaveMinisign::gravar(arquivo + u".minisig"_s, nossa.assinatura(instalador())));
    QVERIFY(rodar({u"-V"_s, u"-q"_s, u"-P"_s, nossa.publica(), u"-m"_s, arquivo}));
}

QTEST_GUILESS_MAIN(TestAssinatura)
#include "tst_assinatura.moc"
