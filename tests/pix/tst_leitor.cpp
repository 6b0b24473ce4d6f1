// The BR Code reader: what it reads out of good codes, what it reports on broken ones, and that
// every payload TPayload makes reads back as valid with the fields that went in.
#include "pix/LeitorBRCode.h"
#include "pix/classPayload.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;
using pix::Gravidade;
using pix::lerBRCode;

namespace {

// One data object with its length.
QString obj(const QString &id, const QString &valor) {
    // The length is padded to two digits, so "BRASILIA" under 60 becomes "6008BRASILIA". Values
    // must stay at 99 characters or fewer: a longer one would get a three-digit length and shift
    // everything after it. It counts UTF-16 units, not bytes.
    return id + u"%1"_s.arg(valor.size(), 2, 10, QChar(u'0')) + valor;
}

// Closes a text with the CRC object, CRC computed over UTF-8 bytes (the same as
// TPayload::CalcularCRC16 for ASCII text).
QString comCrc(const QString &semCrc) {
    // The identifier and length of the CRC object are themselves covered by the CRC, so "6304" has
    // to be appended before computing and only the four digits come after.
    const QString coberto = semCrc + u"6304"_s;
    const QByteArray utf8 = coberto.toUtf8();
    QString latin1;
    // Puts each UTF-8 byte in a character of its own: "é" becomes two, 0xC3 and 0xA9. The cast to
    // uchar matters where char is signed, since such bytes would otherwise widen to 0xFFC3 and
    // 0xFFA9.
    for (char c : utf8)
        latin1.append(QChar(char16_t(uchar(c))));
    return coberto + TPayload::CalcularCRC16(latin1);
}

// Merchant account 26 with its GUI and key nested inside. The default GUI object takes 18
// characters, so the key starts 22 characters into the account and may have at most 77 characters.
QString conta(const QString &chave, const QString &gui = u"br.gov.bcb.pix"_s) {
    return obj(u"26"_s, obj(u"00"_s, gui) + obj(u"01"_s, chave));
}

// The template of a Pix Automático code: the Pix GUI and the recurrence's URL.
QString recorrencia(const QString &url) {
    // Callers append this to p62, which places it after 62 and before the CRC.
    return obj(u"80"_s, obj(u"00"_s, u"br.gov.bcb.pix"_s) + obj(u"25"_s, url));
}

// A good static code in pieces, from which the tests build theirs by changing one piece. Each
// string is a whole object, header included, so a replacement must bring its own identifier and
// length; an empty string leaves the object out. With p01 empty, as here, object 26 starts at
// position 6.
struct Partes {
    QString p00 = u"000201"_s;
    QString p01;
    QString p26 = conta(u"fulano@exemplo.com"_s);
    QString p52 = u"52040000"_s;
    QString p53 = u"5303986"_s;
    QString p54 = obj(u"54"_s, u"10.50"_s);
    QString p58 = u"5802BR"_s;
    QString p59 = obj(u"59"_s, u"Fulano de Tal"_s);
    QString p60 = obj(u"60"_s, u"BRASILIA"_s);
    QString p62 = obj(u"62"_s, obj(u"05"_s, u"ABC123"_s));

    // Fixes the order of the objects. A test that needs an extra or misplaced object appends it to
    // the piece it should follow.
    QString semCrc() const { return p00 + p01 + p26 + p52 + p53 + p54 + p58 + p59 + p60 + p62; }
    QString texto() const { return comCrc(semCrc()); }
};

// Applies the change first and computes the CRC afterwards. The CRC therefore fits the altered
// text, and the reader reports only the fault the test put in, not a checksum error on top.
QString texto(const std::function<void(Partes &)> &mudar) {
    Partes p;
    mudar(p);
    return p.texto();
}

using Problemas = QList<pix::ProblemaBRCode>;

// Turns problems into one line each for failure messages. The message text is filled in last, so a
// percent sign within it cannot be taken for a placeholder by a later arg call.
QString descrever(const Problemas &ps) {
    QStringList linhas;
    for (const pix::ProblemaBRCode &p : ps)
        linhas << u"%1 [%2] @%3 %4"_s
                      .arg(p.gravidade == Gravidade::Erro ? u"Erro"_s : u"Aviso"_s, p.objeto)
                      .arg(p.posicao)
                      .arg(p.mensagem);
    return linhas.join(u'\n');
}

// Shorthand for an expected error. An empty objeto means that the problem belongs to the text as a
// whole, and a posicao of -1 that the object is missing and so stands nowhere.
pix::ProblemaBRCode erro(const QString &objeto, int posicao, const QString &mensagem) {
    return {Gravidade::Erro, objeto, posicao, mensagem};
}
// The same for a warning, which unlike an error leaves the code valid.
pix::ProblemaBRCode aviso(const QString &objeto, int posicao, const QString &mensagem) {
    return {Gravidade::Aviso, objeto, posicao, mensagem};
}

// Finds the first occurrence, so the snippet must not turn up earlier in the text. Callers usually
// pass the object's header along with its value, which makes a chance match less likely.
int em(const QString &texto, const QString &trecho) {
    const qsizetype i = texto.indexOf(trecho);
    Q_ASSERT(i >= 0);
    return int(i);
}

// Every object's raw text stands at its position, and the top level covers the text.
void conferirEstrutura(const pix::LeituraBRCode &l) {
    // Collects the raw text of the top-level objects in order, to be compared with the full text
    // at the end.
    QString junto;
    for (const pix::ObjetoBRCode &o : l.objetos) {
        junto += o.bruto;
        // bruto includes the identifier and length, so posicao points at the identifier. For
        // children it counts from the start of the whole text too, not from the start of their
        // template.
        QCOMPARE(l.texto.mid(o.posicao, o.bruto.size()), o.bruto);
        for (const pix::ObjetoBRCode &f : o.filhos)
            QCOMPARE(l.texto.mid(f.posicao, f.bruto.size()), f.bruto);
    }
    // After an error the objects may not cover everything, for example with a cut text or leftover
    // characters. Warnings do not excuse a gap. A failed QCOMPARE returns from this helper only,
    // not from the test that called it.
    if (!l.temErros())
        QCOMPARE(junto, l.texto);
}

} // namespace

// Lets a list of problems travel through QTest::addColumn and QFETCH, which store their values in
// the meta-type system.
Q_DECLARE_METATYPE(Problemas)

class TestLeitor : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first data function. The round trip hands GerarPayload amounts such as
    // "1.234,56", which need the Brazilian decimal comma.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    void campos();
    void dinamico();
    void automatico();
    void saqueEVersaoDoBRCode_data();
    void saqueEVersaoDoBRCode();
    void validos_data();
    void validos();
    void problemas_data();
    void problemas();
    void idaEVolta_data();
    void idaEVolta();
};

