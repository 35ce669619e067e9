#include "maintenance/DatabaseBackup.h"

#include "core/ADOHelper.h"
#include "core/GlobalHelper.h"
#include "core/UiSeam.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>

namespace DatabaseBackup {

namespace {

const QString StampPattern = QStringLiteral("yyyy_MM_dd_HH：mm：ss");
const QString NamePrefix = QStringLiteral("Data_");
const QString NameSuffix = QStringLiteral(".bak");
// Pages copied between two progress reports (8 MB at the store's page size).
constexpr int PagesPerStep = 2048;

Result failed(const QString& reason)
{
    Result r;
    r.reason = reason;
    return r;
}

// Copies the open source into the open target through SQLite's online backup,
// reporting the pages done.
bool copyPages(sqlite3* source, sqlite3* target, QString* why, const StoreFile::Progress& progress)
{
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    if (!backup) {
        *why = QString::fromUtf8(sqlite3_errmsg(target));
        return false;
    }
    int rc;
    do {
        rc = sqlite3_backup_step(backup, PagesPerStep);
        if (progress && (rc == SQLITE_OK || rc == SQLITE_DONE)) {
            const int total = sqlite3_backup_pagecount(backup);
            progress(StoreFile::Stage::Copying, total - sqlite3_backup_remaining(backup), total);
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(20);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    const int finish = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE || finish != SQLITE_OK) {
        *why = QString::fromUtf8(sqlite3_errstr(rc != SQLITE_DONE ? rc : finish));
        return false;
    }
    return true;
}

} // namespace

QString TimeStamp(const QDateTime& when)
{
    return when.toString(StampPattern);
}

QString BackupFileName(const QString& folder, const QDateTime& when)
{
    return QDir(folder).filePath(NamePrefix + TimeStamp(when) + NameSuffix);
}

Result Backup(const QString& storeFile, const QString& folder, const QDateTime& when,
              const StoreFile::Progress& progress)
{
    if (folder.trimmed().isEmpty())
        return failed(QStringLiteral("没有设置备份目录"));
    if (!QFileInfo(folder).isDir())
        QDir().mkdir(folder); // the last level only; a failure shows up below
    if (!QFileInfo(storeFile).isFile())
        return failed(QStringLiteral("数据库文件不存在"));

    const QString target = BackupFileName(folder, when);
    if (QFileInfo::exists(target))
        return failed(QStringLiteral("备份文件已存在：%1").arg(QDir::toNativeSeparators(target)));

    QString why;
    const QString temporary = StoreFile::CreateTemporaryFile(
        folder, QStringLiteral(".") + QFileInfo(target).completeBaseName(), &why);
    if (temporary.isEmpty())
        return failed(QStringLiteral("无法在备份目录中写入文件：%1").arg(why));

    auto abandon = [&temporary](const QString& reason) {
        StoreFile::RemoveWithSideFiles(temporary);
        return failed(reason);
    };

    {
        StoreFile::Handle source;
        if (!source.open(storeFile, false, &why))
            return abandon(QStringLiteral("无法打开数据库：%1").arg(why));
        // One read transaction for the whole copy: every page comes from the
        // same committed state, whatever other connections do meanwhile.
        if (!source.exec("BEGIN; SELECT count(*) FROM sqlite_master;", &why))
            return abandon(QStringLiteral("无法读取数据库：%1").arg(why));

        StoreFile::Handle copy;
        if (!copy.open(temporary, false, &why))
            return abandon(QStringLiteral("无法写入备份文件：%1").arg(why));
        // The copy gets its name only once it is complete and checked, so it
        // needs no journal of its own; it is flushed once, at the end.
        copy.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA locking_mode = EXCLUSIVE;");

        if (!copyPages(source.get(), copy.get(), &why, progress))
            return abandon(QStringLiteral("复制数据失败：%1").arg(why));
        source.exec("COMMIT");
        source.close();

        if (!StoreFile::IntegrityCheck(copy.get(), &why, progress))
            return abandon(QStringLiteral("备份文件未通过完整性检查：%1").arg(why));
    }

    if (!StoreFile::SyncFile(temporary))
        return abandon(QStringLiteral("无法把备份文件写入磁盘"));
    if (!StoreFile::MoveNoReplace(temporary, target, &why))
        return abandon(QStringLiteral("无法保存备份文件：%1").arg(why));
    StoreFile::SyncFolder(folder);

    Result done;
    done.ok = true;
    done.file = target;
    return done;
}

QList<Entry> ListBackups(const QString& folder)
{
    QList<Entry> entries;
    if (folder.trimmed().isEmpty())
        return entries;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*") + NameSuffix}, QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : files) {
        Entry entry;
        entry.file = info.absoluteFilePath();
        entry.size = info.size();
        const QString name = info.fileName();
        if (name.startsWith(NamePrefix) && name.endsWith(NameSuffix))
            entry.when = QDateTime::fromString(
                name.mid(NamePrefix.size(), name.size() - NamePrefix.size() - NameSuffix.size()),
                StampPattern);
        if (!entry.when.isValid())
            entry.when = info.lastModified();
        entries << entry;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.when != b.when)
            return a.when > b.when;
        return a.file > b.file;
    });
    return entries;
}

QString SizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(units[unit]));
}

void OpenBackupFolder()
{
    const QString folder = GlobalHelper::BackupFolder;
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        GlobalHelper::OpenFolder(folder);
    else
        ADOHelper::ShowHintBox(NoFolderMessage);
}

} // namespace DatabaseBackup
