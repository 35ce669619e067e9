#include "maintenance/DatabaseRestore.h"

#include "core/ADOHelper.h"
#include "core/Clock.h"
#include "core/DataLocation.h"
#include "core/ErrorText.h"
#include "core/GlobalHelper.h"
#include "core/ServerStore.h"
#include "core/StoreLock.h"
#include "core/StoreSchema.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/ServerDump.h"
#include "maintenance/ServerSession.h"
#include "maintenance/ServerSetup.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace DatabaseRestore {

namespace {

// Steps of SQLite's programs per page of the chosen file while its rows are
// copied and the new store's indexes built (about 2,900 on a store of
// receipts of two lines each).
constexpr qint64 CopyStepsPerPage = 3000;

Result failed(const QString& reason)
{
    Result r;
    r.reason = reason;
    return r;
}

// The store the program's alone while the restore runs; the claim held
// before comes back when the restore does not happen.
class ExclusiveClaim
{
public:
    bool take(QString* why)
    {
        StoreLock& lock = StoreLock::Process();
        m_held = lock.isLocked();
        m_before = lock.mode();
        m_taken = lock.lock(StoreLock::Mode::Exclusive, why) == StoreLock::Result::Locked;
        return m_taken;
    }
    void keep() { m_keep = true; }
    ~ExclusiveClaim()
    {
        if (!m_taken || m_keep)
            return;
        if (m_held)
            StoreLock::Process().lock(m_before);
        else
            StoreLock::Process().unlock();
    }

private:
    bool m_held = false;
    bool m_taken = false;
    bool m_keep = false;
    StoreLock::Mode m_before = StoreLock::Mode::Shared;
};

// A statement on an open handle, finalized when it goes out of scope.
class Statement
{
public:
    Statement(sqlite3* db, const QString& sql)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_statement, nullptr) != SQLITE_OK)
            m_statement = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_statement != nullptr; }
    void bind(int index, const QString& text)
    {
        const QByteArray bytes = text.toUtf8();
        sqlite3_bind_text(m_statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, qint64 value) { sqlite3_bind_int64(m_statement, index, value); }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return m_statement ? sqlite3_step(m_statement) : SQLITE_ERROR; }
    QString text(int column) const
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column)));
    }
    qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    int type(int column) const { return sqlite3_column_type(m_statement, column); }

private:
    sqlite3_stmt* m_statement = nullptr;
};

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// A column of the program's schema and what its values must be.
struct Column
{
    QString name;
    QString storage; // "integer", "real" or "text", as typeof() names them
};

QList<Column> columnsOf(sqlite3* db, const char* schema, const QString& table)
{
    QList<Column> columns;
    Statement info(db, QStringLiteral("PRAGMA %1.table_info(%2)").arg(QLatin1String(schema), quoted(table)));
    while (info.step() == SQLITE_ROW) {
        const QString declared = info.text(2).toUpper();
        columns.append({info.text(1), declared.contains(QLatin1String("INT"))    ? QStringLiteral("integer")
                                      : declared.contains(QLatin1String("REAL")) ? QStringLiteral("real")
                                                                                 : QStringLiteral("text")});
    }
    return columns;
}

QString storageName(const QString& storage)
{
    if (storage == QLatin1String("integer"))
        return QStringLiteral("整数");
    if (storage == QLatin1String("real"))
        return QStringLiteral("数字");
    return QStringLiteral("文字");
}

// The reason for a failed statement of the copy, naming table and column
// where SQLite names them ("UNIQUE constraint failed: tb_User.UserName").
QString copyFailure(sqlite3* db, const QString& table)
{
    const int code = sqlite3_extended_errcode(db);
    const QString original = QString::fromUtf8(sqlite3_errmsg(db));
    static const QRegularExpression named(QStringLiteral("(\\w+)\\.(\\w+)"));
    const QRegularExpressionMatch match = named.match(original);
    if ((code & 0xff) == SQLITE_CONSTRAINT && match.hasMatch())
        return ErrorText::WithDetailLine(QStringLiteral("所选文件的数据表 %1 中 %2 列有重复的值，无法还原。")
                                             .arg(table, match.captured(2)),
                                         original);
    if ((code & 0xff) == SQLITE_MISMATCH)
        return ErrorText::WithDetailLine(
            QStringLiteral("所选文件的数据表 %1 中 ID 列有不是整数的值，无法还原。").arg(table), original);
    return QStringLiteral("无法读取所选文件的数据表 %1：%2")
        .arg(table, ErrorText::SqliteReason(code, original));
}