// Reads one code with all common fields present and checks each of them, then the object tree. The
// upper-case GUI must come back as written, not lowered.
void TestLeitor::campos() {
    // Blanks in front and a line break behind, as a pasted text may have. The reader trims them
    // without a warning, and positions count from the trimmed text.
    const QString t = u"  "_s + texto([](Partes &p) {
                          p.p01 = u"010211"_s;
                          p.p26 = obj(u"26"_s, obj(u"00"_s, u"BR.GOV.BCB.PIX"_s) +
                                                   obj(u"01"_s, u"+5511987654321"_s) +
                                                   obj(u"02"_s, u"Pedido 12"_s));
                      }) +
                      u"\n"_s;
    const pix::LeituraBRCode l = lerBRCode(t);
    QVERIFY2(l.problemas.isEmpty(), qPrintable(descrever(l.problemas)));
    QVERIFY(l.valido());
    QVERIFY(!l.temAvisos());
    QCOMPARE(l.texto, t.trimmed());
    QCOMPARE(l.versao, u"01"_s);
    QCOMPARE(l.metodoIniciacao, u"11"_s);
    QCOMPARE(l.gui, u"BR.GOV.BCB.PIX"_s);
    QCOMPARE(l.chave, u"+5511987654321"_s);
    QCOMPARE(l.tipoChave, u"TELEFONE"_s);
    QCOMPARE(l.infoAdicional, u"Pedido 12"_s);
    QCOMPARE(l.url, QString());
    QVERIFY(!l.dinamico);
    QCOMPARE(l.categoria, u"0000"_s);
    QCOMPARE(l.moeda, u"986"_s);
    QCOMPARE(l.valor, u"10.50"_s);
    QCOMPARE(l.pais, u"BR"_s);
    QCOMPARE(l.nome, u"Fulano de Tal"_s);
    QCOMPARE(l.cidade, u"BRASILIA"_s);
    QCOMPARE(l.identificador, u"ABC123"_s);
    // In a good code the CRC found and the CRC computed are both the last four characters.
    QCOMPARE(l.crcEncontrado, l.texto.right(4));
    QCOMPARE(l.crcEsperado, l.texto.right(4));

    QStringList ids;
    for (const pix::ObjetoBRCode &o : l.objetos)
        ids << o.id;
    QCOMPARE(ids, (QStringList{u"00"_s, u"01"_s, u"26"_s, u"52"_s, u"53"_s, u"54"_s, u"58"_s,
                               u"59"_s, u"60"_s, u"62"_s, u"63"_s}));
    // Index 2 because 00 and 01 come first; at six characters each they put the account at
    // position 12.
    const pix::ObjetoBRCode &c = l.objetos.at(2);
    QCOMPARE(c.posicao, 12);
    // tamanho is the declared length without the four header characters, here 18 + 18 + 13 = 49
    // for the three children.
    QCOMPARE(c.tamanho, c.valor.size());
    QCOMPARE(c.filhos.size(), 3);
    QCOMPARE(c.filhos.at(1).id, u"01"_s);
    // Account start, plus its 4-character header, plus the 18 characters of the GUI object.
    QCOMPARE(c.filhos.at(1).posicao, 12 + 4 + 18);
    QCOMPARE(c.filhos.at(1).bruto, u"0114+5511987654321"_s);
    // Object 62 is the tenth in the list, hence index 9; its first child is the identifier.
    QCOMPARE(l.objetos.at(9).filhos.at(0).valor, u"ABC123"_s);
    conferirEstrutura(l);
}

// A URL in 26.25 in place of a key makes the code dynamic. Key and key type must then stay empty,
// and "***" is read as it stands without a warning.
void TestLeitor::dinamico() {
    const QString t = texto([](Partes &p) {
        p.p01 = u"010212"_s;
        p.p26 = obj(u"26"_s, obj(u"00"_s, u"br.gov.bcb.pix"_s) +
                                 obj(u"25"_s, u"pix.exemplo.com.br/qr/v2/9d36b84f"_s));
        // Takes the whole object 54 out. A missing amount reads as an empty string and is no
        // problem.
        p.p54.clear();
        p.p62 = obj(u"62"_s, obj(u"05"_s, u"***"_s));
    });
    const pix::LeituraBRCode l = lerBRCode(t);
    QVERIFY2(l.problemas.isEmpty(), qPrintable(descrever(l.problemas)));
    QVERIFY(l.dinamico);
    QCOMPARE(l.url, u"pix.exemplo.com.br/qr/v2/9d36b84f"_s);
    QCOMPARE(l.chave, QString());
    QCOMPARE(l.tipoChave, QString());
    QCOMPARE(l.identificador, u"***"_s);
    QCOMPARE(l.valor, QString());
}

// Pix Automático: the account holds only the GUI, the recurrence is in template 80.
void TestLeitor::automatico() {
    const QString t = texto([](Partes &p) {
        // Neither key nor URL in the account, which alone would be an error. The recurrence in
        // template 80 is what makes it acceptable.
        p.p26 = obj(u"26"_s, obj(u"00"_s, u"br.gov.bcb.pix"_s));
        p.p54.clear();
        p.p62 = obj(u"62"_s, obj(u"05"_s, u"***"_s)) +
                recorrencia(u"pix.exemplo.com.br/rec/RN1234567820250101"_s);
    });
    const pix::LeituraBRCode l = lerBRCode(t);
    QVERIFY2(l.problemas.isEmpty(), qPrintable(descrever(l.problemas)));
    QVERIFY(l.automatico);
    // The recurrence's URL has a field of its own: it must neither fill url nor mark the code as
    // dynamic.
    QVERIFY(!l.dinamico);
    QCOMPARE(l.urlRecorrencia, u"pix.exemplo.com.br/rec/RN1234567820250101"_s);
    QCOMPARE(l.url, QString());
    QCOMPARE(l.chave, QString());
}

// Pix Saque/Troco names the participant that hands out the cash by its ISPB (eight digits);
// the BR Code version template of 62.50 is the maker's own and is read, never refused.
void TestLeitor::saqueEVersaoDoBRCode_data() {
    // An empty ispb or modelo50 means that the test leaves that object out. versao is what must be
    // read from 62.50, and valido says whether the ISPB is acceptable.
    QTest::addColumn<QString>("ispb");
    QTest::addColumn<QString>("modelo50");
    QTest::addColumn<QString>("versao");
    QTest::addColumn<bool>("valido");
    const QString brcode = obj(u"00"_s, u"BR.GOV.BCB.BRCODE"_s) + obj(u"01"_s, u"1.0.0"_s);
    QTest::newRow("saque e versão") << u"12345678"_s << brcode << u"1.0.0"_s << true;
    QTest::newRow("GUI em minúsculas")
        << QString() << obj(u"00"_s, u"br.gov.bcb.brcode"_s) + obj(u"01"_s, u"1.2.0"_s)
        << u"1.2.0"_s << true;
    // The template belongs to someone else's GUI, so its 01 is not taken as a BR Code version.
    QTest::newRow("modelo de outro")
        << QString() << obj(u"00"_s, u"com.exemplo"_s) + obj(u"01"_s, u"9"_s) << QString() << true;
    // The GUI is whole, but the object after it stops at its identifier. Still no problem is
    // reported; just the version stays empty.
    QTest::newRow("modelo quebrado")
        << QString() << u"0017BR.GOV.BCB.BRCODE01"_s << QString() << true;
    QTest::newRow("ISPB de 7 algarismos") << u"1234567"_s << QString() << QString() << false;
    QTest::newRow("ISPB com letra") << u"1234567A"_s << QString() << QString() << false;
}

