#include "maintenance/MaintenanceCommand.h"

#include "core/Clock.h"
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
#include <cstring>

namespace {

const char* const Usage = "usage: kaipiaobao backup [--to DIR]\n"
                          "       kaipiaobao restore FILE\n";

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
    std::fputs(Usage, stderr);
    return 2;
}

int backup(const QStringList& args)
{
    QString folder;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--to") && i + 1 < args.size() && folder.isEmpty())
            folder = QDir::cleanPath(QDir::current().absoluteFilePath(args.at(++i)));
        else
            return usage(QStringLiteral("不认识的参数 %1").arg(args.at(i)));
    }
    if (folder.isEmpty())
        folder = DatabaseBackup::ConfiguredFolder().path;

    QString why;
    if (StoreLock::Process().lock(StoreLock::Mode::Shared, &why) == StoreLock::Result::InUse) {
        say(why);
        return 3;
    }
    const DatabaseBackup::Result result =
        DatabaseBackup::Backup(DataLocation::DatabaseFile(), folder, Clock::Now());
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

bool Requested(int argc, char** argv)
{
    return argc > 1 && (std::strcmp(argv[1], "backup") == 0 || std::strcmp(argv[1], "restore") == 0);
}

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
    if (args.contains(QStringLiteral("-h")) || args.contains(QStringLiteral("--help"))) {
        std::fputs(Usage, stdout);
        return 0;
    }
    return command == QLatin1String("backup") ? backup(args.mid(2)) : restore(args.mid(2));
}

} // namespace MaintenanceCommand
