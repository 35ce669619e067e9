#include "core/SearchFileHelper.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTableWidget>

namespace SearchFileHelper {

QList<ListedFile> SearchFiles(const QString& folder, bool stripExtension, const QString& extension)
{
    QList<ListedFile> files;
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
        QString listed = name;
        if (stripExtension)
            listed.remove(listed.indexOf(lastFour, 0, Qt::CaseInsensitive), lastFour.size());
        files.append({listed, info.filePath()});
    }
    return files;
}

QStringList SearchFileNames(const QString& folder, bool stripExtension, const QString& extension)
{
    QStringList names;
    for (const ListedFile& file : SearchFiles(folder, stripExtension, extension))
        names << file.name;
    return names;
}

void SearchFileToComboBox(const QString& folder, QComboBox* combo, bool stripExtension,
                          const QString& extension)
{
    const QList<ListedFile> files = SearchFiles(folder, stripExtension, extension);
    combo->clear();
    for (const ListedFile& file : files)
        combo->addItem(file.name, file.path);
}

void SearchFileToGrid(const QString& folder, QTableWidget* grid, bool stripExtension,
                      const QString& extension)
{
    const QList<ListedFile> files = SearchFiles(folder, stripExtension, extension);
    grid->setRowCount(0);
    grid->setRowCount(static_cast<int>(files.size()));
    for (int i = 0; i < files.size(); ++i) {
        grid->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
        auto* name = new QTableWidgetItem(files.at(i).name);
        name->setData(PathRole, files.at(i).path);
        grid->setItem(i, 1, name);
    }
}

} // namespace SearchFileHelper