void TestLeitor::saqueEVersaoDoBRCode() {
    QFETCH(QString, ispb);
    QFETCH(QString, modelo50);
    QFETCH(QString, versao);
    QFETCH(bool, valido);
    // Adds the optional objects to a static code with a key, so the ISPB stands beside the key in
    // the account.
    const QString t = texto([&](Partes &p) {
        p.p26 =
            obj(u"26"_s, obj(u"00"_s, u"br.gov.bcb.pix"_s) + obj(u"01"_s, u"fulano@exemplo.com"_s) +
                             (ispb.isEmpty() ? QString() : obj(u"03"_s, ispb)));
        p.p62 = obj(u"62"_s, obj(u"05"_s, u"ABC123"_s) +
                                 (modelo50.isEmpty() ? QString() : obj(u"50"_s, modelo50)));
    });
    const pix::LeituraBRCode l = lerBRCode(t);
    // Holds for the refused rows too: the reader reports a bad ISPB but still returns it as found.
    QCOMPARE(l.ispbSaque, ispb);
    QCOMPARE(l.versaoBRCode, versao);
    if (valido) {
        QVERIFY2(l.problemas.isEmpty(), qPrintable(descrever(l.problemas)));
    } else {
        // Exactly one error, placed at object 03 inside the account and not at the account itself.
        QCOMPARE(l.problemas.size(), 1);
        QCOMPARE(l.problemas[0].objeto, u"26.03"_s);
        QCOMPARE(l.problemas[0].posicao, em(t, obj(u"03"_s, ispb)));
        QVERIFY(l.problemas[0].mensagem.contains(u"ISPB de 8 algarismos"_s));
    }
}

// Good codes, some with what a strict reader might wrongly refuse.
void TestLeitor::validos_data() {
    // Every row must read without any problem, warnings included, so a new warning in the reader
    // that touches ordinary codes shows up here.
    QTest::addColumn<QString>("texto");
    QTest::newRow("básico") << Partes().texto();
    QTest::newRow("GUI em maiúsculas")
        << texto([](Partes &p) { p.p26 = conta(u"fulano@exemplo.com"_s, u"BR.GOV.BCB.PIX"_s); });
    QTest::newRow("GUI misturado")
        << texto([](Partes &p) { p.p26 = conta(u"fulano@exemplo.com"_s, u"Br.Gov.Bcb.Pix"_s); });
    QTest::newRow("sem valor") << texto([](Partes &p) { p.p54.clear(); });
    QTest::newRow("identificador ***")
        << texto([](Partes &p) { p.p62 = obj(u"62"_s, obj(u"05"_s, u"***"_s)); });
    QTest::newRow("identificador de 25")
        << texto([](Partes &p) { p.p62 = obj(u"62"_s, obj(u"05"_s, QString(25, u'Z'))); });
    // Both at their limits. The same objects one character longer give warnings in problemas_data.
    QTest::newRow("nome de 25 e cidade de 15") << texto([](Partes &p) {
        p.p59 = obj(u"59"_s, QString(25, u'N'));
        p.p60 = obj(u"60"_s, QString(15, u'C'));
    });
    // The account in 26 belongs to another scheme, so the reader has to go on to 27 instead of
    // judging the first account it meets.
    QTest::newRow("conta Pix em 27, outra em 26") << texto([](Partes &p) {
        p.p26 = obj(u"26"_s, obj(u"00"_s, u"com.exemplo.cartao"_s) + obj(u"01"_s, u"123"_s)) +
                obj(u"27"_s, obj(u"00"_s, u"br.gov.bcb.pix"_s) + obj(u"01"_s, u"52998224725"_s));
    });
    // Here 80 stands next to an account with a key, and the identifier "X1" raises no warning. It
    // is without a key, as in the row "Pix Automático com identificador", that "***" is asked for.
    QTest::newRow("modelo 80 e 62 com mais dados") << texto([](Partes &p) {
        p.p62 = obj(u"62"_s, obj(u"05"_s, u"X1"_s) + obj(u"50"_s, obj(u"00"_s, u"abc"_s))) +
                obj(u"80"_s, obj(u"00"_s, u"br.gov.bcb.pix"_s) + obj(u"25"_s, u"x.y/z"_s));
    });
    // An immediate charge in 26.25 together with a recurrence in 80: the two URLs may stand in one
    // code.
    QTest::newRow("Pix Automático com cobrança imediata") << texto([](Partes &p) {
        p.p26 = obj(u"26"_s, obj(u"00"_s, u"br.gov.bcb.pix"_s) + obj(u"25"_s, u"x.y/cobv/1"_s));
        p.p54.clear();
        p.p62 = obj(u"62"_s, obj(u"05"_s, u"***"_s)) + recorrencia(u"x.y/rec/1"_s);
    });
    QTest::newRow("chave CNPJ") << texto([](Partes &p) { p.p26 = conta(u"11222333000181"_s); });
    QTest::newRow("chave aleatória")
        << texto([](Partes &p) { p.p26 = conta(u"123e4567-e89b-12d3-a456-426614174000"_s); });
    // Exactly 13 characters, the longest amount accepted.
    QTest::newRow("valor grande") << texto(
        [](Partes &p) { p.p54 = obj(u"54"_s, u"9999999999.99"_s); });
    // Written out in full instead of being built by Partes, so this row does not depend on obj for
    // its lengths. The CRC is taken over the text up to and including "6304".
    QTest::newRow("CRC 0 à esquerda")
        << u"00020126360014BR.GOV.BCB.PIX0114+55119876543215204000053039865802BR5903Ana"
           u"6003Rio62070503ABC6304"_s +
               TPayload::CalcularCRC16(
                   u"00020126360014BR.GOV.BCB.PIX0114+5511987654321520400005303986"
                   u"5802BR5903Ana6003Rio62070503ABC6304"_s);
}

void TestLeitor::validos() {
    QFETCH(QString, texto);
    const pix::LeituraBRCode l = lerBRCode(texto);
    QVERIFY2(l.problemas.isEmpty(), qPrintable(texto + u'\n' + descrever(l.problemas)));
    conferirEstrutura(l);
}

