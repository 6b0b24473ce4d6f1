#pragma once

#include <QString>

namespace db {

enum class FieldKind {
    Text,     // string / memo
    Integer,  // integer of any width
    AutoInc,  // integer key the database assigns
    Float,    // floating point
    Currency, // floating point shown as money
    DateTime, // stored as ISO-8601 text "YYYY-MM-DD HH:MM:SS"
    Boolean,  // stored as 0/1
    Blob,     // bytes
};

struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::Text;
    int size = 0; // largest length for text fields, 0 when not declared

    bool isText() const { return kind == FieldKind::Text; }
    bool isNumeric() const {
        return kind == FieldKind::Integer || kind == FieldKind::Float ||
               kind == FieldKind::Currency;
    }
};

} // namespace db
