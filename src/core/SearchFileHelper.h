#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

class QComboBox;
class QTableWidget;

// Lists the entries of one folder (never its sub-folders) in the order the
// file system gives them. An entry is taken when the extension is empty or
// equals the last four characters of its name exactly (letter case counts);
// with stripExtension the first occurrence of those four characters, found
// without regard to letter case, is removed from the listed name.
//
// A listed name need not lead back to its file ("x.FR3.fr3" is listed as
// "x.fr3"), so every entry keeps the path of the file it came from.
namespace SearchFileHelper {

struct ListedFile
{
    QString name; // as listed
    QString path; // the file itself
};

QList<ListedFile> SearchFiles(const QString& folder, bool stripExtension, const QString& extension);
QStringList SearchFileNames(const QString& folder, bool stripExtension, const QString& extension);

// Where the combo box items and the grid's name cells keep their file's path.
inline constexpr int PathRole = Qt::UserRole;

// Each item holds its file's path under PathRole.
void SearchFileToComboBox(const QString& folder, QComboBox* combo, bool stripExtension,
                          const QString& extension);

// The grid keeps its header row; each entry gets a row with its running
// number (from 1) in column 0 and its name in column 1, which holds the
// file's path under PathRole.
void SearchFileToGrid(const QString& folder, QTableWidget* grid, bool stripExtension,
                      const QString& extension);

} // namespace SearchFileHelper
