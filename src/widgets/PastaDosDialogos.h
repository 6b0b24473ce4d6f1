#pragma once

#include <QStandardPaths>
#include <QString>

// The folder the program's file dialogs open in: the folder of the last file chosen in any of
// them during this run, else the user's folder of the given kind (Documents unless the dialog
// says otherwise), else the home folder. Never the working folder, which for a program started
// from its shortcut is its own installation folder (Qt, TLS and style plug-ins, not the user's
// files). A remembered folder that has since gone is passed over.
namespace dialogos {

QString pastaInicial(QStandardPaths::StandardLocation padrao = QStandardPaths::DocumentsLocation);

// Remembers the folder of `arquivo`, a file the person chose; an empty name changes nothing.
void lembrar(const QString &arquivo);

// Forgets the remembered folder (tests start each case afresh).
void esquecer();

} // namespace dialogos
