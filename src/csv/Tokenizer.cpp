/*
 * Splits delimited text into records, one per call of next(), which resumes at FPos and carries
 * the line count in FLine. A field that opens with a quote, after optional blanks, has its doubled
 * quotes undone; any other is taken unchanged up to the next separator or line break. A faulty
 * record is still returned with true, so the caller has to look at its fault.
 */
#include "csv/Tokenizer.h"

#include <QStringList>

#include <algorithm>

namespace csv {

namespace {

bool blankChar(QChar c) {
    return c == u' ' || c == u'\t';
}

} // namespace

bool Record::blank() const {
    return std::all_of(fields.cbegin(), fields.cend(),
                       [](const Field &f) { return f.text.trimmed().isEmpty(); });
}

QStringList Record::texts() const {
    QStringList r;
    r.reserve(fields.size());
    for (const Field &f : fields)
        r << f.text;
    return r;
}

bool Tokenizer::next(Record &r) {
    const qsizetype n = FText.size();
    if (FPos >= n)
        return false;
    r = Record();
    r.line = FLine;
    const qsizetype start = FPos;
    auto fault = [&r](Record::Fault f, int line) {
        if (r.fault == Record::Fault::None) {
            r.fault = f;
            r.faultLine = line;
        }
    };
    auto endOfField = [this](qsizetype i) {
        const QChar c = FText[i];
        return c == FSeparator || c == u'\n' || c == u'\r';
    };
    qsizetype i = FPos;
    while (true) {
        Field field;
        qsizetype j = i;
        // Blanks are skipped only to look for a quote: an unquoted field is cut from i and keeps
        // them. A tab that is the separator ends the field instead.
        while (j < n && blankChar(FText[j]) && FText[j] != FSeparator)
            ++j;
        if (j < n && FText[j] == u'"') {
            field.quoted = true;
            const int quoteLine = FLine;
            i = j + 1;
            bool closed = false;
            while (i < n) {
                const QChar c = FText[i];
                if (c == u'"') {
                    if (i + 1 < n && FText[i + 1] == u'"') {
                        field.text += u'"';
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                // The CR of a CR LF pair is not counted, because its LF is on the next turn; a
                // lone CR counts by itself.
                if (c == u'\n' || (c == u'\r' && (i + 1 >= n || FText[i + 1] != u'\n')))
                    ++FLine;
                field.text += c;
                ++i;
            }
            // The open quote has taken in all the remaining text, so this record is the last, and
            // its fault carries the line of that quote.
            if (!closed) {
                r.fields << field;
                fault(Record::Fault::UnclosedQuote, quoteLine);
                r.text = FText.mid(start).toString();
                FPos = n;
                return true;
            }
            const qsizetype rest = i;
            while (i < n && !endOfField(i))
                ++i;
            const QStringView after = FText.mid(rest, i - rest);
            if (!after.trimmed().isEmpty()) {
                // The stray text is kept: "ab"x gives abx with a fault, while blanks alone after
                // the quote are dropped without one.
                field.text += after;
                fault(Record::Fault::TextAfterQuote, FLine);
            }
        } else {
            const qsizetype from = i;
            while (i < n && !endOfField(i))
                ++i;
            field.text = FText.mid(from, i - from).toString();
        }
        r.fields << field;
        if (i >= n) {
            r.text = FText.mid(start, i - start).toString();
            FPos = n;
            return true;
        }
        if (FText[i] == FSeparator) {
            ++i;
            // A separator at the very end still closes a last, empty field.
            if (i >= n) {
                r.fields << Field();
                r.text = FText.mid(start, i - start).toString();
                FPos = n;
                return true;
            }
            continue;
        }
        r.text = FText.mid(start, i - start).toString();
        // CR LF is one break: in a CR LF b, i goes from 1 to 3 and FLine rises by one.
        i += (FText[i] == u'\r' && i + 1 < n && FText[i + 1] == u'\n') ? 2 : 1;
        ++FLine;
        FPos = i;
        return true;
    }
}

} // namespace csv