// Pairs a faulty text with the full list of problems expected, in the order the reader gives them.
// Most rows hold a single fault and a single problem, which also proves that one fault does not
// set off a chain of further reports.
void TestLeitor::problemas_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<Problemas>("esperados");

    const QString bom = Partes().texto();
    // The CRC object is the last eight characters, so it starts at n - 8 and its four digits at n
    // - 4. For this text n is 131.
    const int n = int(bom.size());

    // Blanks and line breaks alone are trimmed to nothing, and no missing objects are listed.
    QTest::newRow("vazio") << u" \n "_s << Problemas{erro(QString(), 0, u"O texto está vazio."_s)};
    {
        QString t = bom;
        const QString crc = t.right(4);
        // Picks a replacement that surely differs from the right CRC, even if that should be 0000
        // itself.
        const QString outro = crc == u"0000"_s ? u"0001"_s : u"0000"_s;
        t.replace(n - 4, 4, outro);
        QTest::newRow("CRC errado")
            << t
            << Problemas{erro(u"63"_s, n - 8,
                              u"O CRC (63) não confere: o esperado é \"%1\" e o encontrado é "
                              u"\"%2\"."_s.arg(crc, outro))};
    }
    {
        // Only letters in lower case make a difference.
        const QString t = texto([](Partes &p) { p.p59 = obj(u"59"_s, u"Ana"_s); });
        const QString crc = t.right(4);
        // A CRC of digits only has no lower-case form; the row would then be a good code and
        // expect a warning in vain, so it is left out.
        if (crc != crc.toLower()) {
            QTest::newRow("CRC em minúsculas")
                << t.left(t.size() - 4) + crc.toLower()
                << Problemas{aviso(u"63"_s, int(t.size()) - 8,
                                   u"O CRC (63) \"%1\" está em letras minúsculas; o esperado é "
                                   u"\"%2\"."_s.arg(crc.toLower(), crc))};
        }
    }
    // The object is well formed but its value has three characters, so the complaint is about its
    // length and no comparison of CRCs follows.
    QTest::newRow("CRC curto") << bom.left(n - 8) + u"6303ABC"_s
                               << Problemas{erro(u"63"_s, n - 8,
                                                 u"O CRC (63) deve ter 4 caracteres, mas "
                                                 u"declara 3."_s)};
    QTest::newRow("sem CRC") << bom.left(n - 8)
                             << Problemas{erro(u"63"_s, -1, u"Falta o objeto 63 (CRC)."_s)};
    {
        // The cut falls within the account, which starts at 6 and whose value starts at 10. It
        // declares 40 characters and 30 are left. The objects lost behind the cut are not reported
        // as missing.
        const QString t = bom.left(40);
        const int p26 = 6;
        QTest::newRow("cortado no meio da conta")
            << t
            << Problemas{erro(u"26"_s, p26,
                              u"O objeto 26 declara %1 caracteres, mas só restam %2."_s
                                  .arg(Partes().p26.size() - 4)
                                  .arg(40 - 10))};
    }
    {
        // The CRC object cut short: its length runs past the text.
        QTest::newRow("cortado no CRC")
            << bom.left(n - 2)
            << Problemas{
                   erro(u"63"_s, n - 8, u"O objeto 63 declara 4 caracteres, mas só restam 2."_s)};
    }
    // Two characters are too few for a header, so they are leftovers. They also mean that the CRC
    // is no longer at the end, which gives the second error.
    QTest::newRow("sobra no fim")
        << bom + u"12"_s
        << Problemas{erro(QString(), n, u"Sobram caracteres que não formam um objeto: \"12\"."_s),
                     erro(u"63"_s, n - 8, u"O objeto 63 (CRC) deve ser o último do texto."_s)};
    {
        QString t = bom;
        // Spoils the identifier of object 26. Since it cannot be read, the error names no object
        // and gives the position only.
        t.replace(6, 2, u"2x"_s);
        QTest::newRow("identificador não numérico")
            << t
            << Problemas{erro(QString(), 6,
                              u"Era esperado o identificador de um objeto (dois algarismos), mas "
                              u"há \"2x\"."_s)};
    }
    {
        QString t = bom;
        // Turns the declared length 40 into "4 ". The identifier is still readable, so the error
        // can name object 26.
        t.replace(8, 2, u"4 "_s);
        QTest::newRow("tamanho não numérico")
            << t
            << Problemas{erro(u"26"_s, 6,
                              u"O tamanho do objeto 26 deve ter dois algarismos, mas é \"4 \"."_s)};
    }
    {
        // Inside a template the length runs past the template, not past the text.
        const QString t = texto([](Partes &p) {
            p.p26 = obj(u"26"_s, obj(u"00"_s, u"br.gov.bcb.pix"_s) + u"0130a@b.co"_s);
        });
        QTest::newRow("filho passa do modelo")
            << t
            << Problemas{erro(u"26.01"_s, 6 + 4 + 18,
                              u"O objeto 26.01 declara 30 caracteres, mas só restam 6."_s)};
    }
    {
        // The second 59 is the one reported, at its own position.
        const QString t = texto([](Partes &p) { p.p59 += obj(u"59"_s, u"Outro"_s); });
        QTest::newRow("objeto repetido")
            << t
            << Problemas{
                   erro(u"59"_s, em(t, u"5905Outro"_s), u"O objeto 59 aparece mais de uma vez."_s)};
    }
    {
        // Length 00 is readable, yet an object without a value counts as an error.
        const QString t = texto([](Partes &p) { p.p59 = u"5900"_s; });
        QTest::newRow("objeto vazio")
            << t << Problemas{erro(u"59"_s, em(t, u"5900"_s), u"O objeto 59 está vazio."_s)};
    }
    {
        // Template 62 is 4 characters long and holds just the empty 05, which starts right after
        // the template's own header, hence the + 4.
        const QString t = texto([](Partes &p) { p.p62 = obj(u"62"_s, u"0500"_s); });
        QTest::newRow("identificador vazio") << t
                                             << Problemas{erro(u"62.05"_s, em(t, u"62040500"_s) + 4,
                                                               u"O objeto 62.05 está vazio."_s)};
    }
    // Missing objects
    for (const auto &[id, nome] :
         {std::pair{u"52"_s, u"categoria do recebedor"_s}, std::pair{u"53"_s, u"moeda"_s},
          std::pair{u"58"_s, u"país"_s}, std::pair{u"59"_s, u"nome do recebedor"_s},
          std::pair{u"60"_s, u"cidade do recebedor"_s}}) {
        // The init-capture gives the lambda a variable of its own; structured bindings cannot be
        // captured by plain name before C++20.
        const QString t = texto([id = id](Partes &p) {
            // Clears the piece whose text begins with the wanted identifier. This works because
            // each piece here starts with its own object.
            for (QString *s : {&p.p52, &p.p53, &p.p58, &p.p59, &p.p60}) {
                if (s->startsWith(id))
                    s->clear();
            }
        });
        // A missing object has no place in the text, so the position is -1.
        QTest::newRow(qPrintable(u"sem "_s + id))
            << t << Problemas{erro(id, -1, u"Falta o objeto %1 (%2)."_s.arg(id, nome))};
    }
    QTest::newRow("sem 00") << texto([](Partes &p) {
        p.p00.clear();
    }) << Problemas{erro(u"00"_s, -1, u"Falta o objeto 00 (versão do formato)."_s)};
    {
        // Moves 00 behind 52. It starts six characters before 53, its own length. Being present,
        // it is reported as misplaced and not as missing as well.
        const QString t = texto([](Partes &p) {
            p.p00.clear();
            p.p52 += u"000201"_s;
        });
        QTest::newRow("00 fora do lugar")
            << t
            << Problemas{erro(u"00"_s, em(t, u"5303986"_s) - 6,
                              u"O objeto 00 (versão) deve ser o primeiro do texto."_s)};
    }
    {
        // The CRC covers the text up to its own id and length, wherever it stands.
        Partes p;
        // Everything but the additional data, in the usual order; p01 is left out because it is
        // empty by default. Object 62 then follows the CRC, which is computed over this text alone
        // and must still be accepted as matching.
        const QString antes = p.p00 + p.p26 + p.p52 + p.p53 + p.p54 + p.p58 + p.p59 + p.p60;
        const QString t = antes + u"6304"_s + TPayload::CalcularCRC16(antes + u"6304"_s) + p.p62;
        QTest::newRow("63 fora do lugar")
            << t
            << Problemas{erro(u"63"_s, int(antes.size()),
                              u"O objeto 63 (CRC) deve ser o último do texto."_s)};
    }
    // Any object from 26 to 51 could hold the account; its absence is reported under 26.
    QTest::newRow("sem conta") << texto([](Partes &p) { p.p26.clear(); })
                               << Problemas{erro(u"26"_s, -1,
                                                 u"Falta a conta Pix do recebedor (um objeto de "
                                                 u"26 a 51)."_s)};
    QTest::newRow("versão 02") << texto([](Partes &p) {
        p.p00 = u"000202"_s;
    }) << Problemas{erro(u"00"_s, 0, u"A versão do formato (00) é \"02\"; deve ser \"01\"."_s)};
    // Only a warning: an unknown initiation method does not make the code invalid. The row above
    // treats a wrong format version as an error.
    QTest::newRow("método 13") << texto([](Partes &p) { p.p01 = u"010213"_s; })
                               << Problemas{aviso(
                                      u"01"_s, 6,
                                      u"O método de iniciação (01) é \"13\"; deve ser \"11\" (QR "
                                      u"reutilizável) ou \"12\" (uso único)."_s)};
    {
        const QString t = texto([](Partes &p) { p.p53 = u"5303840"_s; });
        QTest::newRow("moeda dólar")
            << t
            << Problemas{erro(u"53"_s, em(t, u"5303840"_s),
                              u"A moeda (53) é \"840\"; no Pix deve ser \"986\" (real)."_s)};
    }
    {
        const QString t = texto([](Partes &p) { p.p58 = u"5802US"_s; });
        QTest::newRow("país US") << t
                                 << Problemas{erro(u"58"_s, em(t, u"5802US"_s),
                                                   u"O país (58) é \"US\"; deve ser \"BR\"."_s)};
    }
    {
        const QString t = texto([](Partes &p) { p.p52 = u"5204ABCD"_s; });
        QTest::newRow("categoria com letras")
            << t
            << Problemas{erro(u"52"_s, em(t, u"5204ABCD"_s),
                              u"A categoria do recebedor (52) deve ter quatro algarismos, mas é "
                              u"\"ABCD\"."_s)};
    }
    // Amounts
    const QString formaAviso =
        u"O valor (54) \"%1\" não está na forma com ponto e dois decimais (ex.: \"10.50\"); "
        u"alguns bancos recusam."_s;
    // The line between warning and error is whether the amount can be read as a number with a
    // point. "10.5" and "10" can and are warned of; "1,50", ".50" and "10." cannot and are
    // refused.
    const QString formaErro =
        u"O valor (54) \"%1\" não é um número na forma com ponto e dois decimais (ex.: "
        u"\"10.50\")."_s;
    // Applies to "0", "0.00" and "-0.00" alike, so zero with a minus sign is reported as zero and
    // not as negative.
    const QString zero =
        u"O valor (54) é zero; para o pagador digitar o valor, o objeto 54 deve ficar de fora."_s;
    // The positions are 0 for now, since the text does not exist yet; the loop below fills them
    // in.
    const QList<std::tuple<const char *, QString, pix::ProblemaBRCode>> valores = {
        {"valor 10.5", u"10.5"_s, aviso(u"54"_s, 0, formaAviso.arg(u"10.5"_s))},
        {"valor 10", u"10"_s, aviso(u"54"_s, 0, formaAviso.arg(u"10"_s))},
        {"valor 1.505", u"1.505"_s, aviso(u"54"_s, 0, formaAviso.arg(u"1.505"_s))},
        {"valor com vírgula", u"1,50"_s, erro(u"54"_s, 0, formaErro.arg(u"1,50"_s))},
        {"valor com letras", u"abc"_s, erro(u"54"_s, 0, formaErro.arg(u"abc"_s))},
        {"valor .50", u".50"_s, erro(u"54"_s, 0, formaErro.arg(u".50"_s))},
        {"valor 10.", u"10."_s, erro(u"54"_s, 0, formaErro.arg(u"10."_s))},
        {"valor com espaço", u" 10.50"_s, erro(u"54"_s, 0, formaErro.arg(u" 10.50"_s))},
        {"valor negativo", u"-5.00"_s, erro(u"54"_s, 0, u"O valor (54) \"-5.00\" é negativo."_s)},
        {"valor zero", u"0.00"_s, erro(u"54"_s, 0, zero)},
        {"valor 0", u"0"_s, erro(u"54"_s, 0, zero)},
        {"valor -0.00", u"-0.00"_s, erro(u"54"_s, 0, zero)},
        {"valor longo", u"12345678901.00"_s,
         erro(u"54"_s, 0, u"O valor (54) tem 14 caracteres; o máximo é 13."_s)},
    };
    for (const auto &[tag, valor, p] : valores) {
        const QString t = texto([v = valor](Partes &ps) { ps.p54 = obj(u"54"_s, v); });
        pix::ProblemaBRCode esperado = p;
        // Object 54 follows 53, whose seven characters are "5303986", so it starts seven after it.
        esperado.posicao = em(t, u"5303986"_s) + 7;
        QTest::newRow(tag) << t << Problemas{esperado};
    }
    {
        // One character over the limit. The name is still read and the code stays valid, because
        // some banks accept longer names.
        const QString t = texto([](Partes &p) { p.p59 = obj(u"59"_s, QString(26, u'N')); });
        QTest::newRow("nome de 26")
            << t
            << Problemas{aviso(u"59"_s, em(t, u"5926"_s),
                               u"O nome do recebedor (59) tem 26 caracteres; o máximo é 25 e "
                               u"alguns bancos recusam nomes maiores."_s)};
    }
    {
        const QString t = texto([](Partes &p) { p.p60 = obj(u"60"_s, QString(16, u'C')); });
        QTest::newRow("cidade de 16")
            << t
            << Problemas{aviso(u"60"_s, em(t, u"6016"_s),
                               u"A cidade do recebedor (60) tem 16 caracteres; o máximo é 15 e "
                               u"alguns bancos recusam cidades maiores."_s)};
    }
    // Identifier
    {
        // In a static code the identifier may hold letters and digits only, and the hyphen makes
        // it an error.
        const QString t = texto([](Partes &p) { p.p62 = obj(u"62"_s, obj(u"05"_s, u"FAT-1"_s)); });
        QTest::newRow("identificador com hífen")
            << t
            << Problemas{erro(u"62.05"_s, em(t, u"0505FAT-1"_s),
                              u"O identificador (62.05) \"FAT-1\" tem caracteres além de letras "
                              u"e algarismos."_s)};
    }
    {
        const QString t =
            texto([](Partes &p) { p.p62 = obj(u"62"_s, obj(u"05"_s, QString(26, u'A'))); });
        QTest::newRow("identificador de 26")
            << t
            << Problemas{erro(u"62.05"_s, em(t, u"0526"_s),
                              u"O identificador (62.05) tem 26 caracteres; o máximo é 25."_s)};
    }
    // Nothing to point at, so -1. Leaving out the additional data is a warning, as not every bank
    // asks for them.
    QTest::newRow("sem 62") << texto([](Partes &p) { p.p62.clear(); })
                            << Problemas{aviso(u"62"_s, -1,
                                               u"Falta o objeto 62 (dados adicionais); alguns "
                                               u"bancos exigem o identificador (62.05), \"***\" "
                                               u"quando não há."_s)};
    {
        // Template 62 is there but holds only 50, so the warning can point at 62. Its length is 9:
        // four of header and five of content.
        const QString t =
            texto([](Partes &p) { p.p62 = obj(u"62"_s, obj(u"50"_s, obj(u"00"_s, u"x"_s))); });
        QTest::newRow("62 sem 05")
            << t
            << Problemas{aviso(u"62"_s, em(t, u"6209"_s),
                               u"Falta o identificador (62.05) nos dados adicionais; alguns "
                               u"bancos exigem, \"***\" quando não há."_s)};
    }
    {
        // Keeps the default identifier ABC123, which would be fine in a static code. With a URL in
        // the account it draws a warning.
        const QString t = texto([](Partes &p) {
            p.p26 = obj(u"26"_s, obj(u"00"_s, u"br.gov.bcb.pix"_s) + obj(u"25"_s, u"x.y/z"_s));
        });
        QTest::newRow("dinâmico com identificador")
            << t
            << Problemas{aviso(u"62.05"_s, em(t, u"0506ABC123"_s),
                               u"Em um código dinâmico o identificador (62.05) deve ser \"***\"; "
                               u"o da cobrança vem da URL."_s)};
    }
    {
        // This identifier has hyphens and 26 characters, either of them an error in a static code.
        // In a dynamic one the single warning about "***" replaces both, and the code remains
        // valid.
        const QString t = texto([](Partes &p) {
            p.p26 = obj(u"26"_s, obj(u"00"_s, u"br.gov.bcb.pix"_s) + obj(u"25"_s, u"x.y/z"_s));
            p.p62 = obj(u"62"_s, obj(u"05"_s, u"FAT-2025-0001-ABCDEFGHIJKL"_s));
        });
        QTest::newRow("dinâmico com identificador de hífens e longo")
            << t
            << Problemas{aviso(u"62.05"_s, em(t, u"0526FAT"_s),
                               u"Em um código dinâmico o identificador (62.05) deve ser \"***\"; "
                               u"o da cobrança vem da URL."_s)};
    }
    {
        // The same leniency for a recurrence: the hyphen is not reported, just the advice to write
        // "***", in words of its own.
        const QString t = texto([](Partes &p) {
            p.p26 = obj(u"26"_s, obj(u"00"_s, u"br.gov.bcb.pix"_s));
            p.p54.clear();
            p.p62 = obj(u"62"_s, obj(u"05"_s, u"FAT-1"_s)) + recorrencia(u"x.y/rec/1"_s);
        });
        QTest::newRow("Pix Automático com identificador")
            << t
            << Problemas{aviso(u"62.05"_s, em(t, u"0505FAT-1"_s),
                               u"Em um código de Pix Automático o identificador (62.05) deve ser "
                               u"\"***\"; os dados vêm da URL da recorrência."_s)};
    }
    // URLs
    {
        // Built outside the lambda so that em can look for the same object and give the position
        // of 26.25.
        const QString url = obj(u"25"_s, u"https://pix.exemplo.com.br/qr/v2/9d36"_s);
        const QString t = texto([&url](Partes &p) {
            p.p26 = obj(u"26"_s, obj(u"00"_s, u"br.gov.bcb.pix"_s) + url);
            p.p62 = obj(u"62"_s, obj(u"05"_s, u"***"_s));
        });
        QTest::newRow("URL com https://")
            << t
            << Problemas{erro(u"26.25"_s, em(t, url),
                              u"A URL (26.25) começa com \"https://\"; no Pix ela é escrita sem o "
                              u"esquema, que o banco de quem paga acrescenta: seria "
                              u"\"pix.exemplo.com.br/qr/v2/9d36\"."_s)};
    }
    {
        // The scheme is recognised in upper case as well and quoted as it was written. The object
        // is named 80.25, after the template where it was found.
        const QString url = obj(u"25"_s, u"HTTP://x.y/rec/1"_s);
        const QString t = texto([&url](Partes &p) {
            p.p26 = obj(u"26"_s, obj(u"00"_s, u"br.gov.bcb.pix"_s));
            p.p62 = obj(u"62"_s, obj(u"05"_s, u"***"_s)) +
                    obj(u"80"_s, obj(u"00"_s, u"br.gov.bcb.pix"_s) + url);
        });
        QTest::newRow("URL da recorrência com http://")
            << t
            << Problemas{erro(u"80.25"_s, em(t, url),
                              u"A URL (80.25) começa com \"HTTP://\"; no Pix ela é escrita sem o "
                              u"esquema, que o banco de quem paga acrescenta: seria "
                              u"\"x.y/rec/1\"."_s)};
    }
    // Length of the whole text
    {
        // Each added template is 103 characters long: a header and a value of 99, the most two
        // digits can declare. Four of them bring the 131 characters of the plain code to 543.
        const QString t = texto([](Partes &p) {
            for (const QString &id : {u"81"_s, u"82"_s, u"83"_s, u"84"_s})
                p.p62 += obj(id, obj(u"00"_s, QString(95, u'x')));
        });
        // Guards the row itself: were the pieces shortened, the text would fit and the expected
        // error would be wrong. The error points at 512, the first character beyond the limit.
        Q_ASSERT(t.size() > 512);
        QTest::newRow("mais de 512 caracteres")
            << t
            << Problemas{erro(
                   QString(), 512,
                   u"O código tem %1 caracteres; um BR Code tem no máximo 512."_s.arg(t.size()))};
    }
    // Pasted with line breaks: read without them, with a word about it.
    {
        // Breaks are put in after 40 and after 80 characters. One warning covers both, placed at
        // the first, and the lengths and CRC must fit the text without them.
        const QString bom = Partes().texto();
        QTest::newRow("quebras de linha")
            << bom.left(40) + u"\r\n"_s + bom.mid(40, 40) + u"\n"_s + bom.mid(80)
            << Problemas{aviso(QString(), 40,
                               u"O código tinha quebras de linha no meio (como ao ser copiado de "
                               u"um e-mail ou PDF); foi lido sem elas."_s)};
    }
    // Lengths counted in UTF-8 bytes by the code's maker.
    {
        // "São Paulo" has 9 characters but 10 bytes, since "ã" takes two in UTF-8. Read by
        // characters, the object would swallow the 6 of the following 62. Two warnings result: one
        // for the way of counting, one for the character.
        const QString t = texto([](Partes &p) { p.p60 = u"6010São Paulo"_s; });
        QTest::newRow("tamanhos em bytes")
            << t
            << Problemas{aviso(u"60"_s, em(t, u"6010"_s),
                               u"Os tamanhos dos objetos contam bytes (UTF-8), não caracteres: o "
                               u"objeto 60 declara 10 para \"São Paulo\", de 9 caracteres. O "
                               u"código foi lido assim, mas alguns bancos o recusam."_s),
                         aviso(u"60"_s, em(t, u"ã"_s),
                               u"O caractere \"ã\" está fora do ASCII; alguns bancos recusam ou "
                               u"calculam o CRC de outra forma."_s)};
    }
    // Merchant account
    QTest::newRow("GUI de outro arranjo")
        << texto([](Partes &p) { p.p26 = conta(u"fulano@exemplo.com"_s, u"br.gov.bcb.pox"_s); })
        << Problemas{erro(u"26.00"_s, 10,
                          u"O GUI \"br.gov.bcb.pox\" não é o do Pix (\"br.gov.bcb.pix\")."_s)};
    // The key is present, but without a GUI the account cannot be told to be Pix. The error stands
    // at the account, as there is no 00 to point at.
    QTest::newRow("conta sem GUI")
        << texto([](Partes &p) { p.p26 = obj(u"26"_s, obj(u"01"_s, u"fulano@exemplo.com"_s)); })
        << Problemas{erro(u"26"_s, 6, u"Falta o GUI (26.00) da conta do recebedor."_s)};
    // A description in 26.02 does not stand in for a key.
    QTest::newRow("conta sem chave nem URL") << texto([](Partes &p) {
        p.p26 = obj(u"26"_s, obj(u"00"_s, u"br.gov.bcb.pix"_s) + obj(u"02"_s, u"oi"_s));
    }) << Problemas{erro(u"26"_s, 6, u"A conta Pix não tem chave (26.01) nem URL (26.25)."_s)};
    // Both are valid taken alone; together they leave open which one counts, so the account is
    // refused.
    QTest::newRow("conta com chave e URL")
        << texto([](Partes &p) {
               p.p26 = obj(u"26"_s, obj(u"00"_s, u"br.gov.bcb.pix"_s) +
                                        obj(u"01"_s, u"fulano@exemplo.com"_s) +
                                        obj(u"25"_s, u"x.y/z"_s));
           })
        << Problemas{erro(u"26"_s, 6,
                          u"A conta Pix traz chave (26.01) e URL (26.25); deve trazer só uma."_s)};
    // Keys
    const int chaveEm = 6 + 4 + 18;
    // chaveEm is the start of 26.01: 6 characters of object 00, 4 of the account's header and 18
    // of the GUI object.
    QTest::newRow("chave desconhecida")
        << texto([](Partes &p) { p.p26 = conta(u"abc123"_s); })
        << Problemas{erro(u"26.01"_s, chaveEm,
                          u"A chave Pix \"abc123\" é de tipo desconhecido: não é telefone, "
                          u"e-mail, CPF, CNPJ nem chave aleatória."_s)};
    // A key as a person types it is no good inside a code: it is an error, and the message offers
    // the form it should have.
    QTest::newRow("telefone digitado")
        << texto([](Partes &p) { p.p26 = conta(u"(11) 98765-4321"_s); })
        << Problemas{erro(u"26.01"_s, chaveEm,
                          u"A chave Pix \"(11) 98765-4321\" não está na forma que os bancos "
                          u"procuram: como telefone, seria \"+5511987654321\"."_s)};
    QTest::newRow("CPF com pontos")
        << texto([](Partes &p) { p.p26 = conta(u"529.982.247-25"_s); })
        << Problemas{erro(u"26.01"_s, chaveEm,
                          u"A chave Pix \"529.982.247-25\" não está na forma que os bancos "
                          u"procuram: como CPF, seria \"52998224725\"."_s)};
    // Differs from the registered form in case only, so this is a warning and not an error like
    // the punctuated keys above.
    QTest::newRow("e-mail em maiúsculas")
        << texto([](Partes &p) { p.p26 = conta(u"Fulano@Exemplo.com"_s); })
        << Problemas{aviso(u"26.01"_s, chaveEm,
                           u"A chave Pix \"Fulano@Exemplo.com\" tem letras maiúsculas; os bancos "
                           u"a registram como \"fulano@exemplo.com\"."_s)};
    QTest::newRow("aleatória em maiúsculas")
        << texto([](Partes &p) { p.p26 = conta(u"123E4567-E89B-12D3-A456-426614174000"_s); })
        << Problemas{aviso(u"26.01"_s, chaveEm,
                           u"A chave Pix \"123E4567-E89B-12D3-A456-426614174000\" tem letras "
                           u"maiúsculas; os bancos a registram como "
                           u"\"123e4567-e89b-12d3-a456-426614174000\"."_s)};
    // Characters
    {
        // comCrc takes the CRC over UTF-8 bytes, where "é" counts as two. The code is valid, and
        // the warning points at the fourth letter of the name, hence the + 3.
        const QString t = texto([](Partes &p) { p.p59 = obj(u"59"_s, u"José"_s); });
        QTest::newRow("acento com CRC de UTF-8")
            << t
            << Problemas{aviso(u"59"_s, em(t, u"José"_s) + 3,
                               u"O caractere \"é\" está fora do ASCII; alguns bancos recusam ou "
                               u"calculam o CRC de outra forma."_s)};
        // One byte per character, as TPayload checksums: read alike.
        const QString semCrc = t.left(t.size() - 4);
        // The same text, with "é" going into the CRC as the single character 0xE9. This gives a
        // different CRC, which must be accepted just as well and with the same warning.
        QTest::newRow("acento com CRC de um byte")
            << semCrc + TPayload::CalcularCRC16(semCrc)
            << Problemas{aviso(u"59"_s, em(t, u"José"_s) + 3,
                               u"O caractere \"é\" está fora do ASCII; alguns bancos recusam ou "
                               u"calculam o CRC de outra forma."_s)};
        // Matches neither way of computing. The message names the UTF-8 result as the expected
        // one, which is what t ends with.
        QTest::newRow("acento com CRC errado")
            << semCrc + u"0000"_s
            << Problemas{aviso(u"59"_s, em(t, u"José"_s) + 3,
                               u"O caractere \"é\" está fora do ASCII; alguns bancos recusam ou "
                               u"calculam o CRC de outra forma."_s),
                         erro(u"63"_s, int(t.size()) - 8,
                              u"O CRC (63) não confere: o esperado é \"%1\" e o encontrado é "
                              u"\"0000\"."_s.arg(t.right(4)))};
    }
    {
        // A tab inside a value, unlike blanks around the whole code, is not trimmed. It is an
        // error, given by code point since it could not be seen in the message.
        const QString t = texto([](Partes &p) { p.p60 = obj(u"60"_s, u"Rio\tX"_s); });
        QTest::newRow("tabulação") << t
                                   << Problemas{erro(u"60"_s, em(t, u"\t"_s),
                                                     u"Caractere de controle (U+0009) no texto; "
                                                     u"os bancos recusam."_s)};
    }
}

