#include "core/DataLocation.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString& appFolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

namespace DataLocation {

QString AppFolder()
{
    if (!appFolderOverride().isEmpty())
        return appFolderOverride();
    return QCoreApplication::applicationDirPath();
}

void SetAppFolder(const QString& folder)
{
    appFolderOverride() = folder.isEmpty() ? QString() : QDir::cleanPath(folder);
}

QString DataFolder()
{
    return AppFolder() + QStringLiteral("/Data");
}
QString DatabaseFile()
{
    return DataFolder() + QStringLiteral("/Data.mdb");
}
QString ConfigFile()
{
    return DataFolder() + QStringLiteral("/Config.ini");
}
QString TemplateFolder()
{
    return DataFolder() + QStringLiteral("/Template");
}

} // namespace DataLocation
