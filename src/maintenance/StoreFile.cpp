#include "maintenance/StoreFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace StoreFile {

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QByteArray nativePath(const QString& file)
{
    return QFile::encodeName(QDir::toNativeSeparators(file));
}

// SQLite's integrity check runs about 1,100 to 1,300 steps of its program per
// page of the store; the estimate of its whole follows from the page count.
constexpr int StepsPerCall = 1000;
constexpr double CallsPerPage = 1.25;

// Called by SQLite every StepsPerCall steps of the check.
struct CheckReport
{
    const Progress* progress = nullptr;
    qint64 calls = 0;
    qint64 estimate = 1;
    QElapsedTimer sinceLast;
};

int reportCheck(void* context)
{
    auto* report = static_cast<CheckReport*>(context);
    ++report->calls;
    if (report->sinceLast.elapsed() >= 40) {
        // An estimate: never claims the end before it comes.
        (*report->progress)(Stage::Checking, qMin(report->calls, report->estimate - 1), report->estimate);
        report->sinceLast.restart();
    }
    return 0; // never interrupts
}

qint64 pageCount(sqlite3* db)
{
    sqlite3_stmt* statement = nullptr;
    qint64 pages = 0;
    if (sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        pages = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return pages;
}

} // namespace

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

// ---------------------------------------------------------------------------

Handle::~Handle()
{
    close();
}

bool Handle::open(const QString& file, bool readOnly, QString* why)
{
    close();
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    const int rc = sqlite3_open_v2(nativePath(file).constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        if (why)
            *why = m_db ? lastError() : QString::fromUtf8(sqlite3_errstr(rc));
        close();
        return false;
    }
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
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    if (why)
        *why = message ? QString::fromUtf8(message) : lastError();
    sqlite3_free(message);
    return false;
}

QString Handle::lastError() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
}

// ---------------------------------------------------------------------------

bool IntegrityCheck(sqlite3* db, QString* why, const Progress& progress)
{
    CheckReport report;
    if (progress) {
        report.progress = &progress;
        report.estimate = qMax<qint64>(2, qint64(pageCount(db) * CallsPerPage));
        report.sinceLast.start();
        progress(Stage::Checking, 0, report.estimate);
        sqlite3_progress_handler(db, StepsPerCall, &reportCheck, &report);
    }
    sqlite3_stmt* statement = nullptr;
    bool ok = false;
    QString answer;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &statement, nullptr) == SQLITE_OK) {
        const int rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            answer = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            ok = answer == QLatin1String("ok");
        } else {
            answer = QString::fromUtf8(sqlite3_errmsg(db));
        }
    } else {
        answer = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(statement);
    if (progress)
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
    if (!ok && why)
        *why = answer;
    return ok;
}

bool IsSoundStore(const QString& file, QString* reason, const Progress& progress)
{
    auto refuse = [reason](const QString& text) {
        if (reason)
            *reason = text;
        return false;
    };

    const QFileInfo info(file);
    if (!info.isFile())
        return refuse(QStringLiteral("文件不存在。"));
    if (info.size() == 0)
        return refuse(QStringLiteral("所选文件是空文件，里面没有任何数据。"));
    {
        QFile head(file);
        if (!head.open(QIODevice::ReadOnly))
            return refuse(QStringLiteral("无法读取所选文件：%1").arg(head.errorString()));
        static const QByteArray magic("SQLite format 3\0", 16);
        if (head.read(16) != magic)
            return refuse(QStringLiteral("所选文件不是本软件的备份数据（不是数据库文件）。"));
    }

    Handle db;
    QString why;
    if (!db.open(file, true, &why))
        return refuse(QStringLiteral("所选文件无法作为数据库打开：%1").arg(why));

    // The tables first: a sound file of another program is named as such.
    QStringList found;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), "select name from sqlite_master where type = 'table'", -1, &statement,
                           nullptr) != SQLITE_OK) {
        why = db.lastError();
        sqlite3_finalize(statement);
        return refuse(QStringLiteral("所选文件已损坏，无法读取：%1").arg(why));
    }
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        found << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        return refuse(QStringLiteral("所选文件已损坏，无法读取：%1").arg(db.lastError()));

    QStringList missing;
    for (const QString& table : RequiredTables()) {
        if (!found.contains(table, Qt::CaseInsensitive))
            missing << table;
    }
    if (!missing.isEmpty())
        return refuse(QStringLiteral("所选文件不是本软件的备份数据：缺少数据表 %1。")
                          .arg(missing.join(QStringLiteral("、"))));

    if (!IntegrityCheck(db.get(), &why, progress))
        return refuse(QStringLiteral("所选文件已损坏，完整性检查未通过：%1").arg(why));
    return true;
}

bool CopyFile(const QString& from, const QString& to, QString* why, const Progress& progress)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        if (why)
            *why = in.errorString();
        return false;
    }
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (why)
            *why = out.errorString();
        return false;
    }
    const qint64 total = in.size();
    qint64 done = 0;
    QByteArray buffer(4 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(buffer.data(), buffer.size());
        if (got < 0) {
            if (why)
                *why = in.errorString();
            return false;
        }
        if (got == 0)
            break;
        if (out.write(buffer.constData(), got) != got) {
            if (why)
                *why = out.errorString();
            return false;
        }
        done += got;
        if (progress)
            progress(Stage::Copying, done, total);
    }
    if (!out.flush() || ::fsync(out.handle()) != 0) {
        if (why)
            *why = out.errorString().isEmpty() ? systemError(errno) : out.errorString();
        return false;
    }
    return true;
}

bool SyncFile(const QString& file)
{
    const int fd = ::open(nativePath(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool SyncFolder(const QString& folder)
{
    const int fd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Some file systems refuse to sync a folder; the entries are then as safe as they get.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

bool MoveNoReplace(const QString& from, const QString& to, QString* why)
{
    const QByteArray source = nativePath(from);
    const QByteArray target = nativePath(to);
    auto fail = [why](int code) {
        if (why)
            *why = code == EEXIST ? QStringLiteral("目标文件已存在") : systemError(code);
        return false;
    };

    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return fail(errno);
    // File systems without that kind of rename: a hard link refuses an existing name as well.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return fail(errno);
    // Neither is offered (FAT and the like): test, then rename.
    if (QFileInfo::exists(to))
        return fail(EEXIST);
    if (::rename(source.constData(), target.constData()) != 0)
        return fail(errno);
    return true;
}

QString CreateTemporaryFile(const QString& folder, const QString& stem, QString* why)
{
    QTemporaryFile file(QDir(folder).filePath(stem + QStringLiteral(".XXXXXX.part")));
    file.setAutoRemove(false);
    if (!file.open()) {
        if (why)
            *why = file.errorString();
        return QString();
    }
    file.close();
    return file.fileName();
}

void RemoveWithSideFiles(const QString& file)
{
    if (file.isEmpty())
        return;
    QFile::remove(file);
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

} // namespace StoreFile
