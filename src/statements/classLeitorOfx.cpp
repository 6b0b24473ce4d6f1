#include "statements/classLeitorOfx.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <libofx/libofx.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The largest amount taken, in cents: far beyond any statement, well inside qint64.
constexpr qint64 kMaiorValor = 999'999'999'999'99LL;

// -------------------------------------------------------------------------------------------
// The structure walk

// What the walk keeps of each <STMTTRN>: where it starts and the three values that are read
// exactly here rather than trusted to libofx's floating point and time zones.
struct TransacaoBruta {
    int linha = 0;
    QByteArray texto; // the whole element, for an identifier when the bank gave none
    QByteArray valor; // TRNAMT
    QByteArray data;  // DTPOSTED
};

bool caractereDeNome(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

bool branco(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

QByteArray aparado(const QByteArray &b) {
    qsizetype i = 0, f = b.size();
    while (i < f && branco(b[i]))
        ++i;
    while (f > i && branco(b[f - 1]))
        --f;
    return b.mid(i, f - i);
}

// Tag names as messages show them: ASCII only (the walk refused anything else).
QString nome(const QByteArray &b) {
    return QString::fromLatin1(b);
}

// Finds `agulha` in `b` from `de`, ignoring ASCII case.
qsizetype acharSemCaixa(const QByteArray &b, const QByteArray &agulha, qsizetype de = 0) {
    const qsizetype n = agulha.size();
    for (qsizetype i = de; i + n <= b.size(); ++i)
        if (qstrnicmp(b.constData() + i, agulha.constData(), n) == 0)
            return i;
    return -1;
}

// Line numbers of positions visited in increasing order: LF, CR LF and a lone CR each end a line.
class Linhas {
public:
    explicit Linhas(const QByteArray &b) : FB(b) {}
    int em(qsizetype p) {
        for (; FPos < p && FPos < FB.size(); ++FPos) {
            const char c = FB[FPos];
            if (c == '\n' || (c == '\r' && (FPos + 1 >= FB.size() || FB[FPos + 1] != '\n')))
                ++FLinha;
        }
        return FLinha;
    }

private:
    const QByteArray &FB;
    qsizetype FPos = 0;
    int FLinha = 1;
};

// A whole decimal number of at most 13 integer digits, one point or comma and no thousands
// separator, as OFX writes amounts. Sets `centavos`; investment and money-market statements
// write more than two decimals, and then `exato` gets the amount as written ("-0.12345", a
// point for the decimals), `centavos` the amount rounded to the cent. Otherwise `exato` is
// left empty: the amount is whole cents.
bool lerValor(const QByteArray &texto, qint64 &centavos, QString *exato = nullptr) {
    QByteArray t = aparado(texto);
    bool negativo = false;
    if (!t.isEmpty() && (t[0] == '-' || t[0] == '+')) {
        negativo = t[0] == '-';
        t.remove(0, 1);
    }
    qsizetype sep = -1;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '.' || c == ',') {
            if (sep >= 0)
                return false;
            sep = i;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    const QByteArray inteiro = sep >= 0 ? t.left(sep) : t;
    QByteArray decimais = sep >= 0 ? t.mid(sep + 1) : QByteArray();
    if ((inteiro.isEmpty() && decimais.isEmpty()) || inteiro.size() > 13)
        return false;
    while (decimais.size() > 2 && decimais.endsWith('0'))
        decimais.chop(1);
    // Past the cent, the digits only round it; no statement writes more than a few of them.
    if (decimais.size() > 18)
        return false;
    const QByteArray alemDoCentavo = decimais.size() > 2 ? decimais.mid(2) : QByteArray();
    decimais.truncate(2);
    while (decimais.size() < 2)
        decimais.append('0');
    qint64 v = 0;
    for (const char c : inteiro + decimais)
        v = v * 10 + (c - '0');
    if (!alemDoCentavo.isEmpty() && alemDoCentavo[0] >= '5')
        ++v;
    if (v > kMaiorValor)
        return false;
    centavos = negativo ? -v : v;
    if (exato) {
        exato->clear();
        if (!alemDoCentavo.isEmpty()) {
            QByteArray i = inteiro;
            while (i.size() > 1 && i.startsWith('0'))
                i.remove(0, 1);
            *exato = QString::fromLatin1((negativo ? "-" : "") + (i.isEmpty() ? "0" : i) + '.' +
                                         decimais + alemDoCentavo);
        }
    }
    return true;
}

// The day of an OFX date-time (YYYYMMDD, then anything): the day the bank wrote, whatever the
// time zone that follows.
QDate lerData(const QByteArray &texto) {
    const QByteArray t = aparado(texto);
    if (t.size() < 8)
        return {};
    for (int i = 0; i < 8; ++i)
        if (t[i] < '0' || t[i] > '9')
            return {};
    return QDate(t.left(4).toInt(), t.mid(4, 2).toInt(), t.mid(6, 2).toInt());
}

// The aggregates that make the statement's frame: text after one of them is no statement.
// Text after any other aggregate (<PAYEE>Pagto conta telefone) is read as a leaf of that name,
// as banks write it and libofx reads it.
bool estrutural(const QByteArray &n) {
    static const QSet<QByteArray> nomes{
        "OFX",          "SIGNONMSGSRSV1", "BANKMSGSRSV1",       "STMTTRNRS",   "STMTRS",
        "BANKTRANLIST", "STMTTRN",        "CREDITCARDMSGSRSV1", "CCSTMTTRNRS", "CCSTMTRS"};
    return nomes.contains(n);
}

// The aggregates of a bank or card statement. A file may never close one of them (a cut-off
// download); knowing them, the walk still finds it open rather than taking it for a leaf.
bool agregadoConhecido(const QByteArray &n) {
    static const QSet<QByteArray> nomes{"OFX",          "SIGNONMSGSRSV1",
                                        "SONRS",        "STATUS",
                                        "FI",           "BANKMSGSRSV1",
                                        "STMTTRNRS",    "STMTRS",
                                        "BANKACCTFROM", "BANKTRANLIST",
                                        "STMTTRN",      "LEDGERBAL",
                                        "AVAILBAL",     "CREDITCARDMSGSRSV1",
                                        "CCSTMTTRNRS",  "CCSTMTRS",
                                        "CCACCTFROM",   "PAYEE",
                                        "BANKACCTTO",   "CCACCTTO"};
    return nomes.contains(n);
}

struct Aberto {
    QByteArray nome;
    int linha;
    qsizetype inicio;
};

// Walks the tags from <OFX> on and refuses what no OFX reader can make sense of, with the
// line: a tag never ended, an aggregate closed that is not open, an aggregate left open at the
// end of the file, an amount or date that is not one. SGML leaves leaf elements unclosed; an
// element counts as a leaf when text follows its start tag, or when the file never closes an
// element of that name and it is none of the statement's aggregates. As SGML readers do, the
// end tag of an aggregate closes what is still open inside it, and the end tag of a leaf that
// is not open, right after a leaf's text (<DTUSER>20250714</DTPOSTED>), is passed over.
//
// `payees` gets the extent of each <PAYEE> tag (start or end) that is used as a leaf: a payee's
// name written where the aggregate should be, which is what <NAME> says.
std::vector<TransacaoBruta> examinar(const QByteArray &b, const QString &arquivo,
                                     QList<std::pair<qsizetype, qsizetype>> &payees) {
    const qsizetype corpo = acharSemCaixa(b, QByteArrayLiteral("<OFX>"));
    if (corpo < 0)
        throw ErroExtrato(
            arquivo, 0, QStringLiteral("o arquivo não é um extrato OFX (não tem a marca <OFX>)."));

    QSet<QByteArray> fechados;
    for (qsizetype p = b.indexOf("</", corpo); p >= 0; p = b.indexOf("</", p + 2)) {
        qsizetype f = p + 2;
        while (f < b.size() && caractereDeNome(b[f]))
            ++f;
        fechados.insert(b.mid(p + 2, f - p - 2).toUpper());
    }

    Linhas linhas(b);
    std::vector<TransacaoBruta> transacoes;
    QList<Aberto> pilha;
    QByteArray folhaPendente; // a leaf whose optional end tag may come next
    int emTransacao = -1;     // depth of the open STMTTRN in `pilha`, or -1
    bool temExtrato = false;  // a bank or card statement with its account or list was found
    int emExtrato = -1;       // depth of the open STMTRS or CCSTMTRS in `pilha`, or -1
    TransacaoBruta atual;

    // Takes the transaction open at the top of `pilha`, whose element ends at `fim`.
    auto fecharTransacao = [&](qsizetype fim) {
        atual.texto = b.mid(pilha.last().inicio, fim - pilha.last().inicio);
        if (atual.valor.isNull())
            throw ErroExtrato(arquivo, atual.linha,
                              QStringLiteral("a transação não tem valor (<TRNAMT>)."));
        if (atual.data.isNull())
            throw ErroExtrato(arquivo, atual.linha,
                              QStringLiteral("a transação não tem data (<DTPOSTED>)."));
        transacoes.push_back(atual);
        emTransacao = -1;
    };
    auto fecharTopo = [&](qsizetype fim) {
        if (emTransacao == pilha.size() - 1)
            fecharTransacao(fim);
        if (emExtrato == pilha.size() - 1)
            emExtrato = -1;
        pilha.removeLast();
    };

    qsizetype i = corpo;
    while (true) {
        const qsizetype abre = b.indexOf('<', i);
        if (abre < 0)
            break;
        if (b.mid(abre, 4) == "<!--") {
            const qsizetype fim = b.indexOf("-->", abre + 4);
            if (fim < 0)
                throw ErroExtrato(arquivo, linhas.em(abre),
                                  QStringLiteral("um comentário (<!--) não termina."));
            i = fim + 3;
            continue;
        }
        const qsizetype fecha = b.indexOf('>', abre + 1);
        const qsizetype outra = b.indexOf('<', abre + 1);
        if (fecha < 0 || (outra >= 0 && outra < fecha))
            throw ErroExtrato(
                arquivo, linhas.em(abre),
                QStringLiteral("uma marca começa com \"<\" e não termina com \">\"."));
        i = fecha + 1;
        const QByteArray marca = aparado(b.mid(abre + 1, fecha - abre - 1));
        if (marca.startsWith('?') || marca.startsWith('!'))
            continue; // processing instructions and declarations
        const bool final = marca.startsWith('/');
        bool vazia = !final && marca.endsWith('/');
        QByteArray n = final ? aparado(marca.mid(1)) : marca;
        if (vazia)
            n.chop(1);
        qsizetype fimNome = 0;
        while (fimNome < n.size() && caractereDeNome(n[fimNome]))
            ++fimNome;
        // Attributes may follow the name of a start tag, after a blank; nothing else may.
        const bool sobra = fimNome < n.size();
        const bool atributos = sobra && !final && branco(n[fimNome]);
        n = n.left(fimNome).toUpper();
        if (n.isEmpty() || (sobra && !atributos))
            throw ErroExtrato(arquivo, linhas.em(abre),
                              QStringLiteral("a marca \"<%1>\" não é válida.")
                                  .arg(QString::fromLatin1(marca.left(60))));

        if (final) {
            const bool aposFolha = !folhaPendente.isEmpty();
            if (aposFolha && n == folhaPendente) {
                if (n == "PAYEE")
                    payees.append({abre, i});
                folhaPendente.clear();
                continue;
            }
            folhaPendente.clear();
            qsizetype aberto = pilha.size() - 1;
            while (aberto >= 0 && pilha[aberto].nome != n)
                --aberto;
            if (aberto >= 0) {
                // What is still open inside closes with it (a card statement whose
                // </BANKTRANLIST> is missing before </CCSTMTRS>).
                while (pilha.size() - 1 > aberto)
                    fecharTopo(abre);
                fecharTopo(i);
                continue;
            }
            if (aposFolha && !agregadoConhecido(n))
                continue;
            throw ErroExtrato(arquivo, linhas.em(abre),
                              QStringLiteral("a marca </%1> fecha um elemento que não está aberto.")
                                  .arg(nome(n)));
        }

        folhaPendente.clear();
        const qsizetype proxima = b.indexOf('<', i);
        const QByteArray conteudo = aparado(b.mid(i, (proxima < 0 ? b.size() : proxima) - i));
        const int linha = linhas.em(abre);
        const bool agregado = agregadoConhecido(n);
        if (estrutural(n) && !conteudo.isEmpty() && !vazia)
            throw ErroExtrato(arquivo, linha,
                              QStringLiteral("a marca <%1> é seguida de um texto (\"%2\") onde "
                                             "deveriam vir outras marcas.")
                                  .arg(nome(n), QString::fromLatin1(conteudo.left(40))));
        if (vazia || !conteudo.isEmpty() || (!fechados.contains(n) && !agregado)) {
            folhaPendente = vazia ? QByteArray() : n;
            if (n == "PAYEE" && !vazia)
                payees.append({abre, i});
            if (emTransacao >= 0) {
                if (n == "TRNAMT") {
                    qint64 ignorado = 0;
                    if (!lerValor(conteudo, ignorado))
                        throw ErroExtrato(arquivo, linha,
                                          QStringLiteral("o valor \"%1\" não é um número.")
                                              .arg(QString::fromLatin1(conteudo.left(40))));
                    atual.valor = conteudo;
                } else if (n == "DTPOSTED") {
                    if (!lerData(conteudo).isValid())
                        throw ErroExtrato(arquivo, linha,
                                          QStringLiteral("a data \"%1\" não é uma data.")
                                              .arg(QString::fromLatin1(conteudo.left(40))));
                    atual.data = conteudo;
                }
            }
            continue;
        }
        if (n == "STMTRS" || n == "CCSTMTRS")
            emExtrato = int(pilha.size());
        // A statement is an account's or a transaction list's; a bare <CCSTMTRS> in other bytes
        // is none.
        if (emExtrato >= 0 && (n == "BANKACCTFROM" || n == "CCACCTFROM" || n == "BANKTRANLIST"))
            temExtrato = true;
        if (n == "STMTTRN") {
            if (emTransacao >= 0)
                throw ErroExtrato(arquivo, linha,
                                  QStringLiteral("uma transação (<STMTTRN>) começa dentro de "
                                                 "outra, aberta na linha %1.")
                                      .arg(atual.linha));
            emTransacao = int(pilha.size());
            atual = TransacaoBruta{};
            atual.linha = linha;
        }
        pilha.append({n, linha, abre});
    }
    if (!pilha.isEmpty())
        throw ErroExtrato(arquivo, pilha.last().linha,
                          QStringLiteral("a marca <%1> não foi fechada: o arquivo termina antes.")
                              .arg(nome(pilha.last().nome)));
    if (!temExtrato)
        throw ErroExtrato(arquivo, 0,
                          QStringLiteral("o arquivo OFX não traz extrato de conta (<STMTRS>) nem "
                                         "de cartão (<CCSTMTRS>) com a sua conta ou as suas "
                                         "transações."));
    return transacoes;
}

// -------------------------------------------------------------------------------------------
// libofx

struct TransacaoLibofx {
    QString fitid;
    QString conta;
    QString nome;
    QString memo;
    double valor = 0;
    bool temValor = false;
};

// What the callback gathers. libofx calls back from inside its own C++ code, which must
// never see an exception of ours: the callback catches everything and only notes it.
struct Coleta {
    std::vector<TransacaoLibofx> transacoes;
    bool falhou = false;
};

template <std::size_t N> QString texto(const char (&campo)[N], int valido) {
    if (!valido)
        return {};
    return QString::fromUtf8(campo, qsizetype(strnlen(campo, N))).trimmed();
}

int aoLerTransacao(const struct OfxTransactionData d, void *dados) noexcept {
    auto *coleta = static_cast<Coleta *>(dados);
    try {
        TransacaoLibofx t;
        t.fitid = texto(d.fi_id, d.fi_id_valid);
        t.conta = texto(d.account_id, d.account_id_valid);
        t.nome = texto(d.name, d.name_valid);
        t.memo = texto(d.memo, d.memo_valid);
        t.temValor = d.amount_valid && std::isfinite(d.amount);
        t.valor = t.temValor ? d.amount : 0;
        coleta->transacoes.push_back(std::move(t));
    } catch (...) {
        coleta->falhou = true;
    }
    return 0;
}

// libofx writes what it thinks of a file to the standard error stream; the user hears of a
// broken file from us, with its line, so every kind of message is turned off.
void silenciarLibofx() {
    ofx_PARSER_msg = 0;
    ofx_DEBUG_msg = 0;
    ofx_DEBUG1_msg = 0;
    ofx_DEBUG2_msg = 0;
    ofx_DEBUG3_msg = 0;
    ofx_DEBUG4_msg = 0;
    ofx_DEBUG5_msg = 0;
    ofx_STATUS_msg = 0;
    ofx_INFO_msg = 0;
    ofx_WARNING_msg = 0;
    ofx_ERROR_msg = 0;
    ofx_show_position = 0;
}

// Runs libofx on a private copy of the content: libofx takes only a file name in the local
// 8-bit encoding, and a copy under a plain temporary name reads the same on every system.
Coleta lerComLibofx(const QByteArray &conteudo, const QString &arquivo) {
    QTemporaryFile copia(QDir::tempPath() + QStringLiteral("/talvo-extrato-XXXXXX.ofx"));
    if (!copia.open() || copia.write(conteudo) != conteudo.size() || !copia.flush())
        throw ErroExtrato(arquivo, 0,
                          QStringLiteral("não foi possível preparar a leitura (pasta temporária "
                                         "sem espaço ou sem permissão)."));
    copia.close();

    silenciarLibofx();
    Coleta coleta;
    std::unique_ptr<void, int (*)(LibofxContextPtr)> contexto(libofx_get_new_context(),
                                                              libofx_free_context);
    if (!contexto)
        throw ErroExtrato(arquivo, 0, QStringLiteral("o leitor de OFX não pôde ser iniciado."));
    // libofx validates against the OFX DTDs it finds where it was installed; a program
    // deployed with its libraries (Windows) carries them in libofx/dtd beside the executable.
    if (QCoreApplication::instance()) {
        const QString dtd = QCoreApplication::applicationDirPath() + QStringLiteral("/libofx/dtd/");
        if (QFileInfo::exists(dtd + QStringLiteral("ofx160.dtd")))
            libofx_set_dtd_dir(contexto.get(),
                               QFile::encodeName(QDir::toNativeSeparators(dtd)).constData());
    }
    ofx_set_transaction_cb(contexto.get(), aoLerTransacao, &coleta);
#ifdef Q_OS_WIN
    // libofx's Windows build writes its working copy under one fixed name in the temporary
    // folder, so two reads at once (the program and talvo-cli, say) overwrite each other's
    // and read the wrong statement. It takes the folder from TMPDIR first: each read gets a
    // folder of its own, with a short name (libofx keeps the path in 256 bytes). Statements
    // are read on the main thread only, so the variable is not raced.
    QTemporaryDir pastaLibofx(QDir::tempPath() + QStringLiteral("/tofx-XXXXXX"));
    const bool tinhaTmpdir = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray tmpdirAntes = qgetenv("TMPDIR");
    if (pastaLibofx.isValid())
        qputenv("TMPDIR", QFile::encodeName(QDir::toNativeSeparators(pastaLibofx.path())));
    const auto restaurarTmpdir = qScopeGuard([&] {
        if (tinhaTmpdir)
            qputenv("TMPDIR", tmpdirAntes);
        else
            qunsetenv("TMPDIR");
    });
#endif
    int rc = -1;
    try {
        rc = libofx_proc_file(contexto.get(), QFile::encodeName(copia.fileName()).constData(), OFX);
    } catch (...) {
        rc = -1;
    }
    // A positive result counts what the validation against the OFX DTD disliked (a missing
    // <TRNTYPE>, no sign-on block): banks write such files and libofx still reads them. What
    // it read is checked against the walk transaction by transaction afterwards.
    if (rc < 0 || coleta.falhou)
        throw ErroExtrato(arquivo, 0,
                          QStringLiteral("o conteúdo não segue o formato OFX (o leitor de OFX "
                                         "recusou o arquivo)."));
    return coleta;
}

// Banks write "CHARSET:1252" over text in UTF-8, and libofx, converting as the header says,
// garbles every accent ("CRÃ‰DITO"). Bytes that are valid UTF-8 and hold multi-byte sequences
// are no windows-1252 text anyone writes: the header handed to libofx then says UTF-8.
QByteArray comoUtf8(const QByteArray &conteudo) {
    bool multibyte = false;
    for (const char c : conteudo)
        if (uchar(c) >= 0x80) {
            multibyte = true;
            break;
        }
    if (!multibyte)
        return conteudo;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString texto = utf8(conteudo);
    if (texto.isEmpty() || utf8.hasError())
        return conteudo;
    const qsizetype corpo = acharSemCaixa(conteudo, QByteArrayLiteral("<OFX>"));
    if (corpo < 0)
        return conteudo;
    QString cabecalho = QString::fromLatin1(conteudo.left(corpo));
    static const QRegularExpression encoding(QStringLiteral("ENCODING:[^\\r\\n]*"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression charset(QStringLiteral("CHARSET:[^\\r\\n]*"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression xml(
        QStringLiteral("(<\\?xml[^>]*encoding\\s*=\\s*)(\"[^\"]*\"|'[^']*')"),
        QRegularExpression::CaseInsensitiveOption);
    cabecalho.replace(encoding, QStringLiteral("ENCODING:UTF-8"));
    cabecalho.replace(charset, QStringLiteral("CHARSET:NONE"));
    cabecalho.replace(xml, QStringLiteral("\\1\"UTF-8\""));
    return cabecalho.toLatin1() + conteudo.mid(corpo);
}

QString juntar(const QString &nome, const QString &memo) {
    if (nome.isEmpty())
        return memo;
    if (memo.isEmpty() || memo.compare(nome, Qt::CaseInsensitive) == 0)
        return nome;
    return nome + QStringLiteral(" - ") + memo;
}

} // namespace

bool TLeitorOfx::pareceOfx(const QByteArray &conteudo) {
    QByteArray inicio = conteudo.left(4096);
    if (inicio.startsWith("\xEF\xBB\xBF"))
        inicio.remove(0, 3);
    return aparado(inicio).startsWith("OFXHEADER") || acharSemCaixa(inicio, "<OFX>") >= 0 ||
           acharSemCaixa(inicio, "<?OFX") >= 0;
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
    QList<std::pair<qsizetype, qsizetype>> payees;
    const std::vector<TransacaoBruta> brutas = examinar(conteudo, arquivo, payees);
    // libofx drops a <PAYEE> written as a leaf, and the memo after it: the name it holds is
    // handed over as the <NAME> it stands for.
    QByteArray paraLibofx = conteudo;
    for (auto p = payees.crbegin(); p != payees.crend(); ++p)
        paraLibofx.replace(p->first, p->second - p->first,
                           paraLibofx.mid(p->first, p->second - p->first).contains('/') ? "</NAME>"
                                                                                        : "<NAME>");
    const Coleta coleta = lerComLibofx(comoUtf8(paraLibofx), arquivo);
    if (coleta.transacoes.size() != brutas.size())
        throw ErroExtrato(arquivo, 0,
                          QStringLiteral("o leitor de OFX reconheceu %1 das %2 transações do "
                                         "arquivo; alguma está fora do lugar.")
                              .arg(coleta.transacoes.size())
                              .arg(brutas.size()));

    TExtrato extrato;
    extrato.arquivo = arquivo;
    for (std::size_t k = 0; k < brutas.size(); ++k) {
        const TransacaoBruta &bruta = brutas[k];
        const TransacaoLibofx &t = coleta.transacoes[k];
        TLancamento l;
        l.linha = bruta.linha;
        l.data = lerData(bruta.data);
        lerValor(bruta.valor, l.centavos, &l.valorExato);
        // The two readings of one transaction must agree, or the walk and libofx are not
        // talking about the same transactions.
        if (!t.temValor || std::fabs(t.valor * 100.0 - double(l.centavos)) > 1.0)
            throw ErroExtrato(arquivo, bruta.linha,
                              QStringLiteral("o valor da transação não pôde ser lido."));
        l.descricao = juntar(t.nome, t.memo);
        if (!t.fitid.isEmpty())
            l.idBanco = QStringLiteral("ofx:") + t.conta + u':' + t.fitid;
        else
            l.idBanco =
                QStringLiteral("sha256:") +
                QString::fromLatin1(
                    QCryptographicHash::hash(bruta.texto, QCryptographicHash::Sha256).toHex());
        extrato.lancamentos.append(l);
    }
    extrato.distinguirRepetidos();
    return extrato;
}
