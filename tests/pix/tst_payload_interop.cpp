// Our payloads read back by an independent BR Code parser, the npm package pix-utils.

#include "PixUtils.h"

#include "pix/classPayload.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTest>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Turns each row of raw inputs into a payload, has an outside script read the whole batch in one
// run, and compares what it found with the row's expected reading. The setup step fills the
// payload list and the parsed results in the order of the cases, and the data function hands out
// just an index, so the three containers must stay aligned. Qt Test runs the setup before the data
// function, which is why rows can be built from cases loaded there.
struct Caso {
    const char *tag;
    QString chave, nome, cidade, valor, codigo;
    // What a reader must find in the payload.
    QString nomeLido, cidadeLida, valorLido, codigoLido;
};

// Expected readings spell out the payload's limits: names are cut at 25 characters ("Padaria Pao
// de Acucar Com"), cities at 15 ("Florianopolis d") and codes at 25. Accents are dropped from
// names but an accented letter leaves a code altogether, so "fat-12/ç 3" reads "fat123". The last
// row skips FormatarParaPix and uses a 72-character key as it stands.
std::vector<Caso> casos() {
    TPayload p;
    // The same string is input and expected reading in its row, so the code has to come through
    // unchanged.
    const QString codigoUnico =
        TPayload::GerarCodigoUnico(QDateTime(QDate(2025, 6, 1), QTime(12, 30, 15)));
    return {
        {"telefone", p.FormatarParaPix(u"(11) 98765-4321"_s), u"Fulano de Tal"_s, u"BRASILIA"_s,
         u"10,5"_s, u"ABC123"_s, u"Fulano de Tal"_s, u"BRASILIA"_s, u"10.50"_s, u"ABC123"_s},
        {"telefone estrangeiro", p.FormatarParaPix(u"+1 555 010 9999"_s), u"John Smith"_s,
         u"Miami"_s, u"7"_s, u"X1"_s, u"John Smith"_s, u"Miami"_s, u"7.00"_s, u"X1"_s},
        {"email", p.FormatarParaPix(u" Fulano@Exemplo.COM "_s), u"Ana"_s, u"Rio de Janeiro"_s,
         u"1.234,56"_s, u"FAT0001"_s, u"Ana"_s, u"Rio de Janeiro"_s, u"1234.56"_s, u"FAT0001"_s},
        {"cpf, acentos, sem valor, codigo unico", p.FormatarParaPix(u"529.982.247-25"_s),
         u"José da Conceição"_s, u"São Paulo"_s, QString(), codigoUnico, u"Jose da Conceicao"_s,
         u"Sao Paulo"_s, u"0.00"_s, codigoUnico},
        {"cnpj, longos, valor zero, identificador vazio",
         p.FormatarParaPix(u"11.222.333/0001-81"_s), u"Padaria Pão de Açúcar Comércio Ltda"_s,
         u"Florianópolis do Sul"_s, u"0"_s, QString(), u"Padaria Pao de Acucar Com"_s,
         u"Florianopolis d"_s, u"0.00"_s, u"***"_s},
        {"aleatoria, identificador estranho",
         p.FormatarParaPix(u"123E4567-E89B-12D3-A456-426614174000"_s),
         u"Maria Aparecida dos Santos Oliveira"_s, u"Ji-Paraná"_s, u"99,99"_s, u"fat-12/ç 3"_s,
         u"Maria Aparecida dos Santo"_s, u"Ji-Parana"_s, u"99.99"_s, u"fat123"_s},
        {"aleatoria so digitos", p.FormatarParaPix(u"12345678-1234-1234-1234-123456789012"_s),
         u"Ａｎａ Ｌúcia"_s, u"Itú"_s, u"0,01"_s, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"_s,
         u"Ana Lucia"_s, u"Itu"_s, u"0.01"_s, u"ABCDEFGHIJKLMNOPQRSTUVWXY"_s},
        {"em branco", p.FormatarParaPix(u"fulano@exemplo.com"_s), u"   "_s, QString(), u"abc"_s,
         u" --- "_s, u"n/i"_s, u"n/i"_s, u"0.00"_s, u"***"_s},
        {"nomes fora do latim", p.FormatarParaPix(u"11987654374"_s), u"東京商店"_s, u"Москва"_s,
         u"1.000.000,00"_s, u"Z9"_s, u"n/i"_s, u"n/i"_s, u"1000000.00"_s, u"Z9"_s},
        {"espacos em volta", p.FormatarParaPix(u"11 3456-7890"_s), u" Ana Maria "_s, u" Rio "_s,
         u"2,5"_s, u"a"_s, u" Ana Maria "_s, u" Rio "_s, u"2.50"_s, u"a"_s},
        {"chave longa", QString(60, u'a') + u"@exemplo.com"_s, u"Ana"_s, u"Rio"_s, u"3,333"_s,
         u"ID"_s, u"Ana"_s, u"Rio"_s, u"3.33"_s, u"ID"_s},
    };
}

} // namespace

class TestPayloadInterop : public QObject {
    Q_OBJECT

    std::vector<Caso> m_casos;
    // Kept after the script has run so that a failing row can show the payload it came from.
    QStringList m_payloads;
    QJsonArray m_lidos;

private slots:
    void initTestCase();
    void lidoPeloPixUtils_data();
    void lidoPeloPixUtils();
};

void TestPayloadInterop::initTestCase() {
    // Fixes the decimal comma and thousands dot whatever the machine's own locale is.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    m_casos = casos();
    TPayload payload;
    QJsonArray entrada;
    for (const Caso &c : m_casos) {
        m_payloads << payload.GerarPayload(c.chave, c.nome, c.cidade, c.valor, c.codigo);
        entrada.append(m_payloads.last());
    }

    // An empty text means success. A failure here makes Qt Test skip the rows, which would have
    // nothing to compare.
    const QString falha = rodarPixUtils(u"parse-payloads.js"_s, entrada, m_lidos);
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    // One result for each case is what lets a single index address both.
    QCOMPARE(m_lidos.size(), qsizetype(m_casos.size()));
}

void TestPayloadInterop::lidoPeloPixUtils_data() {
    QTest::addColumn<int>("i");
    for (int i = 0; i < int(m_casos.size()); ++i)
        QTest::newRow(m_casos[size_t(i)].tag) << i;
}

void TestPayloadInterop::lidoPeloPixUtils() {
    QFETCH(int, i);
    const Caso &c = m_casos[size_t(i)];
    const QJsonObject lido = m_lidos.at(i).toObject();
    const QString info = u"payload: "_s + m_payloads.at(i) + u"\nlido: "_s +
                         QString::fromUtf8(QJsonDocument(lido).toJson(QJsonDocument::Compact));

    // A field absent from the JSON reads as false, so it fails here too.
    QVERIFY2(lido.value(u"crcOk"_s).toBool(), qPrintable(info));
    QVERIFY2(lido.value(u"accepted"_s).toBool(), qPrintable(info));
    QCOMPARE(lido.value(u"type"_s).toString(), u"STATIC"_s);
    QCOMPARE(lido.value(u"pixKey"_s).toString(), c.chave);
    QCOMPARE(lido.value(u"merchantName"_s).toString(), c.nomeLido);
    QCOMPARE(lido.value(u"merchantCity"_s).toString(), c.cidadeLida);
    QCOMPARE(QString::number(lido.value(u"transactionAmount"_s).toDouble(), 'f', 2), c.valorLido);
    QCOMPARE(lido.value(u"txid"_s).toString(), c.codigoLido);
}

QTEST_GUILESS_MAIN(TestPayloadInterop)
#include "tst_payload_interop.moc"
