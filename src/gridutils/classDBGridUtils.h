#pragma once

#include "db/DataSet.h"

#include <QString>

class QTableView;

// Sorting and filtering for grids that show a db::DataSetModel. Keeps no state: the sort key
// and the filter live in the data set, so they outlast the window that set them.
class TDBGridUtils {
public:
    // Click on a column title: sorts the grid's data set by that column, ascending, or
    // descending when it is already sorted ascending by it; then moves to the first record.
    // Does nothing without a grid, a column or a model. A grid whose model is not a data set
    // that can sort raises db::Error "O dataset do campo <campo> não suporta IndexFieldNames.".
    static void TitleClickSort(QTableView *grid, int column);

    // Narrows aDataSet to the records where any field matches filtro: text fields containing
    // it (without regard to case, blanks included), numeric fields equal to it when it is a
    // number, date-time fields equal to it when it is a date. Blank text removes the filter.
    static void FiltrarDados(db::DataSet *aDataSet, const QString &filtro);

    // The search text behind the filter that is in force on aDataSet, as FiltrarDados was given
    // it; empty when no filter is on or the one on was not set by FiltrarDados.
    static QString textoDoFiltro(const db::DataSet *aDataSet);

    // The filter expression FiltrarDados sets for filtro (empty when no field takes part).
    static QString expressaoFiltro(const db::DataSet &aDataSet, const QString &filtro);

    // Deletes the selected rows of the grid (from the last up), or the current record when at
    // most one row is selected; the grid does not repaint meanwhile.
    static void DeleteSelectedRecords(QTableView *aGrid);
};
