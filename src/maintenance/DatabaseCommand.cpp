/*
 * Runs the db commands init, copy and password from a terminal. Run makes the Qt application
 * object, sends the UI seam's boxes to stderr through say, and dispatches on the argument after
 * "db". On the way out it closes the store connections and detaches the UI. init and copy first
 * pass serverProblem, which fails unless the configured store is a server store whose settings
 * report no problem. Results go to stdout; a failure is one prefixed line on stderr, with status 2
 * for bad arguments, 3 for an unusable server and 4 otherwise.
 */
#include "maintenance/DatabaseCommand.h"

#include "core/ADOHelper.h"
#include "core/CommandLine.h"
#include "core/ConfigKeys.h"
#include "core/ConsoleUiSeam.h"
#include "core/IniHelper.h"
#include "core/ServerStore.h"
#include "core/Money.h"
#include "maintenance/ServerSetup.h"
#include "maintenance/StoreFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTextStream>

#include <cstdio>

namespace {

void say(const QString& line)
{
    // Messages go to stderr, so stdout carries only the results a command prints.
    std::fprintf(stderr, "kaipiaobao db: %s\n", ConsoleUiSeam::OneLine(line).toUtf8().constData());
}

int usage(const QString& problem)
{
    if (!problem.isEmpty())
        say(problem);
    std::fputs(CommandLine::CommandUsage(QStringLiteral("db")).toUtf8().constData(), stderr);
    // Status 2 means wrong arguments, whether or not a problem line was printed.
    return 2;
}

void print(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
}

// The server store of the settings, or the status with which to end.
int serverProblem()
{
    const std::shared_ptr<const StoreBackend> store = ADOHelper::Store();
    if (store->kind() != StoreBackend::Kind::Server) {
        QString reason;
        // A kind the program does not have is named by the store's own reason.
        if (store->kindName() != QLatin1String("access") && !ADOHelper::CheckStore(&reason))
            say(reason);
        else
            say(QStringLiteral("Config.ini 的 [Main] 中 DatabaseKind 不是 postgresql，没有要设置的数据库服务器"));
        return 3;
    }
    const ServerSettings settings = ServerSettings::Configured();
    if (!settings.problem.isEmpty()) {
        say(settings.problem);
        return 3;
    }
    return 0;
}

int init(const QStringList& args)
{
    if (!args.isEmpty())
        return usage(QStringLiteral("db init 不接受参数 %1").arg(args.first()));
    if (const int status = serverProblem())
        return status;
    const ServerSetup::Result result = ServerSetup::Init();
    if (!result.ok) {
        say(result.reason);
        // A reason starting with "无法使用" counts as an unusable server (status 3); every other
        // failure is 4.
        return result.reason.startsWith(QStringLiteral("无法使用")) ? 3 : 4;
    }
    print(QStringLiteral("已在%1中建立数据表。").arg(ServerSettings::Configured().place()));
    return 0;
}

QString money(qint64 cents)
{
    // Amounts are whole cents: 12345 becomes 123.45 before formatting.
    return GlobalHelper::FormatMoney(double(cents) / 100.0);
}

int copy(const QStringList& args)
{
    QString from;
    for (qsizetype i = 0; i < args.size(); ++i) {
        // --from is accepted once, with a non-empty value. A second --from, a trailing --from or
        // any other word ends in usage. Example: "--from a.mdb --from b.mdb" fails on the second
        // --from. A relative path is resolved against the current directory.
        if (args.at(i) == QLatin1String("--from") && i + 1 < args.size() && from.isEmpty() &&
            !args.at(i + 1).isEmpty())
            from = QDir::current().absoluteFilePath(args.at(++i));
        else
            return usage(QStringLiteral("不认识的参数 %1").arg(args.at(i)));
    }
    if (from.isEmpty())
        return usage(QStringLiteral("缺少 --from 和要复制的本地数据库文件"));
    if (const int status = serverProblem())
        return status;
    const ServerSetup::CopyResult result = ServerSetup::CopyFrom(from);
    if (!result.ok) {
        say(result.reason);
        return result.reason.startsWith(QStringLiteral("无法使用")) ? 3 : 4;
    }
    print(QStringLiteral("数据表\t本地数据库\t数据库服务器"));
    const QStringList& tables = StoreFile::RequiredTables();
    // The row counts follow the order of RequiredTables; value(i) yields 0 where a side has no
    // entry for a table.
    for (int i = 0; i < tables.size(); ++i)
        print(QStringLiteral("%1（%2）\t%3\t%4")
                  .arg(ServerSetup::TableCaption(tables.at(i)), tables.at(i))
                  .arg(result.file.rows.value(i))
                  .arg(result.server.rows.value(i)));
    print(QStringLiteral("总金额合计\t%1\t%2").arg(money(result.file.totalCents), money(result.server.totalCents)));
    print(QStringLiteral("已把“%1”中的数据复制到%2。")
              .arg(QDir::toNativeSeparators(from), ServerSettings::Configured().place()));
    return 0;
}

int password(const QStringList& args)
{
    if (!args.isEmpty())
        return usage(QStringLiteral("db password 不接受参数 %1（密码从标准输入读入）").arg(args.first()));
    // Only the first line is read; end of input or a blank line gives an empty string and status
    // 2.
    QTextStream in(stdin);
    const QString plain = in.readLine();
    if (plain.isEmpty()) {
        say(QStringLiteral("没有读到密码（请从标准输入给出一行密码）"));
        return 2;
    }
    const QString key = IniHelper::Read(ConfigKeys::ConnPasswordKey);
    // A fresh value in [0, 256) is passed each run, so the printed line can differ between runs
    // for the same password.
    const QString encrypted =
        ADOHelper::EncryptString(plain, key, int(QRandomGenerator::global()->bounded(256)));
    // An empty result is reported as a password with characters outside letters, digits and
    // symbols.
    if (encrypted.isEmpty()) {
        say(QStringLiteral("密码只能由英文字母、数字和符号组成"));
        return 2;
    }
    print(QStringLiteral("Password=") + encrypted);
    return 0;
}

} // namespace

namespace DatabaseCommand {

int Run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("青川开票宝"));
    // No window opens: whatever would be a box goes to stderr.
    CommandLineUi console(say);
    SetUi(&console);
    // restoreUi is declared after console, so it is destroyed first. The UI pointer is therefore
    // cleared before the console it points to is gone, on every return path.
    struct Restore
    {
        ~Restore()
        {
            ADOHelper::CloseConnections();
            SetUi(nullptr);
        }
    } restoreUi;

    const QStringList args = QCoreApplication::arguments();
    // args[0] is the program, args[1] is "db" and args[2] is the command; what follows goes to the
    // command.
    if (args.size() < 3)
        return usage(QStringLiteral("缺少 db 之后的命令（init、copy 或 password）"));
    const QString command = args.at(2);
    if (command == QLatin1String("init"))
        return init(args.mid(3));
    if (command == QLatin1String("copy"))
        return copy(args.mid(3));
    if (command == QLatin1String("password"))
        return password(args.mid(3));
    return usage(QStringLiteral("不认识的命令 db %1").arg(command));
}

} // namespace DatabaseCommand