// Compares the reader's problems with the expected list one by one, in order and down to the exact
// message, then checks the object structure even for broken codes.
void TestLeitor::problemas() {
    QFETCH(QString, texto);
    QFETCH(Problemas, esperados);
    const pix::LeituraBRCode l = lerBRCode(texto);
    const QString info = u"texto: "_s + texto + u"\nlido:\n"_s + descrever(l.problemas) +
                         u"\nesperado:\n"_s + descrever(esperados);
    // Must come before the loop, which uses the same index in both lists.
    QCOMPARE(l.problemas.size(), esperados.size());
    for (qsizetype i = 0; i < esperados.size(); ++i) {
        QVERIFY2(l.problemas[i].gravidade == esperados[i].gravidade, qPrintable(info));
        QVERIFY2(l.problemas[i].objeto == esperados[i].objeto, qPrintable(info));
        QVERIFY2(l.problemas[i].posicao == esperados[i].posicao, qPrintable(info));
        QVERIFY2(l.problemas[i].mensagem == esperados[i].mensagem, qPrintable(info));
    }
    // A code is valid as long as none of its problems is an error, so rows with warnings only must
    // still report valido.
    bool erros = false;
    for (const auto &p : esperados)
        erros = erros || p.gravidade == Gravidade::Erro;
    QCOMPARE(l.valido(), !erros);
    conferirEstrutura(l);
}

