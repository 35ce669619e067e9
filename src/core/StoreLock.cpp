#include "core/StoreLock.h"

#include "core/ADOHelper.h"
#include "core/DataLocation.h"
#include "core/ErrorText.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool StoreLock::LockRange(int fd, int type, qint64 start, qint64 length)
{
    struct flock lock = {};
    lock.l_type = short(type);
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t(start);
    lock.l_len = off_t(length);
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

StoreLock::~StoreLock()
{
    unlock();
}

QString StoreLock::LockFile()
{
    return DataLocation::DatabaseFile() + QStringLiteral(".lock");
}

StoreLock& StoreLock::Process()
{
    static StoreLock lock;
    return lock;
}

StoreLock::Result StoreLock::lock(Mode mode, QString* why)
{
    // Only the file store has a file to claim: a server store is shared by
    // several desks at once and answers for itself.
    if (ADOHelper::StoreKind() != StoreBackend::Kind::File) {
        unlock();
        return Result::Locked;
    }
    const QString file = LockFile();
    if (m_fd >= 0 && m_file != file)
        unlock(); // the store has moved (tests): the old claim means nothing now
    const bool fresh = m_fd < 0;
    if (fresh) {
        const QByteArray path = QFile::encodeName(file);
        // The lock file is as readable as the store it guards.
        struct stat store = {};
        const mode_t permissions =
            ::stat(QFile::encodeName(DataLocation::DatabaseFile()).constData(), &store) == 0
                ? (store.st_mode & 0666)
                : 0600;
        int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, permissions);
        int code = errno;
        if (fd < 0 && mode == Mode::Shared) { // a shared claim needs no writing
            fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            // A lock file that is not there: why it could not be made.
            if (fd < 0 && errno != ENOENT)
                code = errno;
        }
        if (fd < 0) {
            if (why)
                *why = UnclaimedMessage(QStringLiteral("无法建立锁文件“%1”：%2").arg(file, ErrorText::ErrnoReason(code)));
            return Result::Unavailable;
        }
        m_fd = fd;
        m_file = file;
    } else if (mode == m_mode) {
        return Result::Locked;
    }
    if (!LockRange(m_fd, mode == Mode::Exclusive ? F_WRLCK : F_RDLCK, 0, 0)) {
        const int code = errno;
        if (fresh)
            unlock();
        // else the claim held stays as it was
        return refused(code, mode, why);
    }
    m_mode = mode;
    return Result::Locked;
}

StoreLock::Result StoreLock::refused(int code, Mode mode, QString* why)
{
    const bool inUse = code == EAGAIN || code == EACCES;
    if (why) {
        if (inUse)
            *why = mode == Mode::Exclusive ? InUseMessage : RestoringMessage;
        else
            *why = UnclaimedMessage(
                QStringLiteral("无法锁定锁文件“%1”：%2").arg(LockFile(), ErrorText::ErrnoReason(code)));
    }
    return inUse ? Result::InUse : Result::Unavailable;
}

QString StoreLock::UnclaimedMessage(const QString& reason)
{
    return reason + QStringLiteral("。不锁定数据，就无法防止别人在使用数据时把它还原成另一份，所以不能使用它；"
                                   "请让管理员允许当前账户写入数据目录“%1”。")
                        .arg(DataLocation::DataFolder());
}

void StoreLock::unlock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the file ends its claim
    m_fd = -1;
    m_file.clear();
    m_mode = Mode::Shared;
}
