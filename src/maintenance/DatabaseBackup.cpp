#include "maintenance/DatabaseBackup.h"

#include "core/ADOHelper.h"
#include "core/ConfigKeys.h"
#include "core/DataLocation.h"
#include "core/ErrorText.h"
#include "core/GlobalHelper.h"
#include "core/IniHelper.h"
#include "core/ServerStore.h"
#include "core/UiSeam.h"
#include "maintenance/DatabaseRestore.h"
#include "maintenance/ServerDump.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace DatabaseBackup {

namespace {

const QString StampPattern = QStringLiteral("yyyy_MM_dd_HH：mm：ss");
const QString NamePrefix = QStringLiteral("Data_");
// A copy of the store file; pg_dump's archive of a server store.
const QString FileSuffix = QStringLiteral(".bak");
const QString ArchiveSuffix = QStringLiteral(".dump");
// What sets an automatic backup's name apart; a manual one keeps the plain name.
const QString AutomaticMark = QStringLiteral("_自动");
const QString FailedAtPattern = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// Pages copied between two progress reports (8 MB at the store's page size).
constexpr int PagesPerStep = 2048;
// Backups of one moment, one kind and one folder: the names "(2)" to "(999)" follow the first.
constexpr int MostCopies = 999;

// Data_<stamp>[_自动][(n)].bak: the moment, the mark, the copy.
const QRegularExpression& namePattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "^Data_(\\d{4}_\\d{2}_\\d{2}_\\d{2}：\\d{2}：\\d{2})(_自动)?(?:\\(([1-9]\\d{0,2})\\))?\\.(?:bak|dump)$"));
    return pattern;
}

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
        *why = ErrorText::SqliteReason(sqlite3_extended_errcode(target),
                                       QString::fromUtf8(sqlite3_errmsg(target)));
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
        const int code = rc != SQLITE_DONE ? rc : finish;
        *why = ErrorText::SqliteReason(code, QString::fromUtf8(sqlite3_errstr(code)));
        return false;
    }
    return true;
}

// The folder exists afterwards, or the reason why not. Only its last level is made.
bool makeFolder(const QString& folder, QString* why)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    if (info.exists()) {
        *why = QStringLiteral("备份目录“%1”不是文件夹（那里有一个同名的文件）")
                   .arg(QDir::toNativeSeparators(folder));
        return false;
    }
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0 && errno != EEXIST) {
        *why = QStringLiteral("无法创建备份目录“%1”：%2")
                   .arg(QDir::toNativeSeparators(folder), ErrorText::ErrnoReason(errno));
        return false;
    }
    return true;
}

Kind kindOf(const QRegularExpressionMatch& match)
{
    if (!match.hasMatch())
        return Kind::Other;
    return match.captured(2).isEmpty() ? Kind::Manual : Kind::Automatic;
}

} // namespace

QString TimeStamp(const QDateTime& when)
{
    return when.toString(StampPattern);
}

QString BackupSuffix()
{
    return ADOHelper::StoreKind() == StoreBackend::Kind::Server ? ArchiveSuffix : FileSuffix;
}

QString BackupFileName(const QString& folder, const QDateTime& when, Kind kind, int copy)
{
    QString name = NamePrefix + TimeStamp(when);
    if (kind == Kind::Automatic)
        name += AutomaticMark;
    if (copy > 1)
        name += QStringLiteral("(%1)").arg(copy);
    return QDir(folder).filePath(name + BackupSuffix());
}

