#include "statements/classLeitorOfx.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// The largest amount taken, in cents: far beyond any statement, well inside qint64.
constexpr qint64 kMaiorValor = 999'999'999'999'99LL;

// How much of an account's and a transaction's identifier counts, in UTF-8 bytes: the
// identifiers of statements read before are kept to these lengths, and a file read again must
// give the same ones.
constexpr qsizetype kMaiorConta = 57;
constexpr qsizetype kMaiorFitid = 256;

bool caractereDeNome(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

char maiuscula(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool branco(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// A stretch of the file's bytes.
struct Trecho {
    qsizetype inicio = 0;
    qsizetype fim = -1; // -1: the element was not in the file

    bool presente() const { return fim >= 0; }
};

std::string_view vista(const QByteArray &b, Trecho t) {
    return t.presente() ? std::string_view(b.constData() + t.inicio, size_t(t.fim - t.inicio))
                        : std::string_view();
}

// The stretch [inicio, fim) without the blanks around it.
Trecho aparado(const char *d, qsizetype inicio, qsizetype fim) {
    while (inicio < fim && branco(d[inicio]))
        ++inicio;
    while (fim > inicio && branco(d[fim - 1]))
        --fim;
    return {inicio, fim};
}

std::string_view aparada(std::string_view v) {
    while (!v.empty() && branco(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && branco(v.back()))
        v.remove_suffix(1);
    return v;
}

QString latin1(std::string_view v) {
    return QString::fromLatin1(v.data(), qsizetype(v.size()));
}

// Finds `agulha` (upper case, starting with "<") in `b` from `de`, ignoring ASCII case.
qsizetype acharSemCaixa(const QByteArray &b, const char *agulha, qsizetype de = 0) {
    const qsizetype n = qsizetype(std::strlen(agulha));
    const char *d = b.constData();
    for (qsizetype i = de; i + n <= b.size(); ++i) {
        const void *p = std::memchr(d + i, agulha[0], size_t(b.size() - n + 1 - i));
        if (!p)
            return -1;
        i = static_cast<const char *>(p) - d;
        if (qstrnicmp(d + i, agulha, n) == 0)
            return i;
    }
    return -1;
}

// Line numbers of positions visited in increasing order: LF, CR LF and a lone CR each end a line.
class Linhas {
public:
    explicit Linhas(const QByteArray &b) : FD(b.constData()), FN(b.size()) {}
    int em(qsizetype p) {
        for (p = std::min(p, FN); FPos < p; ++FPos) {
            const char c = FD[FPos];
            if (c == '\n' || (c == '\r' && (FPos + 1 >= FN || FD[FPos + 1] != '\n')))
                ++FLinha;
        }
        return FLinha;
    }

private:
    const char *FD;
    qsizetype FN;
    qsizetype FPos = 0;
    int FLinha = 1;
};

// A whole decimal number of at most 13 integer digits, one point or comma and no thousands
// separator, as OFX writes amounts. Sets `centavos`; investment and money-market statements
// write more than two decimals, and then `exato` gets the amount as written ("-0.12345", a
// point for the decimals), `centavos` the amount rounded to the cent. Otherwise `exato` is
// left empty: the amount is whole cents.
bool lerValor(std::string_view t, qint64 &centavos, QString *exato = nullptr) {
    t = aparada(t);
    bool negativo = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        negativo = t[0] == '-';
        t.remove_prefix(1);
    }
    size_t sep = std::string_view::npos;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '.' || c == ',') {
            if (sep != std::string_view::npos)
                return false;
            sep = i;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    std::string_view inteiro = t.substr(0, sep);
    std::string_view decimais = sep != std::string_view::npos ? t.substr(sep + 1) : "";
    if ((inteiro.empty() && decimais.empty()) || inteiro.size() > 13)
        return false;
    while (decimais.size() > 2 && decimais.back() == '0')
        decimais.remove_suffix(1);
    // Past the cent, the digits only round it; no statement writes more than a few of them.
    if (decimais.size() > 18)
        return false;
    const std::string_view alemDoCentavo = decimais.size() > 2 ? decimais.substr(2) : "";
    decimais = decimais.substr(0, 2);
    qint64 v = 0;
    for (const char c : inteiro)
        v = v * 10 + (c - '0');
    for (size_t k = 0; k < 2; ++k)
        v = v * 10 + (k < decimais.size() ? decimais[k] - '0' : 0);
    if (!alemDoCentavo.empty() && alemDoCentavo[0] >= '5')
        ++v;
    if (v > kMaiorValor)
        return false;
    centavos = negativo ? -v : v;
    if (exato) {
        exato->clear();
        if (!alemDoCentavo.empty()) {
            while (inteiro.size() > 1 && inteiro.front() == '0')
                inteiro.remove_prefix(1);
            *exato = QString::fromLatin1(negativo ? "-" : "") +
                     (inteiro.empty() ? QStringLiteral("0") : latin1(inteiro)) + u'.' +
                     latin1(decimais) + latin1(alemDoCentavo);
        }
    }
    return true;
}

// The day of an OFX date-time (YYYYMMDD, then anything): the day the bank wrote, whatever the
// time zone that follows.
QDate lerData(std::string_view t) {
    t = aparada(t);
    if (t.size() < 8)
        return {};
    int v[8];
    for (int i = 0; i < 8; ++i) {
        if (t[i] < '0' || t[i] > '9')
            return {};
        v[i] = t[i] - '0';
    }
    return QDate(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]);
}

// The elements the reader knows by name.
enum class Marca {
    Outra,
    // The statement's frame: text after one of these is no statement.
    Ofx,
    SignOnMsgs,
    BankMsgs,
    StmtTrnRs,
    StmtRs,
    BankTranList,
    StmtTrn,
    CardMsgs,
    CcStmtTrnRs,
    CcStmtRs,
    // Other aggregates of a bank or card statement.
    SonRs,
    Status,
    Fi,
    BankAcctFrom,
    LedgerBal,
    AvailBal,
    CcAcctFrom,
    Payee,
    BankAcctTo,
    CcAcctTo,
    InvAcctFrom,
    // Leaves read.
    TrnAmt,
    DtPosted,
    FitId,
    Name,
    Memo,
    BankId,
    BranchId,
    AcctId,
    AcctKey,
    BrokerId,
    Quantas, // how many there are
};

Marca marca(std::string_view n) {
    struct Nome {
        std::string_view nome;
        Marca marca;
    };
    static constexpr Nome nomes[] = {
        {"STMTTRN", Marca::StmtTrn},
        {"TRNTYPE", Marca::Outra},
        {"DTPOSTED", Marca::DtPosted},
        {"TRNAMT", Marca::TrnAmt},
        {"FITID", Marca::FitId},
        {"MEMO", Marca::Memo},
        {"NAME", Marca::Name},
        {"PAYEE", Marca::Payee},
        {"OFX", Marca::Ofx},
        {"SIGNONMSGSRSV1", Marca::SignOnMsgs},
        {"BANKMSGSRSV1", Marca::BankMsgs},
        {"STMTTRNRS", Marca::StmtTrnRs},
        {"STMTRS", Marca::StmtRs},
        {"BANKTRANLIST", Marca::BankTranList},
        {"CREDITCARDMSGSRSV1", Marca::CardMsgs},
        {"CCSTMTTRNRS", Marca::CcStmtTrnRs},
        {"CCSTMTRS", Marca::CcStmtRs},
        {"SONRS", Marca::SonRs},
        {"STATUS", Marca::Status},
        {"FI", Marca::Fi},
        {"BANKACCTFROM", Marca::BankAcctFrom},
        {"LEDGERBAL", Marca::LedgerBal},
        {"AVAILBAL", Marca::AvailBal},
        {"CCACCTFROM", Marca::CcAcctFrom},
        {"BANKACCTTO", Marca::BankAcctTo},
        {"CCACCTTO", Marca::CcAcctTo},
        {"INVACCTFROM", Marca::InvAcctFrom},
        {"BANKID", Marca::BankId},
        {"BRANCHID", Marca::BranchId},
        {"ACCTID", Marca::AcctId},
        {"ACCTKEY", Marca::AcctKey},
        {"BROKERID", Marca::BrokerId},
    };
    for (const Nome &x : nomes)
        if (x.nome == n)
            return x.marca;
    return Marca::Outra;
}

// Aggregates that make the statement's frame: text after one of them is no statement. Text
// after any other aggregate (<PAYEE>Pagto conta telefone) is read as a leaf of that name, as
// banks write it.
bool estrutural(Marca m) {
    return m >= Marca::Ofx && m <= Marca::CcStmtRs;
}

// The aggregates of a bank or card statement. A file may never close one of them (a cut-off
// download); knowing them, the reader still finds it open rather than taking it for a leaf.
bool agregadoConhecido(Marca m) {
    return m >= Marca::Ofx && m <= Marca::CcAcctTo;
}

bool marcaDeConta(Marca m) {
    return m == Marca::BankAcctFrom || m == Marca::CcAcctFrom || m == Marca::InvAcctFrom;
}

// An account as the file writes it; its identifier qualifies its transactions'.
struct Conta {
    Marca tipo = Marca::BankAcctFrom;
    Trecho banco, agencia, numero, chave, corretora;
};

// What is kept of each <STMTTRN>.
struct Transacao {
    int linha = 0;
    qsizetype inicio = 0, fim = 0; // the whole element, for an identifier when the bank gave none
    Trecho valor, data, fitid, nome, memo;
    int conta = -1; // the account read last before the transaction ended, or -1
};

struct Aberto {
    std::string nome;
    Marca marca;
    int linha;
    qsizetype inicio;
};

// windows-1252 from 0x80 to 0x9F; the five bytes it leaves undefined stand for themselves.
constexpr char16_t kCp1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

enum class Codificacao { Ascii, Utf8, Latin1, Cp1252 };

bool ehUtf8(std::string_view v, bool &multibyte) {
    const auto *p = reinterpret_cast<const unsigned char *>(v.data());
    const auto *f = p + v.size();
    while (p < f) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        multibyte = true;
        int n;
        char32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (f - p <= n)
            return false;
        for (int k = 1; k <= n; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[k] & 0x3F);
        }
        if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        p += n + 1;
    }
    return true;
}

