/*
 * Adapts a DataSet to Qt's table model so that views can read its cells. Cell requests pass
 * through FFieldOf, which turns a view column into a field index, and then through the optional
 * hook before the data set's own value is used. FRows and FFieldOf are replaced only between
 * beginResetModel() and endResetModel(), so the shape that views see changes only when a reset
 * announces it.
 */
#include "db/DataSetModel.h"

namespace db {

DataSetModel::DataSetModel(DataSet *dataSet, QObject *parent) : QAbstractTableModel(parent) {
    setDataSet(dataSet);
}

void DataSetModel::setDataSet(DataSet *dataSet) {
    beginResetModel();
    // Also drops the destroyed() lambda below, because its context object is this model. FDataSet
    // is a QPointer, so a data set that has already died reads as null here.
    if (FDataSet)
        disconnect(FDataSet, nullptr, this, nullptr);
    FDataSet = dataSet;
    if (dataSet) {
        connect(dataSet, &DataSet::aboutToReset, this, &DataSetModel::beginDataSetReset);
        connect(dataSet, &DataSet::dataChanged, this, &DataSetModel::endDataSetReset);
        connect(dataSet, &DataSet::recordChanged, this, &DataSetModel::onRecordChanged);
        // QPointers are cleared before destroyed() is emitted, so FDataSet is already null.
        // Emptying the map and the row count leaves views nothing to ask for.
        connect(dataSet, &QObject::destroyed, this, [this] {
            beginResetModel();
            FFieldOf.clear();
            FRows = 0;
            endResetModel();
        });
    }
    rebuildColumnMap();
    FRows = (dataSet && dataSet->isOpen()) ? dataSet->recordCount() : 0;
    endResetModel();
}

void DataSetModel::setColumns(const QList<Column> &columns) {
    beginResetModel();
    FColumns = columns;
    rebuildColumnMap();
    endResetModel();
}

void DataSetModel::setDataHook(DataHook hook) {
    FHook = std::move(hook);
    // An empty model has no cell to name as a corner of the changed range.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Must run inside a model reset, since it can change the column count. With fields id, nome, valor
// and chosen columns valor, id the map becomes 2, 0.
void DataSetModel::rebuildColumnMap() {
    FFieldOf.clear();
    if (!FDataSet)
        return;
    if (FColumns.isEmpty()) {
        for (int f = 0; f < FDataSet->fieldCount(); ++f)
            FFieldOf.push_back(f);
    } else {
        for (const Column &c : FColumns)
            FFieldOf.push_back(FDataSet->fieldIndex(c.field));
    }
}

// FResetting lets a repeated signal pass without opening a second reset, so one begin is matched
// by one end.
void DataSetModel::beginDataSetReset() {
    if (FResetting)
        return;
    FResetting = true;
    beginResetModel();
}

void DataSetModel::endDataSetReset() {
    // The data may change without a prior aboutToReset, in which case the reset is opened here.
    if (!FResetting)
        beginResetModel();
    rebuildColumnMap();
    FRows = (FDataSet && FDataSet->isOpen()) ? FDataSet->recordCount() : 0;
    FResetting = false;
    endResetModel();
}

void DataSetModel::onRecordChanged(int recNo) {
    // Record numbers start at 1 and rows at 0: record 3 is row 2. Rows beyond FRows have not been
    // announced to views yet, so their changes are dropped.
    const int row = recNo - 1;
    if (FResetting || row < 0 || row >= FRows || columnCount() == 0)
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int DataSetModel::fieldIndexOf(int column) const {
    return (column >= 0 && column < int(FFieldOf.size())) ? FFieldOf[size_t(column)] : -1;
}

QString DataSetModel::fieldName(int column) const {
    if (!FColumns.isEmpty())
        return (column >= 0 && column < FColumns.size()) ? FColumns[column].field : QString();
    const int f = fieldIndexOf(column);
    return (f >= 0 && FDataSet) ? FDataSet->fields()[f].name : QString();
}

int DataSetModel::columnOf(const QString &field) const {
    for (int c = 0; c < columnCount(); ++c) {
        if (fieldName(c).compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

int DataSetModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : FRows;
}

int DataSetModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(FFieldOf.size());
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || !FDataSet)
        return QVariant();
    const int f = fieldIndexOf(index.column());
    // The hook runs before the missing-field check, so it can fill a column whose field the data
    // set lacks.
    if (FHook) {
        const QVariant hooked = FHook(*FDataSet, index.row(), fieldName(index.column()), role);
        if (hooked.isValid())
            return hooked;
    }
    if (f < 0)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return FDataSet->textAt(index.row(), f);
    case Qt::EditRole:
        return FDataSet->valueAt(index.row(), f);
    case Qt::TextAlignmentRole:
        if (FDataSet->fields()[f].isNumeric())
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        if (!FColumns.isEmpty() && !FColumns[section].title.isEmpty())
            return FColumns[section].title;
        return fieldName(section);
    }
    // Widths are applied by db::attachTo(): a size hint here would also fix the title row's
    // height, and a view would fold the titles away.
    return QVariant();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace db
