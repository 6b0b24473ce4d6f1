/*
 * Turns values into SQL text and back with functions that keep no state. The quoting functions
 * build literals and identifiers, and likeCondition() escapes wildcards before handing its pattern
 * to quoteLiteral(). The date functions convert between QDateTime and stored or typed text, and
 * semAcentos() strips accents for searches.
 */
#include "db/SqlText.h"

#include <QLocale>

namespace db {

QString quoteLiteral(const QString &text) {
    QString out = text;
    // Quotes are doubled before NULs are spliced in, because the splice adds quotes that must stay
    // single. The text a, NUL, b becomes ('a' || char(0) || 'b').
    out.replace(u'\'', QStringLiteral("''"));
    if (!out.contains(QChar(0)))
        return u'\'' + out + u'\'';
    // SQLite reads a statement's text only up to the first U+0000, so a NUL cannot stand inside
    // a literal: it is spliced in with char(0), and the parentheses keep the pieces one operand.
    out.replace(QChar(0), QStringLiteral("' || char(0) || '"));
    return QStringLiteral("('") + out + QStringLiteral("')");
}

QString quoteIdentifier(const QString &name) {
    QString out = name;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

QString likeCondition(const QString &expr, const QString &text, LikeMatch match) {
    const bool needsEscape = text.contains(u'%') || text.contains(u'_') || text.contains(u'\\');
    QString body = text;
    if (needsEscape) {
        // Backslashes go first; otherwise those added before % and _ would be doubled too. The
        // text 50% with Contains gives the pattern %50\%%.
        body.replace(u'\\', QStringLiteral("\\\\"));
        body.replace(u'%', QStringLiteral("\\%"));
        body.replace(u'_', QStringLiteral("\\_"));
    }
    QString pattern;
    switch (match) {
    case LikeMatch::Contains:
        pattern = u'%' + body + u'%';
        break;
    case LikeMatch::StartsWith:
        pattern = body + u'%';
        break;
    case LikeMatch::Exact:
        pattern = body;
        break;
    }
    QString condition = expr + QStringLiteral(" LIKE ") + quoteLiteral(pattern);
    if (needsEscape)
        condition += QStringLiteral(" ESCAPE '\\'");
    return condition;
}

// Milliseconds and the time zone are not written. An invalid date-time gives a null string.
QString toStorageDateTime(const QDateTime &dt) {
    if (!dt.isValid())
        return QString();
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime fromStorageDateTime(const QString &text) {
    const QString t = text.trimmed();
    // Tries the storage form, then ISO 8601 with a T or milliseconds, then a bare date taken as
    // the start of its day.
    QDateTime dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

QDateTime fromUserDateTime(const QString &text) {
    const QLocale l;
    const QString t = text.trimmed();
    const QString date = l.dateFormat(QLocale::ShortFormat);
    // The whole text must fit one format. Where the short date is dd/MM/yyyy, "07/05/2024 14:30"
    // fits the second.
    for (const QString &fmt :
         {date + QStringLiteral(" HH:mm:ss"), date + QStringLiteral(" HH:mm"), date,
          l.dateTimeFormat(QLocale::ShortFormat), l.dateTimeFormat(QLocale::LongFormat)}) {
        const QDateTime dt = l.toDateTime(t, fmt);
        if (dt.isValid())
            return dt;
    }
    const QDate d = l.toDate(t, date);
    return d.isValid() ? d.startOfDay() : QDateTime();
}

QString semAcentos(const QString &texto) {
    // Only marks that decomposition separates go; "ç" becomes "c", "ß" and "ø" stay.
    const QString decomposto = texto.normalized(QString::NormalizationForm_D);
    QString r;
    r.reserve(decomposto.size());
    for (QChar c : decomposto) {
        if (c.category() != QChar::Mark_NonSpacing)
            r.append(c);
    }
    // Recomposes what decomposition split without marks, such as Hangul syllables.
    return r.normalized(QString::NormalizationForm_C);
}

} // namespace db
