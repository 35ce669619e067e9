#pragma once

#include "maintenance/StoreFile.h"

#include <QDateTime>
#include <QList>
#include <QString>

// Backups of the store: consistent copies taken while the program may be
// using the store, one file per moment, never deleted by the program.
namespace DatabaseBackup {

// "yyyy_MM_dd_HH：mm：ss", with full-width colons between hour, minute and second.
QString TimeStamp(const QDateTime& when);
// <folder>/Data_<stamp>.bak
QString BackupFileName(const QString& folder, const QDateTime& when);

struct Result
{
    bool ok = false;
    QString file;   // the backup made
    QString reason; // why none was made
};

// Copies the store into the folder under the name of the moment. The folder
// is created when missing (its last level only). The copy is a consistent
// state of the store even while other connections write to it; it is made
// under a temporary name, checked, flushed and then moved to its name, which
// must not exist yet. On failure nothing is left in the folder.
Result Backup(const QString& storeFile, const QString& folder, const QDateTime& when,
              const StoreFile::Progress& progress = {});

struct Entry
{
    QString file;
    QDateTime when; // from the name, else the time the file was written
    qint64 size = 0;
};

// The *.bak files of the folder, newest first.
QList<Entry> ListBackups(const QString& folder);

// "12.3 MB" and the like.
QString SizeText(qint64 bytes);

// Opens the backup folder in the file browser, or says that there is none yet.
void OpenBackupFolder();

inline const QString NoFolderMessage = QStringLiteral("尚未备份，目录不存在！");

} // namespace DatabaseBackup
