#pragma once

#include <QColor>
#include <QString>

#include "registro/Atividade.h"

class QTextEdit;

// Writes the coloured, time-stamped lines of the activity log. Does not own the control.
class TMemoLog {
public:
    QTextEdit *gMemo = nullptr;

    // Throws std::runtime_error when no control is bound.
    void LogAdd(TLogColor Cor, const QString &Texto, bool showTime);

    static QColor corDe(TLogColor Cor);
    static QString marcaDe(TLogColor Cor);
    // Current time as hours and minutes, two digits each, with the locale's time separator.
    static QString horaAtual();
};
