#include "statements/classLeitorCsv.h"

#include "csv/Tokenizer.h"
#include "platform/AppData.h"
#include "platform/Arquivos.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kMaiorValor = 999'999'999'999'99LL;
// Lines looked at to find the separator and the header.
constexpr int kLinhasExaminadas = 50;
const QString kArquivoColunas = QStringLiteral("extrato_colunas.json");

// One record of the file: its fields, the line it starts on and its text as written.
struct Registro {
    QStringList campos;
    int linha = 0;
    QString texto;

    bool vazio() const {
        return std::all_of(campos.cbegin(), campos.cend(),
                           [](const QString &c) { return c.trimmed().isEmpty(); });
    }
};

// Splits the text into records; text after a closing quote is kept as written. Blank lines are
// dropped. Stops after `limite` records (0: no limit). Throws ErroExtrato for a quote never
// closed.
QList<Registro> registros(const QString &texto, QChar sep, const QString &arquivo, int limite = 0) {
    QList<Registro> saida;
    csv::Tokenizer leitor(texto, sep);
    csv::Record r;
    while ((limite == 0 || saida.size() < limite) && leitor.next(r)) {
        if (r.fault == csv::Record::Fault::UnclosedQuote)
            throw ErroExtrato(arquivo, r.faultLine,
                              QStringLiteral("as aspas abertas nesta linha não são fechadas."));
        if (!r.blank())
            saida << Registro{r.texts(), r.line, r.text};
    }
    return saida;
}

struct Escolha {
    QChar sep;
    int colunas = 0;    // the count most lines have
    int frequencia = 0; // how many lines have it
};

Escolha avaliar(const QString &texto, QChar sep, const QString &arquivo) {
    QHash<int, int> contagem;
    for (const Registro &r : registros(texto, sep, arquivo, kLinhasExaminadas))
        if (r.campos.size() >= 2)
            ++contagem[int(r.campos.size())];
    Escolha e{sep, 0, 0};
    for (auto it = contagem.cbegin(); it != contagem.cend(); ++it)
        if (it.value() > e.frequencia || (it.value() == e.frequencia && it.key() > e.colunas)) {
            e.colunas = it.key();
            e.frequencia = it.value();
        }
    return e;
}

bool digito(QChar c) {
    return c >= u'0' && c <= u'9';
}

// "1.234" with the given thousands separator, or plain digits; at most 13 digits.
bool parteInteira(const QString &t, QChar milhar, QString &digitos) {
    digitos.clear();
    if (t.isEmpty())
        return true;
    const QStringList grupos = t.split(milhar);
    for (int g = 0; g < grupos.size(); ++g) {
        const QString &s = grupos[g];
        if (s.isEmpty() || !std::all_of(s.cbegin(), s.cend(), digito))
            return false;
        if (grupos.size() > 1 && (g == 0 ? s.size() > 3 : s.size() != 3))
            return false;
        digitos += s;
    }
    return digitos.size() <= 13;
}

// The amount columns' values decide the decimal separator: the one that stands before the
// last one or two digits in more of them. With nothing to tell, a comma, unless the comma
// separates the fields.
QChar acharDecimal(const QList<Registro> &linhas, const TColunasCsv &c, QChar sep) {
    int virgula = 0, ponto = 0;
    for (const Registro &r : linhas)
        for (const int col : {c.valor, c.credito, c.debito}) {
            if (col < 0 || col >= r.campos.size())
                continue;
            QString v = r.campos[col].trimmed();
            while (!v.isEmpty() && !digito(v.back()))
                v.chop(1);
            const qsizetype p = std::max(v.lastIndexOf(u','), v.lastIndexOf(u'.'));
            if (p < 0 || v.size() - p - 1 > 2)
                continue;
            (v[p] == u',' ? virgula : ponto)++;
        }
    if (virgula != ponto)
        return virgula > ponto ? u',' : u'.';
    return sep == u',' ? u'.' : u',';
}

