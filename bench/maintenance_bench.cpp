// The backup of the full store against copying the same file with cp, in the
// same run: once against cp alone, once against cp followed by what makes the
// copy trustworthy (flushing it to disk and SQLite's integrity check).

#include "BenchSupport.h"

#include "maintenance/DatabaseBackup.h"
#include "maintenance/StoreFile.h"

#include <QDateTime>
#include <QDir>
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
});

} // namespace