// Copies the rows of one table of the attached file into the new store by
// column name; empty text when done, else the reason.
QString copyTable(sqlite3* db, const QString& table)
{
    const QList<Column> columns = columnsOf(db, "main", table);
    QStringList offered;
    for (const Column& column : columnsOf(db, "src", table))
        offered << column.name.toLower();
    QStringList missing, names;
    for (const Column& column : columns) {
        if (!offered.contains(column.name.toLower()))
            missing << column.name;
        names << quoted(column.name);
    }
    if (!missing.isEmpty())
        return QStringLiteral("所选文件的数据表 %1 缺少 %2 列，无法还原。")
            .arg(table, missing.join(QStringLiteral("、")));
    const QString list = names.join(QStringLiteral(", "));

    // Empty values first: the program's columns take none.
    QStringList isNull;
    for (const QString& name : std::as_const(names))
        isNull << name + QStringLiteral(" IS NULL");
    {
        Statement empty(db, QStringLiteral("SELECT %1 FROM src.%2 WHERE %3 LIMIT 1")
                                .arg(list, quoted(table), isNull.join(QStringLiteral(" OR "))));
        const int rc = empty.step();
        if (rc == SQLITE_ROW) {
            for (int i = 0; i < columns.size(); ++i) {
                if (empty.type(i) == SQLITE_NULL)
                    return QStringLiteral("所选文件的数据表 %1 中有 %2 列为空值（NULL）的记录，无法还原。")
                        .arg(table, columns.at(i).name);
            }
        } else if (rc != SQLITE_DONE) {
            return copyFailure(db, table);
        }
    }

    {
        Statement copy(
            db, QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM src.%1").arg(quoted(table), list));
        if (copy.step() != SQLITE_DONE)
            return copyFailure(db, table);
    }

    // Each value as its column keeps it: what did not become a number (or a
    // whole number, or text) is something the program cannot read.
    QStringList wrongType;
    for (const Column& column : columns)
        wrongType << QStringLiteral("typeof(%1) <> '%2'").arg(quoted(column.name), column.storage);
    Statement check(db, QStringLiteral("SELECT ID, %1 FROM main.%2 WHERE %3 LIMIT 1")
                            .arg(list, quoted(table), wrongType.join(QStringLiteral(" OR "))));
    const int rc = check.step();
    if (rc == SQLITE_ROW) {
        static const int storageTypes[] = {0, SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT};
        for (int i = 0; i < columns.size(); ++i) {
            const Column& column = columns.at(i);
            const int wanted = storageTypes[column.storage == QLatin1String("integer") ? 1
                                            : column.storage == QLatin1String("real")  ? 2
                                                                                       : 3];
            if (check.type(i + 1) != wanted)
                return QStringLiteral("所选文件的数据表 %1 中 ID 为 %2 的记录，%3 列的值不是%4，无法还原。")
                    .arg(table, QString::number(check.integer(0)), column.name, storageName(column.storage));
        }
    } else if (rc != SQLITE_DONE) {
        return copyFailure(db, table);
    }

    // The numbers the store hands out next go on from where the file's went.
    Statement last(db, QStringLiteral("SELECT seq FROM src.sqlite_sequence WHERE name = ? COLLATE NOCASE "
                                      "AND typeof(seq) = 'integer'"));
    if (last.ok()) {
        last.bind(1, table);
        if (last.step() == SQLITE_ROW) {
            const qint64 seq = last.integer(0);
            Statement raise(
                db, QStringLiteral("UPDATE main.sqlite_sequence SET seq = ? WHERE name = ? AND seq < ?"));
            raise.bind(1, seq);
            raise.bind(2, table);
            raise.bind(3, seq);
            raise.step();
            Statement add(
                db, QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) SELECT ?, ? "
                                   "WHERE NOT EXISTS (SELECT 1 FROM main.sqlite_sequence WHERE name = ?)"));
            add.bind(1, table);
            add.bind(2, seq);
            add.bind(3, table);
            add.step();
        }
    }
    return QString();
}

