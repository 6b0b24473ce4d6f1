// Our BR Code reader against an independent one, the npm package pix-utils: a seeded random
// table of good and broken codes goes to both; they must accept the same good ones, read the
// same fields, and refuse the broken ones pix-utils checks at all.

#include "PixUtils.h"

#include "pix/LeitorBRCode.h"
#include "pix/RegraChave.h"
#include "pix/classPayload.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRandomGenerator>
#include <QTest>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr quint32 kSemente = 20250601;
constexpr int kBons = 300;
constexpr int kQuebrados = 300;

QString obj(const QString &id, const QString &valor) {
    return id + u"%1"_s.arg(valor.size(), 2, 10, QChar(u'0')) + valor;
}

QString crcUtf8(const QString &texto) {
    QString latin1;
    for (char c : texto.toUtf8())
        latin1.append(QChar(char16_t(uchar(c))));
    return TPayload::CalcularCRC16(latin1);
}

QString comCrc(const QString &semCrc) {
    return semCrc + u"6304"_s + crcUtf8(semCrc + u"6304"_s);
}

// What pix-utils is expected to say of a case.
enum class PixUtils {
    Aceita,     // accepts, and must read the same fields as we do
    Recusa,     // refuses, as we do
    NaoConfere, // does not look at what is broken: only our verdict is checked
};

struct Caso {
    QString tag;
    QString texto;
    bool valido = true;     // our verdict
    QString objetoQuebrado; // for a broken case, the object our reader must blame
    PixUtils pixUtils = PixUtils::Aceita;
};

class Gerador {
public:
    explicit Gerador(quint32 semente) : m_r(semente) {}

    int ate(int n) { return int(m_r.bounded(n)); }
    bool chance(int porCento) { return ate(100) < porCento; }

