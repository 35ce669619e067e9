#include "core/FailureReason.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

namespace FailureReason {

QString Chinese(Source source, int code)
{
    if (source == Source::Sqlite) {
        switch (code & 0xff) {
        case SQLITE_CORRUPT:
            return QStringLiteral("文件已损坏");
        case SQLITE_NOTADB:
            return QStringLiteral("不是数据库文件");
        case SQLITE_FULL:
            return QStringLiteral("磁盘空间已满");
        case SQLITE_IOERR:
            return QStringLiteral("读写磁盘时出错");
        case SQLITE_CANTOPEN:
            return QStringLiteral("无法打开文件");
        case SQLITE_READONLY:
            return QStringLiteral("文件是只读的，无法写入");
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return QStringLiteral("没有访问权限");
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_PROTOCOL:
            return QStringLiteral("文件正被其他程序使用");
        case SQLITE_NOMEM:
            return QStringLiteral("内存不足");
        case SQLITE_TOOBIG:
            return QStringLiteral("数据过大");
        case SQLITE_CONSTRAINT:
            return QStringLiteral("数据不符合要求（例如有重复的值）");
        case SQLITE_MISMATCH:
            return QStringLiteral("数据的类型不对");
        case SQLITE_INTERRUPT:
            return QStringLiteral("操作被中断");
        case SQLITE_SCHEMA:
            return QStringLiteral("数据结构在操作中被改动");
        default:
            return QStringLiteral("数据库出错（错误码 %1）").arg(code);
        }
    }
    switch (code) {
    case ENOSPC:
        return QStringLiteral("磁盘空间已满");
    case EDQUOT:
        return QStringLiteral("磁盘配额已用完");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有访问权限");
    case ENOENT:
        return QStringLiteral("文件或文件夹不存在");
    case ENOTDIR:
        return QStringLiteral("路径中有一部分不是文件夹");
    case EISDIR:
        return QStringLiteral("这是一个文件夹，不是文件");
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case EEXIST:
        return QStringLiteral("同名的文件已存在");
    case EIO:
        return QStringLiteral("读写磁盘时出错");
    case EFBIG:
        return QStringLiteral("文件太大");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太长");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("打开的文件太多");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("文件正被使用");
    case ENOMEM:
        return QStringLiteral("内存不足");
    case ELOOP:
        return QStringLiteral("符号链接层数过多");
    case EXDEV:
        return QStringLiteral("不在同一个磁盘上");
    case ENODEV:
    case ENXIO:
        return QStringLiteral("设备不存在");
    case ENOTCONN:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
        return QStringLiteral("网络磁盘无法访问");
    default:
        return QStringLiteral("系统错误（错误码 %1）").arg(code);
    }
}

QString WithDetail(const QString& reason, const QString& original)
{
    if (original.trimmed().isEmpty())
        return reason;
    return reason + QStringLiteral("\r详细信息：") + original.trimmed();
}

QString Explain(Source source, int code, const QString& original)
{
    return WithDetail(Chinese(source, code), original);
}

QString ForErrno(int code)
{
    return Explain(Source::System, code, QString::fromLocal8Bit(std::strerror(code)));
}

} // namespace FailureReason
