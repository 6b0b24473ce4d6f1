#pragma once

// Checks shared by the fuzz targets of filter builders: whatever the user's search text, the
// expression keeps the structure the builder chose for its fields, the text stays inside
// literals, and SQLite (through the data sets' filter engine) reads it as written.

#include "FuzzInput.h"

#include "db/Field.h"
#include "db/FilterEngine.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace fuzz {

struct Literal {
    QString text; // the value, quotes undoubled
};

// The expression with every string literal emptied to '' and every number written as N;
// literals are returned in order. False when a literal is left open.
inline bool esqueleto(const QString &expr, QString &out, QList<Literal> &literais) {
    out.clear();
    literais.clear();
    qsizetype i = 0;
    const qsizetype n = expr.size();
    while (i < n) {
        const QChar c = expr.at(i);
        if (c == u'\'' || c == u'"') {
            QString valor;
            qsizetype j = i + 1;
            bool fechado = false;
            while (j < n) {
                if (expr.at(j) == c) {
                    if (j + 1 < n && expr.at(j + 1) == c) {
                        valor += c;
                        j += 2;
                        continue;
                    }
                    fechado = true;
                    break;
                }
                valor += expr.at(j++);
            }
            if (!fechado)
                return false;
            if (c == u'\'') {
                out += u"''";
                literais.append({valor});
            } else {
                out += expr.mid(i, j + 1 - i); // identifiers are the data set's own names
            }
            i = j + 1;
        } else if (c.isDigit() || (c == u'-' && i + 1 < n && expr.at(i + 1).isDigit())) {
            qsizetype j = i + 1;
            while (j < n && (expr.at(j).isLetterOrNumber() || expr.at(j) == u'.' ||
                             ((expr.at(j) == u'+' || expr.at(j) == u'-') &&
                              (expr.at(j - 1) == u'e' || expr.at(j - 1) == u'E'))))
                ++j;
            out += u'N';
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return true;
}

// The literal text a LIKE pattern matches, given the escape character (none when 0); false when
// the pattern holds a wildcard that is not escaped, between its leading and trailing ones.
inline bool padraoLiteral(const QString &padrao, QChar escape, bool curingaNoInicio,
                          bool curingaNoFim, QString &texto) {
    texto.clear();
    qsizetype i = 0;
    qsizetype fim = padrao.size();
    if (curingaNoInicio) {
        if (!padrao.startsWith(u'%'))
            return false;
        i = 1;
    }
    if (curingaNoFim) {
        if (fim <= i || padrao.at(fim - 1) != u'%')
            return false;
        // An escaped final % belongs to the text.
        qsizetype barras = 0;
        for (qsizetype k = fim - 2; k >= i && escape != QChar() && padrao.at(k) == escape; --k)
            ++barras;
        if (barras % 2 == 1)
            return false;
        --fim;
    }
    for (; i < fim; ++i) {
        const QChar c = padrao.at(i);
        if (escape != QChar() && c == escape) {
            if (++i >= fim)
                return false;
            texto += padrao.at(i);
        } else if (c == u'%' || c == u'_') {
            return false;
        } else {
            texto += c;
        }
    }
    return true;
}

// Compiles the expression over the fields and evaluates it on rows; mask as FilterEngine gives.
inline std::vector<char> avaliar(const QString &expr, const QList<db::FieldDef> &campos,
                                 const db::FilterEngine::Rows &linhas, bool caseInsensitive) {
    db::FilterEngine engine;
    engine.compile(expr, campos, caseInsensitive);
    std::vector<char> mask;
    engine.evaluate(linhas, mask);
    return mask;
}

} // namespace fuzz