// The character set the header names: ISO-8859-1 is taken at its word; any other 8-bit one is
// read as windows-1252, which Brazilian banks write under whatever name.
Codificacao codificacaoDoCabecalho(std::string_view cabecalho) {
    std::string h(cabecalho);
    for (char &c : h)
        c = maiuscula(c);
    for (const char *chave : {"CHARSET:", "ENCODING=\"", "ENCODING='", "ENCODING = \""}) {
        const size_t p = h.find(chave);
        if (p == std::string::npos)
            continue;
        size_t i = p + std::strlen(chave), f = i;
        while (f < h.size() && (caractereDeNome(h[f]) || h[f] == ':'))
            ++f;
        const std::string_view nome = std::string_view(h).substr(i, f - i);
        if (nome == "ISO-8859-1" || nome == "8859-1" || nome == "ISO8859-1" || nome == "LATIN1" ||
            nome == "LATIN-1" || nome == "ISO_8859-1")
            return Codificacao::Latin1;
    }
    return Codificacao::Cp1252;
}

// The entities OFX text carries (&amp; &lt; &gt; &quot; &apos; and numeric references) become
// their characters; any other "&" is the bank's own text and stays.
QString semEntidades(const QString &t) {
    QString r;
    r.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c != u'&') {
            r += c;
            continue;
        }
        qsizetype fim = i + 1;
        while (fim < t.size() && fim - i <= 10 && t[fim] != u';')
            ++fim;
        if (fim >= t.size() || t[fim] != u';') {
            r += c;
            continue;
        }
        const QStringView nome = QStringView(t).mid(i + 1, fim - i - 1);
        char32_t cp = 0;
        if (nome == u"amp")
            cp = u'&';
        else if (nome == u"lt")
            cp = u'<';
        else if (nome == u"gt")
            cp = u'>';
        else if (nome == u"quot")
            cp = u'"';
        else if (nome == u"apos")
            cp = u'\'';
        else if (nome.size() > 1 && nome[0] == u'#') {
            bool ok = false;
            const bool hex = nome[1] == u'x' || nome[1] == u'X';
            const uint v = nome.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            if (ok && v > 0 && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF) &&
                !nome.mid(hex ? 2 : 1).startsWith(u'+') && !nome.mid(hex ? 2 : 1).startsWith(u'-'))
                cp = char32_t(v);
        }
        if (cp == 0) {
            r += c;
            continue;
        }
        r += QString::fromUcs4(&cp, 1);
        i = fim;
    }
    return r;
}

