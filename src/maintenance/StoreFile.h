#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class QRegularExpression;
struct sqlite3;

// File-level work on store files outside the program's own connections:
// checking that a file is a sound store of this program, and the careful
// copy, sync and move steps that backup and restore are made of. Reasons for
// failures are written for the user: a Chinese reason, then the system's or
// SQLite's own text as a detail line.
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

// The side files SQLite keeps beside a database file: "-journal", "-wal", "-shm".
const QStringList& SideSuffixes();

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
    // The last error of the handle: the Chinese reason with SQLite's text as detail.
    QString lastError() const;
    // For a file that came from outside: nothing stored in its schema runs
    // with more than the plainest rights, and the schema cannot be written.
    void distrust();

private:
    sqlite3* m_db = nullptr;
};

// While it lives, reports the progress of SQLite's work on the handle: the
// steps of its programs, counted against an estimate of their whole that it
// never claims to reach before the work ends.
class StepReport
{
public:
    StepReport(sqlite3* db, Stage stage, qint64 estimatedSteps, const Progress& progress);
    ~StepReport();
    StepReport(const StepReport&) = delete;
    StepReport& operator=(const StepReport&) = delete;

private:
    static int report(void* context);

    sqlite3* m_db;
    Stage m_stage;
    const Progress& m_progress;
    qint64 m_calls = 0;
    qint64 m_estimate;
    qint64 m_sinceLast = 0;
};

// The pages of the main database of an open handle, or of an attached one.
qint64 PageCount(sqlite3* db, const char* schema = "main");

// PRAGMA integrity_check on an open handle: true when the answer is "ok",
// else SQLite's own words for the first problem. Reports its progress as it goes.
bool IntegrityCheck(sqlite3* db, QString* why, const Progress& progress = {});

// True when the open file holds every required table (by name, in any
// letter case); else false and a reason naming those it lacks.
bool HasRequiredTables(sqlite3* db, QString* reason);

// True when the file is a store of this program: a SQLite file whose
// integrity check passes and which holds every required table. Otherwise
// false and a reason a user can read. The file is opened read-only.
bool IsSoundStore(const QString& file, QString* reason, const Progress& progress = {});

// What the first bytes of a file say.
struct Header
{
    bool walMode = false; // written with a write-ahead log
};
// Reads the header of an SQLite file; false and a reason when the file cannot
// be read or is no SQLite file. Reads nothing beyond the header.
bool ReadHeader(const QString& file, Header* header, QString* reason);

// Copies a file's bytes over a temporary file of ours and flushes them to disk.
bool CopyFile(const QString& from, const QString& to, QString* why, const Progress& progress = {});

// Flushes a file's content, or a folder's entries, to the disk.
bool SyncFile(const QString& file);
bool SyncFolder(const QString& folder);

// Moves a file to a name that must not exist yet, in one step: an existing
// file at `to` is never replaced. `taken` tells that the name exists.
bool MoveNoReplace(const QString& from, const QString& to, QString* why, bool* taken = nullptr);

// Removes a file of ours and the side files SQLite may have made beside it.
void RemoveWithSideFiles(const QString& file);

// "12.3 MB" and the like.
QString SizeText(qint64 bytes);

// Empty text when every folder has room for the bytes it needs (folders on
// one disk add up); else a reason that says how much is needed and how much
// is free. A folder yet to be made counts on the disk that will hold it.
QString RoomShortage(const QList<QPair<QString, qint64>>& needs);

// A file of ours in the making, "<stem>.XXXXXX.part" in its folder. While the
// object lives the file is claimed (an advisory lock on its first byte, apart
// from SQLite's own), so that the leftover sweep of another running copy of
// the program leaves it alone. The object removes the file and its side files
// when it ends, unless keep() said the file has reached its name.
//
// SQLite handles on the file must be closed before the object ends: closing
// the claim would end the locks SQLite holds on the same file.
class PartFile
{
public:
    PartFile() = default;
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    bool create(const QString& folder, const QString& stem, QString* why);
    const QString& path() const { return m_path; }
    // The file was moved to its name: it stays, and the claim ends now.
    void keep();

private:
    void release();

    QString m_path;
    int m_fd = -1;
};

// What crashed work left in a folder: the files whose names match the
// pattern, with the side files SQLite made beside them, that no running
// program claims.
struct Leftovers
{
    QStringList files;
    qint64 bytes = 0;
};
Leftovers FindLeftovers(const QString& folder, const QRegularExpression& pattern);
// Removes them; returns what went.
Leftovers RemoveLeftovers(const QString& folder, const QRegularExpression& pattern);

} // namespace StoreFile
