#pragma once

#include "maintenance/StoreFile.h"

#include <QString>

class QRegularExpression;

// Putting a backup in the place of the store. A restore brings rows, never
// code: a new store is built from the program's own schema and the rows of
// the chosen file are copied into it by column name; whatever else the file
// holds (triggers, views, indexes, tables and columns of its own) stays
// behind. Only then is the store replaced, in one step.
namespace DatabaseRestore {

// <Data>/Data.mdb.before-restore
QString ReplacedStoreFile();

struct Result
{
    bool ok = false;
    QString reason;      // for the user, when not ok
    QString savedBackup; // the backup of the replaced store
};

// Replaces the store with one holding the rows of the chosen file. The file
// is read as SQLite would read it in place, with its journal, but nothing is
// written beside it. Before the swap the current store goes into the backup
// folder as an ordinary backup, and it stays beside the new one as
// Data.mdb.before-restore until a login has succeeded on the new store.
//
// The store must be the program's alone: the process's claim on it
// (StoreLock) is made exclusive, or the restore is refused while anybody
// else holds one; after a restore the claim stays exclusive, for the run
// ends. Closes the program's connections of this thread just before the
// swap. On failure the store is left exactly as it was, nothing is left in
// the Data folder, and the program can go on using the store.
//
// On a server store the chosen file is pg_dump's archive (ServerDump): its
// rows replace those of the server store in one transaction, after the
// store as it was has been backed up; the other desks go on working.
Result Restore(const QString& backupFile, const StoreFile::Progress& progress = {});

// Removes the store kept by the last restore; called once a login has
// succeeded on the store in place.
void ForgetReplacedStore();

// The names of a crashed restore's files in the Data folder.
const QRegularExpression& LeftoverPattern();

} // namespace DatabaseRestore
