#include "core/FileStore.h"

#include "core/DataLocation.h"
#include "core/ErrorText.h"

#include <QDir>
#include <QFile>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

#include <cerrno>
#include <unistd.h>

namespace {

class File final : public StoreBackend
{
public:
    Kind kind() const override { return Kind::File; }
    QString kindName() const override { return QStringLiteral("access"); }
    QString place() const override
    {
        return QStringLiteral("数据库文件“%1”").arg(QDir::toNativeSeparators(DataLocation::DatabaseFile()));
    }

    bool open(const QString& name, QString* errorClass, QString* reason) const override
    {
        const QString file = DataLocation::DatabaseFile();
        if (const QString problem = ErrorText::NotAFileReason(file); !problem.isEmpty()) {
            *errorClass = QStringLiteral("QSqlError(ConnectionError)");
            *reason = QStringLiteral("数据库文件“%1”%2").arg(QDir::toNativeSeparators(file), problem);
            return false;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // mode=rw: opening never creates a missing file.
        QUrl url = QUrl::fromLocalFile(file);
        url.setQuery(QStringLiteral("mode=rw"));
        db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open())
            return true;
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        *errorClass = QStringLiteral("QSqlError(ConnectionError)");
        *reason = ErrorText::SqlReason(error);
        return false;
    }

    bool reachable(const QSqlDatabase&) const override { return true; }

    bool beginImmediate(QSqlDatabase& db, QSqlError* error) const override
    {
        // The driver's own transaction() begins a deferred one.
        QSqlQuery begin(db);
        if (begin.exec(QStringLiteral("begin immediate")))
            return true;
        *error = begin.lastError();
        return false;
    }

    bool holdsProgramTables(QSqlDatabase& db, QString* reason) const override
    {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name in "
                                  "('tb_ReceiptMain','tb_ReceiptDetail','tb_User','tb_PrintSetting')")) &&
            q.next() && q.value(0).toInt() == 4)
            return true;
        *reason = q.lastError().isValid() ? ErrorText::SqlReason(q.lastError())
                                          : QStringLiteral("文件中没有收据数据表");
        return false;
    }

    std::function<void()> interrupter(const QSqlDatabase& db) const override
    {
        sqlite3* handle = nullptr;
        if (db.isOpen() && db.driver()) {
            const QVariant h = db.driver()->handle();
            if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
                handle = *static_cast<sqlite3* const*>(h.data());
        }
        if (!handle)
            return {};
        return [handle] { sqlite3_interrupt(handle); };
    }

    bool keepsStatements() const override { return false; }
};

} // namespace

namespace FileStore {

std::shared_ptr<const StoreBackend> Make()
{
    return std::make_shared<File>();
}

QString WriteProblem()
{
    const QString file = DataLocation::DatabaseFile();
    const QString folder = DataLocation::DataFolder();
    QString why;
    if (::access(QFile::encodeName(file).constData(), W_OK) != 0)
        why = errno == EROFS ? QStringLiteral("数据库文件“%1”所在的磁盘是只读的").arg(QDir::toNativeSeparators(file))
                             : QStringLiteral("当前账户 %1 没有写入数据库文件“%2”的权限")
                                   .arg(ErrorText::AccountName(), QDir::toNativeSeparators(file));
    else if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        why = errno == EROFS ? QStringLiteral("数据目录“%1”所在的磁盘是只读的").arg(QDir::toNativeSeparators(folder))
                             : QStringLiteral("当前账户 %1 没有在数据目录“%2”中写入的权限（保存时要在那里写日志文件）")
                                   .arg(ErrorText::AccountName(), QDir::toNativeSeparators(folder));
    if (why.isEmpty())
        return why;
    return QStringLiteral("数据只能查看，不能保存：%1。\r\r可以登录、查看和打印收据，但添加、修改和删除收据"
                          "以及其他任何改动都无法保存。请让管理员允许当前账户写入它。")
        .arg(why);
}

} // namespace FileStore