// The reason the chosen file (or our copy of it) is not a store of this
// program; empty when its tables are there and its pages sound.
QString checkSource(const QString& file, bool readOnly)
{
    StoreFile::Handle db;
    QString why;
    if (!db.open(file, readOnly, &why))
        return QStringLiteral("所选文件无法作为数据库打开：%1").arg(why);
    if (!readOnly) {
        // Our copy of the file with its journal: what the journal holds goes
        // into the file (a log is folded in, a write cut short undone).
        if (!db.exec("PRAGMA journal_mode = DELETE", &why))
            return QStringLiteral("无法读取所选文件的日志：%1").arg(why);
    }
    db.distrust();
    // The tables first: a sound file of another program is named as such.
    if (!StoreFile::HasRequiredTables(db.get(), &why))
        return why;
    Statement check(db.get(), QStringLiteral("PRAGMA quick_check(1)"));
    if (check.step() != SQLITE_ROW)
        return QStringLiteral("所选文件已损坏，无法读取：%1").arg(db.lastError());
    if (check.text(0) != QLatin1String("ok"))
        return ErrorText::WithDetailLine(QStringLiteral("所选文件已损坏，完整性检查未通过。"), check.text(0));
    return QString();
}

// Builds the new store in the part file from the program's schema and the
// rows of the source; empty text when done, else the reason.
QString buildStore(const QString& part, const QString& source, const StoreFile::Progress& progress)
{
    StoreFile::Handle db;
    QString why;
    if (!db.open(part, false, &why))
        return QStringLiteral("无法在数据目录中写入新的数据库：%1").arg(why);
    // The file gets its name only once it is complete and checked: it needs no journal.
    db.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA locking_mode = EXCLUSIVE;");
    const QByteArray schema = StoreSchemaScript(QStringLiteral("schema.sql"));
    if (schema.isEmpty() || !db.exec(schema.constData(), &why))
        return QStringLiteral("无法建立新的数据库：%1").arg(why);
    db.distrust();

    Statement attach(db.get(), QStringLiteral("ATTACH DATABASE ? AS src"));
    QUrl uri = QUrl::fromLocalFile(source);
    uri.setQuery(QStringLiteral("mode=ro"));
    attach.bind(1, uri.toString(QUrl::FullyEncoded));
    if (attach.step() != SQLITE_DONE)
        return QStringLiteral("所选文件无法作为数据库打开：%1").arg(db.lastError());

    {
        const StoreFile::StepReport report(db.get(), StoreFile::Stage::Copying,
                                           StoreFile::PageCount(db.get(), "src") * CopyStepsPerPage,
                                           progress);
        if (!db.exec("BEGIN", &why))
            return QStringLiteral("无法建立新的数据库：%1").arg(why);
        for (const QString& table : StoreFile::RequiredTables()) {
            why = copyTable(db.get(), table);
            if (!why.isEmpty())
                return why;
        }
        if (!db.exec("COMMIT", &why))
            return QStringLiteral("无法写入新的数据库：%1").arg(why);
    }
    db.exec("DETACH DATABASE src");
    if (!StoreFile::IntegrityCheck(db.get(), &why, progress))
        return ErrorText::WithDetailLine(QStringLiteral("新的数据库未通过完整性检查（写入的数据有误）。"),
                                         why);
    db.close();
    if (!StoreFile::SyncFile(part))
        return QStringLiteral("无法把新的数据库写入磁盘。");
    return QString();
}

qint64 sizeOf(const QString& file)
{
    const QFileInfo info(file);
    return info.isFile() ? info.size() : 0;
}

} // namespace

QString ReplacedStoreFile()
{
    return DataLocation::DatabaseFile() + QStringLiteral(".before-restore");
}

const QRegularExpression& LeftoverPattern()
{
    // Hidden since; the first versions named the new store without the dot.
    static const QRegularExpression pattern(
        QStringLiteral("^\\.?Data\\.mdb\\.(restore|source)\\.[A-Za-z0-9]{6}\\.part$"));
    return pattern;
}