namespace {

// A folder to write into (only its last level is made), cleared of the
// leftovers of crashed backups.
bool prepareFolder(const QString& folder, QString* why)
{
    if (folder.trimmed().isEmpty()) {
        *why = QStringLiteral("没有设置备份目录");
        return false;
    }
    if (!makeFolder(folder, why))
        return false;
    RemoveLeftovers(folder);
    return true;
}

// What both kinds of copy of the store file check first: the folder, the
// store, room for a copy of it.
bool prepare(const QString& storeFile, const QString& folder, QString* why)
{
    if (!prepareFolder(folder, why))
        return false;
    if (!QFileInfo(storeFile).isFile()) {
        *why = QStringLiteral("数据库文件不存在");
        return false;
    }
    *why = StoreFile::RoomShortage({{folder, QFileInfo(storeFile).size()}});
    return why->isEmpty();
}

// Until it has its name the copy is a hidden part file, claimed while it is made.
bool createPart(StoreFile::PartFile& part, const QString& folder, const QDateTime& when, Kind kind,
                QString* why)
{
    if (part.create(folder,
                    QStringLiteral(".") + QFileInfo(BackupFileName(folder, when, kind)).completeBaseName(),
                    why))
        return true;
    *why = QStringLiteral("无法在备份目录中写入文件：%1").arg(*why);
    return false;
}

// Flushes the finished part and gives it the name of the moment, or the next
// free one: another desk sharing the folder may have taken the name in the
// same second.
Result placeUnderName(StoreFile::PartFile& part, const QString& folder, const QDateTime& when, Kind kind)
{
    if (!StoreFile::SyncFile(part.path()))
        return failed(QStringLiteral("无法把备份文件写入磁盘"));
    QString why;
    for (int copy = 1; copy <= MostCopies; ++copy) {
        const QString target = BackupFileName(folder, when, kind, copy);
        bool taken = false;
        if (StoreFile::MoveNoReplace(part.path(), target, &why, &taken)) {
            part.keep();
            StoreFile::SyncFolder(folder);
            Result done;
            done.ok = true;
            done.file = target;
            return done;
        }
        if (!taken)
            break;
    }
    return failed(QStringLiteral("无法保存备份文件：%1").arg(why));
}

// The server's own archive of its store, made by pg_dump under the name of
// the moment; the local store file plays no part.
Result backupServer(const QString& folder, const QDateTime& when, const StoreFile::Progress& progress, Kind kind)
{
    QString why;
    if (!prepareFolder(folder, &why))
        return failed(why);
    StoreFile::PartFile part;
    if (!createPart(part, folder, when, kind, &why))
        return failed(why);
    if (!ServerDump::Dump(ServerSettings::Configured(), part.path(), progress, &why))
        return failed(why);
    return placeUnderName(part, folder, when, kind);
}

} // namespace

Result Backup(const QString& storeFile, const QString& folder, const QDateTime& when,
              const StoreFile::Progress& progress, Kind kind)
{
    if (ADOHelper::StoreKind() == StoreBackend::Kind::Server)
        return backupServer(folder, when, progress, kind);
    QString why;
    if (!prepare(storeFile, folder, &why))
        return failed(why);
    StoreFile::PartFile part;
    if (!createPart(part, folder, when, kind, &why))
        return failed(why);

    {
        StoreFile::Handle source;
        if (!source.open(storeFile, false, &why))
            return failed(QStringLiteral("无法打开数据库：%1").arg(why));
        // One read transaction for the whole copy: every page comes from the
        // same committed state, whatever other connections do meanwhile.
        if (!source.exec("BEGIN; SELECT count(*) FROM sqlite_master;", &why))
            return failed(QStringLiteral("无法读取数据库：%1").arg(why));

        StoreFile::Handle copy;
        if (!copy.open(part.path(), false, &why))
            return failed(QStringLiteral("无法写入备份文件：%1").arg(why));
        // The copy gets its name only once it is complete and checked, so it
        // needs no journal of its own; it is flushed once, at the end.
        copy.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA locking_mode = EXCLUSIVE;");

        if (!copyPages(source.get(), copy.get(), &why, progress))
            return failed(QStringLiteral("复制数据失败：%1").arg(why));
        source.exec("COMMIT");
        source.close();

        if (!StoreFile::IntegrityCheck(copy.get(), &why, progress))
            return failed(
                ErrorText::WithDetailLine(QStringLiteral("备份文件未通过完整性检查（数据库已损坏）"), why));
    }
    return placeUnderName(part, folder, when, kind);
}

