#include "core/DataLocation.h"

#include "core/ErrorText.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Threads that read the store in the background ask for its place too.
QMutex& placeMutex()
{
    static QMutex mutex;
    return mutex;
}
QString& chosenFolder()
{
    static QString folder;
    return folder;
}
QString& testFolder()
{
    static QString folder;
    return folder;
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Every missing level of `folder`, owner-only: the account's data is its own.
bool makeFolder(const QString& folder, QString* problem)
{
    QString way;
    for (const QString& part : QDir::cleanPath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        way += QLatin1Char('/') + part;
        if (::mkdir(QFile::encodeName(way).constData(), 0700) != 0 && errno != EEXIST) {
            const int code = errno;
            *problem = QStringLiteral("无法建立数据目录“%1”：%2").arg(native(folder), ErrorText::ErrnoReason(code));
            if (code == EACCES)
                *problem += QStringLiteral("（当前账户 %1 不能在“%2”中建立文件夹）")
                                .arg(ErrorText::AccountName(), native(QFileInfo(way).path()));
            return false;
        }
    }
    return true;
}

// A copy under a temporary name, then given its name only if that is free.
bool copyIfAbsent(const QString& from, const QString& to, mode_t mode, QString* problem)
{
    const QString part = to + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(from, part)) {
        *problem = QStringLiteral("无法把“%1”复制到“%2”").arg(native(from), native(to));
        return false;
    }
    ::chmod(QFile::encodeName(part).constData(), mode);
    const QByteArray target = QFile::encodeName(to);
    if (::link(QFile::encodeName(part).constData(), target.constData()) != 0 && errno != EEXIST) {
        // A file system without links: the name is tested, then taken.
        if (!QFileInfo::exists(to) &&
            ::rename(QFile::encodeName(part).constData(), target.constData()) != 0) {
            const int code = errno;
            QFile::remove(part);
            *problem = QStringLiteral("无法写入“%1”：%2").arg(native(to), ErrorText::ErrnoReason(code));
            return false;
        }
    }
    QFile::remove(part);
    return true;
}

} // namespace

