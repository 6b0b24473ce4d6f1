// The grids' filter builder (TDBGridUtils::expressaoFiltro / FiltrarDados, db::likeCondition):
// any search text must leave the expression's structure intact.
//
// Input: the search text as UTF-16LE.

#include "FiltroEstrutura.h"
#include "FuzzInput.h"

#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/SqlText.h"
#include "gridutils/classDBGridUtils.h"

#include <QCoreApplication>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

db::Connection *conexao = nullptr;
db::DataSet *dados = nullptr;

// A grid's data set with a field of every kind, one of them with quotes in its name.
void abrirDados() {
    conexao = new db::Connection;
    conexao->setDatabase(u":memory:"_s);
    conexao->open();
    conexao->exec(u"CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, nome TEXT, "
                  "\"e-mail\" TEXT, \"obs \"\"x\"\"\" TEXT, valor REAL, quantidade INTEGER, "
                  "vencimento TEXT, ativo INTEGER);"
                  "INSERT INTO t VALUES (1, 'Ana', 'ana@x.com', '100%', 10.5, 3, "
                  "'2024-03-01 00:00:00', 1);"
                  "INSERT INTO t VALUES (2, 'Ávila', NULL, 'it''s', -2, 0, NULL, 0);"_s);
    dados = new db::DataSet(conexao);
    dados->setSql(u"SELECT * FROM t"_s);
    dados->addField(u"id"_s, db::FieldKind::AutoInc);
    dados->addField(u"nome"_s, db::FieldKind::Text);
    dados->addField(u"e-mail"_s, db::FieldKind::Text);
    dados->addField(u"obs \"x\""_s, db::FieldKind::Text);
    dados->addField(u"valor"_s, db::FieldKind::Currency);
    dados->addField(u"quantidade"_s, db::FieldKind::Integer);
    dados->addField(u"vencimento"_s, db::FieldKind::DateTime);
    dados->addField(u"ativo"_s, db::FieldKind::Boolean);
    dados->open();
}

// The conditions the builder may write for a field, with literals emptied and numbers as N.
QString condicaoTexto(const db::FieldDef &f) {
    return u"lower("_s + db::quoteIdentifier(f.name) + u") LIKE ''"_s;
}
QString condicaoIgual(const db::FieldDef &f, const QString &valor) {
    return db::quoteIdentifier(f.name) + u" = "_s + valor;
}

void verificarEstrutura(const QString &expr, const QString &filtro) {
    QString esq;
    QList<fuzz::Literal> literais;
    fuzz::require(fuzz::esqueleto(expr, esq, literais), "a literal is left open", expr);

    // Walk the conditions against the fields: text fields always take part, numeric and date
    // fields all together or not at all.
    const QStringList conds = esq.split(u" OR "_s);
    qsizetype k = 0;
    qsizetype lit = 0;
    int numericos = 0, numericosPresentes = 0, datas = 0, datasPresentes = 0;
    for (const db::FieldDef &f : dados->fields()) {
        if (f.isText()) {
            fuzz::require(k < conds.size(), "a text field is missing", expr);
            const QString &c = conds[k++];
            QChar escape;
            if (c == condicaoTexto(f) + u" ESCAPE ''"_s) {
                fuzz::require(literais[lit + 1].text == u"\\"_s, "escape is not a backslash", expr);
                escape = u'\\';
            } else {
                fuzz::require(c == condicaoTexto(f), "text condition changed shape", expr);
            }
            QString texto;
            fuzz::require(fuzz::padraoLiteral(literais[lit].text, escape, true, true, texto),
                          "pattern has a wildcard of the user's", expr);
            fuzz::require(texto == filtro.toLower(), "pattern does not hold the search text", expr);
            lit += escape.isNull() ? 1 : 2;
        } else if (f.isNumeric()) {
            ++numericos;
            if (k < conds.size() && conds[k] == condicaoIgual(f, u"N"_s)) {
                ++k;
                ++numericosPresentes;
            }
        } else if (f.isDateTime()) {
            ++datas;
            if (k < conds.size() && conds[k] == condicaoIgual(f, u"''"_s)) {
                ++k;
                ++datasPresentes;
                fuzz::require(db::fromStorageDateTime(literais[lit].text).isValid(),
                              "date literal is no date", expr);
                ++lit;
            }
        }
    }
    fuzz::require(k == conds.size() && lit == literais.size(), "extra conditions", expr);
    fuzz::require(numericosPresentes == 0 || numericosPresentes == numericos,
                  "numeric fields taken in part", expr);
    fuzz::require(datasPresentes == 0 || datasPresentes == datas, "date fields taken in part",
                  expr);
}

// SQLite must read the expression as written: a row holding the text matches, a row of empty
// texts and nulls only when the text is empty.
void verificarAvaliacao(const QString &expr, const QString &filtro) {
    const QList<db::FieldDef> campos = dados->fields();
    db::FilterEngine::Rows linhas(2);
    for (const db::FieldDef &f : campos) {
        linhas[0].push_back(f.name == u"nome"_s ? QVariant(u"x"_s + filtro + u"x"_s) : QVariant());
        linhas[1].push_back(f.isText() ? QVariant(QString()) : QVariant());
    }
    for (const bool ci : {false, true}) {
        std::vector<char> mask;
        try {
            mask = fuzz::avaliar(expr, campos, linhas, ci);
        } catch (const db::Error &e) {
            fuzz::fail("SQLite does not read the expression", expr + u"\n"_s + e.detalhe());
        }
        fuzz::require(mask[0] == 1 || !fuzz::sqliteLeComoEscrito(filtro),
                      "the row holding the text does not match", expr);
        fuzz::require(mask[1] == (filtro.toLower().isEmpty() ? 1 : 0),
                      "a row without the text matches", expr);
    }
}

void verificarLike(const QString &texto) {
    using M = db::LikeMatch;
    for (const M modo : {M::Contains, M::StartsWith, M::Exact}) {
        const QString c = db::likeCondition(u"x"_s, texto, modo);
        QString esq;
        QList<fuzz::Literal> literais;
        fuzz::require(fuzz::esqueleto(c, esq, literais), "a literal is left open", c);
        const bool comEscape = esq == u"x LIKE '' ESCAPE ''"_s;
        fuzz::require(comEscape || esq == u"x LIKE ''"_s, "LIKE condition changed shape", c);
        QString lido;
        fuzz::require(fuzz::padraoLiteral(literais[0].text, comEscape ? QChar(u'\\') : QChar(),
                                          modo == M::Contains, modo != M::Exact, lido) &&
                          lido == texto,
                      "LIKE pattern does not match the text literally", c);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    // Never destroyed: the targets run until the process ends, and so must the application.
    new QCoreApplication(*argc, *argv);
    // Numbers and dates in the search are read in the user's format.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    abrirDados();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const QString filtro = fuzz::utf16(data, size);
    verificarLike(filtro);
    const QString expr = TDBGridUtils::expressaoFiltro(*dados, filtro);
    verificarEstrutura(expr, filtro);
    verificarAvaliacao(expr, filtro);

    // The real path, on the grid's own data set: never an error, never more rows.
    try {
        TDBGridUtils::FiltrarDados(dados, filtro);
    } catch (const db::Error &e) {
        fuzz::fail("FiltrarDados refused a search text", filtro + u"\n"_s + e.message());
    }
    fuzz::require(dados->recordCount() <= 2, "filter added rows");
    TDBGridUtils::FiltrarDados(dados, QString());
    fuzz::require(dados->recordCount() == 2, "clearing the filter lost rows");
    return 0;
}
