#pragma once

class QTableView;

namespace db {

class DataSetModel;

// Sets `model` on `view`, applies the model's column widths, and keeps the view's current row
// and the data set's current record in step both ways. Lives beside the other widget bindings
// of the data layer so that db itself needs nothing but Qt Core.
void attachTo(DataSetModel *model, QTableView *view);

} // namespace db