Result CopyAsIs(const QString& storeFile, const QString& folder, const QDateTime& when)
{
    QString why;
    if (!prepare(storeFile, folder, &why))
        return failed(why);
    StoreFile::PartFile part;
    if (!createPart(part, folder, when, Kind::Manual, &why))
        return failed(why);
    if (!StoreFile::CopyFile(storeFile, part.path(), &why))
        return failed(QStringLiteral("无法复制数据库文件：%1").arg(why));
    return placeUnderName(part, folder, when, Kind::Manual);
}

QList<Entry> ListBackups(const QString& folder)
{
    QList<Entry> entries;
    if (folder.trimmed().isEmpty())
        return entries;
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("*") + FileSuffix, QStringLiteral("*") + ArchiveSuffix}, QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : files) {
        Entry entry;
        entry.file = info.absoluteFilePath();
        entry.size = info.size();
        const QRegularExpressionMatch match = namePattern().match(info.fileName());
        entry.kind = kindOf(match);
        if (match.hasMatch())
            entry.when = QDateTime::fromString(match.captured(1), StampPattern);
        if (!entry.when.isValid()) {
            // A moment that never was (30 February): the rule cannot place it, so it stays.
            if (entry.kind == Kind::Automatic)
                entry.kind = Kind::Other;
            entry.when = info.lastModified();
        }
        entries << entry;
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.when != b.when)
            return a.when > b.when;
        return a.file > b.file;
    });
    return entries;
}

Retention Retention::Configured()
{
    Retention rule;
    rule.newest = qBound(1, IniHelper::Read(ConfigKeys::AutoBackupKeepNewest), 9999);
    rule.days = qBound(0, IniHelper::Read(ConfigKeys::AutoBackupKeepDays), 9999);
    rule.months = qBound(0, IniHelper::Read(ConfigKeys::AutoBackupKeepMonths), 9999);
    return rule;
}

void Retention::store() const
{
    IniHelper::Write(ConfigKeys::AutoBackupKeepNewest, newest);
    IniHelper::Write(ConfigKeys::AutoBackupKeepDays, days);
    IniHelper::Write(ConfigKeys::AutoBackupKeepMonths, months);
}

QList<Entry> Expired(const QList<Entry>& backups, const Retention& rule, const QDateTime& now)
{
    QList<Entry> automatic;
    for (const Entry& entry : backups) {
        if (entry.kind == Kind::Automatic)
            automatic << entry;
    }
    std::stable_sort(automatic.begin(), automatic.end(),
                     [](const Entry& a, const Entry& b) { return a.when > b.when; });

    const QDate today = now.date();
    const QDate firstDay = today.addDays(1 - qint64(rule.days));
    const int thisMonth = today.year() * 12 + today.month() - 1;
    QSet<QDate> daysSeen;
    QSet<int> monthsSeen;
    int counted = 0;
    QList<Entry> expired;
    for (const Entry& entry : std::as_const(automatic)) {
        // A backup from after now tells of a clock set wrong, not of an old
        // backup: it stays, and takes no place of the newest.
        if (entry.when > now)
            continue;
        const QDate day = entry.when.date();
        const int month = day.year() * 12 + day.month() - 1;
        // Each day and month keeps its newest backup; the list runs newest first.
        const bool newestOfDay = rule.days > 0 && day >= firstDay && !daysSeen.contains(day);
        const bool newestOfMonth =
            rule.months > 0 && month > thisMonth - rule.months && !monthsSeen.contains(month);
        daysSeen.insert(day);
        monthsSeen.insert(month);
        if (counted++ < rule.newest || newestOfDay || newestOfMonth)
            continue;
        expired << entry;
    }
    return expired;
}

int Prune(const QString& folder, const Retention& rule, const QDateTime& now)
{
    int removed = 0;
    for (const Entry& entry : Expired(ListBackups(folder), rule, now)) {
        if (!QFileInfo(entry.file).isSymLink() && QFile::remove(entry.file))
            ++removed;
    }
    return removed;
}

