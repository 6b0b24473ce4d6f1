// The one key rule: keys as people write them, what is stored and put in the payload, and what
// is refused with the rule it broke.

#include "FormasDeChave.h"

#include "pix/MontarPayload.h"
#include "pix/RegraChave.h"
#include "pix/classPayload.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Runs a shared table of typed keys through lerChave and requires TPayload and montarPayload to
// reach the same verdict on each. Two further tests cover what the table does not: a sweep over
// the two-digit area codes, and a check of keys already stored together with their type. Tests
// share no state, so their order does not matter.
class TestRegraChave : public QObject {
    Q_OBJECT

private slots:
    void formas_data();
    void formas();
    void ddds();
    void guardadas_data();
    void guardadas();
};

// An empty chave marks a row that must be refused; motivo is then a piece of the expected error.
void TestRegraChave::formas_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("tipoDado");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("motivo");
    for (const formasdechave::Forma &f : formasdechave::formas())
        QTest::newRow(f.nome) << f.texto << f.tipoDado << f.chave << f.tipo << f.motivo;
}

void TestRegraChave::formas() {
    QFETCH(QString, texto);
    QFETCH(QString, tipoDado);
    QFETCH(QString, chave);
    QFETCH(QString, tipo);
    QFETCH(QString, motivo);

    const pix::ChaveLida lida = pix::lerChave(texto, tipoDado);
    // A refusal returns the text exactly as typed and no type, so the caller can still show what
    // was written.
    if (chave.isEmpty()) {
        QVERIFY2(!lida.ok(), qPrintable(lida.chave));
        QVERIFY2(lida.erro.contains(motivo), qPrintable(lida.erro));
        QVERIFY(lida.tipo.isEmpty());
        QCOMPARE(lida.chave, texto);
    } else {
        QVERIFY2(lida.ok(), qPrintable(lida.erro));
        QCOMPARE(lida.chave, chave);
        QCOMPARE(lida.tipo, tipo);
        // Read again, the payload form is itself.
        QCOMPARE(pix::lerChave(lida.chave, lida.tipo).chave, chave);
    }

    // Detection and rewriting are the same rule.
    const TPayload p;
    // These two functions take the text alone, so rows that come with a given type have nothing to
    // compare. FormatarParaPix gives a refused text back unchanged.
    if (tipoDado.isEmpty()) {
        QCOMPARE(p.DetectarTipoPix(texto), tipo);
        QCOMPARE(p.FormatarParaPix(texto), chave.isEmpty() ? texto : chave);
    }

    // And so is the payload path: a refused key makes no code, and says why.
    const pix::PayloadPix r =
        pix::montarPayload({texto, tipoDado, u"Ana"_s, u"Rio"_s, u"10"_s, u"A1"_s});
    if (chave.isEmpty()) {
        QVERIFY(r.payload.isEmpty());
        // The message must be the very one lerChave gave, not a second wording.
        QCOMPARE(r.erro(), lida.erro);
    } else {
        QVERIFY2(r.ok(), qPrintable(r.erro()));
        // The key sits in field 01, preceded by its length: an 11-digit CPF such as 52998224725
        // appears as 011152998224725.
        QVERIFY(r.payload.contains(u"01"_s + TPayload::FormatarTamanho(chave) + chave));
    }
    // The overload that takes the amount as a number leaves the text amount empty and must accept
    // and refuse the same keys.
    const pix::PayloadPix guardada =
        pix::montarPayload({texto, tipoDado, u"Ana"_s, u"Rio"_s, {}, u"A1"_s}, 10.0);
    QCOMPARE(guardada.ok(), !chave.isEmpty());
}

void TestRegraChave::ddds() {
    // The area codes in use, and every other two-digit code refused.
    const QList<int> existentes = {
        11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 22, 24, 27, 28, 31, 32, 33, 34, 35, 37, 38, 41, 42,
        43, 44, 45, 46, 47, 48, 49, 51, 53, 54, 55, 61, 62, 63, 64, 65, 66, 67, 68, 69, 71, 73, 74,
        75, 77, 79, 81, 82, 83, 84, 85, 86, 87, 88, 89, 91, 92, 93, 94, 95, 96, 97, 98, 99};
    // 100 checks dddExiste just past two digits. It is left out of the telephone check because a
    // third digit would shift the rest of the number.
    for (int ddd = 0; ddd <= 100; ++ddd) {
        QCOMPARE(pix::dddExiste(ddd), existentes.contains(ddd));
        // Padding keeps the number's length constant: 7 gives +5507987654321, refused, and 11
        // gives +5511987654321, accepted.
        const QString numero = u"+55"_s + u"%1"_s.arg(ddd, 2, 10, QChar(u'0')) + u"987654321"_s;
        if (ddd < 100)
            QCOMPARE(pix::lerChave(numero).ok(), existentes.contains(ddd));
    }
}

void TestRegraChave::guardadas_data() {
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<bool>("problema");

    // Keys older versions stored: the telephone forms they wrote, and types left empty.
    QTest::newRow("celular") << u"+5511987654321"_s << u"TELEFONE"_s << false;
    // A repeated country code is a problem, while the extra 0 before the area code in the next row
    // is tolerated.
    QTest::newRow("55 duas vezes") << u"+555511987654321"_s << u"TELEFONE"_s << true;
    QTest::newRow("0 do DDD guardado") << u"+55011987654321"_s << u"TELEFONE"_s << false;
    QTest::newRow("sem DDD") << u"98765-4321"_s << u"TELEFONE"_s << true;
    QTest::newRow("estrangeiro") << u"+14155551234"_s << u"TELEFONE"_s << true;
    // 12 is an area code in use, so the problem has to be found in the digits after it.
    QTest::newRow("cpf errado como telefone") << u"+5512345678900"_s << u"TELEFONE"_s << true;
    QTest::newRow("aleatoria como telefone")
        << u"+55123456789123456426614174000"_s << u"TELEFONE"_s << true;
    QTest::newRow("tipo vazio de chave boa") << u"ana@exemplo.com"_s << QString() << false;
    QTest::newRow("tipo vazio de chave ruim") << u"98765-4321"_s << QString() << true;
    // The same key passes in the next row as CPF; the stored type alone makes the difference.
    QTest::newRow("tipo que nao e o da chave") << u"52998224725"_s << u"EMAIL"_s << true;
    QTest::newRow("cpf") << u"52998224725"_s << u"CPF"_s << false;
    QTest::newRow("vazia") << QString() << u"EMAIL"_s << true;
}

void TestRegraChave::guardadas() {
    QFETCH(QString, chave);
    QFETCH(QString, tipo);
    QFETCH(bool, problema);
    // Just the presence of a message is compared, not its wording.
    QCOMPARE(!pix::problemaChaveGuardada(chave, tipo).isEmpty(), problema);
}

QTEST_GUILESS_MAIN(TestRegraChave)
#include "tst_regrachave.moc"