QString juntar(const QString &nome, const QString &memo) {
    if (nome.isEmpty())
        return memo;
    if (memo.isEmpty() || memo.compare(nome, Qt::CaseInsensitive) == 0)
        return nome;
    return nome + QStringLiteral(" - ") + memo;
}

// Keeps the first `bytes` bytes of the text's UTF-8, as identifiers were always kept.
QString ate(const QString &t, qsizetype bytes) {
    if (t.size() * 3 <= bytes)
        return t;
    const QByteArray u = t.toUtf8();
    if (u.size() <= bytes)
        return t;
    return QString::fromUtf8(u.left(bytes)).trimmed();
}

// One reading of one file, in a single pass over its bytes.
//
// The tags from <OFX> on are walked, and what no OFX reader can make sense of is refused with
// its line: a tag never ended, an aggregate closed that is not open, an aggregate left open at
// the end of the file, an amount or date that is not one. SGML leaves leaf elements unclosed;
// an element counts as a leaf when text follows its start tag, or when the file never closes
// an element of that name and it is none of the statement's aggregates. As SGML readers do, the
// end tag of an aggregate closes what is still open inside it, and the end tag of a leaf that is
// not open, right after a leaf's text (<DTUSER>20250714</DTPOSTED>), is passed over.
//
// A transaction's FITID, NAME and MEMO are its own leaves (not those of an aggregate inside
// it, such as <PAYEE>'s name and address); a <PAYEE> written as a leaf is the payee's name,
// which is what <NAME> says. An account is read from <BANKACCTFROM>, <CCACCTFROM> or
// <INVACCTFROM>, and each transaction belongs to the account read last before it.
class Leitura {
public:
    Leitura(const QByteArray &b, const QString &arquivo)
        : B(b), D(b.constData()), N(b.size()), FArquivo(arquivo), FLinhas(b) {}

