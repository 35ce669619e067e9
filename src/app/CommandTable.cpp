/*
 * Holds the fixed table of terminal subcommands and hands it out as a span. Each entry pairs a
 * name with the function that runs it, a one-line summary, the usage lines and the long help text
 * with its exit statuses. Backup and restore share MaintenanceCommand::Run, so one function serves
 * both names.
 */
#include "app/CommandTable.h"

#include "maintenance/DatabaseCommand.h"
#include "maintenance/MaintenanceCommand.h"
#include "printing/PrintCommand.h"

// A new command: its entry here (in the order --help lists them) and a
// paragraph under COMMANDS / 命令 in both manual pages (data/man).
// Texts are UTF-8; the usage holds one form a line.
namespace {

// The exit statuses in each text are plain text. They must be kept in step with what that entry's
// Run function actually returns.
const CommandLine::Command Commands[] = {
    {"print", PrintCommand::Run, "把一张已保存的收据打印成 PDF 文件",
     "kaipiaobao print --receipt 收据编号 [--template 模板名称 | --template-file 模板文件] --pdf 输出.pdf",
     "用主窗口的打印作业把已保存的收据打印成 PDF 文件，不打开窗口，也不需要登录。\n"
     "部数、联名和纸张方向取自数据目录中的 Config.ini。\n"
     "\n"
     "选项：\n"
     "  --receipt 收据编号\n"
     "      要打印的收据。\n"
     "  --template 模板名称\n"
     "      主窗口“收据模板”框中列出的模板名称（不是路径）。\n"
     "  --template-file 模板文件\n"
     "      任意一个模板文件。两者都不给时，用主窗口当前选中的模板。\n"
     "  --pdf 输出.pdf\n"
     "      要写入的 PDF 文件。\n"
     "\n"
     "退出状态：\n"
     "  0  成功\n"
     "  2  参数有误\n"
     "  3  无法读取数据（或正在还原数据）\n"
     "  4  没有这个模板，或模板无法使用\n"
     "  5  无法写入 PDF 文件\n"
     "  6  没有这个编号的收据（PDF 中只有与收据无关的内容）\n"},

    {"backup", MaintenanceCommand::Run, "备份数据（与“备份数据”窗口的“备份”相同）",
     "kaipiaobao backup [--to 备份目录] [--scheduled]",
     "把数据备份为备份目录中的 Data_时间.bak（数据在数据库服务器上时为 .dump），\n"
     "并在标准输出上写出它的路径。不需要登录，程序正在运行时也可以备份。\n"
     "\n"
     "选项：\n"
     "  --to 备份目录\n"
     "      备份到这个目录（相对路径从当前目录算起）；不给时用设置中的备份目录。\n"
     "  --scheduled\n"
     "      定时备份（kaipiaobao-backup.timer 用它）：像关闭主窗口时的自动备份一样命名为\n"
     "      Data_时间_自动.bak 并按保留规则清理旧的自动备份；失败时下次启动程序会提示。\n"
     "\n"
     "退出状态：\n"
     "  0  成功\n"
     "  2  参数有误\n"
     "  3  数据正被还原，或无法使用\n"
     "  4  备份失败\n"},

    {"restore", MaintenanceCommand::Run, "用备份文件还原数据（与“还原数据”窗口相同，但不提问）",
     "kaipiaobao restore 备份文件",
     "先把当前数据备份到备份目录，再用备份文件中的数据替换当前数据；检查与“还原数据”窗口相同，\n"
     "任何一项不通过时数据保持原样。程序的其他副本（窗口、打印或备份命令）正在使用数据时拒绝还原。\n"
     "\n"
     "退出状态：\n"
     "  0  成功\n"
     "  2  参数有误\n"
     "  3  数据正被其他程序使用，或无法使用\n"
     "  4  还原失败（数据保持原样）\n"},

    {"db", DatabaseCommand::Run, "设置多台电脑共用的数据库服务器（PostgreSQL）",
     "kaipiaobao db init\n"
     "kaipiaobao db copy --from 本地数据库文件\n"
     "kaipiaobao db password（从标准输入读入密码）",
     "用于 Config.ini 中 DatabaseKind=postgresql、[postgresql] 一节指向的数据库服务器。\n"
     "\n"
     "  init      在空的数据库中建立数据表和初始数据。\n"
     "  copy      把本地数据库文件（Data.mdb）的全部数据复制到还没有收据的服务器数据库，\n"
     "            并列出两边各表的行数和总金额合计。\n"
     "  password  从标准输入读入一行密码，写出 [postgresql] 一节要用的 Password= 一行。\n"
     "\n"
     "退出状态：\n"
     "  0  成功\n"
     "  2  参数有误\n"
     "  3  无法使用数据库服务器（没有设置，或连接不上）\n"
     "  4  被拒绝或失败（服务器上没有任何改动）\n"},
};

} // namespace

namespace CommandTable {

std::span<const CommandLine::Command> All()
{
    // The span points into a static array, so it stays valid for the whole program. Its size
    // follows the array, which currently has four entries.
    return Commands;
}

} // namespace CommandTable
