#pragma once

#include <QVariant>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace db {

// A data set's fetched rows: their values in large blocks of `width` values a row, and the
// rows' order apart, as one pointer a row. A hundred thousand rows make a few dozen
// allocations instead of one each, and a record inserted or deleted in the middle moves
// pointers, not values. A row's values never move while the store lives.
class RowStore {
public:
    explicit RowStore(size_t width = 0) : FWidth(width) {}

    size_t width() const { return FWidth; }
    size_t size() const { return FOrder.size(); }
    bool empty() const { return FOrder.empty(); }

    std::span<const QVariant> operator[](size_t row) const { return {FOrder[row], FWidth}; }
    std::span<QVariant> operator[](size_t row) { return {FOrder[row], FWidth}; }

    // A row of invalid values at the end; its values, to fill.
    std::span<QVariant> append() {
        QVariant *values = reserveRow();
        FOrder.push_back(values);
        return {values, FWidth};
    }

    // A row of invalid values before `row` (size() for the end).
    std::span<QVariant> insert(size_t row) {
        QVariant *values = reserveRow();
        FOrder.insert(FOrder.begin() + std::ptrdiff_t(row), values);
        return {values, FWidth};
    }

    // The row leaves the order; its values are let go at once, their place when the store goes.
    void erase(size_t row) {
        std::fill_n(FOrder[row], FWidth, QVariant());
        FOrder.erase(FOrder.begin() + std::ptrdiff_t(row));
    }

    template <typename Values> void assign(size_t row, const Values &values) {
        std::copy_n(values.begin(), FWidth, FOrder[row]);
    }

private:
    // Values a block holds: whole rows, about 64 KiB of them.
    size_t rowsPerBlock() const { return std::max<size_t>(1, 2048 / std::max<size_t>(1, FWidth)); }

    QVariant *reserveRow() {
        if (FWidth == 0)
            return nullptr;
        if (FBlocks.empty() || FUsed == rowsPerBlock() * FWidth) {
            FBlocks.push_back(std::make_unique<QVariant[]>(rowsPerBlock() * FWidth));
            FUsed = 0;
        }
        QVariant *values = FBlocks.back().get() + FUsed;
        FUsed += FWidth;
        return values;
    }

    size_t FWidth;
    std::vector<std::unique_ptr<QVariant[]>> FBlocks;
    size_t FUsed = 0; // values taken in the last block
    std::vector<QVariant *> FOrder;
};

} // namespace db
