#pragma once

#include <QString>

#include <nlohmann/json.hpp>

class QWidget;

// Remembers the values of a window's named controls in a JSON settings file in the data folder.
// The file holds a UTF-8 byte-order mark and then the object as compact JSON with every
// non-ASCII character escaped; members keep the order in which they were read and saved.
class TFormConfig {
public:
    TFormConfig();

    nlohmann::ordered_json FConfigValues; // always an object of string members

    // Stores the control's value under its object name (moved to the end when re-saved).
    void SaveControl(QWidget *aControl);
    // Writes the store to the data folder + FileName. Throws std::runtime_error on failure.
    void Commit(const QString &FileName);
    // Reads the file and restores the controls of AForm (the main window when null).
    // Throws std::runtime_error for an empty name, unreadable JSON or JSON that is no object;
    // the store is then empty, so the next Commit writes a valid file.
    void LoadConfig(const QString &FileName, QWidget *AForm);

    // The text a control of this class is saved as (empty for classes not remembered).
    static QString valorDoControle(const QWidget *aControl);
    // Puts a saved value back into a control; classes not restored are left alone.
    static void restaurarControle(QWidget *aControl, const QString &valor);
};
