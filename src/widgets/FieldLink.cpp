/*
 * Carries values both ways between an editor and one field of the data set's current record. The
 * constructor wires the editor's change signal to userChanged and the data set's signals to
 * refresh, then fills the editor once. Both directions hold FUpdating while they write, so the
 * signals raised by one do not start the other.
 */
#include "widgets/FieldLink.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace db {

FieldLink::FieldLink(QWidget *editor, DataSet *dataSet, const QString &field)
    : QObject(editor), FEditor(editor), FDataSet(dataSet), FField(field) {
    if (auto *e = qobject_cast<QLineEdit *>(editor)) {
        // textEdited fires for the user's typing only, never for setText.
        connect(e, &QLineEdit::textEdited, this, [this](const QString &t) { userChanged(t); });
    } else if (auto *c = qobject_cast<QComboBox *>(editor)) {
        // Unlike textEdited, this signal and the two below also fire when refresh writes to the
        // editor; FUpdating keeps those from reaching the record.
        connect(c, &QComboBox::currentTextChanged, this,
                [this](const QString &t) { userChanged(t); });
    } else if (auto *p = qobject_cast<QPlainTextEdit *>(editor)) {
        connect(p, &QPlainTextEdit::textChanged, this,
                [this, p] { userChanged(p->toPlainText()); });
    } else if (auto *d = qobject_cast<QDateEdit *>(editor)) {
        connect(d, &QDateEdit::dateChanged, this,
                [this](const QDate &date) { userChanged(date.startOfDay()); });
    }
    if (dataSet) {
        connect(dataSet, &DataSet::currentChanged, this, &FieldLink::refresh);
        connect(dataSet, &DataSet::dataChanged, this, &FieldLink::refresh);
        connect(dataSet, &DataSet::recordChanged, this, &FieldLink::refresh);
        connect(dataSet, &DataSet::stateChanged, this, &FieldLink::refresh);
    }
    refresh();
}

FieldLink *FieldLink::bind(QWidget *editor, DataSet *dataSet, const QString &field) {
    return new FieldLink(editor, dataSet, field);
}

void FieldLink::userChanged(const QVariant &value) {
    if (FUpdating || !FDataSet || !FDataSet->isOpen() || !FDataSet->hasField(FField))
        return;
    // The editor already shows what the user typed; refreshing it now would undo the keystroke.
    FUpdating = true;
    try {
        if (FDataSet->state() == DataSet::State::Browse) {
            // Any signal edit() raises finds FUpdating set, so refresh cannot put the old value
            // over the new text before setValue has stored it.
            FDataSet->edit();
            emit editStarted();
        }
        FDataSet->setValue(FField, value);
    } catch (const Error &) {
        // Half-typed numbers and dates ("12," or "3/1") are not values yet; the record keeps
        // the last value that was one.
    }
    FUpdating = false;
}

void FieldLink::refresh() {
    if (FUpdating || !FEditor)
        return;
    // Without a current record the editor is emptied, not left showing the previous record's text.
    const bool hasValue =
        FDataSet && FDataSet->isOpen() && FDataSet->hasField(FField) && FDataSet->recNo() > 0;
    const QString text = hasValue ? FDataSet->asString(FField) : QString();
    FUpdating = true;
    if (auto *e = qobject_cast<QLineEdit *>(FEditor.data())) {
        // Writing only on a difference spares the cursor position, which setText would move to the
        // end.
        if (e->text() != text)
            e->setText(text);
    } else if (auto *c = qobject_cast<QComboBox *>(FEditor.data())) {
        if (c->isEditable()) {
            if (c->currentText() != text)
                c->setEditText(text);
        } else {
            // findText gives -1 for a value not in the list, which leaves the box with nothing
            // selected.
            c->setCurrentIndex(c->findText(text));
        }
    } else if (auto *p = qobject_cast<QPlainTextEdit *>(FEditor.data())) {
        if (p->toPlainText() != text)
            p->setPlainText(text);
    } else if (auto *d = qobject_cast<QDateEdit *>(FEditor.data())) {
        const QDateTime dt = hasValue ? FDataSet->asDateTime(FField) : QDateTime();
        // A date editor cannot be blank, so its minimum date stands for "no value".
        d->setDate(dt.isValid() ? dt.date() : d->minimumDate());
    }
    FUpdating = false;
}

} // namespace db
