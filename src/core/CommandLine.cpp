/*
 * Turns the program's arguments into a Request and builds the usage, help and version texts from
 * the table of commands that Install sets. Find, Parse and the help texts read only that table, so
 * Install must come first; the span does not own the commands, which must outlive every later
 * call. Parse takes --data options, help or version until the first plain word, which names the
 * command; every later argument goes to that command, except --data, which is still taken here.
 */
#include "core/CommandLine.h"

#include "KpbVersion.h"

#include <algorithm>
#include <cstring>

namespace CommandLine {

namespace {

// Empty until Install: Find then finds nothing and the help lists no commands.
std::span<const Command> installed;

const QString DataOption = QStringLiteral("--data");
const QString UsageLead = QStringLiteral("用法：");
// Under the lead, as wide as it is on a terminal (three full-width characters).
const QString UsageIndent = QStringLiteral("      ");

bool isHelp(const QString& a)
{
    return a == QLatin1String("-h") || a == QLatin1String("--help");
}

// The first form follows the lead and each later one the indent, each ending in a newline; an
// empty list gives empty text.
QString usageOf(const QStringList& forms)
{
    QString text;
    for (qsizetype i = 0; i < forms.size(); ++i)
        text += (i == 0 ? UsageLead : UsageIndent) + forms.at(i) + QLatin1Char('\n');
    return text;
}

QStringList programForms()
{
    return {QStringLiteral("kaipiaobao [--data 目录]"), QStringLiteral("kaipiaobao [--data 目录] 命令 [参数…]"),
            QStringLiteral("kaipiaobao --help | --version")};
}

QString commandNames()
{
    QStringList names;
    for (const Command& c : installed)
        names << QString::fromLatin1(c.name);
    return names.join(QStringLiteral("、"));
}

// "--data DIR" or "--data=DIR" at `i`: true when it is one, with `i` past it.
bool takeData(const QStringList& args, qsizetype& i, Request& request)
{
    const QString& a = args.at(i);
    QString value;
    // A faulty option still returns true with the problem set, so the caller stops on the problem
    // instead of reading the option as a command.
    if (a == DataOption) {
        // A bare --data as the last argument has no value; i stays on it.
        if (i + 1 >= args.size()) {
            request.problem = QStringLiteral("%1 后缺少数据目录").arg(DataOption);
            return true;
        }
        value = args.at(++i);
    } else if (a.startsWith(DataOption + QLatin1Char('='))) {
        value = a.mid(DataOption.size() + 1);
    } else {
        return false;
    }
    // A second --data is refused even when it names the same folder; the first value is kept.
    if (value.isEmpty())
        request.problem = QStringLiteral("%1 后的数据目录是空的").arg(DataOption);
    else if (!request.dataFolder.isEmpty())
        request.problem = QStringLiteral("%1 只能给一次").arg(DataOption);
    else
        request.dataFolder = value;
    return true;
}

} // namespace

void Install(std::span<const Command> commands)
{
    installed = commands;
}

std::span<const Command> Commands()
{
    return installed;
}

const Command* Find(const QString& name)
{
    // Exact, case-sensitive match; of two equal names the first in the table wins.
    for (const Command& c : installed) {
        if (name == QLatin1String(c.name))
            return &c;
    }
    return nullptr;
}

QString Version()
{
    return QStringLiteral(KPB_VERSION);
}

QString VersionText()
{
    return QStringLiteral("青川开票宝（kaipiaobao）%1\n").arg(Version());
}

QString CommandUsage(const QString& name)
{
    const Command* c = Find(name);
    // The usage holds one form per line, and empty lines are dropped; an unknown name gives empty
    // text.
    return c ? usageOf(QString::fromUtf8(c->usage).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) : QString();
}

QString CommandHelp(const QString& name)
{
    const Command* c = Find(name);
    if (!c)
        return QString();
    QString help = QString::fromUtf8(c->help);
    // The closing note about --data must start after one blank line, whether or not the help ends
    // in a newline.
    if (!help.endsWith(QLatin1Char('\n')))
        help += QLatin1Char('\n');
    return CommandUsage(name) + QLatin1Char('\n') + help +
           QStringLiteral("\n在所有命令前后都可以用 --data 目录 指定数据目录（见 kaipiaobao --help）。\n");
}

QString ProgramUsage()
{
    return usageOf(programForms()) +
           QStringLiteral("命令：%1（“kaipiaobao 命令 --help”显示一个命令的用法）\n").arg(commandNames());
}

QString ProgramHelp()
{
    QString text = usageOf(programForms());
    text += QStringLiteral("\n青川开票宝：开具、保存和打印收款收据。不给命令时打开程序的窗口（需要图形界面）；\n"
                           "给出命令时在终端完成这一件事，不打开窗口，也不需要登录。\n\n命令：\n");
    // The widest name, so that every summary starts in one column: with names print and backup the
    // width is 6, and print is padded to six characters.
    int width = 0;
    for (const Command& c : installed)
        width = std::max(width, int(std::strlen(c.name)));
    for (const Command& c : installed)
        text += QStringLiteral("  %1  %2\n")
                    .arg(QString::fromLatin1(c.name).leftJustified(width), QString::fromUtf8(c.summary));
    text += QStringLiteral(
        "“kaipiaobao 命令 --help”显示一个命令的用法、选项和退出状态。\n\n"
        "选项：\n"
        "  --data 目录\n"
        "      使用这个目录中的数据（Data.mdb、Config.ini 和 Template 模板目录），\n"
        "      例如几个账户共用的目录。也可以用环境变量 KAIPIAOBAO_DATA 指定。\n"
        "  -h, --help\n"
        "      显示本说明。\n"
        "  --version\n"
        "      显示版本。\n\n"
        "数据目录（依次取第一个）：\n"
        "  1. --data 指定的目录；\n"
        "  2. 环境变量 KAIPIAOBAO_DATA 指定的目录；\n"
        "  3. 程序旁边的 Data 目录，只要它存在并且当前账户可以写入（便携使用、源码编译）；\n"
        "  4. $XDG_DATA_HOME/kaipiaobao/Data（默认 ~/.local/share/kaipiaobao/Data），\n"
        "     第一次使用时从随程序安装的数据（/usr/share/kaipiaobao/Data）复制，已有的文件从不覆盖。\n"
        "  指定的目录必须已经存在，并且当前账户可以写入；其中没有 Data.mdb 时同样先复制。\n\n"
        "退出状态：\n"
        "  0  成功\n"
        "  1  没有图形界面，无法打开窗口\n"
        "  2  参数有误\n"
        "  3  数据目录或数据无法使用（不存在、没有权限、正被还原或被其他程序使用）\n"
        "  各命令的其他状态见“kaipiaobao 命令 --help”。\n\n"
        "详见 man kaipiaobao。\n");
    return text;
}

Request Parse(const QStringList& arguments)
{
    Request request;
    qsizetype i = 0;
    for (; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (takeData(arguments, i, request)) {
            if (!request.problem.isEmpty())
                break;
            continue;
        }
        // Help or version before any command ends parsing at once, even when a faulty argument
        // follows.
        if (isHelp(a)) {
            request.action = Request::Action::Help;
            return request;
        }
        if (a == QLatin1String("--version")) {
            request.action = Request::Action::Version;
            return request;
        }
        // Reached only by a dash word that is not --data, since takeData took those above.
        if (a.startsWith(QLatin1Char('-'))) {
            request.problem = QStringLiteral("不认识的选项“%1”").arg(a);
            break;
        }
        request.command = Find(a);
        if (!request.command) {
            request.problem = QStringLiteral("不认识的命令“%1”").arg(a);
            break;
        }
        request.action = Request::Action::Command;
        // The command's own name is the first of its arguments.
        request.commandArgs << a;
        break;
    }
    if (!request.problem.isEmpty()) {
        request.action = Request::Action::Mistake;
        return request;
    }
    // No command and no problem: the windows open, with the data folder when one was given.
    if (!request.command)
        return request; // the window
    // The data folder may also be given among the command's arguments.
    for (++i; i < arguments.size(); ++i) {
        if (takeData(arguments, i, request)) {
            if (!request.problem.isEmpty()) {
                request.action = Request::Action::Mistake;
                return request;
            }
            continue;
        }
        // -h or --help anywhere after the command asks for that command's help, yet it is still
        // passed on among its arguments.
        if (isHelp(arguments.at(i)))
            request.action = Request::Action::CommandHelp;
        request.commandArgs << arguments.at(i);
    }
    return request;
}

} // namespace CommandLine