// A bank export opened and saved again by a spreadsheet may come back with each line one
// quoted field holding the real line ("Data;Descrição;Valor" in quotes, its own quotes
// doubled): then the text is the lines inside. A file with any line otherwise is left alone.
QString desembrulhar(const QString &texto) {
    static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
    const QStringList linhas = texto.split(quebra);
    QStringList saida;
    bool tabela = false;
    for (const QString &linha : linhas) {
        const QString t = linha.trimmed();
        if (t.isEmpty()) {
            saida << QString();
            continue;
        }
        if (t.size() < 2 || !t.startsWith(u'"') || !t.endsWith(u'"'))
            return texto;
        QString real;
        for (qsizetype i = 1; i + 1 < t.size(); ++i) {
            if (t[i] == u'"') {
                if (i + 2 >= t.size() || t[i + 1] != u'"')
                    return texto; // a quote that ends a field: a table of its own
                ++i;
            }
            real += t[i];
        }
        tabela = tabela || real.contains(u';') || real.contains(u'\t') || real.contains(u',');
        saida << real;
    }
    return tabela ? saida.join(u'\n') : texto;
}

// A line that tells the balance ("Saldo Anterior", "S A L D O", "Saldo do dia 14/07"): any of
// its fields, in letters alone, is one of the names banks give to balances.
bool linhaDeSaldo(const QStringList &campos) {
    static const QStringList nomes{u"saldo"_s,           u"saldoanterior"_s,  u"saldododia"_s,
                                   u"saldofinal"_s,      u"saldoinicial"_s,   u"saldoatual"_s,
                                   u"saldodisponivel"_s, u"saldototal"_s,     u"saldoem"_s,
                                   u"saldodoperiodo"_s,  u"saldobloqueado"_s, u"saldoparcial"_s};
    for (const QString &campo : campos) {
        if (!campo.contains(u's', Qt::CaseInsensitive))
            continue;
        QString letras;
        for (const QChar c : TLayoutCsv::normalizar(campo))
            if (c.isLetter())
                letras += c;
        if (nomes.contains(letras))
            return true;
    }
    return false;
}

bool nomeDeData(const QString &n) {
    return n.startsWith(u"data") || n.startsWith(u"date") || n == u"dia";
}

bool nomeDeValor(const QString &n) {
    for (const char16_t *termo :
         {u"valor", u"amount", u"value", u"credito", u"debito", u"entrada", u"saida", u"quantia"})
        if (n.contains(QStringView(termo)))
            return true;
    return false;
}

// A header line: one of its fields names a date and another an amount.
bool nomeiaDataEValor(const QStringList &campos) {
    int data = -1, valor = -1;
    for (int i = 0; i < campos.size(); ++i) {
        const QString n = TLayoutCsv::normalizar(campos[i]);
        if (data < 0 && nomeDeData(n))
            data = i;
        else if (valor < 0 && nomeDeValor(n))
            valor = i;
    }
    return data >= 0 && valor >= 0;
}

bool temData(const QStringList &campos) {
    return std::any_of(campos.cbegin(), campos.cend(),
                       [](const QString &c) { return TLeitorCsv::lerData(c).isValid(); });
}

