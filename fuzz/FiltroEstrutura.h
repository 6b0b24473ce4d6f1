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

// Reads the literal at i ('…' with doubled quotes); the position after it, or -1 if left open.
inline qsizetype lerLiteral(const QString &expr, qsizetype i, QString &valor) {
    const qsizetype n = expr.size();
    for (qsizetype j = i + 1; j < n; ++j) {
        if (expr.at(j) != u'\'') {
            valor += expr.at(j);
        } else if (j + 1 < n && expr.at(j + 1) == u'\'') {
            valor += u'\'';
            ++j;
        } else {
            return j + 1;
        }
    }
    return -1;
}

// A text with NULs, written as ('…' || char(0) || '…'): the position after it, or -1.
inline qsizetype lerLiteralComNul(const QString &expr, qsizetype i, QString &valor) {
    static const QString nul = QStringLiteral(" || char(0) || ");
    if (QStringView(expr).mid(i, 2) != u"('")
        return -1;
    qsizetype j = lerLiteral(expr, i + 1, valor);
    while (j >= 0 && QStringView(expr).mid(j, nul.size()) == nul) {
        valor += QChar(0);
        j += nul.size();
        if (j >= expr.size() || expr.at(j) != u'\'')
            return -1;
        j = lerLiteral(expr, j, valor);
    }
    return j >= 0 && j < expr.size() && expr.at(j) == u')' ? j + 1 : -1;
}

// The expression with every string literal emptied to '' and every number written as N;
// literals are returned in order. False when a literal is left open.
inline bool esqueleto(const QString &expr, QString &out, QList<Literal> &literais) {
    out.clear();
    literais.clear();
    qsizetype i = 0;
    const qsizetype n = expr.size();
    while (i < n) {
        const QChar c = expr.at(i);
        QString valor;
        qsizetype fim = -1;
        if (c == u'(' && (fim = lerLiteralComNul(expr, i, valor)) >= 0) {
            out += u"''";
            literais.append({valor});
            i = fim;
        } else if (c == u'\'') {
            fim = lerLiteral(expr, i, valor);
            if (fim < 0)
                return false;
            out += u"''";
            literais.append({valor});
            i = fim;
        } else if (c == u'"') {
            // Identifiers are the data set's own names, kept as written.
            fim = expr.indexOf(u'"', i + 1);
            while (fim >= 0 && fim + 1 < n && expr.at(fim + 1) == u'"')
                fim = expr.indexOf(u'"', fim + 2);
            if (fim < 0)
                return false;
            out += expr.mid(i, fim + 1 - i);
            i = fim + 1;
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

// SQLite reads a statement as UTF-8 and puts U+FFFD in place of a lone surrogate or of the
// noncharacters U+FFFE and U+FFFF; a search for such a text cannot find it. Nobody types them.
inline bool sqliteLeComoEscrito(const QString &texto) {
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t c = texto.at(i).unicode();
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(c) && i + 1 < texto.size() &&
            QChar::isLowSurrogate(texto.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(c))
            return false;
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