    QString de(const QString &alfabeto, int min, int max) {
        QString s;
        const int n = min + ate(max - min + 1);
        for (int i = 0; i < n; ++i)
            s.append(alfabeto.at(ate(int(alfabeto.size()))));
        return s;
    }
    QString algarismos(int n) { return de(u"0123456789"_s, n, n); }
    QString alnum(int min, int max) {
        return de(u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"_s, min, max);
    }
    // Letters and inner blanks; sometimes an accented letter, checksummed over UTF-8 as most
    // writers do.
    QString nome(int max) {
        const QString letras =
            chance(10) ? u"abcdeéçãoÁ "_s : u"ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdef"_s;
        QString s = de(letras, 1, max).trimmed();
        return s.isEmpty() ? u"X"_s : s;
    }

    QString chave() {
        TPayload p;
        switch (ate(5)) {
        case 0: {
            // A mobile number of an area code in use: no bank holds a key of any other.
            int ddd = 0;
            do
                ddd = 11 + ate(89);
            while (!pix::dddExiste(ddd));
            return u"+55"_s + QString::number(ddd) + u"9"_s + algarismos(8);
        }
        case 1:
            return de(u"abcdefghijklmnopqrstuvwxyz0123456789._"_s, 1, 30) + u"@"_s +
                   de(u"abcdefghijklmnopqrstuvwxyz"_s, 2, 12) + u".com.br"_s;
        case 2:
            for (;;) {
                const QString c = algarismos(11);
                if (p.ValidarCPF(c))
                    return c;
            }
        case 3:
            for (;;) {
                const QString c = algarismos(14);
                if (p.ValidarCNPJ(c))
                    return c;
            }
        default: {
            const QString h = u"0123456789abcdef"_s;
            return de(h, 8, 8) + u'-' + de(h, 4, 4) + u'-' + de(h, 4, 4) + u'-' + de(h, 4, 4) +
                   u'-' + de(h, 12, 12);
        }
        }
    }

    // A good code, as a list of top-level objects (without the CRC).
    QStringList bom() {
        QStringList o;
        o << u"000201"_s;
        const bool dinamico = chance(15);
        if (dinamico)
            o << u"010212"_s;
        else if (chance(30))
            o << (chance(50) ? u"010211"_s : u"010212"_s);
        const QString gui = chance(50) ? u"br.gov.bcb.pix"_s : u"BR.GOV.BCB.PIX"_s;
        if (dinamico) {
            o << obj(u"26"_s, obj(u"00"_s, gui) +
                                  obj(u"25"_s, u"pix.exemplo.com.br/qr/v2/"_s + alnum(10, 40)));
        } else {
            const QString k = chave();
            QString conta = obj(u"00"_s, gui) + obj(u"01"_s, k);
            const int livre = 99 - int(conta.size()) - 4;
            if (chance(20) && livre > 0)
                conta += obj(u"02"_s, nome(qMin(livre, 30)));
            o << obj(u"26"_s, conta);
        }
        o << (chance(70) ? u"52040000"_s : u"5204"_s + algarismos(4));
        o << u"5303986"_s;
        if (chance(60)) {
            const int centavos = 1 + ate(99'999'999);
            o << obj(u"54"_s,
                     u"%1.%2"_s.arg(centavos / 100).arg(centavos % 100, 2, 10, QChar(u'0')));
        }
        o << u"5802BR"_s;
        o << obj(u"59"_s, nome(25));
        o << obj(u"60"_s, nome(15));
        if (dinamico)
            o << obj(u"62"_s, obj(u"05"_s, u"***"_s));
        else if (chance(90))
            o << obj(u"62"_s, obj(u"05"_s, chance(30) ? u"***"_s : alnum(1, 25)));
        return o;
    }

private:
    QRandomGenerator m_r;
};

qsizetype indice(const QStringList &objs, const QString &id) {
    for (qsizetype i = 0; i < objs.size(); ++i) {
        if (objs[i].startsWith(id))
            return i;
    }
    return -1;
}

// Breaks a good code in one way. pix-utils checks the structure, the CRC and that object 26
// holds a key or a URL; it does not look at the version, currency, country, the presence of
// 52, 53, 58, 59, 60, the amount's form, the GUI or the identifier.
Caso quebrar(Gerador &g, QStringList objs, int n) {
    Caso c;
    c.valido = false;
    c.pixUtils = PixUtils::Recusa;
    auto fechar = [&](const QString &tipo) {
        c.tag = u"quebrado %1 %2"_s.arg(n).arg(tipo);
        c.texto = comCrc(objs.join(QString()));
    };
    switch (g.ate(12)) {
    case 0: {
        fechar(u"CRC"_s);
        const QString crc = c.texto.right(4);
        c.texto.chop(4);
        c.texto += crc == u"0000"_s ? u"FFFF"_s : u"0000"_s;
        c.objetoQuebrado = u"63"_s;
        break;
    }
    case 1: {
        fechar(u"cortado"_s);
        const int corte = 1 + g.ate(int(c.texto.size()) - 1);
        c.texto.truncate(corte);
        c.objetoQuebrado = QString(); // whichever object the cut falls in
        break;
    }
    case 2: {
        // A length that overruns the text.
        const qsizetype i = indice(objs, u"59"_s);
        objs[i].replace(2, 2, u"99"_s);
        fechar(u"tamanho"_s);
        c.objetoQuebrado = u"59"_s;
        break;
    }
    case 3: {
        const qsizetype i = indice(objs, u"26"_s);
        const QString gui = objs[i].mid(4, 18);
        objs[i] = obj(u"26"_s, gui);
        fechar(u"sem chave"_s);
        c.objetoQuebrado = u"26"_s;
        break;
    }
    case 4:
        objs.removeAt(indice(objs, u"26"_s));
        fechar(u"sem conta"_s);
        c.objetoQuebrado = u"26"_s;
        break;
    case 5:
        objs[indice(objs, u"59"_s)] = u"5900"_s;
        fechar(u"vazio"_s);
        c.objetoQuebrado = u"59"_s;
        break;
    case 6: {
        objs[0] = u"000202"_s;
        fechar(u"versão"_s);
        c.objetoQuebrado = u"00"_s;
        c.pixUtils = PixUtils::NaoConfere;
        break;
    }
    case 7:
        objs[indice(objs, u"53"_s)] = u"5303840"_s;
        fechar(u"moeda"_s);
        c.objetoQuebrado = u"53"_s;
        c.pixUtils = PixUtils::NaoConfere;
        break;
    case 8:
        objs[indice(objs, u"58"_s)] = u"5802PT"_s;
        fechar(u"país"_s);
        c.objetoQuebrado = u"58"_s;
        c.pixUtils = PixUtils::NaoConfere;
        break;
    case 9: {
        static const QStringList obrigatorios = {u"52"_s, u"53"_s, u"58"_s, u"59"_s, u"60"_s};
        const QString id = obrigatorios.at(g.ate(5));
        objs.removeAt(indice(objs, id));
        fechar(u"sem "_s + id);
        c.objetoQuebrado = id;
        c.pixUtils = PixUtils::NaoConfere;
        break;
    }
    case 10: {
        const qsizetype i = indice(objs, u"54"_s);
        static const QStringList ruins = {u"-5.00"_s, u"0.00"_s, u"1,50"_s, u"abc"_s};
        const QString v = ruins.at(g.ate(4));
        if (i >= 0)
            objs[i] = obj(u"54"_s, v);
        else
            objs.insert(indice(objs, u"58"_s), obj(u"54"_s, v));
        fechar(u"valor "_s + v);
        c.objetoQuebrado = u"54"_s;
        c.pixUtils = PixUtils::NaoConfere;
        break;
    }
    default: {
        const qsizetype i = indice(objs, u"26"_s);
        objs[i].replace(8, 14, u"br.gov.bcb.pox"_s);
        fechar(u"GUI"_s);
        c.objetoQuebrado = u"26.00"_s;
        c.pixUtils = PixUtils::NaoConfere;
        break;
    }
    }
    return c;
}

std::vector<Caso> casos() {
    std::vector<Caso> r;
    Gerador g(kSemente);
    for (int i = 0; i < kBons; ++i)
        r.push_back(
            {u"bom %1"_s.arg(i), comCrc(g.bom().join(QString())), true, {}, PixUtils::Aceita});
    for (int i = 0; i < kQuebrados; ++i)
        r.push_back(quebrar(g, g.bom(), i));

    TPayload p;
    r.push_back({u"GerarPayload"_s,
                 p.GerarPayload(u"+5511987654321"_s, u"José da Silva"_s, u"São Paulo"_s, u"10,5"_s,
                                u"ABC"_s),
                 true,
                 {},
                 PixUtils::Aceita});

    // Edges where pix-utils and we part, each on purpose:
    // - the Pix account may be any of 26 to 51; pix-utils looks only at 26 (and there, at its
    //   key, whatever arrangement the GUI names);
    const QString conta27 =
        comCrc(u"000201"_s + obj(u"26"_s, obj(u"00"_s, u"com.exemplo"_s) + obj(u"03"_s, u"1"_s)) +
               obj(u"27"_s, obj(u"00"_s, u"br.gov.bcb.pix"_s) + obj(u"01"_s, u"52998224725"_s)) +
               u"5204000053039865802BR5903Ana6003Rio62070503***"_s);
    r.push_back({u"conta Pix em 27"_s, conta27, true, {}, PixUtils::Recusa});
    // - hexadecimal digits are the same digits in either case; pix-utils compares the text;
    QString minusculas = comCrc(
        u"000201"_s + obj(u"26"_s, obj(u"00"_s, u"br.gov.bcb.pix"_s) + obj(u"01"_s, u"a@b.co"_s)) +
        u"5204000053039865802BR5903Ana6003Rio62070503***"_s);
    const QString crc = minusculas.right(4);
    if (crc.toLower() != crc) {
        minusculas = minusculas.left(minusculas.size() - 4) + crc.toLower();
        r.push_back({u"CRC em minúsculas"_s, minusculas, true, {}, PixUtils::Recusa});
    }
    // - a CRC taken over one byte per character (as TPayload checksums) is read as well as one
    //   over UTF-8 bytes; pix-utils knows only UTF-8.
    const QString umByte =
        u"000201"_s + obj(u"26"_s, obj(u"00"_s, u"br.gov.bcb.pix"_s) + obj(u"01"_s, u"a@b.co"_s)) +
        u"5204000053039865802BR5904José6003Rio62070503***6304"_s;
    r.push_back({u"CRC de um byte por caractere"_s,
                 umByte + TPayload::CalcularCRC16(umByte),
                 true,
                 {},
                 PixUtils::Recusa});
    return r;
}

} // namespace

