// The check of a downloaded installer on Windows: Authenticode through WinVerifyTrust, and the
// signer's name compared with the publisher. The files are signed on the Linux side with
// osslsigncode (scripts/windows/test): by a test publisher whose certificate chains to a test
// root, by somebody else, not at all, and a signed file with one byte changed afterwards.
#include "platform/Assinatura.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <windows.h>

#include <wincrypt.h>

using namespace Qt::StringLiterals;

namespace {

const QString editor = u"Talvo Teste Editor"_s;

QString assinado(const char *nome) {
    return QStringLiteral(ASSINADOS_DIR "/") + QLatin1String(nome);
}

// The test root in the current user's trusted roots, as a publisher's chain would need on a
// machine that trusts its issuer. Wine asks nobody; Windows would show a confirmation, so this
// test is for scratch machines only.
bool confiarNaRaiz() {
    QFile f(assinado("raiz.cer"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray der = f.readAll();
    HCERTSTORE loja = CertOpenSystemStoreW(0, L"ROOT");
    if (!loja)
        return false;
    const BOOL ok = CertAddEncodedCertificateToStore(
        loja, X509_ASN_ENCODING, reinterpret_cast<const BYTE *>(der.constData()), DWORD(der.size()),
        CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(loja, 0);
    return ok;
}

bool soboWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

} // namespace

class TestAuthenticodeWin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        for (const char *nome : {"bom.exe", "semassinatura.exe", "alterado.exe", "outro.exe"})
            QVERIFY2(QFile::exists(assinado(nome)), nome);
        QVERIFY(confiarNaRaiz());
    }

    void recusa_data() {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("quem");
        QTest::newRow("sem assinatura") << assinado("semassinatura.exe") << editor;
        QTest::newRow("byte alterado") << assinado("alterado.exe") << editor;
        QTest::newRow("outro editor") << assinado("outro.exe") << editor;
        QTest::newRow("editor em branco") << assinado("bom.exe") << u"  "_s;
        QTest::newRow("arquivo ausente") << assinado("nao-existe.exe") << editor;
    }
    void recusa() {
        QFETCH(QString, arquivo);
        QFETCH(QString, quem);
        const platform::ResultadoAssinatura r = platform::verificarAssinatura(arquivo, quem);
        QVERIFY(!r.valida);
        QVERIFY(!r.motivo.isEmpty());
    }

    void aceitaOEditor() {
        const platform::ResultadoAssinatura r =
            platform::verificarAssinatura(assinado("bom.exe"), editor);
        if (!r.valida && soboWine())
            QSKIP(qPrintable(u"Wine não confirmou a cadeia da assinatura do editor: "_s + r.motivo +
                             u" (confirme num Windows de verdade)"_s));
        QVERIFY2(r.valida, qPrintable(r.motivo));
    }
};

QTEST_MAIN(TestAuthenticodeWin)
#include "tst_authenticode_win.moc"
