// 青川开票宝: issue, store and print cash receipts.
#include "app/AppSession.h"
#include "app/CommandTable.h"
#include "core/ADOHelper.h"
#include "core/AppStartup.h"
#include "core/CommandLine.h"
#include "core/DataLocation.h"

#include <QApplication>

#include <cstdio>
#include <vector>

namespace {

// Writes one line to stderr as "<who>: <line>", encoded in UTF-8.
void say(const char* who, const QString& line)
{
    std::fprintf(stderr, "%s: %s\n", who, line.toUtf8().constData());
}

// Prints the problem and then the usage text, and gives the usage exit status.
int mistake(const QString& problem, const QString& usage)
{
    say("kaipiaobao", problem);
    std::fputs(usage.toUtf8().constData(), stderr);
    return CommandLine::StatusUsage;
}

// The command, with what it would not understand (the program's own
// options) taken out of its arguments.
int runCommand(const CommandLine::Request& request, char* program)
{
    // The byte arrays must outlive the command's run, because argv holds pointers into their data.
    // The pointers are taken only after the vector is filled, so growth cannot move them.
    std::vector<QByteArray> texts;
    for (const QString& a : request.commandArgs)
        texts.push_back(a.toLocal8Bit());
    // Like a real argv, this starts with the program's own name and ends with a null pointer that
    // the count leaves out. For example, two arguments make four entries and an argc of 3.
    std::vector<char*> argv{program};
    for (QByteArray& t : texts)
        argv.push_back(t.data());
    argv.push_back(nullptr);
    return request.command->run(int(argv.size() - 1), argv.data());
}

} // namespace

int main(int argc, char* argv[])
{
    // The command table must be installed before Parse, which resolves command names against it.
    CommandLine::Install(CommandTable::All());
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine::Request request = CommandLine::Parse(arguments);

    using Action = CommandLine::Request::Action;
    // Every action except Window returns from main here.
    switch (request.action) {
    case Action::Mistake:
        return mistake(request.problem, CommandLine::ProgramUsage());
    case Action::Help:
        std::fputs(CommandLine::ProgramHelp().toUtf8().constData(), stdout);
        return CommandLine::StatusOk;
    case Action::Version:
        std::fputs(CommandLine::VersionText().toUtf8().constData(), stdout);
        return CommandLine::StatusOk;
    case Action::CommandHelp:
        std::fputs(CommandLine::CommandHelp(QString::fromLatin1(request.command->name)).toUtf8().constData(), stdout);
        return CommandLine::StatusOk;
    case Action::Command: {
        // A command also needs the data folder. If none can be chosen, it fails with StatusNoData
        // and a message prefixed with "kaipiaobao <command>".
        const DataLocation::Choice data = DataLocation::Choose(request.dataFolder);
        const QByteArray who = QByteArrayLiteral("kaipiaobao ") + request.command->name;
        if (!data.ok()) {
            say(who.constData(), data.problem);
            return CommandLine::StatusNoData;
        }
        DataLocation::Use(data.folder);
        if (!data.notice.isEmpty())
            say(who.constData(), data.notice);
        return runCommand(request, argv[0]);
    }
    case Action::Window:
        break;
    }

    // The window: a display first, then the data.
    if (const QString problem = AppStartup::GraphicalSessionProblem(); !problem.isEmpty()) {
        say("kaipiaobao", problem);
        return CommandLine::StatusNoDisplay;
    }
    // Qt's own options are no options of the program: it gets none.
    int qtArgc = 1;
    const std::unique_ptr<QApplication> app = AppStartup::MakeApplication(qtArgc, argv);
    AppStartup::InitApplication(*app);
    AppStartup::MuteQtDiagnostics([](const QString& message) {
        std::fprintf(stderr, "青川开票宝：内部错误，程序中止（%s）\n", message.toUtf8().constData());
    });
    // The data folder is chosen only once the application exists, so a failure can be shown in a
    // message box as well as printed.
    const DataLocation::Choice data = DataLocation::Choose(request.dataFolder);
    if (!data.ok()) {
        say("kaipiaobao", data.problem);
        ADOHelper::ShowErrorBox(data.problem + QStringLiteral("\r\r程序将退出。"));
        return CommandLine::StatusNoData;
    }
    DataLocation::Use(data.folder);
    if (!data.notice.isEmpty())
        ADOHelper::ShowHintBox(data.notice);
    // The exit status is whatever the session returns.
    return AppSession::Run(*app);
}