namespace {

// The rows of a server archive replace those of the server store, in one
// transaction: the desks read the old rows until the commit and the new
// ones after it, and on any failure nothing has changed.
Result restoreServer(const QString& archive, const QString& backupFolder, const StoreFile::Progress& progress)
{
    if (!ServerDump::IsArchive(archive)) {
        StoreFile::Header header;
        QString ignored;
        return failed(StoreFile::ReadHeader(archive, &header, &ignored)
                          ? QStringLiteral("所选文件是本机数据库文件的备份（*.bak），数据保存在数据库服务器上时不能用它还原；"
                                           "要把它的数据放到服务器上，请用“kaipiaobao db copy --from 文件”")
                          : QStringLiteral("所选文件不是数据库服务器的备份文件（pg_dump 以自定义格式写成的 *.dump 文件），"
                                           "无法还原。"));
    }
    const ServerSettings settings = ServerSettings::Configured();
    if (!settings.problem.isEmpty())
        return failed(settings.problem);
    ServerSession session;
    QString why;
    if (!session.open(settings, &why))
        return failed(QStringLiteral("无法使用%1：%2").arg(settings.place(), why));
    // The session's end rolls back whatever a failure leaves open.
    if (!session.exec(QStringLiteral("begin"), &why))
        return failed(QStringLiteral("无法写入服务器上的数据库：%1").arg(why));
    if (!ServerDump::LoadRows(session, archive, progress, &why))
        return failed(why);

    QStringList tables;
    for (const QString& table : StoreFile::RequiredTables())
        tables << table;
    // From here to the commit no desk writes; a desk in the middle of
    // storing is waited for, for a while.
    if (!session.exec(QStringLiteral("set local lock_timeout = '30s'"), &why) ||
        !session.exec(QStringLiteral("lock table %1 in exclusive mode").arg(tables.join(QStringLiteral(", "))),
                      &why))
        return failed(QStringLiteral("其他收款台正在写入数据，暂时无法还原，请稍后再试：%1").arg(why));

    // What the desks stored so far is kept first, as an ordinary backup:
    // pg_dump reads it while the lock keeps it from changing.
    const DatabaseBackup::Result saved =
        DatabaseBackup::Backup(QString(), backupFolder, Clock::Now(), progress, DatabaseBackup::Kind::Manual);
    if (!saved.ok)
        return failed(QStringLiteral("还原前无法备份当前数据，为免丢失数据，没有还原。\r%1").arg(saved.reason));

    if (!session.exec(QStringLiteral("truncate table %1").arg(tables.join(QStringLiteral(", "))), &why))
        return failed(QStringLiteral("无法写入服务器上的数据库：%1").arg(why));
    for (const QString& table : std::as_const(tables)) {
        QStringList columns;
        if (!ServerSetup::ColumnNames(session, table, &columns, &why))
            return failed(why);
        for (QString& column : columns)
            column = QLatin1Char('"') + column + QLatin1Char('"');
        const QString list = columns.join(QStringLiteral(", "));
        // The keys come with the rows; the server's counters move past them below.
        if (!session.exec(QStringLiteral("insert into %1 (%2) overriding system value select %2 from %3")
                              .arg(table, list, ServerDump::TemporaryTable(table)),
                          &why))
            return failed(QStringLiteral("所选文件的数据表 %1 的数据无法放入数据库，无法还原：%2").arg(table, why));
    }
    if (!ServerSetup::MoveKeysOn(session, &why) || !session.exec(QStringLiteral("commit"), &why))
        return failed(QStringLiteral("无法写入服务器上的数据库：%1").arg(why));

    Result done;
    done.ok = true;
    done.savedBackup = saved.file;
    return done;
}

} // namespace

