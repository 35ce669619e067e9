/*
 * Checks, copies, moves and cleans up SQLite store files, using POSIX file descriptors and the
 * SQLite C API directly. Handle owns one connection, and StepReport hooks SQLite's progress
 * handler so a long statement reports Progress. IsSoundStore chains ReadHeader, a read-only open,
 * HasRequiredTables and IntegrityCheck, and stops at the first refusal. CopyFile, SyncFile,
 * SyncFolder and MoveNoReplace produce a copy that is flushed to disk and then moved under a name
 * that must not already exist. PartFile holds a lock on the first byte of its ".part" file while
 * it is in use, and sweep uses that lock to tell abandoned leftovers from files still being
 * written.
 */
#include "maintenance/StoreFile.h"

#include "core/ErrorText.h"
#include "core/StoreLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace StoreFile {

namespace {

// Gives the bytes handed to open(), mkostemps(), renameat2() and sqlite3_open_v2().
QByteArray nativePath(const QString& file)
{
    return QFile::encodeName(QDir::toNativeSeparators(file));
}

// SQLite's integrity check runs about 1,100 to 1,300 steps of its program per
// page of the store.
constexpr qint64 CheckStepsPerPage = 1250;
// Steps between two calls of the progress handler.
constexpr int StepsPerCall = 1000;

} // namespace

// The tables HasRequiredTables demands of a store; the list is built once, on the first call.
const QStringList& RequiredTables()
{
    static const QStringList tables{
        QStringLiteral("tb_ReceiptMain"), QStringLiteral("tb_ReceiptDetail"), QStringLiteral("tb_User"),
        QStringLiteral("tb_Product"),     QStringLiteral("tb_PayUnit"),       QStringLiteral("tb_PayType"),
        QStringLiteral("tb_Accountant"),  QStringLiteral("tb_Payee"),         QStringLiteral("tb_Remark"),
        QStringLiteral("tb_ProductUnit"), QStringLiteral("tb_PrintSetting"),
    };
    return tables;
}

// Files SQLite keeps next to a store under the same name: rollback journal, write-ahead log and
// its shared-memory index. They are removed and swept together with the main file.
const QStringList& SideSuffixes()
{
    static const QStringList suffixes{QStringLiteral("-journal"), QStringLiteral("-wal"),
                                      QStringLiteral("-shm")};
    return suffixes;
}

// ---------------------------------------------------------------------------

Handle::~Handle()
{
    close();
}

bool Handle::open(const QString& file, bool readOnly, QString* why)
{
    // Drops any earlier connection first, so one Handle never holds two.
    close();
    // With URIs allowed, a file attached later may be attached read-only.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_URI;
    const int rc = sqlite3_open_v2(nativePath(file).constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 may hand back a connection even when it fails; its message is preferred,
        // else the text of the bare result code.
        if (why)
            *why = m_db ? lastError() : ErrorText::SqliteReason(rc, QString::fromUtf8(sqlite3_errstr(rc)));
        // A failed open still leaves a connection that must be closed.
        close();
        return false;
    }
    // Extended codes make lastError name the exact cause, such as a read error, rather than the
    // broad class.
    sqlite3_extended_result_codes(m_db, 1);
    // A store locked by another connection is waited on for up to five seconds before SQLITE_BUSY
    // is returned.
    sqlite3_busy_timeout(m_db, 5000);
    return true;
}

void Handle::close()
{
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool Handle::exec(const char* sql, QString* why)
{
    char* message = nullptr;
    // Any error text is freed here because lastError reads the same message back from the
    // connection.
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    sqlite3_free(message);
    if (rc == SQLITE_OK)
        return true;
    if (why)
        *why = lastError();
    return false;
}

QString Handle::lastError() const
{
    // Empty when no connection is open.
    if (!m_db)
        return QString();
    return ErrorText::SqliteReason(sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)));
}

// For files of unknown origin, called on an open connection: schema-defined functions are not run,
// defensive mode blocks writes that can corrupt the file, and triggers and views are disabled so
// reading runs none of the file's stored code.
void Handle::distrust()
{
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
}

// ---------------------------------------------------------------------------