Folder ResolveFolder(const QString& configured)
{
    Folder folder;
    QString text = configured.trimmed();
    static const QRegularExpression windowsPath(QStringLiteral("^([A-Za-z]:|\\\\\\\\)"));
    if (windowsPath.match(text).hasMatch()) {
        folder.note =
            QStringLiteral("设置中的备份目录“%1”是 Windows 的路径，本机无法使用，已改用默认的备份目录。")
                .arg(text);
        text.clear();
    }
    if (text.isEmpty()) {
        folder.path = ConfigKeys::DefaultBackupFolder();
        return folder;
    }
    if (QDir::isRelativePath(text)) {
        // Written on Windows, a relative path separates its folders with "\".
        text.replace(QLatin1Char('\\'), QLatin1Char('/'));
        text = QDir(DataLocation::AppFolder()).filePath(text);
    }
    folder.path = QDir::cleanPath(text);
    return folder;
}

Folder ConfiguredFolder()
{
    return ResolveFolder(IniHelper::Read(ConfigKeys::DatabaseBackupPath));
}

const QRegularExpression& LeftoverPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        "^\\.Data_\\d{4}_\\d{2}_\\d{2}_\\d{2}：\\d{2}：\\d{2}(_自动)?\\.[A-Za-z0-9]{6}\\.part$"));
    return pattern;
}

namespace {
StoreFile::Leftovers leftovers(const QString& backupFolder, bool remove)
{
    auto sweep = remove ? &StoreFile::RemoveLeftovers : &StoreFile::FindLeftovers;
    StoreFile::Leftovers found = sweep(DataLocation::DataFolder(), DatabaseRestore::LeftoverPattern());
    if (QFileInfo(backupFolder).canonicalFilePath() !=
        QFileInfo(DataLocation::DataFolder()).canonicalFilePath()) {
        const StoreFile::Leftovers more = sweep(backupFolder, LeftoverPattern());
        found.files << more.files;
        found.bytes += more.bytes;
    }
    return found;
}
} // namespace

StoreFile::Leftovers FindLeftovers(const QString& backupFolder)
{
    return leftovers(backupFolder, false);
}

StoreFile::Leftovers RemoveLeftovers(const QString& backupFolder)
{
    return leftovers(backupFolder, true);
}

namespace {
// A value of the settings file holds one line: the reason's lines are joined by this mark.
const QChar LineMark(0xFF5C); // ｜
} // namespace

void NoteFailure(FailedBackup which, const QDateTime& when, const QString& reason)
{
    IniHelper::Write(ConfigKeys::AutoBackupFailedBy,
                     which == FailedBackup::Scheduled ? QStringLiteral("timer") : QString());
    IniHelper::Write(ConfigKeys::AutoBackupFailedAt, when.toString(FailedAtPattern));
    QStringList lines = reason.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    IniHelper::Write(ConfigKeys::AutoBackupFailure, lines.join(LineMark));
}

QString TakeCloseFailure()
{
    const QString when = IniHelper::Read(ConfigKeys::AutoBackupFailedAt);
    if (when.isEmpty())
        return QString();
    const QString reason =
        IniHelper::Read(ConfigKeys::AutoBackupFailure).split(LineMark).join(QLatin1Char('\r'));
    const bool scheduled = IniHelper::Read(ConfigKeys::AutoBackupFailedBy) == QLatin1String("timer");
    IniHelper::Write(ConfigKeys::AutoBackupFailedAt, QString());
    IniHelper::Write(ConfigKeys::AutoBackupFailure, QString());
    IniHelper::Write(ConfigKeys::AutoBackupFailedBy, QString());
    return (scheduled ? QStringLiteral("定时备份（%1）失败：\r%2\r\r")
                      : QStringLiteral("上次关闭软件时（%1）自动备份数据失败：\r%2\r\r")) .arg(when, reason) +
           QStringLiteral("请在“系统功能 → 备份数据”中检查备份目录，然后立即备份一次。");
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
