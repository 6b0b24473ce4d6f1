#pragma once

#include <QObject>
#include <QString>

namespace platform {

// Tells the installer that the program runs from its folder. On Windows, while this object
// lives, the process holds a named mutex the installer looks for before it replaces any file,
// and waits on a named event through which the installer, run silently as an update, asks it
// to end. Both names come from the program's folder, in lower case with "/" between its parts,
// which the installer spells the same way from the folder it installs into. Elsewhere the
// package manager replaces a running program safely and this object does nothing.
class ProgramaAberto : public QObject {
    Q_OBJECT
public:
    explicit ProgramaAberto(const QString &pastaDoPrograma, QObject *parent = nullptr);
    ~ProgramaAberto() override;

    // Whether the mutex is held (always false off Windows).
    bool marcado() const { return FMarca != nullptr; }

    static QString nomeDaMarca(const QString &pastaDoPrograma);
    static QString nomeDoPedido(const QString &pastaDoPrograma);

signals:
    // The installer asked the program to end so that it can replace it.
    void encerramentoPedido();

private:
    void *FMarca = nullptr;
    void *FPedido = nullptr;
};

} // namespace platform