// Every payload TPayload makes reads back as valid, without a warning, with its fields.
void TestLeitor::idaEVolta_data() {
    // chave is already in payload form. valor and codigo are what goes into GerarPayload;
    // valorLido and codigoLido are what the reader must get back, which may differ.
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("cidade");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("valorLido");
    QTest::addColumn<QString>("codigoLido");

    const QStringList telefones = {u"(11) 98765-4321"_s, u"+55 21 99456-7890"_s,
                                   u"0055 (71) 98888-1234"_s, u"61912345678"_s};
    // The long address has 72 characters, close to the 77 that fit in an account.
    const QStringList emails = {u" Fulano@Exemplo.COM "_s, u"a@b.co"_s,
                                QString(60, u'a') + u"@exemplo.com"_s};
    const QStringList cpfs = {u"529.982.247-25"_s, u"11144477735"_s, u"000.000.001-91"_s};
    const QStringList cnpjs = {u"11.222.333/0001-81"_s, u"45997418000153"_s};
    const QStringList aleatorias = {u"123E4567-E89B-12D3-A456-426614174000"_s,
                                    u"12345678-1234-1234-1234-123456789012"_s,
                                    u"f0e1d2c3-b4a5-9687-7869-5a4b3c2d1e0f"_s};
    // Points at the string lists above instead of copying them; they live until the function ends,
    // which is as long as this is used.
    struct Lista {
        const QStringList *chaves;
        QString tipo;
    };
    const QList<Lista> listas = {{&telefones, u"TELEFONE"_s},
                                 {&emails, u"EMAIL"_s},
                                 {&cpfs, u"CPF"_s},
                                 {&cnpjs, u"CNPJ"_s},
                                 {&aleatorias, u"ALEATORIA"_s}};
    // An amount and identifier as given, with their form in the code. Zero or nothing drops object
    // 54, an empty identifier becomes "***", "fat-12/3" loses its signs to become "fat123", and
    // thirty letters are cut to 25.
    struct Extra {
        QString valor, codigo, valorLido, codigoLido;
    };
    const QList<Extra> extras = {
        {u"10,5"_s, u"ABC123"_s, u"10.50"_s, u"ABC123"_s},
        {u"0"_s, QString(), QString(), u"***"_s},
        {u"1.234,56"_s, u"fat-12/3"_s, u"1234.56"_s, u"fat123"_s},
        {u"9.999.999.999,99"_s, QString(30, u'x'), u"9999999999.99"_s, QString(25, u'x')},
        {QString(), u"SFZ0K3"_s, QString(), u"SFZ0K3"_s}};
    TPayload p;
    int i = 0;
    for (const Lista &lista : listas) {
        for (const QString &digitada : *lista.chaves) {
            // Keys are brought to payload form here, because the test expects the reader to return
            // exactly the key it gave to GerarPayload.
            const QString chave = p.FormatarParaPix(digitada);
            // Walks through the extras in turn while the keys advance. The counter runs on across
            // the lists: the first e-mail is number 4 and takes the last extra, the second starts
            // over at 0. With 15 keys each of the 5 extras is used three times.
            const Extra &e = extras[i % extras.size()];
            QTest::addRow("%s %d", qPrintable(lista.tipo), i)
                << chave << lista.tipo << u"Fulano de Tal"_s << u"Sao Paulo"_s << e.valor
                << e.codigo << e.valorLido << e.codigoLido;
            ++i;
        }
    }
    // Both fields must be stripped and cut: the name ends up as "Padaria Pao de Acucar Com" and
    // the city as "Florianopolis d".
    QTest::newRow("nome e cidade longos e acentuados")
        << u"+5511987654321"_s << u"TELEFONE"_s << u"Padaria Pão de Açúcar Comércio Ltda"_s
        << u"Florianópolis do Sul"_s << u"2,5"_s << u"X"_s << u"2.50"_s << u"X"_s;
}