StepReport::StepReport(sqlite3* db, Stage stage, qint64 estimatedSteps, const Progress& progress)
    : m_db(db), m_stage(stage), m_progress(progress),
      m_estimate(qMax<qint64>(2, estimatedSteps / StepsPerCall))
{
    // m_estimate counts expected handler calls, not steps, and is at least 2 so that estimate - 1
    // in report stays positive. Example: 400 pages × 1250 = 500 000 steps, 500 calls. Without a
    // callback no handler is installed.
    if (!m_progress)
        return;
    m_progress(m_stage, 0, m_estimate);
    // SQLite calls report after every 1000 steps on this connection.
    sqlite3_progress_handler(m_db, StepsPerCall, &StepReport::report, this);
}

StepReport::~StepReport()
{
    // Clears the handler only when the constructor installed one.
    if (m_progress)
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
}

// Reports every 40th call, capped at estimate - 1 so the bar never reads complete before the
// statement ends. Example with estimate 500: calls 40, 80, … report 40/500, 80/500; a check
// running past 499 calls keeps showing 499/500.
int StepReport::report(void* context)
{
    auto* self = static_cast<StepReport*>(context);
    ++self->m_calls;
    // About every 40 000 steps: often enough to look alive, rarely enough to cost nothing.
    if (self->m_calls - self->m_sinceLast >= 40) {
        self->m_sinceLast = self->m_calls;
        self->m_progress(self->m_stage, qMin(self->m_calls, self->m_estimate - 1), self->m_estimate);
    }
    // A nonzero return would abort the running statement.
    return 0; // never interrupts
}

qint64 PageCount(sqlite3* db, const char* schema)
{
    sqlite3_stmt* statement = nullptr;
    qint64 pages = 0;
    const QByteArray sql = QByteArray("PRAGMA \"") + schema + "\".page_count";
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        pages = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return pages;
}

bool IntegrityCheck(sqlite3* db, QString* why, const Progress& progress)
{
    // The report lives until the function returns, so the handler covers the whole sqlite3_step
    // and is removed afterwards.
    const StepReport report(db, Stage::Checking, PageCount(db) * CheckStepsPerPage, progress);
    sqlite3_stmt* statement = nullptr;
    bool ok = false;
    QString answer;
    // With the limit 1, the check stops at the first problem, so a single row is either "ok" or
    // that first finding.
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &statement, nullptr) == SQLITE_OK) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            answer = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            ok = answer == QLatin1String("ok");
        } else {
            // The step itself failed, for example on an I/O error; SQLite's message becomes the
            // reason.
            answer = QString::fromUtf8(sqlite3_errmsg(db));
        }
    } else {
        answer = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(statement);
    // why is written only on failure.
    if (!ok && why)
        *why = answer;
    return ok;
}

