// The backup of the full store against copying the same file with cp, in the
// same run: once against cp alone, once against cp followed by what makes the
// copy trustworthy (flushing it to disk and SQLite's integrity check). Then a
// restore of a backup of the store against cp of the same file.

#include "BenchSupport.h"

#include "core/ADOHelper.h"
#include "core/DataLocation.h"
#include "core/GlobalHelper.h"
#include "core/StoreLock.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/DatabaseRestore.h"
#include "maintenance/StoreFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

using namespace Bench;

void emptyFolder(const QString& folder)
{
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        dir.remove(name);
}

bool copyWithCp(const QString& from, const QString& to)
{
    return QProcess::execute(QStringLiteral("cp"), {from, to}) == 0;
}

bool integrityCheck(const QString& file)
{
    StoreFile::Handle db;
    return db.open(file, true, nullptr) && StoreFile::IntegrityCheck(db.get(), nullptr);
}

const Bench::AreaRegistrar reg("maintenance", [](Context& c) {
    const QString store = c.databaseFile;
    // Beside the store, on the same disk, as a backup folder usually is.
    QTemporaryDir folder(QFileInfo(store).absolutePath() + QStringLiteral("/backups-XXXXXX"));
    if (!folder.isValid()) {
        std::fprintf(stderr, "maintenance: no folder for the backups\n");
        return;
    }
    const QString copy = folder.filePath(QStringLiteral("copy.bak"));
    QDateTime moment(QDate(2026, 3, 7), QTime(9, 5, 2));
    bool failed = false;

    auto backup = [&] {
        emptyFolder(folder.path());
        moment = moment.addSecs(1);
        const DatabaseBackup::Result result = DatabaseBackup::Backup(store, folder.path(), moment);
        if (!result.ok) {
            std::fprintf(stderr, "maintenance: backup failed: %s\n", qPrintable(result.reason));
            failed = true;
        }
    };
    auto cpOnly = [&] {
        emptyFolder(folder.path());
        failed = !copyWithCp(store, copy) || failed;
    };
    auto cpChecked = [&] {
        emptyFolder(folder.path());
        failed = !copyWithCp(store, copy) || !StoreFile::SyncFile(copy) || !integrityCheck(copy) || failed;
    };

    const double megabytes = QFileInfo(store).size() / 1048576.0;
    const auto [ours, floor] = measure(c.options.runs, backup, cpOnly);
    const auto [ours2, floor2] = measure(c.options.runs, backup, cpChecked);
    emptyFolder(folder.path());
    if (failed) {
        ++c.ui.reports;
        return;
    }
    c.rows.push_back({QStringLiteral("backup of the %1 MB store (online copy, integrity check, sync) vs cp")
                          .arg(megabytes, 0, 'f', 0),
                      ours, floor});
    c.rows.push_back(
        {QStringLiteral("the same backup vs cp + sync + integrity check of the copy"), ours2, floor2});

    // A restore of a backup of the store: checking the file, copying its
    // rows into a new store, checking that, backing up the store in place,
    // the swap. Beside the store, as a backup folder usually is.
    QTemporaryDir chosenFolder(QFileInfo(store).absolutePath() + QStringLiteral("/chosen-XXXXXX"));
    QTemporaryDir savedFolder(QFileInfo(store).absolutePath() + QStringLiteral("/saved-XXXXXX"));
    const DatabaseBackup::Result chosen = DatabaseBackup::Backup(store, chosenFolder.path(), moment);
    if (!chosenFolder.isValid() || !savedFolder.isValid() || !chosen.ok) {
        std::fprintf(stderr, "maintenance: no backup to restore\n");
        ++c.ui.reports;
        return;
    }
    GlobalHelper::BackupFolder = savedFolder.path();
    const QString copyInData = DataLocation::DataFolder() + QStringLiteral("/copy.mdb");
    auto restore = [&] {
        emptyFolder(savedFolder.path());
        const DatabaseRestore::Result result = DatabaseRestore::Restore(chosen.file);
        if (!result.ok) {
            std::fprintf(stderr, "maintenance: restore failed: %s\n", qPrintable(result.reason));
            failed = true;
        }
    };
    auto cpRestore = [&] {
        QFile::remove(copyInData);
        failed = !copyWithCp(chosen.file, copyInData) || failed;
    };
    const auto [ours3, floor3] = measure(c.options.runs, restore, cpRestore);
    QFile::remove(copyInData);
    // The store the run began with goes back in place (the first restore kept
    // it beside), so that the rows after this one read the very same file.
    const QString replaced = DatabaseRestore::ReplacedStoreFile();
    ADOHelper::CloseConnections();
    if (!QFileInfo::exists(replaced) || !QFile::remove(store) || !QFile::rename(replaced, store))
        failed = true;
    StoreLock::Process().lock(StoreLock::Mode::Shared);
    if (failed) {
        ++c.ui.reports;
        return;
    }
    c.rows.push_back(
        {QStringLiteral("restore of a backup of the %1 MB store (row copy into a new store, checks, "
                        "backup of the store in place, swap) vs cp of the same file")
             .arg(QFileInfo(chosen.file).size() / 1048576.0, 0, 'f', 0),
         ours3, floor3});
});

} // namespace
