#pragma once

#include <QObject>
#include <QString>

// The colours of the activity log's lines.
enum TLogColor {
    lcPreto,
    lcCinza,
    lcErro,
    lcSucesso,
    lcImportante,
    lcRoxo,
    lcAlerta,
    lcInfo,
    lcAviso,
    lcDebug,
    lcDestaque,
    lcTeal,
    lcMaroon
};

namespace registro {

// The program's activity log as a service. Whoever writes a line knows no window: the line is
// emitted, and the main window's log control, which subscribes when it is built, shows it.
// With no subscriber (the command line, a window tested alone) a line goes nowhere.
class Atividade : public QObject {
    Q_OBJECT

public:
    // The one log of the program; lives until the program ends.
    static Atividade &instancia();

    // One line; comHora puts the time before it.
    void adicionar(TLogColor cor, const QString &texto, bool comHora = true);

signals:
    void linhaAdicionada(TLogColor cor, const QString &texto, bool comHora);
};

// One time-stamped line in the activity log.
inline void logAdd(TLogColor cor, const QString &texto) {
    Atividade::instancia().adicionar(cor, texto, true);
}

} // namespace registro
