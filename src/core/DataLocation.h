#pragma once

#include <QString>

// Where the program's data lives: the data folder, holding Data.mdb,
// Config.ini and Template/. The start of the program chooses it once (Choose,
// then Use); everything else asks here. Tests point it at a copy.
//
// The choice, first that applies:
//   1. the folder given with --data;
//   2. the folder of the environment variable KAIPIAOBAO_DATA;
//   3. "Data" beside the executable, when it exists and this account may
//      write it: the build tree, a portable folder;
//   4. the account's own folder, $XDG_DATA_HOME/kaipiaobao/Data (by default
//      ~/.local/share/kaipiaobao/Data), made when missing.
// A chosen folder without Data.mdb is first filled with the data delivered
// with the program (<program>/../share/kaipiaobao/Data), never overwriting a
// file that is there. A folder that does not exist (1, 2), cannot be made
// (4) or written is refused with its reason, never swapped for another.
namespace DataLocation {

inline const char* const EnvironmentVariable = "KAIPIAOBAO_DATA";

enum class Source
{
    Option,
    Environment,
    BesideProgram,
    AccountFolder,
};

struct Choice
{
    QString folder; // the data folder, absolute and clean
    Source source = Source::AccountFolder;
    QString problem; // why it cannot be used (names it); empty when usable
    // Said once: the folder was just filled with the delivered data.
    QString notice;
    bool ok() const { return problem.isEmpty(); }
};

// The folder of the running executable, as the system names it.
QString ProgramFolder();
// The data delivered with the program: <program>/../share/kaipiaobao/Data.
QString DeliveredFolder();
// $XDG_DATA_HOME/kaipiaobao/Data, or ~/.local/share/kaipiaobao/Data when that
// variable is unset or not an absolute path.
QString AccountFolder();

// Chooses the data folder by the rule above and makes it ready; `option` is
// the value of --data (empty when not given). Uses nothing but the file
// system and the environment: no application object is needed.
Choice Choose(const QString& option);
// Every later question is answered from `dataFolder`.
void Use(const QString& dataFolder);

// What is missing in `dataFolder` is copied from `delivered`: Data.mdb,
// Config.ini and the templates. Files get the folder's permissions (without
// execute), folders the folder's own. False with `problem` set when a copy
// fails; what was there is never touched.
bool Fill(const QString& dataFolder, const QString& delivered, QString* problem);

// Why the account cannot use `folder` as its data folder: it does not exist,
// is no folder, cannot be entered or written. Empty when it can.
QString FolderProblem(const QString& folder);

// The folder that relative paths of the settings (a backup folder, say) are
// taken from: the one that holds the data folder.
QString AppFolder();
// Tests: the data folder becomes <folder>/Data; an empty text returns to
// what the start chose (or to "Data" beside the executable).
void SetAppFolder(const QString& folder);

QString DataFolder();     // the data folder
QString DatabaseFile();   // <data>/Data.mdb
QString ConfigFile();     // <data>/Config.ini
QString TemplateFolder(); // <data>/Template

} // namespace DataLocation