    TExtrato ler();

private:
    [[noreturn]] void falhar(int linha, const QString &motivo) const {
        throw ErroExtrato(FArquivo, linha, motivo);
    }
    qsizetype proximo(char c, qsizetype de) const {
        if (de >= N)
            return -1;
        const void *p = std::memchr(D + de, c, size_t(N - de));
        return p ? static_cast<const char *>(p) - D : -1;
    }
    bool fechadoNoArquivo(const std::string &nome);
    bool estaAberto(Marca m, const std::string &nome) const {
        if (m != Marca::Outra)
            return FAbertasConhecidas[size_t(m)] > 0;
        const auto i = FAbertasOutras.find(nome);
        return i != FAbertasOutras.end() && i->second > 0;
    }
    void fecharTransacao(qsizetype fim);
    void fecharTopo(qsizetype fim);
    void folha(Marca m, Trecho conteudo, bool vazia, int linha);
    void andar();
    QString texto(Trecho t) const;
    QString identificadorDaConta(const Conta &c) const;
    void escolherCodificacao(qsizetype corpo);

    const QByteArray &B;
    const char *D;
    const qsizetype N;
    const QString &FArquivo;
    Linhas FLinhas;

    std::vector<Transacao> FTransacoes;
    std::vector<Conta> FContas;
    std::vector<Aberto> FPilha;
    // How many elements of each name are open, so that an end tag whose element is not open is
    // known without a look down the whole stack.
    std::array<int, size_t(Marca::Quantas)> FAbertasConhecidas{};
    std::unordered_map<std::string, int> FAbertasOutras;
    std::string FFolhaPendente; // a leaf whose optional end tag may come next
    int FEmTransacao = -1;      // depth of the open STMTTRN in the stack, or -1
    int FEmExtrato = -1;        // depth of the open STMTRS or CCSTMTRS in the stack, or -1
    int FEmConta = -1;          // depth of the open account aggregate in the stack, or -1
    bool FTemExtrato = false;   // a bank or card statement with its account or list was found
    Transacao FAtual;
    Conta FConta;
    // The names of the elements the file closes somewhere, gathered when first asked for.
    bool FTemFechados = false;
    std::unordered_set<std::string> FFechados;
    Codificacao FCodificacao = Codificacao::Ascii;
};

