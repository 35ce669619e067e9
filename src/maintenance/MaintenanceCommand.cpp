#include "maintenance/MaintenanceCommand.h"

#include "core/Clock.h"
#include "core/CommandLine.h"
#include "core/ConsoleUiSeam.h"
#include "core/DataLocation.h"
#include "core/GlobalHelper.h"
#include "core/StoreLock.h"
#include "maintenance/DatabaseBackup.h"
#include "maintenance/DatabaseRestore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

QString command;

void say(const QString& line)
{
    std::fprintf(stderr, "kaipiaobao %s: %s\n", qPrintable(command),
                 ConsoleUiSeam::OneLine(line).toUtf8().constData());
}

int usage(const QString& problem)
{
    if (!problem.isEmpty())
        say(problem);
    std::fputs(CommandLine::CommandUsage(command).toUtf8().constData(), stderr);
    return 2;
}

int backup(const QStringList& args)
{
    const QString to = QStringLiteral("--to");
    QString folder;
    bool scheduled = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--scheduled")) {
            scheduled = true;
        } else if (a == to) {
            if (i + 1 >= args.size())
                return usage(QStringLiteral("%1 后缺少备份目录").arg(to));
            if (!folder.isEmpty())
                return usage(QStringLiteral("%1 只能给一次").arg(to));
            const QString value = args.at(++i);
            if (value.isEmpty())
                return usage(QStringLiteral("%1 后的备份目录是空的").arg(to));
            folder = QDir::cleanPath(QDir::current().absoluteFilePath(value));
        } else {
            return usage(QStringLiteral("不认识的参数“%1”").arg(a));
        }
    }
    if (folder.isEmpty())
        folder = DatabaseBackup::ConfiguredFolder().path;

    QString why;
    if (StoreLock::Process().lock(StoreLock::Mode::Shared, &why) != StoreLock::Result::Locked) {
        say(why);
        return 3;
    }
    // A scheduled backup is one of the automatic ones: thinned out by the
    // same rule, and a failure told at the next start, as nobody watches.
    const QDateTime now = Clock::Now();
    const DatabaseBackup::Result result =
        DatabaseBackup::Backup(DataLocation::DatabaseFile(), folder, now, {},
                               scheduled ? DatabaseBackup::Kind::Automatic : DatabaseBackup::Kind::Manual);
    if (scheduled) {
        if (result.ok)
            DatabaseBackup::Prune(folder, DatabaseBackup::Retention::Configured(), now);
        else
            DatabaseBackup::NoteFailure(DatabaseBackup::FailedBackup::Scheduled, now, result.reason);
    }
    if (!result.ok) {
        say(QStringLiteral("备份数据失败：%1").arg(result.reason));
        return 4;
    }
    std::printf("%s\n", qPrintable(QDir::toNativeSeparators(result.file)));
    return 0;
}

int restore(const QStringList& args)
{
    if (args.size() != 1 || args.first().startsWith(QLatin1Char('-')))
        return usage(args.isEmpty() ? QStringLiteral("缺少要还原的文件")
                                    : QStringLiteral("只能给一个要还原的文件"));
    const QString file = QDir::current().absoluteFilePath(args.first());
    if (!QFileInfo(file).isFile()) {
        say(QStringLiteral("还原数据失败：找不到文件 %1").arg(QDir::toNativeSeparators(file)));
        return 4;
    }
    QString why;
    if (StoreLock::Process().lock(StoreLock::Mode::Exclusive, &why) != StoreLock::Result::Locked) {
        say(QStringLiteral("还原数据失败：%1").arg(why));
        return 3;
    }
    GlobalHelper::BackupFolder = DatabaseBackup::ConfiguredFolder().path;
    const DatabaseRestore::Result result = DatabaseRestore::Restore(file);
    if (!result.ok) {
        say(QStringLiteral("还原数据失败：%1").arg(result.reason));
        return 4;
    }
    std::printf("%s\n", qPrintable(QStringLiteral("还原数据成功。")));
    if (!result.savedBackup.isEmpty())
        std::printf(
            "%s\n",
            qPrintable(
                QStringLiteral("原来的数据已备份为：%1").arg(QDir::toNativeSeparators(result.savedBackup))));
    return 0;
}

} // namespace

namespace MaintenanceCommand {

int Run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("青川开票宝"));
    // No window opens: whatever would be a box goes to stderr.
    CommandLineUi console(say);
    SetUi(&console);
    struct Restore
    {
        ~Restore() { SetUi(nullptr); }
    } restoreUi;

    const QStringList args = QCoreApplication::arguments();
    command = args.at(1);
    return command == QLatin1String("backup") ? backup(args.mid(2)) : restore(args.mid(2));
}

} // namespace MaintenanceCommand
