#pragma once

// Shared helpers of the fuzz targets: how raw input bytes become the texts the program sees.

#include "FuzzCheck.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace fuzz {

// The bytes as UTF-16 code units, little-endian, with nothing checked or repaired: lone
// surrogates, NUL and noncharacters all come through. An odd last byte is dropped.
inline QString utf16(const std::uint8_t *data, std::size_t size) {
    QString s(qsizetype(size / 2), Qt::Uninitialized);
    for (std::size_t i = 0; i + 1 < size; i += 2)
        s[qsizetype(i / 2)] = QChar(char16_t(data[i] | (data[i + 1] << 8)));
    return s;
}

// Fields of a UTF-16 input separated by U+FFFF, a noncharacter that no real text holds; missing
// fields are empty, so every input gives exactly n fields (the last one takes the rest).
inline QList<QString> fields(const QString &text, int n) {
    QList<QString> out;
    qsizetype from = 0;
    for (int i = 0; i < n - 1; ++i) {
        const qsizetype at = from <= text.size() ? text.indexOf(QChar(0xFFFF), from) : -1;
        if (at < 0) {
            out << (from <= text.size() ? text.mid(from) : QString());
            from = text.size() + 1;
        } else {
            out << text.mid(from, at - from);
            from = at + 1;
        }
    }
    out << (from <= text.size() ? text.mid(from) : QString());
    return out;
}

[[noreturn]] inline void fail(const char *what, const QString &detail) {
    fail(what, detail.toStdString());
}

inline void require(bool ok, const char *what, const QString &detail) {
    if (!ok)
        fail(what, detail.toStdString());
}

} // namespace fuzz