bool Leitura::fechadoNoArquivo(const std::string &nome) {
    if (!FTemFechados) {
        FTemFechados = true;
        const qsizetype corpo = acharSemCaixa(B, "<OFX>");
        for (qsizetype p = B.indexOf("</", corpo); p >= 0; p = B.indexOf("</", p + 2)) {
            qsizetype f = p + 2;
            while (f < N && caractereDeNome(D[f]))
                ++f;
            std::string n(D + p + 2, size_t(f - p - 2));
            for (char &c : n)
                c = maiuscula(c);
            FFechados.insert(std::move(n));
        }
    }
    return FFechados.count(nome) > 0;
}

void Leitura::fecharTransacao(qsizetype fim) {
    FAtual.inicio = FPilha.back().inicio;
    FAtual.fim = fim;
    if (!FAtual.valor.presente())
        falhar(FAtual.linha, QStringLiteral("a transação não tem valor (<TRNAMT>)."));
    if (!FAtual.data.presente())
        falhar(FAtual.linha, QStringLiteral("a transação não tem data (<DTPOSTED>)."));
    FAtual.conta = int(FContas.size()) - 1;
    FTransacoes.push_back(FAtual);
    FEmTransacao = -1;
}

void Leitura::fecharTopo(qsizetype fim) {
    const int topo = int(FPilha.size()) - 1;
    if (FEmTransacao == topo)
        fecharTransacao(fim);
    if (FEmExtrato == topo)
        FEmExtrato = -1;
    if (FEmConta == topo) {
        FContas.push_back(FConta);
        FEmConta = -1;
    }
    if (FPilha.back().marca == Marca::Outra)
        --FAbertasOutras[FPilha.back().nome];
    else
        --FAbertasConhecidas[size_t(FPilha.back().marca)];
    FPilha.pop_back();
}

void Leitura::folha(Marca m, Trecho conteudo, bool vazia, int linha) {
    const int topo = int(FPilha.size()) - 1;
    const Trecho valor = vazia ? Trecho{conteudo.inicio, conteudo.inicio} : conteudo;
    if (FEmTransacao >= 0) {
        if (m == Marca::TrnAmt) {
            qint64 ignorado = 0;
            if (!lerValor(vista(B, conteudo), ignorado))
                falhar(linha, QStringLiteral("o valor \"%1\" não é um número.")
                                  .arg(latin1(vista(B, conteudo).substr(0, 40))));
            FAtual.valor = conteudo;
        } else if (m == Marca::DtPosted) {
            if (!lerData(vista(B, conteudo)).isValid())
                falhar(linha, QStringLiteral("a data \"%1\" não é uma data.")
                                  .arg(latin1(vista(B, conteudo).substr(0, 40))));
            FAtual.data = conteudo;
        } else if (FEmTransacao == topo) {
            if (m == Marca::FitId)
                FAtual.fitid = valor;
            else if (m == Marca::Name || m == Marca::Payee)
                FAtual.nome = valor;
            else if (m == Marca::Memo)
                FAtual.memo = valor;
        }
    }
    if (FEmConta >= 0 && FEmConta == topo) {
        if (m == Marca::BankId)
            FConta.banco = valor;
        else if (m == Marca::BranchId)
            FConta.agencia = valor;
        else if (m == Marca::AcctId)
            FConta.numero = valor;
        else if (m == Marca::AcctKey)
            FConta.chave = valor;
        else if (m == Marca::BrokerId)
            FConta.corretora = valor;
    }
}

