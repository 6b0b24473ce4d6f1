/*
 * Sorts, searches and deletes the records behind a table view. Sorting and deleting reach the data
 * set by casting the grid's model to db::DataSetModel, while filtering is given the data set
 * directly. FiltrarDados turns the typed text into an SQL condition through expressaoFiltro and
 * leaves both on the data set as dynamic properties, which textoDoFiltro later checks against the
 * filter in force.
 */
#include "gridutils/classDBGridUtils.h"

#include "db/DataSetModel.h"
#include "db/SqlText.h"

#include <QItemSelectionModel>
#include <QLocale>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace {

// The whole text as a number in the user's format ("1.234,5" under Brazilian settings).
bool asNumber(const QString &text, double *value) {
    bool ok = false;
    *value = QLocale().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(*value);
}

// Restores the state it found rather than turning updates on, so a grid already suspended by its
// caller stays suspended. The destructor also runs when a deletion throws. The widget is not owned
// and must outlive this object.
struct UpdatesSuspended {
    QWidget *w;
    bool was;
    explicit UpdatesSuspended(QWidget *widget) : w(widget), was(widget->updatesEnabled()) {
        w->setUpdatesEnabled(false);
    }
    ~UpdatesSuspended() { w->setUpdatesEnabled(was); }
};

// The data set keeps only the expression; the text it came from travels beside it, with the
// expression it gave, so that a filter replaced by other code is not taken for the user's search.
const char *const kTextoDoFiltro = "talvoTextoDoFiltro";
const char *const kExpressaoDoTexto = "talvoExpressaoDoTexto";

} // namespace

void TDBGridUtils::TitleClickSort(QTableView *grid, int column) {
    if (!grid || column < 0 || !grid->model() || column >= grid->model()->columnCount())
        return;
    auto *model = qobject_cast<db::DataSetModel *>(grid->model());
    db::DataSet *ds = model ? model->dataSet() : nullptr;
    if (!ds) {
        const QString field = model ? model->fieldName(column)
                                    : grid->model()->headerData(column, Qt::Horizontal).toString();
        throw db::Error(
            QStringLiteral("O dataset do campo %1 não suporta IndexFieldNames.").arg(field));
    }
    const QString field = model->fieldName(column);
    // Clicks on "nome" alternate between the keys "nome" and "nome:D": the descending key differs
    // from the bare name, so the third click sorts ascending again.
    if (ds->indexFieldNames() == field)
        ds->setIndexFieldNames(field + QStringLiteral(":D"));
    else
        ds->setIndexFieldNames(field);
    if (ds->isOpen())
        ds->first();
}

// Each field kind adds a condition only if the text can be read as that kind, and the conditions
// are joined by OR. With a text field nome and an integer field qtd, "12" searches both, while
// "ana" searches nome alone.
QString TDBGridUtils::expressaoFiltro(const db::DataSet &aDataSet, const QString &filtro) {
    double number = 0;
    const bool isNumber = asNumber(filtro, &number);
    const QDateTime when = db::fromUserDateTime(filtro);
    const QString lowered = filtro.toLower();

    QStringList conditions;
    for (const db::FieldDef &f : aDataSet.fields()) {
        const QString name = db::quoteIdentifier(f.name);
        switch (f.kind) {
        case db::FieldKind::Text:
            conditions << db::likeCondition(QStringLiteral("lower(%1)").arg(name), lowered,
                                            db::LikeMatch::Contains);
            break;
        case db::FieldKind::Integer:
        case db::FieldKind::Float:
        case db::FieldKind::Currency:
            // Written with a point whatever the user's format, as SQL reads numbers.
            if (isNumber)
                conditions << name + QStringLiteral(" = ") +
                                  QString::number(number, 'g', QLocale::FloatingPointShortest);
            break;
        case db::FieldKind::DateTime:
            if (when.isValid())
                conditions << name + QStringLiteral(" = ") +
                                  db::quoteLiteral(db::toStorageDateTime(when));
            break;
        // These kinds add no condition, so typing a number does not find a record by its
        // auto-increment key.
        case db::FieldKind::AutoInc:
        case db::FieldKind::Boolean:
        case db::FieldKind::Blob:
            break;
        }
    }
    return conditions.join(QStringLiteral(" OR "));
}

void TDBGridUtils::FiltrarDados(db::DataSet *aDataSet, const QString &filtro) {
    if (!aDataSet)
        return;
    if (filtro.trimmed().isEmpty()) {
        aDataSet->setFiltered(false);
        aDataSet->setFilter(QString());
        return;
    }
    const QString expressao = expressaoFiltro(*aDataSet, filtro);
    aDataSet->setFilter(expressao);
    aDataSet->setFiltered(true);
    aDataSet->setProperty(kTextoDoFiltro, filtro);
    aDataSet->setProperty(kExpressaoDoTexto, expressao);
}

QString TDBGridUtils::textoDoFiltro(const db::DataSet *aDataSet) {
    if (!aDataSet || !aDataSet->filtered())
        return {};
    // The properties stay on the data set after its filter is cleared or replaced, so the text
    // counts only while the stored expression still equals the current filter.
    const QVariant expressao = aDataSet->property(kExpressaoDoTexto);
    if (!expressao.isValid() || expressao.toString() != aDataSet->filter())
        return {};
    return aDataSet->property(kTextoDoFiltro).toString();
}

void TDBGridUtils::DeleteSelectedRecords(QTableView *aGrid) {
    if (!aGrid)
        return;
    auto *model = qobject_cast<db::DataSetModel *>(aGrid->model());
    db::DataSet *ds = model ? model->dataSet() : nullptr;
    if (!ds || !ds->isOpen() || ds->isEmpty())
        return;
    UpdatesSuspended suspended(aGrid);
    QList<int> rows;
    if (aGrid->selectionModel()) {
        // selectedRows lists only rows selected across all columns; with single cells selected the
        // list is empty and the current record is deleted below.
        for (const QModelIndex &i : aGrid->selectionModel()->selectedRows())
            rows << i.row();
    }
    if (rows.size() <= 1) {
        ds->remove();
        return;
    }
    // Deleting from the highest row keeps the lower positions valid. For rows 2 and 5, records 6
    // and 3 go; in ascending order, removing record 3 first would shift the other one to position
    // 5.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows) {
        ds->moveTo(row + 1);
        ds->remove();
    }
}
