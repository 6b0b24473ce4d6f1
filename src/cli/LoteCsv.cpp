#include "cli/LoteCsv.h"

#include "csv/Tokenizer.h"

#include <QStringDecoder>

#include <array>

using namespace Qt::StringLiterals;

namespace cli {

namespace {

struct Campo {
    QByteArray bytes;
    bool aspas = false;
};

struct Registro {
    int linha = 0;
    QList<Campo> campos;
    QString erro;
};

// Splits the bytes into records. Quotes, separators and line breaks are ASCII, so the text is
// split before it is decoded: each byte stands for one character (Latin-1) through the
// tokenizer, and each field's bytes are decoded as UTF-8 afterwards, so a field that is not
// UTF-8 is told from the others. An unclosed quote ends the reading with an error record.
QList<Registro> registros(const QByteArray &b, qsizetype i, char sep) {
    QList<Registro> saida;
    const QString bytes = QString::fromLatin1(b.constData() + i, b.size() - i);
    csv::Tokenizer leitor(bytes, QChar(char16_t(uchar(sep))));
    csv::Record lido;
    while (leitor.next(lido)) {
        Registro r;
        r.linha = lido.line;
        for (const csv::Field &f : lido.fields)
            r.campos << Campo{f.text.toLatin1(), f.quoted};
        if (lido.fault == csv::Record::Fault::UnclosedQuote)
            r.erro = u"Aspas abertas que não se fecham até o fim do arquivo."_s;
        else if (lido.fault == csv::Record::Fault::TextAfterQuote)
            r.erro = u"Há texto depois das aspas que fecham um campo."_s;
        saida << r;
    }
    return saida;
}

bool decodificar(const Campo &c, QString &texto) {
    // Only the file's own byte-order mark is dropped (before the split); one at the start of a
    // field is a character of the field, and it must read back the same when written out.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    texto = utf8.decode(c.bytes);
    if (utf8.hasError())
        return false;
    if (!c.aspas)
        texto = texto.trimmed();
    return true;
}

const QString kSemUtf8 = u"O texto não está em UTF-8; salve o arquivo como \"CSV UTF-8\"."_s;
constexpr std::array<const char16_t *, 5> kColunas = {u"chave", u"nome", u"cidade", u"valor",
                                                      u"id"};
constexpr int kObrigatorias = 3; // chave, nome, cidade

} // namespace

LeituraLote lerLoteCsv(const QByteArray &conteudo) {
    LeituraLote l;
    qsizetype inicio = 0;
    if (conteudo.startsWith("\xEF\xBB\xBF")) {
        l.bom = true;
        inicio = 3;
    }
    // The separator is the one the header (the first line that is not blank) uses more.
    QByteArray cabecalho;
    for (qsizetype de = inicio; de < conteudo.size() && cabecalho.trimmed().isEmpty();) {
        const qsizetype ate = conteudo.indexOf('\n', de);
        cabecalho = conteudo.mid(de, ate < 0 ? -1 : ate - de);
        de = ate < 0 ? conteudo.size() : ate + 1;
    }
    const char sep = cabecalho.count(';') > cabecalho.count(',') ? ';' : ',';
    l.separador = QChar(char16_t(sep));

    const QList<Registro> regs = registros(conteudo, inicio, sep);
    qsizetype k = 0;
    auto vazio = [](const Registro &r) {
        for (const Campo &c : r.campos) {
            if (c.aspas || !c.bytes.trimmed().isEmpty())
                return false;
        }
        return r.erro.isEmpty();
    };
    while (k < regs.size() && vazio(regs[k]))
        ++k;
    if (k == regs.size()) {
        l.erros << ErroLote{
            0, u"O arquivo está vazio: falta o cabeçalho chave,nome,cidade,valor,id."_s};
        return l;
    }

    // Header
    const Registro &cab = regs[k++];
    std::array<int, 5> indice;
    indice.fill(-1);
    for (int c = 0; c < cab.campos.size(); ++c) {
        QString nome;
        if (!decodificar(cab.campos[c], nome)) {
            l.erros << ErroLote{cab.linha, kSemUtf8};
            return l;
        }
        nome = nome.trimmed().toLower();
        qsizetype qual = -1;
        for (qsizetype q = 0; q < qsizetype(kColunas.size()); ++q) {
            if (nome == QStringView(kColunas[size_t(q)]))
                qual = q;
        }
        if (qual < 0) {
            l.erros << ErroLote{cab.linha,
                                u"Coluna desconhecida no cabeçalho: \"%1\". As "
                                u"colunas são chave, nome, cidade, valor e id."_s.arg(nome)};
            return l;
        }
        if (indice[size_t(qual)] >= 0) {
            l.erros << ErroLote{cab.linha,
                                u"A coluna \"%1\" aparece duas vezes no cabeçalho."_s.arg(nome)};
            return l;
        }
        indice[size_t(qual)] = c;
    }
    for (int q = 0; q < kObrigatorias; ++q) {
        if (indice[size_t(q)] < 0) {
            l.erros << ErroLote{cab.linha, u"Falta a coluna \"%1\" no cabeçalho (as colunas são "
                                           u"chave, nome, cidade, valor e id)."_s.arg(
                                               QString::fromUtf16(kColunas[size_t(q)]))};
            return l;
        }
    }
    l.cabecalhoValido = true;
    const qsizetype colunas = cab.campos.size();

    // Rows
    for (; k < regs.size(); ++k) {
        const Registro &r = regs[k];
        if (vazio(r))
            continue;
        if (!r.erro.isEmpty()) {
            l.erros << ErroLote{r.linha, r.erro};
            continue;
        }
        if (r.campos.size() != colunas) {
            l.erros << ErroLote{
                r.linha, u"A linha tem %1 campos, mas o cabeçalho tem %2."_s.arg(r.campos.size())
                             .arg(colunas)};
            continue;
        }
        std::array<QString, 5> valores;
        bool ok = true;
        for (size_t q = 0; q < valores.size() && ok; ++q) {
            if (indice[q] >= 0)
                ok = decodificar(r.campos[indice[q]], valores[q]);
        }
        if (!ok) {
            l.erros << ErroLote{r.linha, kSemUtf8};
            continue;
        }
        bool tudoVazio = true;
        for (const QString &v : valores)
            tudoVazio = tudoVazio && v.trimmed().isEmpty();
        if (tudoVazio)
            continue;
        l.linhas << LinhaLote{r.linha, valores[0], valores[1], valores[2], valores[3], valores[4]};
    }
    return l;
}

QString campoCsv(const QString &campo, QChar separador) {
    const bool aspas = campo.contains(separador) || campo.contains(u'"') || campo.contains(u'\n') ||
                       campo.contains(u'\r') ||
                       (!campo.isEmpty() && (campo.front().isSpace() || campo.back().isSpace()));
    if (!aspas)
        return campo;
    QString s = campo;
    s.replace(u'"', u"\"\""_s);
    return u'"' + s + u'"';
}

} // namespace cli
