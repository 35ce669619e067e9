#pragma once

#include <QString>
#include <QStringList>

#include <functional>

struct sqlite3;

// File-level work on store files outside the program's own connections:
// checking that a file is a sound store of this program, and the careful
// copy, sync and move steps that backup and restore are made of.
namespace StoreFile {

// The two kinds of long work on a store file.
enum class Stage
{
    Copying,
    Checking,
};
// Work done so far in a stage, and the whole of it (for a check, an estimate).
using Progress = std::function<void(Stage stage, qint64 done, qint64 total)>;

// The tables every store of the program holds.
const QStringList& RequiredTables();

// An open SQLite handle, closed when it goes out of scope.
class Handle
{
public:
    Handle() = default;
    ~Handle();
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    // Opens an existing file; never creates one. False (and the reason) on failure.
    bool open(const QString& file, bool readOnly, QString* why);
    void close();
    sqlite3* get() const { return m_db; }
    // Runs statements that return no rows.
    bool exec(const char* sql, QString* why = nullptr);
    // The last error of the handle as text.
    QString lastError() const;

private:
    sqlite3* m_db = nullptr;
};

// PRAGMA integrity_check on an open handle: true when the answer is "ok",
// else the first problem it names. Reports its progress as it goes.
bool IntegrityCheck(sqlite3* db, QString* why, const Progress& progress = {});

// True when the file is a store of this program: a SQLite file whose
// integrity check passes and which holds every required table. Otherwise
// false and a reason a user can read. The file is opened read-only.
bool IsSoundStore(const QString& file, QString* reason, const Progress& progress = {});

// Copies a file's bytes over a temporary file of ours and flushes them to disk.
bool CopyFile(const QString& from, const QString& to, QString* why, const Progress& progress = {});

// Flushes a file's content, or a folder's entries, to the disk.
bool SyncFile(const QString& file);
bool SyncFolder(const QString& folder);

// Moves a file to a name that must not exist yet, in one step: an existing
// file at `to` is never replaced.
bool MoveNoReplace(const QString& from, const QString& to, QString* why);

// Creates an empty temporary file in the folder, named after `stem`, and
// returns its path; empty text (and the reason) when the folder takes no file.
QString CreateTemporaryFile(const QString& folder, const QString& stem, QString* why);

// Removes a file of ours and the side files SQLite may have made beside it.
void RemoveWithSideFiles(const QString& file);

} // namespace StoreFile
