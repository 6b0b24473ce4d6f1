#pragma once

#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/DataSetModel.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

// The data module: the one database connection, the standing data sets every window binds to,
// and the start-up timer that runs the initial operations once the windows are on screen.
class TdtmPrincipal : public QObject {
    Q_OBJECT
public:
    explicit TdtmPrincipal(QObject *parent = nullptr);
    ~TdtmPrincipal() override;

    db::Connection *fdConnection;
    db::DataSet *qryGeral;   // scratch query for statements without rows
    db::DataSet *qryChaves;  // keys by name; its current record is the program's current key
    db::DataSet *qryFaturas; // invoices, newest first, with declared fields
    db::DataSetModel *dsChaves;
    db::DataSetModel *dsFaturas;
    QTimer *tmInicio; // one shot, 1000 ms, armed by DataModuleCreate

    bool gAbriuBD = false;
    bool gMicrosoftStore = false;
    // The database lies on a medium that takes no writes (a read-only disk, share or folder):
    // it was opened for reading only, and every change is refused with a message.
    bool gSomenteLeitura = false;
    // The database was written by a newer release (its schema version is above this build's):
    // it was opened for reading only, so that nothing this build does not know is changed.
    bool gVersaoMaisNova = false;
    // Why the schema could not be brought to this build's version (empty when it was): the
    // database opened as it was and the steps left are tried on the next opening.
    QString gFalhaMigracao;
    // What the main window's bar and the log say while gSomenteLeitura holds: the medium takes
    // no writes, or (gVersaoMaisNova) the database is a newer release's.
    static const QString kAvisoSomenteLeitura;
    static const QString kAvisoVersaoMaisNova;
    const QString &avisoSomenteLeitura() const;

    // The data folder, ending in '/', created if missing; sets gMicrosoftStore.
    QString GetAppDataPath();
    // Shows a folder in the file manager (blank: the user's home folder).
    void OpenExplorer(const QString &Path);
    // Opens or creates talvo.db with both tables, opens the standing data sets, then brings
    // the schema to this build's version (storage::migrar). A database that cannot be written
    // where it lies (the file or its folder write-protected), or one of a newer release
    // (gVersaoMaisNova), is opened read-only, with gSomenteLeitura set, rather than refused.
    // Throws db::Error saying what failed and where; gAbriuBD then stays false.
    void abrirBD();
    // Opens the database, then announces it (bdAberto) so that whoever shows keys refills,
    // then makes the day's copy of it.
    void operacoesIniciais();
    // The day's copy of the open database in the folder "backups" (once a day; the older
    // copies thinned out); a failure is told in the log. Never throws.
    void copiaDoDia(const QDate &hoje);
    // Asks the update server for the newest build and says in the log what it found; a packaged
    // installation is updated by its package manager and asks nothing. Never throws.
    void checkUpdates();

    // Restoring a copy, in two steps so that the user confirms between them.
    // The file `arquivo` copied into the data folder under a temporary name and checked there:
    // a SQLite database that passes PRAGMA integrity_check and holds the keys and invoices
    // with their columns. Returns the checked copy; throws db::Error with a message naming
    // `arquivo` (and leaves nothing behind) when it is none. The chosen file is only read.
    QString prepararRestauracao(const QString &arquivo);
    // The checked copy put in the place of talvo.db: the current database is copied first into
    // "backups" (talvo-antes-da-restauracao-AAAA-MM-DD-hhmmss.db), the data sets and the
    // connection are closed, the copy replaces talvo.db in one step, and the database is
    // opened again and announced (bdAberto). Returns the copy kept of the previous data.
    // On any failure talvo.db is the previous database, open again, and db::Error says what
    // failed.
    QString restaurarCopia(const QString &preparado);
    // A checked copy the user decided not to restore.
    void descartarRestauracao(const QString &preparado);
    // The columns the program creates in `tabela` (the keys or the invoices table), in order.
    static QStringList colunasEsperadas(const QString &tabela);

private:
    // Whether talvo.db in `pasta` can take writes: SQLite itself found the file write-protected,
    // or the folder takes no new file (where the journal of every change is written).
    bool somenteLeitura(const QString &pasta) const;

signals:
    void bdAberto();
    // A newer build exists; whoever shows the update bar listens.
    void atualizacaoDisponivel();

public slots:
    void DataModuleCreate();
    void tmInicioTimer();
};

extern TdtmPrincipal *dtmPrincipal;
