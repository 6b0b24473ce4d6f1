#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A data folder of its own for one test case: a fresh temporary folder named by TALVO_DATA_DIR
// while the object lives; the variable's earlier value comes back afterwards, unless a newer
// folder has taken the variable over meanwhile.
class PastaDeDados {
public:
    PastaDeDados();
    ~PastaDeDados();
    PastaDeDados(const PastaDeDados &) = delete;
    PastaDeDados &operator=(const PastaDeDados &) = delete;

    bool isValid() const { return FPasta.isValid(); }
    QString path() const { return FPasta.path(); }
    QString filePath(const QString &nome) const { return FPasta.filePath(nome); }

private:
    QTemporaryDir FPasta;
    QByteArray FAnterior;
    bool FHaviaAnterior;
};