// Builds a payload, reads it back and compares every field with what went in. It ties the writer
// and the reader together, so a change of format in one of them fails here.
void TestLeitor::idaEVolta() {
    QFETCH(QString, chave);
    QFETCH(QString, tipo);
    QFETCH(QString, nome);
    QFETCH(QString, cidade);
    QFETCH(QString, valor);
    QFETCH(QString, codigo);
    QFETCH(QString, valorLido);
    QFETCH(QString, codigoLido);

    TPayload p;
    // Checks the row before using it: the type detected for the key must be the one the reader is
    // expected to name.
    QCOMPARE(p.DetectarTipoPix(chave), tipo);
    const QString payload = p.GerarPayload(chave, nome, cidade, valor, codigo);
    const pix::LeituraBRCode l = lerBRCode(payload);
    // Empty means no warnings either, so TPayload may not produce anything the reader finds
    // doubtful.
    QVERIFY2(l.problemas.isEmpty(), qPrintable(payload + u'\n' + descrever(l.problemas)));
    QCOMPARE(l.chave, chave);
    QCOMPARE(l.tipoChave, tipo);
    QCOMPARE(l.gui.toLower(), u"br.gov.bcb.pix"_s);
    QCOMPARE(l.valor, valorLido);
    QCOMPARE(l.identificador, codigoLido);
    // Name and city travel as plain ASCII, cut to 25 and 15.
    const auto ascii = [](const QString &s, int max) {
        QString r;
        // Compatibility decomposition splits "ã" into a plain "a" and a combining tilde. The tilde
        // lies outside the printable ASCII range and is dropped by the check below, while the "a"
        // stays.
        for (QChar c : s.normalized(QString::NormalizationForm_KD)) {
            if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
                r.append(c);
        }
        // Cut only after the marks are gone. Cutting the decomposed text first would count the
        // tilde as a character and leave the name too short.
        return r.left(max);
    };
    QCOMPARE(l.nome, ascii(nome, 25));
    QCOMPARE(l.cidade, ascii(cidade, 15));
    QCOMPARE(l.versao, u"01"_s);
    QCOMPARE(l.moeda, u"986"_s);
    QCOMPARE(l.pais, u"BR"_s);
    // The reader computes crcEsperado itself, so this compares its result with the CRC that
    // TPayload wrote.
    QCOMPARE(l.crcEsperado, payload.right(4));
    QVERIFY(!l.dinamico);
    conferirEstrutura(l);
}

QTEST_GUILESS_MAIN(TestLeitor)
#include "tst_leitor.moc"
