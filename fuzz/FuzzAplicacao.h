#pragma once

// Start-up of the fuzz targets that need windows: an offscreen application and a scratch data
// folder. Neither is ever destroyed: the targets run until the process ends, and so must they.

#include <QApplication>
#include <QTemporaryDir>

namespace fuzz {

// The scratch data folder, where the program keeps its files.
inline QTemporaryDir *iniciarAplicacao(int *argc, char ***argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    static QTemporaryDir *pasta = new QTemporaryDir;
    qputenv("TALVO_DATA_DIR", pasta->path().toUtf8());
    return pasta;
}

} // namespace fuzz