class TestLeitorInterop : public QObject {
    Q_OBJECT

    std::vector<Caso> m_casos;
    QJsonArray m_lidos;

private slots:
    void initTestCase();
    void comparar_data();
    void comparar();
};

void TestLeitorInterop::initTestCase() {
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    m_casos = casos();
    QJsonArray entrada;
    for (const Caso &c : m_casos)
        entrada.append(c.texto);

    const QString falha = rodarPixUtils(u"ler-brcodes.js"_s, entrada, m_lidos);
    QVERIFY2(falha.isEmpty(), qPrintable(falha));
    QCOMPARE(m_lidos.size(), qsizetype(m_casos.size()));
}

void TestLeitorInterop::comparar_data() {
    QTest::addColumn<int>("i");
    for (int i = 0; i < int(m_casos.size()); ++i)
        QTest::newRow(qPrintable(m_casos[size_t(i)].tag)) << i;
}

void TestLeitorInterop::comparar() {
    QFETCH(int, i);
    const Caso &c = m_casos[size_t(i)];
    const QJsonObject lido = m_lidos.at(i).toObject();
    const pix::LeituraBRCode l = pix::lerBRCode(c.texto);
    QStringList problemas;
    for (const pix::ProblemaBRCode &p : l.problemas)
        problemas << u"[%1] %2"_s.arg(p.objeto, p.mensagem);
    const QString info = u"texto: "_s + c.texto + u"\nnosso: "_s + problemas.join(u"; "_s) +
                         u"\npix-utils: "_s +
                         QString::fromUtf8(QJsonDocument(lido).toJson(QJsonDocument::Compact));

    QVERIFY2(l.valido() == c.valido, qPrintable(info));
    if (!c.valido && !c.objetoQuebrado.isEmpty()) {
        bool culpado = false;
        for (const pix::ProblemaBRCode &p : l.problemas)
            culpado =
                culpado || (p.gravidade == pix::Gravidade::Erro && p.objeto == c.objetoQuebrado);
        QVERIFY2(culpado, qPrintable(info));
    }
    if (c.pixUtils == PixUtils::NaoConfere)
        return;
    QVERIFY2(lido.value(u"accepted"_s).toBool() == (c.pixUtils == PixUtils::Aceita),
             qPrintable(info));
    if (c.pixUtils != PixUtils::Aceita)
        return;

    QCOMPARE(lido.value(u"type"_s).toString(), l.dinamico ? u"DYNAMIC"_s : u"STATIC"_s);
    QCOMPARE(lido.value(u"pixKey"_s).toString(), l.chave);
    QCOMPARE(lido.value(u"url"_s).toString(), l.url);
    QCOMPARE(lido.value(u"merchantCategoryCode"_s).toString(), l.categoria);
    QCOMPARE(lido.value(u"transactionCurrency"_s).toString(), l.moeda);
    QCOMPARE(lido.value(u"countryCode"_s).toString(), l.pais);
    QCOMPARE(lido.value(u"merchantName"_s).toString(), l.nome);
    QCOMPARE(lido.value(u"merchantCity"_s).toString(), l.cidade);
    // pix-utils gives the amount as a number, 0 when there is none, and leaves the amount, the
    // reference label and the additional information of a dynamic code unread.
    if (!l.dinamico) {
        const double valor = l.valor.isEmpty() ? 0.0 : l.valor.toDouble();
        QCOMPARE(lido.value(u"transactionAmount"_s).toDouble(), valor);
        QCOMPARE(lido.value(u"txid"_s).toString(), l.identificador);
        QCOMPARE(lido.value(u"infoAdicional"_s).toString(), l.infoAdicional);
    }
}

QTEST_GUILESS_MAIN(TestLeitorInterop)
#include "tst_leitor_interop.moc"
