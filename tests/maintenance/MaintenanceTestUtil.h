#pragma once

#include "TestSupport.h"

#include "core/ADOHelper.h"
#include "core/ConfigKeys.h"
#include "core/GlobalHelper.h"
#include "core/IniHelper.h"
#include "maintenance/StoreFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <sqlite3.h>
#include <unistd.h>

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

#ifdef KPB_PROGRAM_FILE
// The program beside the store's Data folder, as a shop installs it.
inline QString installProgram(const TestSupport::TempStore& store)
{
    const QString program = store.appFolder() + QStringLiteral("/kaipiaobao");
    if (!QFileInfo::exists(program) &&
        ::link(QFile::encodeName(QStringLiteral(KPB_PROGRAM_FILE)).constData(),
               QFile::encodeName(program).constData()) != 0 &&
        !QFile::copy(QStringLiteral(KPB_PROGRAM_FILE), program))
        return QString();
    return program;
}

// Starts the program (a window without a screen, or one of its commands).
inline bool start(QProcess& process, const TestSupport::TempStore& store, const QStringList& args,
                  const QString& folder = QString())
{
    const QString program = installProgram(store);
    if (program.isEmpty())
        return false;
    process.setWorkingDirectory(folder.isEmpty() ? store.appFolder() : folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(env);
    process.start(program, args);
    return process.waitForStarted(10000);
}

struct Outcome
{
    int status = -1;
    QString out, err;
};

// Runs a command of the program to its end, `input` on its standard input.
inline Outcome run(const TestSupport::TempStore& store, const QStringList& args,
                   const QString& folder = QString(), const QByteArray& input = QByteArray())
{
    QProcess process;
    Outcome outcome;
    if (!start(process, store, args, folder))
        return outcome;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return outcome;
    outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.out = QString::fromUtf8(process.readAllStandardOutput());
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}
#endif

} // namespace MaintenanceTest