Result Restore(const QString& chosenFile, const StoreFile::Progress& progress)
{
    // A full path: never taken for a URI of SQLite's, whatever was typed.
    const QString backupFile = QFileInfo(chosenFile).absoluteFilePath();
    const QString store = DataLocation::DatabaseFile();
    const QString folder = DataLocation::DataFolder();
    const QString kept = ReplacedStoreFile();
    const QString backupFolder = GlobalHelper::BackupFolder.isEmpty()
                                     ? DatabaseBackup::ConfiguredFolder().path
                                     : GlobalHelper::BackupFolder;
    if (ADOHelper::StoreKind() == StoreBackend::Kind::Server)
        return restoreServer(backupFile, backupFolder, progress);
    // A store lost altogether can be restored too (from the command line).
    const bool haveStore = QFileInfo(store).isFile();

    // The first bytes decide: a file that is no database is never read further.
    StoreFile::Header header;
    QString why;
    if (!StoreFile::ReadHeader(backupFile, &header, &why))
        return failed(ServerDump::IsArchive(backupFile)
                          ? QStringLiteral("所选文件是数据库服务器的备份（*.dump），只有数据保存在数据库服务器上"
                                           "（DatabaseKind=postgresql）时才能用它还原。")
                          : why);

    ExclusiveClaim claim;
    if (!claim.take(&why))
        return failed(why);

    // SQLite reads a file together with the journal beside it; so does the
    // restore, from a copy of the pair, so that nothing is written beside
    // the chosen file.
    QStringList journals;
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-journal")}) {
        if (QFileInfo::exists(backupFile + suffix))
            journals << suffix;
    }
    const bool copyFirst = header.walMode || !journals.isEmpty();
    qint64 chosenBytes = sizeOf(backupFile);
    for (const QString& suffix : std::as_const(journals))
        chosenBytes += sizeOf(backupFile + suffix);

    why = StoreFile::RoomShortage(
        {{folder, copyFirst ? 2 * chosenBytes : chosenBytes}, {backupFolder, sizeOf(store)}});
    if (!why.isEmpty())
        return failed(why);

    StoreFile::PartFile copy;
    QString source = backupFile;
    if (copyFirst) {
        if (!copy.create(folder, QStringLiteral(".Data.mdb.source"), &why))
            return failed(QStringLiteral("无法在数据目录中写入文件：%1").arg(why));
        if (!StoreFile::CopyFile(backupFile, copy.path(), &why, progress))
            return failed(QStringLiteral("无法读取所选文件：%1").arg(why));
        for (const QString& suffix : std::as_const(journals)) {
            if (!StoreFile::CopyFile(backupFile + suffix, copy.path() + suffix, &why))
                return failed(
                    QStringLiteral("无法读取所选文件的日志文件“%1”：%2").arg(backupFile + suffix, why));
        }
        source = copy.path();
    }
    why = checkSource(source, !copyFirst);
    if (!why.isEmpty())
        return failed(why);

    StoreFile::PartFile incoming;
    if (!incoming.create(folder, QStringLiteral(".Data.mdb.restore"), &why))
        return failed(QStringLiteral("无法在数据目录中写入文件：%1").arg(why));
    why = buildStore(incoming.path(), source, progress);
    if (!why.isEmpty())
        return failed(why);

    // What this session saved is kept first, as an ordinary backup. A store
    // too damaged for that (the usual reason to restore) is kept as it is.
    DatabaseBackup::Result saved;
    if (haveStore) {
        const QDateTime now = Clock::Now();
        saved = DatabaseBackup::Backup(store, backupFolder, now, progress, DatabaseBackup::Kind::Manual);
        if (!saved.ok) {
            const DatabaseBackup::Result asIs = DatabaseBackup::CopyAsIs(store, backupFolder, now);
            if (!asIs.ok)
                return failed(
                    QStringLiteral("还原前无法备份当前数据，为免丢失数据，没有还原。\r%1").arg(saved.reason));
            saved = asIs;
        }
    }

    ADOHelper::CloseConnections();
    if (haveStore) {
        // An exclusive lock for a moment: nobody else is using the store,
        // and a journal left by a crash has been played back before the
        // file is set aside.
        StoreFile::Handle current;
        if (!current.open(store, false, &why))
            return failed(QStringLiteral("无法打开当前数据库：%1").arg(why));
        sqlite3_busy_timeout(current.get(), 1000);
        if (!current.exec("BEGIN EXCLUSIVE; COMMIT;", &why))
            return failed(QStringLiteral("当前数据库正被其他程序使用，请关闭后再试。\r%1").arg(why));
    }
    for (const char* side : {"-journal", "-wal"}) {
        if (QFileInfo::exists(store + QLatin1String(side)))
            return failed(QStringLiteral("当前数据库还有未完成的写入，请重新运行程序后再试。"));
    }
    // Whoever could use the store before can use the restored one.
    if (haveStore)
        QFile::setPermissions(incoming.path(), QFile::permissions(store));

    // The replaced store stays beside the new one (a second name for the
    // same file where the file system allows it, else a copy) until a login
    // succeeds. One kept from an earlier restore that nobody could log in
    // to stays instead: it is the last store known to work.
    const bool keepNow = haveStore && !QFileInfo::exists(kept);
    if (keepNow && ::link(QFile::encodeName(store).constData(), QFile::encodeName(kept).constData()) != 0 &&
        !StoreFile::CopyFile(store, kept, &why)) {
        QFile::remove(kept);
        return failed(QStringLiteral("无法保留当前数据库：%1").arg(why));
    }

    if (::rename(QFile::encodeName(incoming.path()).constData(), QFile::encodeName(store).constData()) != 0) {
        why = ErrorText::ErrnoReason(errno);
        if (keepNow)
            QFile::remove(kept);
        return failed(QStringLiteral("无法替换当前数据库：%1").arg(why));
    }
    incoming.keep();
    StoreFile::SyncFolder(folder);
    claim.keep();

    Result done;
    done.ok = true;
    done.savedBackup = saved.file;
    return done;
}

void ForgetReplacedStore()
{
    const QString kept = ReplacedStoreFile();
    if (QFileInfo::exists(kept))
        QFile::remove(kept);
}

} // namespace DatabaseRestore
