#include "core/DataLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>

namespace {
// Threads that read the store in the background ask for its place too.
QMutex& overrideMutex()
{
    static QMutex mutex;
    return mutex;
}
QString& appFolderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

namespace DataLocation {

QString AppFolder()
{
    {
        const QMutexLocker lock(&overrideMutex());
        if (!appFolderOverride().isEmpty())
            return appFolderOverride();
    }
    return QCoreApplication::applicationDirPath();
}

void SetAppFolder(const QString& folder)
{
    const QMutexLocker lock(&overrideMutex());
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
