#include "core/SystemError.h"

#include <cerrno>
#include <cstring>

namespace SystemError {

namespace {

QString chinese(int errnum)
{
    switch (errnum) {
    case EPERM:
        return QStringLiteral("没有操作权限");
    case EACCES:
        return QStringLiteral("没有访问权限");
    case ENOENT:
        return QStringLiteral("文件或文件夹不存在");
    case ENOTDIR:
        return QStringLiteral("路径中有一项不是文件夹");
    case EISDIR:
        return QStringLiteral("这是一个文件夹");
    case EEXIST:
        return QStringLiteral("文件已存在");
    case ENOSPC:
        return QStringLiteral("磁盘空间不足");
    case EDQUOT:
        return QStringLiteral("超出了磁盘配额");
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("文件正被使用");
    case EIO:
        return QStringLiteral("磁盘读写出错");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("同时打开的文件太多");
    case EXDEV:
        return QStringLiteral("不能在两个磁盘之间改名");
    case ENOMEM:
        return QStringLiteral("内存不足");
    case EFBIG:
        return QStringLiteral("文件太大");
    case EINVAL:
        return QStringLiteral("文件名或路径不被支持");
    default:
        return QStringLiteral("系统错误，代码 %1").arg(errnum);
    }
}

} // namespace

QString Reason(int errnum)
{
    if (errnum == 0)
        return QStringLiteral("原因不明");
    return chinese(errnum) + QStringLiteral("（") + QString::fromLocal8Bit(std::strerror(errnum)) +
           QStringLiteral("）");
}

} // namespace SystemError