void Leitura::andar() {
    const qsizetype corpo = acharSemCaixa(B, "<OFX>");
    if (corpo < 0)
        falhar(0, QStringLiteral("o arquivo não é um extrato OFX (não tem a marca <OFX>)."));
    escolherCodificacao(corpo);

    std::string n;
    qsizetype abre = corpo;
    while (abre >= 0) {
        const qsizetype inicioDaMarca = abre;
        if (N - abre >= 4 && std::memcmp(D + abre, "<!--", 4) == 0) {
            const qsizetype fim = B.indexOf("-->", abre + 4);
            if (fim < 0)
                falhar(FLinhas.em(abre), QStringLiteral("um comentário (<!--) não termina."));
            abre = proximo('<', fim + 3);
            continue;
        }
        // The tag ends at the first ">", and no "<" may come before it.
        qsizetype fecha = abre + 1;
        while (fecha < N && D[fecha] != '>' && D[fecha] != '<')
            ++fecha;
        if (fecha >= N || D[fecha] == '<')
            falhar(FLinhas.em(abre),
                   QStringLiteral("uma marca começa com \"<\" e não termina com \">\"."));
        const qsizetype i = fecha + 1;
        const qsizetype proxima = proximo('<', i);
        const Trecho t = aparado(D, abre + 1, fecha);
        const std::string_view tag = vista(B, t);
        if (!tag.empty() && (tag[0] == '?' || tag[0] == '!')) {
            abre = proxima; // processing instructions and declarations
            continue;
        }
        const bool final = !tag.empty() && tag[0] == '/';
        const bool vazia = !final && !tag.empty() && tag.back() == '/';
        std::string_view nv = final ? aparada(tag.substr(1)) : tag;
        if (vazia)
            nv.remove_suffix(1);
        size_t fimNome = 0;
        while (fimNome < nv.size() && caractereDeNome(nv[fimNome]))
            ++fimNome;
        // Attributes may follow the name of a start tag, after a blank; nothing else may.
        const bool sobra = fimNome < nv.size();
        const bool atributos = sobra && !final && branco(nv[fimNome]);
        if (fimNome == 0 || (sobra && !atributos))
            falhar(FLinhas.em(abre),
                   QStringLiteral("a marca \"<%1>\" não é válida.").arg(latin1(tag.substr(0, 60))));
        n.assign(nv.data(), fimNome);
        for (char &c : n)
            c = maiuscula(c);
        const Marca m = marca(n);
        abre = proxima;

        if (final) {
            const bool aposFolha = !FFolhaPendente.empty();
            if (aposFolha && n == FFolhaPendente) {
                FFolhaPendente.clear();
                continue;
            }
            FFolhaPendente.clear();
            qsizetype aberto = -1;
            if (estaAberto(m, n))
                for (aberto = qsizetype(FPilha.size()) - 1; FPilha[size_t(aberto)].nome != n;)
                    --aberto;
            if (aberto >= 0) {
                // What is still open inside closes with it (a card statement whose
                // </BANKTRANLIST> is missing before </CCSTMTRS>).
                while (qsizetype(FPilha.size()) - 1 > aberto)
                    fecharTopo(inicioDaMarca);
                fecharTopo(i);
                continue;
            }
            if (aposFolha && !agregadoConhecido(m))
                continue;
            falhar(FLinhas.em(inicioDaMarca),
                   QStringLiteral("a marca </%1> fecha um elemento que não está aberto.")
                       .arg(QString::fromLatin1(n.data(), qsizetype(n.size()))));
        }

        FFolhaPendente.clear();
        const Trecho conteudo = aparado(D, i, proxima < 0 ? N : proxima);
        const bool temConteudo = conteudo.fim > conteudo.inicio;
        const int linha = FLinhas.em(inicioDaMarca);
        const bool agregado = agregadoConhecido(m);
        if (estrutural(m) && temConteudo && !vazia)
            falhar(linha, QStringLiteral("a marca <%1> é seguida de um texto (\"%2\") onde "
                                         "deveriam vir outras marcas.")
                              .arg(QString::fromLatin1(n.data(), qsizetype(n.size())),
                                   latin1(vista(B, conteudo).substr(0, 40))));
        if (vazia || temConteudo || (!agregado && !fechadoNoArquivo(n))) {
            if (!vazia)
                FFolhaPendente = n;
            folha(m, conteudo, vazia, linha);
            continue;
        }
        const int profundidade = int(FPilha.size());
        if (m == Marca::StmtRs || m == Marca::CcStmtRs)
            FEmExtrato = profundidade;
        // A statement is an account's or a transaction list's; a bare <CCSTMTRS> in other bytes
        // is none.
        if (FEmExtrato >= 0 &&
            (m == Marca::BankAcctFrom || m == Marca::CcAcctFrom || m == Marca::BankTranList))
            FTemExtrato = true;
        if (m == Marca::StmtTrn) {
            if (FEmTransacao >= 0)
                falhar(linha, QStringLiteral("uma transação (<STMTTRN>) começa dentro de "
                                             "outra, aberta na linha %1.")
                                  .arg(FAtual.linha));
            FEmTransacao = profundidade;
            FAtual = Transacao{};
            FAtual.linha = linha;
        }
        if (marcaDeConta(m) && FEmConta < 0) {
            FEmConta = profundidade;
            FConta = Conta{};
            FConta.tipo = m;
        }
        FPilha.push_back({n, m, linha, inicioDaMarca});
        if (m == Marca::Outra)
            ++FAbertasOutras[n];
        else
            ++FAbertasConhecidas[size_t(m)];
    }
    if (!FPilha.empty())
        falhar(FPilha.back().linha,
               QStringLiteral("a marca <%1> não foi fechada: o arquivo termina antes.")
                   .arg(QString::fromLatin1(FPilha.back().nome.data(),
                                            qsizetype(FPilha.back().nome.size()))));
    if (!FTemExtrato)
        falhar(0, QStringLiteral("o arquivo OFX não traz extrato de conta (<STMTRS>) nem "
                                 "de cartão (<CCSTMTRS>) com a sua conta ou as suas "
                                 "transações."));
}

