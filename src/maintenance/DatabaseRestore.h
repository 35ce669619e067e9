#pragma once

#include "maintenance/StoreFile.h"

#include <QString>

// Putting a backup in the place of the store. The chosen file is copied
// beside the store and checked before anything is touched; the store is then
// replaced in one step, and the store it replaces is kept beside it until the
// program has started again successfully.
namespace DatabaseRestore {

// <Data>/Data.mdb.before-restore
QString ReplacedStoreFile();

struct Result
{
    bool ok = false;
    QString reason; // for the user, when not ok
};

// Replaces the store with a copy of the file. Closes the program's
// connections of this thread just before the swap. On failure the store is
// left exactly as it was and the program can go on using it.
Result Restore(const QString& backupFile, const StoreFile::Progress& progress = {});

// Removes the store kept by the last restore; the start-up calls it once the
// store has opened.
void ForgetReplacedStore();

} // namespace DatabaseRestore