namespace DataLocation {

QString ProgramFolder()
{
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString file = self.symLinkTarget();
    if (!file.isEmpty())
        return QFileInfo(file).path();
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

QString DeliveredFolder()
{
    return QDir::cleanPath(ProgramFolder() + QStringLiteral("/../share/kaipiaobao/Data"));
}

QString AccountFolder()
{
    // Only an absolute path counts: a relative one is to be ignored.
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/kaipiaobao/Data"));
}

QString FolderProblem(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat st = {};
    if (::stat(path.constData(), &st) != 0) {
        const int code = errno;
        if (code == ENOENT)
            return QStringLiteral("数据目录“%1”不存在").arg(native(folder));
        const QString closed = ErrorText::ClosedFolderOnTheWay(folder);
        if (code == EACCES && !closed.isEmpty())
            return QStringLiteral("无法进入数据目录“%1”：没有权限（当前账户 %2 不能进入文件夹“%3”）")
                .arg(native(folder), ErrorText::AccountName(), native(closed));
        return QStringLiteral("无法使用数据目录“%1”：%2").arg(native(folder), ErrorText::ErrnoReason(code));
    }
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("“%1”不是文件夹，不能作为数据目录").arg(native(folder));
    if (::access(path.constData(), R_OK | X_OK) != 0)
        return QStringLiteral("无法读取数据目录“%1”：没有权限（当前账户 %2 不能读取这个文件夹）")
            .arg(native(folder), ErrorText::AccountName());
    if (::access(path.constData(), W_OK) != 0) {
        if (errno == EROFS)
            return QStringLiteral("无法写入数据目录“%1”：它所在的磁盘是只读的").arg(native(folder));
        return QStringLiteral("无法写入数据目录“%1”：没有权限（当前账户 %2 不能在这个文件夹中写入）")
            .arg(native(folder), ErrorText::AccountName());
    }
    return QString();
}

bool Fill(const QString& dataFolder, const QString& delivered, QString* problem)
{
    struct stat st = {};
    const mode_t folderMode =
        ::stat(QFile::encodeName(dataFolder).constData(), &st) == 0 ? (st.st_mode & 07777) : 0700;
    const mode_t fileMode = folderMode & 0666;
    const QDir from(delivered);
    QDirIterator it(delivered, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    // Folders come before what they hold.
    QStringList folders, files;
    while (it.hasNext()) {
        const QString path = it.next();
        (it.fileInfo().isDir() ? folders : files) << from.relativeFilePath(path);
    }
    folders.sort();
    for (const QString& relative : std::as_const(folders)) {
        const QString target = dataFolder + QLatin1Char('/') + relative;
        if (::mkdir(QFile::encodeName(target).constData(), folderMode & 0777) != 0 && errno != EEXIST) {
            *problem = QStringLiteral("无法建立文件夹“%1”：%2").arg(native(target), ErrorText::ErrnoReason(errno));
            return false;
        }
    }
    for (const QString& relative : std::as_const(files)) {
        const QString target = dataFolder + QLatin1Char('/') + relative;
        if (QFileInfo::exists(target))
            continue;
        if (!copyIfAbsent(from.filePath(relative), target, fileMode, problem))
            return false;
    }
    return true;
}

Choice Choose(const QString& option)
{
    Choice choice;
    const QString environment = qEnvironmentVariable(EnvironmentVariable);
    if (!option.isEmpty() || !environment.isEmpty()) {
        choice.source = option.isEmpty() ? Source::Environment : Source::Option;
        choice.folder = QDir::cleanPath(QDir::current().absoluteFilePath(option.isEmpty() ? environment : option));
        choice.problem = FolderProblem(choice.folder);
        if (!choice.ok()) {
            choice.problem += choice.source == Source::Option
                                  ? QStringLiteral("（由 --data 指定）")
                                  : QStringLiteral("（由环境变量 %1 指定）").arg(QLatin1String(EnvironmentVariable));
            return choice;
        }
    } else {
        const QString beside = ProgramFolder() + QStringLiteral("/Data");
        if (FolderProblem(beside).isEmpty()) {
            choice.source = Source::BesideProgram;
            choice.folder = beside;
        } else {
            choice.source = Source::AccountFolder;
            choice.folder = AccountFolder();
            if (!makeFolder(choice.folder, &choice.problem))
                return choice;
            choice.problem = FolderProblem(choice.folder);
            if (!choice.ok())
                return choice;
        }
    }
    const QString delivered = DeliveredFolder();
    if (!QFileInfo::exists(choice.folder + QStringLiteral("/Data.mdb")) &&
        QFileInfo::exists(delivered + QStringLiteral("/Data.mdb"))) {
        QString why;
        if (!Fill(choice.folder, delivered, &why)) {
            choice.problem = QStringLiteral("无法准备数据目录“%1”：%2").arg(native(choice.folder), why);
            return choice;
        }
        choice.notice = QStringLiteral("已建立数据目录“%1”：收据、设置和模板都保存在这里。").arg(native(choice.folder));
    }
    return choice;
}

void Use(const QString& dataFolder)
{
    const QMutexLocker lock(&placeMutex());
    chosenFolder() = dataFolder.isEmpty() ? QString() : QDir::cleanPath(dataFolder);
}

QString AppFolder()
{
    return QFileInfo(DataFolder()).path();
}

void SetAppFolder(const QString& folder)
{
    const QMutexLocker lock(&placeMutex());
    testFolder() = folder.isEmpty() ? QString() : QDir::cleanPath(folder) + QStringLiteral("/Data");
}

QString DataFolder()
{
    {
        const QMutexLocker lock(&placeMutex());
        if (!testFolder().isEmpty())
            return testFolder();
        if (!chosenFolder().isEmpty())
            return chosenFolder();
    }
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Data");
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