// Banks write "CHARSET:1252" over text in UTF-8: text that is valid UTF-8 and holds multi-byte
// sequences is no windows-1252 text anyone writes, and is read as UTF-8 whatever the header
// says. Other 8-bit text follows the header.
void Leitura::escolherCodificacao(qsizetype corpo) {
    bool multibyte = false;
    if (!ehUtf8(std::string_view(D, size_t(N)), multibyte))
        FCodificacao = codificacaoDoCabecalho(std::string_view(D, size_t(corpo)));
    else
        FCodificacao = multibyte ? Codificacao::Utf8 : Codificacao::Ascii;
}

// The text of a leaf: in the file's character set, its entities read, line breaks and tabs
// inside it as one blank, and no blanks around it.
QString Leitura::texto(Trecho t) const {
    const std::string_view v = vista(B, t);
    QString r;
    switch (FCodificacao) {
    case Codificacao::Ascii:
    case Codificacao::Latin1:
        r = latin1(v);
        break;
    case Codificacao::Utf8:
        r = QString::fromUtf8(v.data(), qsizetype(v.size()));
        break;
    case Codificacao::Cp1252:
        r.resize(qsizetype(v.size()));
        for (size_t k = 0; k < v.size(); ++k) {
            const uchar c = uchar(v[k]);
            r[qsizetype(k)] = QChar(c >= 0x80 && c < 0xA0 ? kCp1252[c - 0x80] : char16_t(c));
        }
        break;
    }
    if (r.contains(u'&'))
        r = semEntidades(r);
    bool quebra = false;
    for (const QChar c : std::as_const(r))
        if (c == u'\r' || c == u'\n' || c == u'\t') {
            quebra = true;
            break;
        }
    if (quebra) {
        QString s;
        s.reserve(r.size());
        for (qsizetype k = 0; k < r.size(); ++k) {
            const QChar c = r[k];
            if (c == u'\r' || c == u'\n' || c == u'\t') {
                if (!s.endsWith(u' '))
                    s += u' ';
            } else {
                s += c;
            }
        }
        r = s;
    }
    return r.trimmed();
}