QString hashDaLinha(const QString &texto) {
    return QStringLiteral("sha256:") +
           QString::fromLatin1(
               QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

// -------------------------------------------------------------------------------------------

QString TLayoutCsv::normalizar(const QString &nome) {
    const QString decomposto = nome.normalized(QString::NormalizationForm_D);
    QString s;
    s.reserve(decomposto.size());
    for (const QChar c : decomposto)
        if (c.category() != QChar::Mark_NonSpacing)
            s += c;
    return s.toLower().simplified();
}

bool TColunasCsv::valida(int colunas) const {
    if (data < 0 || descricao < 0 || (valor < 0 && credito < 0) || (valor >= 0 && credito >= 0) ||
        (valor >= 0 && debito >= 0))
        return false;
    QList<int> usadas;
    for (const int c : {data, valor, credito, debito, descricao, idBanco}) {
        if (c < -1 || c >= colunas)
            return false;
        if (c >= 0) {
            if (usadas.contains(c))
                return false;
            usadas << c;
        }
    }
    return true;
}

QString TLeitorCsv::decodificar(const QByteArray &conteudo) {
    QString texto;
    if (const auto marca = QStringConverter::encodingForData(conteudo)) {
        QStringDecoder d(*marca);
        texto = d(conteudo);
    } else {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        texto = utf8(conteudo);
        if (utf8.hasError()) {
            // Not UTF-8: the Windows code page that spreadsheet programs write in Brazil.
            QStringDecoder w1252("windows-1252");
            if (w1252.isValid())
                texto = w1252(conteudo);
            else
                texto = QStringDecoder(QStringConverter::Latin1)(conteudo);
        }
    }
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    return desembrulhar(texto);
}

TLayoutCsv TLeitorCsv::examinar(const QString &texto, const QString &arquivo) {
    Escolha melhor;
    for (const QChar sep : {QChar(u';'), QChar(u'\t'), QChar(u',')}) {
        const Escolha e = avaliar(texto, sep, arquivo);
        if (e.frequencia > melhor.frequencia ||
            (e.frequencia == melhor.frequencia && e.colunas > melhor.colunas))
            melhor = e;
    }
    if (melhor.frequencia == 0)
        throw ErroExtrato(arquivo, 0,
                          QStringLiteral("não há uma tabela com colunas separadas por \";\", "
                                         "\",\" ou tabulação."));
    TLayoutCsv layout;
    layout.separador = melhor.sep;
    const QList<Registro> primeiras = registros(texto, melhor.sep, arquivo, kLinhasExaminadas);
    // The header is the line that names a date and an amount and that a line with a date
    // follows: a title block above it ("Período;01/01/2021;02/01/2021;") may be as wide as the
    // table. Failing that, the first line about as wide as the table: the lines above it
    // (account, period, balance) are narrower, and a header may lack the empty last column
    // that the data lines end with.
    const Registro *cabecalho = nullptr;
    for (qsizetype i = 0; i + 1 < primeiras.size() && !cabecalho; ++i)
        if (primeiras[i].campos.size() >= 2 && nomeiaDataEValor(primeiras[i].campos) &&
            temData(primeiras[i + 1].campos))
            cabecalho = &primeiras[i];
    for (qsizetype i = 0; i < primeiras.size() && !cabecalho; ++i)
        if (primeiras[i].campos.size() >= std::max(2, melhor.colunas - 1))
            cabecalho = &primeiras[i];
    if (cabecalho) {
        layout.linhaCabecalho = cabecalho->linha;
        for (const QString &c : cabecalho->campos)
            layout.colunas << c.trimmed();
    }
    while (layout.colunas.size() > 2 && layout.colunas.last().isEmpty())
        layout.colunas.removeLast();
    QStringList nomes;
    for (const QString &c : layout.colunas)
        nomes << TLayoutCsv::normalizar(c);
    layout.chave = nomes.join(u'|');
    return layout;
}

QList<QStringList> TLeitorCsv::amostra(const QString &texto, const TLayoutCsv &layout,
                                       int quantas) {
    QList<QStringList> saida;
    QList<Registro> lidos;
    try {
        lidos = registros(texto, layout.separador, QString(), kLinhasExaminadas + quantas);
    } catch (const ErroExtrato &) {
        return saida; // the reading proper reports the broken line
    }
    for (const Registro &r : lidos)
        if (r.linha > layout.linhaCabecalho && r.campos.size() >= 2) {
            saida << r.campos;
            if (saida.size() >= quantas)
                break;
        }
    return saida;
}

TColunasCsv TLeitorCsv::sugerir(const TLayoutCsv &layout) {
    TColunasCsv c;
    auto primeira = [&](auto &&aceita) {
        for (int i = 0; i < layout.colunas.size(); ++i) {
            const QString n = TLayoutCsv::normalizar(layout.colunas[i]);
            if (aceita(n) && i != c.data && i != c.valor && i != c.credito && i != c.debito &&
                i != c.descricao && i != c.idBanco)
                return i;
        }
        return -1;
    };
    c.data = primeira([](const QString &n) { return n.startsWith(u"data") || n == u"date"; });
    c.credito =
        primeira([](const QString &n) { return n.contains(u"credito") || n.contains(u"entrada"); });
    if (c.credito >= 0)
        c.debito = primeira(
            [](const QString &n) { return n.contains(u"debito") || n.contains(u"saida"); });
    else {
        // A card bill has an amount in dollars beside the one in reais; the reais are the
        // ones an invoice is paid in.
        auto valor = [](const QString &n) {
            return (n.contains(u"valor") || n.contains(u"amount") || n.contains(u"value")) &&
                   !n.contains(u"saldo");
        };
        auto dolar = [](const QString &n) {
            return n.contains(u"us$") || n.contains(u"u$") || n.contains(u"usd") ||
                   n.contains(u"dolar");
        };
        c.valor = primeira([&](const QString &n) {
            return valor(n) && (n.contains(u"r$") || n.contains(u"reais") || n.contains(u"brl"));
        });
        if (c.valor < 0)
            c.valor = primeira([&](const QString &n) { return valor(n) && !dolar(n); });
        if (c.valor < 0)
            c.valor = primeira(valor);
    }
    // Where a bank has both, the description says more than the history ("Pix recebido").
    for (const QString &termo : {u"descricao"_s, u"description"_s, u"memo"_s, u"historico"_s,
                                 u"detalhe"_s, u"lancamento"_s}) {
        c.descricao = primeira([&termo](const QString &n) {
            return termo == u"lancamento" ? n == termo : n.contains(termo);
        });
        if (c.descricao >= 0)
            break;
    }
    c.idBanco = primeira([](const QString &n) {
        return n == u"id" || n.contains(u"identificador") || n.contains(u"documento") ||
               n == u"fitid";
    });
    return c;
}

bool TLeitorCsv::lerValor(const QString &texto, QChar decimal, qint64 &centavos) {
    QString t = texto.trimmed();
    bool negativo = false;
    auto tirarPrefixo = [&t](const QString &p) {
        if (!t.startsWith(p, Qt::CaseInsensitive))
            return false;
        t = t.mid(p.size()).trimmed();
        return true;
    };
    auto tirarSufixo = [&t](const QString &s) {
        if (!t.endsWith(s, Qt::CaseInsensitive))
            return false;
        t.chop(s.size());
        t = t.trimmed();
        return true;
    };
    if (t.startsWith(u'(') && t.endsWith(u')')) {
        negativo = true;
        t = t.mid(1, t.size() - 2).trimmed();
    }
    if (tirarSufixo(QStringLiteral("D")) || tirarSufixo(QStringLiteral("-")))
        negativo = !negativo;
    else
        tirarSufixo(QStringLiteral("C"));
    if (tirarPrefixo(QStringLiteral("-")))
        negativo = !negativo;
    else
        tirarPrefixo(QStringLiteral("+"));
    if (tirarPrefixo(QStringLiteral("R$")) && tirarPrefixo(QStringLiteral("-")))
        negativo = !negativo;
    if (t.isEmpty())
        return false;

    const QChar milhar = decimal == u',' ? u'.' : u',';
    const qsizetype p = t.indexOf(decimal);
    if (p >= 0 && t.indexOf(decimal, p + 1) >= 0)
        return false;
    QString inteiro;
    if (!parteInteira(p >= 0 ? t.left(p) : t, milhar, inteiro))
        return false;
    QString decimais = p >= 0 ? t.mid(p + 1) : QString();
    if (!std::all_of(decimais.cbegin(), decimais.cend(), digito) ||
        (inteiro.isEmpty() && decimais.isEmpty()))
        return false;
    while (decimais.size() > 2 && decimais.endsWith(u'0'))
        decimais.chop(1);
    if (decimais.size() > 2)
        return false;
    decimais = decimais.leftJustified(2, u'0');
    qint64 v = 0;
    for (const QChar c : inteiro + decimais)
        v = v * 10 + (c.unicode() - u'0');
    if (v > kMaiorValor)
        return false;
    centavos = negativo ? -v : v;
    return true;
}

QDate TLeitorCsv::lerData(const QString &texto) {
    // The day alone: a time after it (with a blank or a "T") is left aside.
    QString t = texto.trimmed();
    const qsizetype corte = t.indexOf(QRegularExpression(QStringLiteral("[ T]")));
    if (corte > 0)
        t = t.left(corte);
    for (const QString &formato :
         {QStringLiteral("dd/MM/yyyy"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("d/M/yyyy"),
          QStringLiteral("dd-MM-yyyy"), QStringLiteral("dd.MM.yyyy")}) {
        const QDate d = QDate::fromString(t, formato);
        // A year of two digits is not taken for one of the first century.
        if (d.isValid() && d.year() >= 1900 && d.year() <= 2200)
            return d;
    }
    return {};
}

TExtrato TLeitorCsv::ler(const QString &texto, const TLayoutCsv &layout, const TColunasCsv &colunas,
                         const QString &arquivo) {
    if (!colunas.valida(int(layout.colunas.size())))
        throw ErroExtrato(arquivo, layout.linhaCabecalho,
                          QStringLiteral("as colunas escolhidas não servem para este arquivo."));
    QList<Registro> linhas;
    for (Registro &r : registros(texto, layout.separador, arquivo))
        if (r.linha > layout.linhaCabecalho && r.campos.size() >= 2)
            linhas << std::move(r);
    const QChar decimal = acharDecimal(linhas, colunas, layout.separador);
    const int ultima = std::max({colunas.data, colunas.valor, colunas.credito, colunas.debito,
                                 colunas.descricao, colunas.idBanco});

    TExtrato extrato;
    extrato.arquivo = arquivo;
    for (const Registro &r : linhas) {
        if (r.campos.size() <= ultima)
            throw ErroExtrato(arquivo, r.linha,
                              QStringLiteral("a linha tem %1 colunas; o cabeçalho tem %2.")
                                  .arg(r.campos.size())
                                  .arg(layout.colunas.size()));
        auto campo = [&r](int c) { return c >= 0 ? r.campos[c].trimmed() : QString(); };
        const QString textoData = campo(colunas.data);
        if (textoData.isEmpty())
            continue; // balances and totals carry no date
        if (linhaDeSaldo(r.campos)) {
            // Not a transaction: a balance equal to an invoice would be offered as its payment.
            ++extrato.saldosIgnorados;
            continue;
        }
        const QDate data = lerData(textoData);
        if (!data.isValid())
            throw ErroExtrato(arquivo, r.linha,
                              QStringLiteral("\"%1\" não é uma data (use dd/mm/aaaa ou "
                                             "aaaa-mm-dd).")
                                  .arg(textoData.left(40)));

        auto valorDe = [&](int c, qint64 &v) {
            const QString t = campo(c);
            if (t.isEmpty())
                return false;
            if (!lerValor(t, decimal, v))
                throw ErroExtrato(arquivo, r.linha,
                                  QStringLiteral("\"%1\" não é um valor.").arg(t.left(40)));
            return v != 0;
        };
        qint64 centavos = 0;
        ++extrato.linhasComData;
        if (colunas.valor >= 0) {
            if (!valorDe(colunas.valor, centavos))
                continue;
        } else {
            qint64 credito = 0, debito = 0;
            const bool temCredito = valorDe(colunas.credito, credito);
            const bool temDebito = valorDe(colunas.debito, debito);
            if (temCredito && temDebito)
                throw ErroExtrato(arquivo, r.linha,
                                  QStringLiteral("a linha tem crédito e débito ao mesmo tempo."));
            if (temCredito)
                centavos = credito < 0 ? -credito : credito;
            else if (temDebito)
                centavos = debito < 0 ? debito : -debito;
            else
                continue;
        }

        TLancamento l;
        l.data = data;
        l.centavos = centavos;
        l.descricao = campo(colunas.descricao);
        l.linha = r.linha;
        const QString id = campo(colunas.idBanco);
        l.idBanco = id.isEmpty() ? hashDaLinha(r.texto) : QStringLiteral("csv:") + id;
        extrato.lancamentos << l;
    }
    extrato.distinguirRepetidos();
    return extrato;
}

// -------------------------------------------------------------------------------------------

QString TColunasSalvas::caminho() {
    return platform::appData().path + kArquivoColunas;
}

namespace {

const char *const kCampos[] = {"data", "valor", "credito", "debito", "descricao", "id_banco"};

int *campoDe(TColunasCsv &c, int i) {
    int *const campos[] = {&c.data, &c.valor, &c.credito, &c.debito, &c.descricao, &c.idBanco};
    return campos[i];
}

// The saved choices; a file that is missing or unreadable counts as empty, so the user is
// asked again and the next save writes a sound file.
nlohmann::ordered_json lerSalvas() {
    QFile f(TColunasSalvas::caminho());
    if (!f.open(QIODevice::ReadOnly))
        return nlohmann::ordered_json::object();
    const QByteArray b = f.readAll();
    auto j = nlohmann::ordered_json::parse(b.constBegin(), b.constEnd(), nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return nlohmann::ordered_json::object();
    return j;
}

} // namespace

std::optional<TColunasCsv> TColunasSalvas::buscar(const TLayoutCsv &layout) {
    const nlohmann::ordered_json salvas = lerSalvas();
    const std::string chave = layout.chave.toStdString();
    const auto it = salvas.find(chave);
    if (it == salvas.end() || !it->is_object())
        return std::nullopt;
    TColunasCsv c;
    for (int i = 0; i < 6; ++i) {
        const auto campo = it->find(kCampos[i]);
        if (campo != it->end()) {
            if (!campo->is_number_integer())
                return std::nullopt;
            const auto v = campo->get<long long>();
            if (v < -1 || v > 10000)
                return std::nullopt;
            *campoDe(c, i) = int(v);
        }
    }
    if (!c.valida(int(layout.colunas.size())))
        return std::nullopt;
    return c;
}

void TColunasSalvas::salvar(const TLayoutCsv &layout, const TColunasCsv &colunas) {
    nlohmann::ordered_json salvas = lerSalvas();
    nlohmann::ordered_json escolha = nlohmann::ordered_json::object();
    TColunasCsv c = colunas;
    for (int i = 0; i < 6; ++i)
        escolha[kCampos[i]] = *campoDe(c, i);
    salvas[layout.chave.toStdString()] = escolha;
    QSaveFile f(caminho());
    const std::string texto = salvas.dump(2, ' ', true) + '\n';
    // Unbuffered: QSaveFile::commit() misses a write that fails while it flushes its buffer (a
    // full disk) and would put a short file in place; unbuffered, every failed write is seen.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        f.write(texto.data(), qint64(texto.size())) < 0 || !f.commit())
        throw std::runtime_error(
            QStringLiteral("Não foi possível guardar as colunas do extrato em \"%1\": %2")
                .arg(caminho(), platform::motivoDaFalhaAoGravar(caminho(), f.errorString()))
                .toStdString());
}
