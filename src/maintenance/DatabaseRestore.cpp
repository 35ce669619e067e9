#include "maintenance/DatabaseRestore.h"

#include "core/ADOHelper.h"
#include "core/DataLocation.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace DatabaseRestore {

namespace {

Result failed(const QString& reason)
{
    Result r;
    r.reason = reason;
    return r;
}

} // namespace

QString ReplacedStoreFile()
{
    return DataLocation::DatabaseFile() + QStringLiteral(".before-restore");
}

Result Restore(const QString& backupFile, const StoreFile::Progress& progress)
{
    const QString store = DataLocation::DatabaseFile();
    const QString folder = DataLocation::DataFolder();
    const QString kept = ReplacedStoreFile();

    QString why;
    // The copy lives beside the store, so that the last step is a rename
    // within one folder, and it is what gets checked: the very bytes that
    // will be put in place.
    const QString incoming = StoreFile::CreateTemporaryFile(
        folder, QFileInfo(store).fileName() + QStringLiteral(".restore"), &why);
    if (incoming.isEmpty())
        return failed(QStringLiteral("无法在数据目录中写入文件：%1").arg(why));
    auto abandon = [&incoming](const QString& reason) {
        StoreFile::RemoveWithSideFiles(incoming);
        return failed(reason);
    };

    if (!StoreFile::CopyFile(backupFile, incoming, &why, progress))
        return abandon(QStringLiteral("无法复制所选文件：%1").arg(why));
    if (!StoreFile::IsSoundStore(incoming, &why, progress))
        return abandon(why);

    ADOHelper::CloseConnections();
    {
        // An exclusive lock for a moment: nobody else is using the store,
        // and a journal left by a crash has been played back before the
        // file is set aside.
        StoreFile::Handle current;
        if (!current.open(store, false, &why))
            return abandon(QStringLiteral("无法打开当前数据库：%1").arg(why));
        sqlite3_busy_timeout(current.get(), 1000);
        if (!current.exec("BEGIN EXCLUSIVE; COMMIT;", &why))
            return abandon(QStringLiteral("当前数据库正被其他程序使用，请关闭后再试。（%1）").arg(why));
    }
    for (const char* side : {"-journal", "-wal"}) {
        if (QFileInfo::exists(store + QLatin1String(side)))
            return abandon(QStringLiteral("当前数据库还有未完成的写入，请重新运行程序后再试。"));
    }
    // Whoever could use the store before can use the restored one.
    QFile::setPermissions(incoming, QFile::permissions(store));

    // The replaced store stays beside the new one: a second name for the same
    // file where the file system allows it, else a copy.
    if (QFileInfo::exists(kept) && !QFile::remove(kept))
        return abandon(QStringLiteral("无法删除旧的文件：%1").arg(kept));
    if (::link(QFile::encodeName(store).constData(), QFile::encodeName(kept).constData()) != 0 &&
        !StoreFile::CopyFile(store, kept, &why)) {
        QFile::remove(kept);
        return abandon(QStringLiteral("无法保留当前数据库：%1").arg(why));
    }

    if (::rename(QFile::encodeName(incoming).constData(), QFile::encodeName(store).constData()) != 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(kept);
        return abandon(QStringLiteral("无法替换当前数据库：%1").arg(why));
    }
    StoreFile::SyncFolder(folder);

    Result done;
    done.ok = true;
    return done;
}

void ForgetReplacedStore()
{
    const QString kept = ReplacedStoreFile();
    if (QFileInfo::exists(kept))
        QFile::remove(kept);
}

} // namespace DatabaseRestore