// The account as its transactions' identifiers name it: bank, branch and number for a bank
// account, number and key for a card, broker and number for an investment account, each
// separated by one blank (an empty part leaves its blanks).
QString Leitura::identificadorDaConta(const Conta &c) const {
    QString id;
    if (c.tipo == Marca::CcAcctFrom)
        id = texto(c.numero) + u' ' + texto(c.chave);
    else if (c.tipo == Marca::InvAcctFrom)
        id = texto(c.corretora) + u' ' + texto(c.numero);
    else
        id = texto(c.banco) + u' ' + texto(c.agencia) + u' ' + texto(c.numero);
    return ate(id, kMaiorConta).trimmed();
}

TExtrato Leitura::ler() {
    andar();
    int reconhecidas = 0;
    for (const Transacao &t : FTransacoes)
        reconhecidas += t.conta >= 0 ? 1 : 0;
    // A transaction before any account belongs to none.
    if (reconhecidas != int(FTransacoes.size()))
        falhar(0, QStringLiteral("o leitor de OFX reconheceu %1 das %2 transações do "
                                 "arquivo; alguma está fora do lugar.")
                      .arg(reconhecidas)
                      .arg(qsizetype(FTransacoes.size())));

    std::vector<QString> contas;
    contas.reserve(FContas.size());
    for (const Conta &c : FContas)
        contas.push_back(identificadorDaConta(c));

    TExtrato extrato;
    extrato.arquivo = FArquivo;
    extrato.lancamentos.reserve(qsizetype(FTransacoes.size()));
    for (const Transacao &t : FTransacoes) {
        TLancamento l;
        l.linha = t.linha;
        l.data = lerData(vista(B, t.data));
        lerValor(vista(B, t.valor), l.centavos, &l.valorExato);
        l.descricao = juntar(t.nome.presente() ? texto(t.nome) : QString(),
                             t.memo.presente() ? texto(t.memo) : QString());
        const QString fitid = t.fitid.presente() ? ate(texto(t.fitid), kMaiorFitid) : QString();
        if (!fitid.isEmpty())
            l.idBanco = QStringLiteral("ofx:") + contas[size_t(t.conta)] + u':' + fitid;
        else
            l.idBanco = QStringLiteral("sha256:") +
                        QString::fromLatin1(
                            QCryptographicHash::hash(QByteArrayView(D + t.inicio, t.fim - t.inicio),
                                                     QCryptographicHash::Sha256)
                                .toHex());
        extrato.lancamentos.append(std::move(l));
    }
    extrato.distinguirRepetidos();
    return extrato;
}

} // namespace

bool TLeitorOfx::pareceOfx(const QByteArray &conteudo) {
    QByteArray inicio = conteudo.left(4096);
    if (inicio.startsWith("\xEF\xBB\xBF"))
        inicio.remove(0, 3);
    return aparada(std::string_view(inicio.constData(), size_t(inicio.size())))
               .starts_with("OFXHEADER") ||
           acharSemCaixa(inicio, "<OFX>") >= 0 || acharSemCaixa(inicio, "<?OFX") >= 0;
}

TExtrato TLeitorOfx::lerArquivo(const QString &caminho) {
    const QString arquivo = QFileInfo(caminho).fileName();
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw ErroExtrato(
            arquivo, 0, QStringLiteral("o arquivo não pôde ser aberto (%1).").arg(f.errorString()));
    const QByteArray conteudo = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw ErroExtrato(arquivo, 0,
                          QStringLiteral("o arquivo não pôde ser lido (%1).").arg(f.errorString()));
    return ler(conteudo, arquivo);
}

TExtrato TLeitorOfx::ler(const QByteArray &conteudo, const QString &arquivo) {
    return Leitura(conteudo, arquivo).ler();
}