// Cheap checks before SQLite sees the file: it must exist, be a regular file, be non-empty and
// start with a full 100-byte database header.
bool ReadHeader(const QString& file, Header* header, QString* reason)
{
    auto refuse = [reason](const QString& text) {
        if (reason)
            *reason = text;
        return false;
    };
    const QFileInfo info(file);
    if (!info.exists())
        return refuse(QStringLiteral("文件不存在。"));
    if (!info.isFile())
        return refuse(QStringLiteral("所选的不是文件。"));
    if (info.size() == 0)
        return refuse(QStringLiteral("所选文件是空文件，里面没有任何数据。"));
    const int fd = ::open(nativePath(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return refuse(QStringLiteral("无法读取所选文件：%1").arg(ErrorText::ErrnoReason(errno)));
    // The database header: the magic text, then the page size and the file
    // format versions (2 for a write-ahead log).
    unsigned char bytes[100] = {};
    ssize_t got = 0;
    // read may return fewer bytes than asked for, so the loop continues until 100 bytes arrive,
    // end of file (0) or an error; EINTR is retried.
    while (got < ssize_t(sizeof bytes)) {
        const ssize_t n = ::read(fd, bytes + got, sizeof bytes - size_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int code = errno;
            ::close(fd);
            return refuse(QStringLiteral("无法读取所选文件：%1").arg(ErrorText::ErrnoReason(code)));
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    // sizeof magic includes the terminating NUL, so 16 bytes are compared, the header's full magic
    // string.
    static const char magic[] = "SQLite format 3";
    // A file shorter than 100 bytes is refused as not a database, like one with another magic.
    if (got < ssize_t(sizeof bytes) || std::memcmp(bytes, magic, sizeof magic) != 0)
        return refuse(QStringLiteral("所选文件不是本软件的数据文件（不是数据库文件）。"));
    // Bytes 18 and 19 hold the two format versions; either being 2 marks write-ahead-log mode.
    // header may be null when only the check is wanted.
    if (header)
        header->walMode = bytes[18] == 2 || bytes[19] == 2;
    return true;
}

// reason must not be null; both failure paths write it unconditionally. One prepared statement is
// reset and rebound for each table, and NOCASE matches a table name in any letter case.
bool HasRequiredTables(sqlite3* db, QString* reason)
{
    // Puts SQLite's extended code and message into reason and finalizes the statement, which may
    // still be null.
    auto unreadable = [db, reason](sqlite3_stmt* statement) {
        *reason = QStringLiteral("所选文件已损坏，无法读取：%1")
                      .arg(ErrorText::SqliteReason(sqlite3_extended_errcode(db),
                                                   QString::fromUtf8(sqlite3_errmsg(db))));
        sqlite3_finalize(statement);
        return false;
    };
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                           -1, &statement, nullptr) != SQLITE_OK)
        return unreadable(statement);
    QStringList missing;
    for (const QString& table : RequiredTables()) {
        const QByteArray name = table.toUtf8();
        sqlite3_reset(statement);
        sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(statement);
        // SQLITE_DONE means no row, so the table is absent. Every missing table is collected
        // first, so the message names them all at once.
        if (rc == SQLITE_DONE)
            missing << table;
        else if (rc != SQLITE_ROW)
            return unreadable(statement);
    }
    sqlite3_finalize(statement);
    if (!missing.isEmpty()) {
        *reason = QStringLiteral("所选文件不是本软件的数据文件：缺少数据表 %1。")
                      .arg(missing.join(QStringLiteral("、")));
        return false;
    }
    return true;
}

bool IsSoundStore(const QString& file, QString* reason, const Progress& progress)
{
    auto refuse = [reason](const QString& text) {
        if (reason)
            *reason = text;
        return false;
    };
    // ReadHeader writes its own reason, which is passed on unchanged.
    if (!ReadHeader(file, nullptr, reason))
        return false;

    Handle db;
    QString why;
    // Opened read-only, so checking never changes the file; the Handle closes the connection on
    // every return.
    if (!db.open(file, true, &why))
        return refuse(QStringLiteral("所选文件无法作为数据库打开：%1").arg(why));

    // The tables first: a sound file of another program is named as such.
    if (!HasRequiredTables(db.get(), &why))
        return refuse(why);

    if (!IntegrityCheck(db.get(), &why, progress))
        return refuse(ErrorText::WithDetailLine(QStringLiteral("所选文件已损坏，完整性检查未通过。"), why));
    return true;
}

namespace {

// One read or write of the copy, retried when a signal cut it short.
ssize_t readSome(int fd, char* buffer, size_t size)
{
    ssize_t n;
    do
        n = ::read(fd, buffer, size);
    while (n < 0 && errno == EINTR);
    return n;
}

// Loops over short writes. A zero return also counts as failure, in which case errno may be 0;
// CopyFile then reports EIO.
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// A file descriptor closed when it goes out of scope.
struct Fd
{
    // -1 means nothing to close.
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// Copies byte by byte through a 4 MiB buffer, reporting Progress after each chunk against the size
// fstat gave. The target is created with mode 0600 or truncated, and it is fsynced before success
// is returned. Its folder entry is not synced here; SyncFolder does that.
bool CopyFile(const QString& from, const QString& to, QString* why, const Progress& progress)
{
    auto fail = [why](int code) {
        if (why)
            *why = ErrorText::ErrnoReason(code);
        return false;
    };
    Fd in{::open(nativePath(from).constData(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0)
        return fail(errno);
    struct stat info = {};
    if (::fstat(in.fd, &info) != 0)
        return fail(errno);
    // A directory opens read-only without error, so it is refused explicitly.
    if (S_ISDIR(info.st_mode))
        return fail(EISDIR);
    Fd out{::open(nativePath(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    if (out.fd < 0)
        return fail(errno);
    const qint64 total = info.st_size;
    qint64 done = 0;
    QByteArray buffer(4 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = readSome(in.fd, buffer.data(), size_t(buffer.size()));
        if (got < 0)
            return fail(errno);
        if (got == 0)
            break;
        if (!writeAll(out.fd, buffer.constData(), size_t(got)))
            return fail(errno == 0 ? EIO : errno);
        done += got;
        if (progress)
            progress(Stage::Copying, done, total);
    }
    if (::fsync(out.fd) != 0)
        return fail(errno);
    return true;
}

bool SyncFile(const QString& file)
{
    // False when the file cannot be opened or fsync fails.
    const int fd = ::open(nativePath(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool SyncFolder(const QString& folder)
{
    // Syncing the folder makes a file created or renamed in it survive a crash.
    const int fd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Some file systems refuse to sync a folder; the entries are then as safe as they get.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

// Moves without replacing an existing target, in three tiers. taken is set only when the failure
// is that the target already exists (EEXIST).
bool MoveNoReplace(const QString& from, const QString& to, QString* why, bool* taken)
{
    const QByteArray source = nativePath(from);
    const QByteArray target = nativePath(to);
    if (taken)
        *taken = false;
    auto fail = [why, taken](int code) {
        if (taken)
            *taken = code == EEXIST;
        if (why)
            *why = ErrorText::ErrnoReason(code);
        return false;
    };

    // renameat2 with RENAME_NOREPLACE refuses an existing target with EEXIST in one atomic step.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // These three codes mean the kernel or file system lacks the flag; any other error is a real
    // failure.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return fail(errno);
    // File systems without that kind of rename: a hard link refuses an existing name as well.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        // The link succeeded, so the file is now reachable under the target name; unlinking leaves
        // only that name.
        return true;
    }
    // Hard links are not offered here either; the last tier follows.
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return fail(errno);
    // Neither is offered (FAT and the like): test, then rename.
    if (QFileInfo::exists(to))
        return fail(EEXIST);
    // rename replaces an existing target, so the existence test just above is the only guard in
    // this tier.
    if (::rename(source.constData(), target.constData()) != 0)
        return fail(errno);
    return true;
}

void RemoveWithSideFiles(const QString& file)
{
    // An empty name is ignored, so that the suffixes alone never name files such as "-wal" in the
    // working folder.
    if (file.isEmpty())
        return;
    // Removal results are ignored; missing side files are the usual case.
    QFile::remove(file);
    for (const QString& suffix : SideSuffixes())
        QFile::remove(file + suffix);
}

// Binary units with one decimal: 1536 gives "1.5 KB" and 5 × 1024³ gives "5.0 GB"; values beyond
// that go up to PB and no further.
QString SizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB"};
    double value = double(bytes) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 4) {
        value /= 1024.0;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(units[unit]));
}

// Sums the needed bytes per disk and returns the message for the first disk that lacks room. The
// result is empty when everything fits or nothing can be learned about the disks.
QString RoomShortage(const QList<QPair<QString, qint64>>& needs)
{
    struct Disk
    {
        QString root;
        QString folder; // the first folder that needs room on it
        qint64 needed = 0;
        qint64 free = -1;
    };
    QList<Disk> disks;
    for (const auto& [folder, bytes] : needs) {
        // A folder yet to be made lands on the disk of its nearest existing parent.
        QString existing = QFileInfo(folder).absoluteFilePath();
        // Walks up to the nearest existing folder and stops at the root, whose path() is itself.
        // Example: with only /mnt/usb present, /mnt/usb/new/sub resolves to /mnt/usb.
        while (!QFileInfo(existing).isDir() && existing != QFileInfo(existing).path())
            existing = QFileInfo(existing).path();
        const QStorageInfo storage(existing);
        if (!storage.isValid())
            continue; // nothing known: the work itself will tell
        // Root path plus device name is the key that identifies one disk.
        const QString root = storage.rootPath() + QLatin1Char('|') + QString::fromUtf8(storage.device());
        auto disk = std::find_if(disks.begin(), disks.end(), [&](const Disk& d) { return d.root == root; });
        if (disk == disks.end()) {
            // Free space is read once per disk, and the first folder seen on that disk names it in
            // the message.
            disks.append({root, folder, 0, storage.bytesAvailable()});
            disk = disks.end() - 1;
        }
        disk->needed += bytes;
    }
    for (const Disk& disk : disks) {
        // A negative free count means unknown and is never reported as a shortage.
        if (disk.free >= 0 && disk.needed > disk.free)
            return QStringLiteral("磁盘空间不足：需要约 %1，而“%2”所在的磁盘只有 %3 可用。")
                .arg(SizeText(disk.needed), QDir::toNativeSeparators(disk.folder), SizeText(disk.free));
    }
    return QString();
}

// ---------------------------------------------------------------------------

namespace {

// The claim of a part file: its first byte, which SQLite never locks.
bool claimByte(int fd, short type)
{
    // The owner takes a write lock and a probe asks for a read lock, so the probe is refused while
    // the owner holds its claim.
    return StoreLock::LockRange(fd, type, 0, 1);
}

} // namespace

PartFile::~PartFile()
{
    // Removes the file and its side files unless keep() cleared the path, and only then closes the
    // descriptor. The claim is therefore held until the files are gone.
    if (!m_path.isEmpty())
        RemoveWithSideFiles(m_path);
    release();
}

bool PartFile::create(const QString& folder, const QString& stem, QString* why)
{
    QByteArray name = nativePath(QDir(folder).filePath(stem + QStringLiteral(".XXXXXX.part")));
    // mkostemps fills in the six X, keeping the 5-byte ".part" suffix, and creates the file
    // exclusively. It rewrites name in place, so m_path gets the real name.
    const int fd = ::mkostemps(name.data(), 5, O_CLOEXEC); // the six X before ".part"
    if (fd < 0) {
        if (why)
            *why = ErrorText::ErrnoReason(errno);
        return false;
    }
    m_fd = fd;
    m_path = QFile::decodeName(name);
    // The claim is held for as long as m_fd stays open.
    claimByte(m_fd, F_WRLCK);
    return true;
}

void PartFile::keep()
{
    // The file is kept and no longer removed by the destructor; the claim is dropped.
    m_path.clear();
    release();
}

void PartFile::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

namespace {

// Whether nobody claims the part file; the probe holds it while it is open.
bool unclaimed(const QString& file, Fd& probe)
{
    // O_NOFOLLOW makes the open fail on a symbolic link, so a link counts as claimed. A file that
    // has vanished (ENOENT) counts as unclaimed.
    probe.fd = ::open(nativePath(file).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (probe.fd < 0)
        return errno == ENOENT;
    // The read lock granted is held through the open probe while the caller removes the files.
    return claimByte(probe.fd, F_RDLCK);
}

Leftovers sweep(const QString& folder, const QRegularExpression& pattern, bool remove)
{
    Leftovers found;
    // A blank name or a path that is not a folder yields an empty result.
    if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir())
        return found;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QStringList mains;
    for (const QString& name : names) {
        QString main = name;
        // Only the first matching suffix is stripped: "x.part-wal" maps to "x.part".
        for (const QString& suffix : SideSuffixes()) {
            if (name.endsWith(suffix)) {
                main.chop(suffix.size());
                break;
            }
        }
        // The pattern is matched against main names, so side files are swept with their main file
        // even when the main file itself is gone.
        if (pattern.match(main).hasMatch() && !mains.contains(main))
            mains << main;
    }
    for (const QString& main : std::as_const(mains)) {
        const QString file = dir.filePath(main);
        Fd probe;
        // A claimed main file is skipped together with all of its side files.
        if (!unclaimed(file, probe))
            continue;
        QStringList files{main};
        for (const QString& suffix : SideSuffixes())
            files << main + suffix;
        for (const QString& name : std::as_const(files)) {
            const QFileInfo info(dir.filePath(name));
            // Only existing regular files are counted or removed; symbolic links and other entries
            // are left alone.
            if (!info.exists() || info.isSymLink() || !info.isFile())
                continue;
            // A file that cannot be removed is left out of the result, so the returned count and
            // byte total match what was actually freed.
            if (remove && !QFile::remove(info.filePath()))
                continue;
            found.files << info.filePath();
            found.bytes += info.size();
        }
    }
    return found;
}

} // namespace

Leftovers FindLeftovers(const QString& folder, const QRegularExpression& pattern)
{
    // The same walk as RemoveLeftovers, only reporting what an unclaimed sweep would cover.
    return sweep(folder, pattern, false);
}

Leftovers RemoveLeftovers(const QString& folder, const QRegularExpression& pattern)
{
    // Removes unclaimed leftovers and returns the files and bytes actually removed.
    return sweep(folder, pattern, true);
}

} // namespace StoreFile
