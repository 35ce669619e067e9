#pragma once

#include <QString>
#include <QStringList>

#include <span>

// The program's command line:
//
//     kaipiaobao [--data DIR]                   the window
//     kaipiaobao [--data DIR] COMMAND [ARGS…]   a command for the terminal
//     kaipiaobao --help | -h | --version
//
// The commands are one table (app/CommandTable.cpp): each entry names the
// command, the function that runs it and its texts. The program's --help, a
// command's --help and the usage shown after a mistake are made from it, so a
// new command is one entry there (and a paragraph in the manual pages, which
// a test holds to the table).
namespace CommandLine {

struct Command
{
    const char* name; // "print"
    // Runs the command; argv[1] is its name, the program's own options are
    // gone. It makes its own application object. Returns the exit status.
    int (*run)(int argc, char** argv);
    const char* summary; // one line for the program's --help
    // Its usage, one form a line, each "kaipiaobao NAME …" (UTF-8).
    const char* usage;
    // The rest of "kaipiaobao NAME --help": what it does, its options, its
    // exit statuses (UTF-8).
    const char* help;
};

// Exit statuses shared by the window and every command; a command's own
// start at 4.
inline constexpr int StatusOk = 0;
inline constexpr int StatusNoDisplay = 1;  // the window needs a graphical session
inline constexpr int StatusUsage = 2;      // a wrong argument
inline constexpr int StatusNoData = 3;     // the data folder or the store cannot be used

// The table the program runs with; set once by main.
void Install(std::span<const Command> commands);
std::span<const Command> Commands();
const Command* Find(const QString& name);

// From the project's version, e.g. "1.0.0".
QString Version();
// What --version prints (one line).
QString VersionText();

// "用法：kaipiaobao print …" and the command's further forms below it, one a line.
QString CommandUsage(const QString& name);
// What "kaipiaobao NAME --help" prints.
QString CommandHelp(const QString& name);
// The program's forms and the commands' names, shown after a mistake.
QString ProgramUsage();
// What "kaipiaobao --help" prints.
QString ProgramHelp();

// What the arguments ask for.
struct Request
{
    enum class Action
    {
        Window,
        Command,
        CommandHelp,
        Help,
        Version,
        Mistake,
    };
    Action action = Action::Window;
    const Command* command = nullptr;
    // The command's name and its arguments, without the program's options.
    QStringList commandArgs;
    QString dataFolder; // --data; empty when not given
    QString problem;    // a mistake, in one line
};
// `arguments` without the program's own name.
Request Parse(const QStringList& arguments);

} // namespace CommandLine
