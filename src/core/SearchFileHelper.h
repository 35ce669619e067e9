#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QTableWidget;

// Lists the entries of one folder (never its sub-folders) in the order the
// file system gives them. An entry is taken when the extension is empty or
// equals the last four characters of its name exactly (letter case counts);
// with stripExtension the first occurrence of those four characters, found
// without regard to letter case, is removed from the listed name.
namespace SearchFileHelper {

QStringList SearchFileNames(const QString& folder, bool stripExtension, const QString& extension);

void SearchFileToComboBox(const QString& folder, QComboBox* combo, bool stripExtension,
                          const QString& extension);

// The grid keeps its header row; each entry gets a row with its running
// number (from 1) in column 0 and its name in column 1.
void SearchFileToGrid(const QString& folder, QTableWidget* grid, bool stripExtension,
                      const QString& extension);

} // namespace SearchFileHelper
