#pragma once

#include "maintenance/StoreFile.h"

#include <QDateTime>
#include <QList>
#include <QString>

class QRegularExpression;

// Backups of the store: consistent copies taken while the program may be
// using the store, one file per moment. Backups made on request are never
// deleted by the program; those taken when the main window closes are thinned
// out by a retention rule.
namespace DatabaseBackup {

// Made with the 备份 button, the command line or before a restore; or when
// the main window closed.
enum class Kind
{
    Manual,
    Automatic,
    Other, // a file of another name: never touched
};

// ".bak" for a copy of the store file, ".dump" for pg_dump's archive of a
// server store: what the store in use is backed up as.
QString BackupSuffix();
// "yyyy_MM_dd_HH：mm：ss", with full-width colons between hour, minute and second.
QString TimeStamp(const QDateTime& when);
// <folder>/Data_<stamp>.bak for a manual backup, <folder>/Data_<stamp>_自动.bak
// for an automatic one; from the second copy of a moment on, "(2)", "(3)"…
// before ".bak". ".dump" instead of ".bak" on a server store.
QString BackupFileName(const QString& folder, const QDateTime& when, Kind kind = Kind::Manual, int copy = 1);

struct Result
{
    bool ok = false;
    QString file;   // the backup made
    QString reason; // why none was made
};

// Copies the store into the folder under the name of the moment, or the next
// free name when another backup took it first. A server store is written by
// pg_dump (`storeFile` plays no part). The folder is created when
// missing (its last level only). The copy is a consistent state of the store
// even while other connections write to it; it is made under a temporary
// name, checked, flushed and then moved to its name. On failure nothing is
// left in the folder. Leftovers of crashed backups are removed first.
Result Backup(const QString& storeFile, const QString& folder, const QDateTime& when,
              const StoreFile::Progress& progress = {}, Kind kind = Kind::Manual);

// A byte copy of the store file under a manual backup's name, unchecked: for
// a store that cannot be backed up because it is damaged, so that what it
// holds is kept all the same.
Result CopyAsIs(const QString& storeFile, const QString& folder, const QDateTime& when);

struct Entry
{
    QString file;
    QDateTime when; // from the name, else the time the file was written
    qint64 size = 0;
    Kind kind = Kind::Other;
};

// The *.bak and *.dump files of the folder, newest first.
QList<Entry> ListBackups(const QString& folder);

// Which automatic backups stay: the newest few, the newest of each of the
// last days, the newest of each of the last months. Manual backups and files
// of other names are never counted nor removed.
struct Retention
{
    int newest = 10;
    int days = 30;
    int months = 12;

    static Retention Configured();
    void store() const;
};
// The automatic backups of the list that the rule lets go at that moment.
QList<Entry> Expired(const QList<Entry>& backups, const Retention& rule, const QDateTime& now);
// Removes them from the folder; returns how many went.
int Prune(const QString& folder, const Retention& rule, const QDateTime& now);

// The backup folder the settings name. A relative path is taken relative to
// the program's folder; a path for Windows (a drive letter, a network share)
// means nothing here and gives the default folder, with a note saying so.
struct Folder
{
    QString path;
    QString note; // empty when the setting is used as it stands
};
Folder ResolveFolder(const QString& configured);
Folder ConfiguredFolder();

// Temporary files of crashed backups (in the backup folder) and restores (in
// the Data folder) that no running program claims.
StoreFile::Leftovers FindLeftovers(const QString& backupFolder);
// Removes them; the start of the program and every backup call it.
StoreFile::Leftovers RemoveLeftovers(const QString& backupFolder);
// The names of a crashed backup's files in the backup folder.
const QRegularExpression& LeftoverPattern();

// A failed backup that nobody saw, at the close of the main window or by the
// timer, is noted in the settings and told at the next start.
enum class FailedBackup
{
    AtClose,
    Scheduled,
};
void NoteFailure(FailedBackup which, const QDateTime& when, const QString& reason);
inline void NoteCloseFailure(const QDateTime& when, const QString& reason)
{
    NoteFailure(FailedBackup::AtClose, when, reason);
}
// The text to tell (empty when the last unseen backup did not fail); forgets it.
QString TakeCloseFailure();

// Opens the backup folder in the file browser, or says that there is none yet.
void OpenBackupFolder();

inline const QString NoFolderMessage = QStringLiteral("尚未备份，目录不存在！");

} // namespace DatabaseBackup
