#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// CSV as spreadsheets and banks write it: fields split by one separator character, records by
// "\r\n", "\n" or a lone "\r". A field may stand in double quotes (blanks before the opening
// quote are not part of it); inside, the separator and line breaks are text and "" is one quote.
// Text after the closing quote is kept as written and noted; blanks alone there are dropped. A
// separator at the very end of the text closes a last, empty field.
namespace csv {

struct Field {
    QString text; // unquoted fields as written, blanks included
    bool quoted = false;
};

struct Record {
    enum class Fault {
        None,
        TextAfterQuote, // a quoted field goes on after its closing quote
        UnclosedQuote,  // a quote opened and never closed: the record runs to the end of the text
    };

    int line = 0; // where the record starts, 1-based
    QList<Field> fields;
    QString text;              // the record as written, without its line break
    Fault fault = Fault::None; // the first one met
    int faultLine = 0;         // where the unclosed quote opened

    // Every field empty or blanks, quoted or not.
    bool blank() const;
    QStringList texts() const;
};

// Reads records one by one, so a caller that needs only the first few stops early. The text
// must outlive the tokenizer. After an unclosed quote there is no further record.
class Tokenizer {
public:
    Tokenizer(QStringView text, QChar separator) : FText(text), FSeparator(separator) {}

    // The next record; false at the end of the text.
    bool next(Record &record);

private:
    QStringView FText;
    QChar FSeparator;
    qsizetype FPos = 0;
    int FLine = 1;
};

} // namespace csv
