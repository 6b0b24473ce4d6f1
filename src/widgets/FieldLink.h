#pragma once

#include "db/DataSet.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace db {

// Binds one editor to one field of a DataSet's current record: QLineEdit, QComboBox
// (editable or not), QPlainTextEdit or QDateEdit. The editor shows the current record's
// value and follows moves and changes; a change made by the user puts the record into edit
// state (insert on an empty data set) and writes the value into the record buffer.
// The link is a child of the editor and dies with it. It belongs to the data layer's namespace
// but lives here, with the widgets, so that db itself needs nothing but Qt Core.
class FieldLink : public QObject {
    Q_OBJECT
public:
    FieldLink(QWidget *editor, DataSet *dataSet, const QString &field);

    // Convenience: creates a link owned by `editor`.
    static FieldLink *bind(QWidget *editor, DataSet *dataSet, const QString &field);

    QString fieldName() const { return FField; }
    DataSet *dataSet() const { return FDataSet; }
    QWidget *editor() const { return FEditor; }

    // Shows the data set's current value again.
    void refresh();

signals:
    // The user's typing put a record at rest into edit state through this link.
    void editStarted();

private:
    void userChanged(const QVariant &value);

    QPointer<QWidget> FEditor;
    QPointer<DataSet> FDataSet;
    QString FField;
    bool FUpdating = false;
};

} // namespace db
