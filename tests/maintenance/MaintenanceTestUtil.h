#pragma once

#include "TestSupport.h"

#include "core/ADOHelper.h"
#include "core/ConfigKeys.h"
#include "core/GlobalHelper.h"
#include "core/IniHelper.h"
#include "maintenance/StoreFile.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <sqlite3.h>

namespace MaintenanceTest {

inline QByteArray fileBytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Every entry of the folder, hidden ones included, sorted.
inline QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The backup folder of the settings and of the session.
inline void useBackupFolder(const QString& folder)
{
    IniHelper::Write(ConfigKeys::DatabaseBackupPath, folder);
    GlobalHelper::BackupFolder = folder;
}

// Adds receipts with the given number prefix, committed, through the program's connection.
inline bool addReceipts(TestSupport::TempStore& store, const QString& prefix, int count)
{
    DbTransaction transaction;
    for (int i = 0; i < count; ++i) {
        if (!store.exec(
                QStringLiteral("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, PayUnit, TotalMoney) "
                               "values (?, '2026-03-07 09:05:02', '青川县乔庄镇供销社', 10)"),
                {prefix + QString::number(i)}))
            return false;
    }
    return transaction.commit();
}

// A number from a store file read outside the program's connections.
inline qint64 countIn(const QString& file, const char* sql)
{
    StoreFile::Handle db;
    if (!db.open(file, true, nullptr))
        return -1;
    sqlite3_stmt* statement = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(db.get(), sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

} // namespace MaintenanceTest
