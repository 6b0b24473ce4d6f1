#pragma once

#include "db/DataSet.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <functional>

namespace db {

// Shows a DataSet in a view, read-only. Columns are all fields of the data set, or a chosen
// subset with titles (and widths, a hint that db::attachTo() of widgets/DataSetView.h applies). The
// model follows the data set's signals: rows replaced, values changed, the record being inserted.
//
// Roles: DisplayRole is the text in the user's locale (Currency fields as money), EditRole
// the typed value, TextAlignmentRole right-aligns numbers. setDataHook() lets a window add or
// override roles (colours, icons) per cell.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title; // empty: the field name
        int width = 0; // pixels, 0: the view decides
    };

    explicit DataSetModel(DataSet *dataSet = nullptr, QObject *parent = nullptr);

    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const { return FDataSet; }

    // Empty list: every field, titled by its name.
    void setColumns(const QList<Column> &columns);
    QList<Column> columns() const { return FColumns; }
    QString fieldName(int column) const;      // "" when out of range
    int columnOf(const QString &field) const; // -1 when not shown

    // Called first for every data() request; an invalid QVariant falls back to the default.
    // `row` is 0-based in the data set's visible order (recNo - 1).
    using DataHook =
        std::function<QVariant(const DataSet &ds, int row, const QString &field, int role)>;
    void setDataHook(DataHook hook);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void beginDataSetReset();
    void endDataSetReset();
    void onRecordChanged(int recNo);
    int fieldIndexOf(int column) const;
    void rebuildColumnMap();

    QPointer<DataSet> FDataSet;
    QList<Column> FColumns;
    std::vector<int> FFieldOf; // data set field index per column (-1: missing)
    DataHook FHook;
    bool FResetting = false;
    int FRows = 0; // row count as last announced to views
};

} // namespace db
