/*
 * Ties a table view's current row to a data set's current record. showCurrent carries the record
 * to the view, and the currentRowChanged handler carries the row back through moveTo. Both share
 * one flag, so a change made by one side does not come back as a new move from the other.
 */
#include "widgets/DataSetView.h"

#include "db/DataSetModel.h"

#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>
#include <memory>

namespace db {

void attachTo(DataSetModel *model, QTableView *view) {
    if (!model || !view)
        return;
    view->setModel(model);
    const QList<DataSetModel::Column> colunas = model->columns();
    for (int c = 0; c < colunas.size(); ++c) {
        if (colunas[c].width > 0)
            view->setColumnWidth(c, colunas[c].width);
    }

    // Shared by both lambdas, so it lives as long as either connection.
    auto guard = std::make_shared<bool>(false);
    auto showCurrent = [model, view, guard] {
        DataSet *ds = model->dataSet();
        if (*guard || !ds || view->model() != model)
            return;
        *guard = true;
        // Records count from 1 and rows from 0: record 3 is row 2, and record 0 gives -1, which
        // clears the current index.
        const int row = ds->recNo() - 1;
        QItemSelectionModel *sel = view->selectionModel();
        if (row < 0 || row >= model->rowCount()) {
            sel->clearCurrentIndex();
        } else {
            // Keeps the user's column; with no current index it is -1 and becomes 0.
            const int col = std::max(0, view->currentIndex().column());
            const QModelIndex target = model->index(row, std::min(col, model->columnCount() - 1));
            if (target.isValid() && sel->currentIndex() != target)
                sel->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
        }
        *guard = false;
    };
    // setModel gives the view a new selection model, so this connection has to come after it.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [model, view, guard](const QModelIndex &current) {
                         DataSet *ds = model->dataSet();
                         if (*guard || !ds || !ds->isOpen() || view->model() != model ||
                             !current.isValid())
                             return;
                         if (current.row() + 1 != ds->recNo()) {
                             *guard = true;
                             // Clears the flag even if moveTo throws; left set, it would stop both
                             // directions for good.
                             struct Reset {
                                 bool *flag;
                                 ~Reset() { *flag = false; }
                             } reset{guard.get()};
                             ds->moveTo(current.row() + 1);
                         }
                     });
    if (DataSet *ds = model->dataSet())
        QObject::connect(ds, &DataSet::currentChanged, view, showCurrent);
    QObject::connect(model, &QAbstractItemModel::modelReset, view, showCurrent);
    showCurrent();
}

} // namespace db
