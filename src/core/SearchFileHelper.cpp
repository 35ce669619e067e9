#include "core/SearchFileHelper.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTableWidget>

namespace SearchFileHelper {

QStringList SearchFileNames(const QString& folder, bool stripExtension, const QString& extension)
{
    QStringList names;
    // By name, ignoring letter case, as the desktop's own folders list them:
    // the raw order of a Linux folder changes from machine to machine, and the
    // template box selects by position.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& info : entries) {
        // A plain folder is skipped; a folder with further attributes (hidden,
        // read-only) is listed like a file.
        if (info.isDir() && !info.isHidden() && info.isWritable())
            continue;
        const QString name = info.fileName();
        const QString lastFour = name.right(4);
        if (!extension.isEmpty() && extension != lastFour)
            continue;
        if (stripExtension) {
            QString stripped = name;
            stripped.remove(stripped.indexOf(lastFour, 0, Qt::CaseInsensitive), lastFour.size());
            names << stripped;
        } else {
            names << name;
        }
    }
    return names;
}

void SearchFileToComboBox(const QString& folder, QComboBox* combo, bool stripExtension,
                          const QString& extension)
{
    const QStringList names = SearchFileNames(folder, stripExtension, extension);
    combo->clear();
    combo->addItems(names);
}

void SearchFileToGrid(const QString& folder, QTableWidget* grid, bool stripExtension,
                      const QString& extension)
{
    const QStringList names = SearchFileNames(folder, stripExtension, extension);
    grid->setRowCount(0);
    grid->setRowCount(static_cast<int>(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        grid->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
        grid->setItem(i, 1, new QTableWidgetItem(names.at(i)));
    }
}

} // namespace SearchFileHelper
