#include "core/ErrorText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QSqlError>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ErrorText {

namespace {

const std::pair<int, const char16_t*> SystemReasons[] = {
    {ENOENT, u"文件或文件夹不存在"},
    {EACCES, u"没有访问权限"},
    {EPERM, u"没有操作权限"},
    {EISDIR, u"这是一个文件夹，不是文件"},
    {ENOTDIR, u"路径中有一段不是文件夹"},
    {ENOTEMPTY, u"文件夹不是空的"},
    {EEXIST, u"文件已存在"},
    {ENOSPC, u"磁盘空间不足"},
    {EDQUOT, u"超出磁盘配额"},
    {EFBIG, u"文件过大"},
    {EROFS, u"所在的磁盘是只读的"},
    {EBUSY, u"文件正被占用"},
    {ETXTBSY, u"文件正被占用"},
    {EMFILE, u"打开的文件过多"},
    {ENFILE, u"打开的文件过多"},
    {ENAMETOOLONG, u"文件名太长"},
    {ELOOP, u"符号链接层数过多"},
    {EIO, u"读写磁盘时出错"},
    {ENXIO, u"设备不存在或未就绪"},
    {ENODEV, u"设备不存在或未就绪"},
    {EXDEV, u"不能跨磁盘移动"},
    {EINVAL, u"参数无效"},
    {ENOMEM, u"内存不足"},
    {EAGAIN, u"资源暂时不可用"},
    {EINTR, u"操作被中断"},
    // A folder on a network share that went away.
    {ENOTCONN, u"网络磁盘无法访问"},
    {ETIMEDOUT, u"网络磁盘无法访问"},
    {EHOSTDOWN, u"网络磁盘无法访问"},
    {EHOSTUNREACH, u"网络磁盘无法访问"},
};

// Qt's own texts beside the system's (QSaveFile, QFile, the file engine),
// each known in English and in the language of an installed translation.
struct QtText
{
    const char* context;
    const char* text; // %1 stands for a file name
    const char16_t* reason;
};
const QtText QtTexts[] = {
    {"QSaveFile", "Existing file %1 is not writable", u"原有文件不允许写入"},
    {"QSaveFile", "Filename refers to a directory", u"这是一个文件夹，不是文件"},
    {"QSaveFile", "Writing canceled by application", u"写入已取消"},
    {"QIODevice", "file to open is a directory", u"这是一个文件夹，不是文件"},
    {"QFile", "Destination file exists", u"文件已存在"},
    {"QSaveFile", "Partial write. Partition full?", u"磁盘空间可能不足，只写入了一部分"},
};

bool matchesQtText(const QString& text, const QString& wording)
{
    QString pattern = QRegularExpression::escape(wording);
    pattern.replace(QRegularExpression::escape(QStringLiteral("%1")), QStringLiteral(".*"));
    return QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$")).match(text).hasMatch();
}

QString kindReason(QFileDevice::FileError error)
{
    switch (error) {
    case QFileDevice::NoError:
        break;
    case QFileDevice::ReadError:
        return QStringLiteral("读取失败");
    case QFileDevice::WriteError:
        return QStringLiteral("写入失败");
    case QFileDevice::FatalError:
        return QStringLiteral("文件操作出现严重错误");
    case QFileDevice::ResourceError:
        return QStringLiteral("系统资源不足（例如磁盘已满）");
    case QFileDevice::OpenError:
        return QStringLiteral("无法打开");
    case QFileDevice::AbortError:
        return QStringLiteral("操作已取消");
    case QFileDevice::TimeOutError:
        return QStringLiteral("操作超时");
    case QFileDevice::RemoveError:
        return QStringLiteral("无法删除");
    case QFileDevice::RenameError:
        return QStringLiteral("无法改名");
    case QFileDevice::PositionError:
        return QStringLiteral("无法定位到文件中的位置");
    case QFileDevice::ResizeError:
        return QStringLiteral("无法改变文件大小");
    case QFileDevice::PermissionsError:
        return QStringLiteral("无法修改文件权限");
    case QFileDevice::CopyError:
        return QStringLiteral("无法复制");
    case QFileDevice::UnspecifiedError:
        break;
    }
    return QStringLiteral("文件操作失败");
}

// The reason of a system's error text. The known texts are made anew by
// the functions that made the file's message, so they are worded alike
// whatever translation is installed.
QString reasonOfSystemText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    for (const auto& [number, reason] : SystemReasons) {
        if (qt_error_string(number) == trimmed)
            return QString::fromUtf16(reason);
    }
    for (const QtText& qt : QtTexts) {
        const QString english = QString::fromLatin1(qt.text);
        if (matchesQtText(trimmed, english) ||
            matchesQtText(trimmed, QCoreApplication::translate(qt.context, qt.text)))
            return QString::fromUtf16(qt.reason);
    }
    return QString();
}

QString sqliteCodeReason(int code)
{
    switch (code & 0xff) {
    case SQLITE_ERROR:
        return QStringLiteral("数据库语句执行出错");
    case SQLITE_INTERNAL:
        return QStringLiteral("数据库内部错误");
    case SQLITE_PERM:
        return QStringLiteral("没有访问数据库文件的权限");
    case SQLITE_ABORT:
        return QStringLiteral("数据库操作被中止");
    case SQLITE_BUSY:
        return QStringLiteral("数据库正被其他程序使用，请稍后再试");
    case SQLITE_LOCKED:
        return QStringLiteral("数据库中的表被锁定");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足");
    case SQLITE_READONLY:
        return QStringLiteral("数据库文件是只读的，无法写入");
    case SQLITE_INTERRUPT:
        return QStringLiteral("数据库操作被中断");
    case SQLITE_IOERR:
        return QStringLiteral("读写数据库文件时出错");
    case SQLITE_CORRUPT:
        return QStringLiteral("数据库文件已损坏");
    case SQLITE_FULL:
        return QStringLiteral("磁盘已满，数据库无法写入");
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开数据库文件");
    case SQLITE_PROTOCOL:
        return QStringLiteral("数据库文件的锁出错");
    case SQLITE_SCHEMA:
        return QStringLiteral("数据库结构已被改变，请重试");
    case SQLITE_TOOBIG:
        return QStringLiteral("数据过大");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("数据违反约束（例如编号重复）");
    case SQLITE_MISMATCH:
        return QStringLiteral("数据类型不符");
    case SQLITE_MISUSE:
        return QStringLiteral("数据库接口使用不当");
    case SQLITE_NOLFS:
        return QStringLiteral("系统不支持大文件");
    case SQLITE_AUTH:
        return QStringLiteral("数据库拒绝访问");
    case SQLITE_FORMAT:
        return QStringLiteral("数据库格式错误");
    case SQLITE_RANGE:
        return QStringLiteral("参数序号超出范围");
    case SQLITE_NOTADB:
        return QStringLiteral("不是数据库文件，或文件已损坏");
    default:
        return QString();
    }
}

// The server's SQLSTATE: the exact state first, then its two-character class.
const std::pair<const char*, const char16_t*> ServerStates[] = {
    {"57P01", u"无法连接数据库服务器：服务器已关闭或正在重启"},
    {"57P02", u"无法连接数据库服务器：服务器已关闭或正在重启"},
    {"57P03", u"无法连接数据库服务器：服务器正在启动，暂时不能连接"},
    {"57014", u"数据库操作被中断"},
    {"55P03", u"数据正被其他电脑使用，等待超时，请稍后再试"},
    {"40P01", u"与其他电脑同时修改了同样的数据，操作已取消，请重试"},
    {"40001", u"与其他电脑同时修改了同样的数据，操作已取消，请重试"},
    {"25P02", u"同一操作中前面的语句已出错，操作已取消"},
    {"23505", u"数据违反约束（例如编号重复）"},
    {"3D000", u"无法连接数据库服务器：服务器上没有这个数据库"},
    {"42P01", u"数据库中缺少本程序的数据表"},
    {"42501", u"没有操作这些数据的权限"},
    {"53100", u"数据库服务器的磁盘已满"},
    {"08", u"无法连接数据库服务器"},
    {"28", u"无法连接数据库服务器：用户名或密码不对"},
    {"23", u"数据违反约束"},
    {"22", u"数据的格式或取值不对"},
    {"42", u"数据库语句执行出错"},
    {"53", u"数据库服务器的资源不足"},
    {"54", u"超出数据库服务器的限制"},
    {"0A", u"数据库服务器不支持这个操作"},
    {"XX", u"数据库服务器内部错误"},
};

// What the client library says when it has no SQLSTATE to give: it never
// reached the server, or lost it.
const std::pair<const char*, const char16_t*> ServerWords[] = {
    {"password authentication failed", u"无法连接数据库服务器：用户名或密码不对"},
    {"no password supplied", u"无法连接数据库服务器：没有提供密码"},
    {"authentication failed", u"无法连接数据库服务器：用户名或密码不对"},
    {"pg_hba.conf", u"无法连接数据库服务器：服务器不允许本机以这个用户连接这个数据库"},
    {"database \"", u"无法连接数据库服务器：服务器上没有这个数据库"},
    {"role \"", u"无法连接数据库服务器：服务器上没有这个用户"},
    {"could not translate host name", u"无法连接数据库服务器：找不到这台服务器（名称无法解析）"},
    {"Connection refused", u"无法连接数据库服务器：服务器拒绝连接（数据库服务没有运行，或端口不对）"},
    {"No such file or directory", u"无法连接数据库服务器：数据库服务没有运行"},
    {"timeout expired", u"无法连接数据库服务器：连接超时"},
    {"timed out", u"无法连接数据库服务器：连接超时"},
    {"No route to host", u"无法连接数据库服务器：网络不通"},
    {"Network is unreachable", u"无法连接数据库服务器：网络不通"},
    {"starting up", u"无法连接数据库服务器：服务器正在启动，暂时不能连接"},
    {"shutting down", u"无法连接数据库服务器：服务器正在关闭"},
    {"too many clients", u"无法连接数据库服务器：服务器的连接数已满"},
    {"connection slots", u"无法连接数据库服务器：服务器的连接数已满"},
    {"server closed the connection", u"无法连接数据库服务器：与服务器的连接已断开"},
    {"terminating connection", u"无法连接数据库服务器：与服务器的连接已断开"},
    {"no connection to the server", u"无法连接数据库服务器：与服务器的连接已断开"},
    {"connection to server was lost", u"无法连接数据库服务器：与服务器的连接已断开"},
    {"could not send data", u"无法连接数据库服务器：与服务器的连接已断开"},
    {"could not receive data", u"无法连接数据库服务器：与服务器的连接已断开"},
    {"SSL", u"无法连接数据库服务器：加密连接失败"},
    // pg_dump refuses a server newer than itself.
    {"server version mismatch", u"本机的 pg_dump 比数据库服务器的版本旧，请安装与服务器相同版本的 postgresql-client"},
    {"No space left on device", u"磁盘空间不足"},
};

QString sqlKindReason(QSqlError::ErrorType type)
{
    switch (type) {
    case QSqlError::ConnectionError:
        return QStringLiteral("无法连接数据库");
    case QSqlError::StatementError:
        return QStringLiteral("数据库语句执行失败");
    case QSqlError::TransactionError:
        return QStringLiteral("数据库事务失败");
    case QSqlError::NoError:
    case QSqlError::UnknownError:
        break;
    }
    return QStringLiteral("数据库操作失败");
}

} // namespace

QString WithDetail(const QString& reason, const QString& detail)
{
    QString shown = detail.simplified();
    if (shown.isEmpty() || shown == reason)
        return reason;
    return reason + QStringLiteral("（") + shown + QStringLiteral("）");
}

QString WithDetailLine(const QString& reason, const QString& detail)
{
    const QString shown = detail.trimmed();
    if (shown.isEmpty())
        return reason;
    return reason + QStringLiteral("\r详细信息：") + shown;
}

QString SystemReason(int errorNumber)
{
    for (const auto& [number, reason] : SystemReasons) {
        if (number == errorNumber)
            return QString::fromUtf16(reason);
    }
    return QStringLiteral("系统错误 %1").arg(errorNumber);
}

QString ErrnoReason(int errorNumber)
{
    if (errorNumber == 0)
        return QStringLiteral("原因不明");
    return WithDetail(SystemReason(errorNumber), QString::fromLocal8Bit(std::strerror(errorNumber)));
}

QString FileReason(const QFileDevice& file)
{
    return FileReason(file.error(), file.errorString());
}

QString FileReason(QFileDevice::FileError error, const QString& systemText)
{
    QString reason = reasonOfSystemText(systemText);
    if (reason.isEmpty())
        reason = kindReason(error);
    // Qt says "Unknown error" when it has nothing to add.
    const QString trimmed = systemText.trimmed();
    const bool nothingToAdd = trimmed == QLatin1String("Unknown error") ||
                              trimmed == QCoreApplication::translate("QIODevice", "Unknown error");
    return WithDetail(reason, nothingToAdd ? QString() : systemText);
}

QString AccountName()
{
    const struct passwd* pw = ::getpwuid(::geteuid());
    return pw && pw->pw_name ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid());
}

QString ClosedFolderOnTheWay(const QString& path)
{
    QString way;
    for (const QString& part : QDir::cleanPath(QDir::current().absoluteFilePath(path))
                                   .split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        way += QLatin1Char('/') + part;
        struct stat st = {};
        if (::stat(QFile::encodeName(way).constData(), &st) != 0)
            return QString();
        if (S_ISDIR(st.st_mode) && ::access(QFile::encodeName(way).constData(), X_OK) != 0)
            return way;
    }
    return QString();
}

QString NotAFileReason(const QString& path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR)
            return QStringLiteral("不存在");
        // It may well be there: the account cannot see it.
        const QString closed = ClosedFolderOnTheWay(path);
        if (code == EACCES && !closed.isEmpty())
            return QStringLiteral("无法读取：没有权限（当前账户 %1 不能进入文件夹“%2”）")
                .arg(AccountName(), QDir::toNativeSeparators(closed));
        return QStringLiteral("无法读取：%1").arg(ErrnoReason(code));
    }
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("是一个文件夹");
    if (!info.isFile())
        return QStringLiteral("不是普通文件（管道、设备或套接字）");
    return QString();
}

QString ImageReason(const QImageReader& reader)
{
    QString reason;
    switch (reader.error()) {
    case QImageReader::FileNotFoundError:
        reason = QStringLiteral("文件不存在");
        break;
    case QImageReader::DeviceError:
        reason = QStringLiteral("无法读取文件");
        break;
    case QImageReader::UnsupportedFormatError:
        reason = QStringLiteral("图片格式不受支持");
        break;
    case QImageReader::InvalidDataError:
        reason = QStringLiteral("图片数据已损坏或不完整");
        break;
    case QImageReader::UnknownError:
        reason = QStringLiteral("无法读取图片");
        break;
    }
    return WithDetail(reason, reader.errorString());
}

QString SqlReason(const QSqlError& error)
{
    const QString detail = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    if (error.driverText().startsWith(QLatin1String("QPSQL"))) {
        // The driver appends the state to the server's text: "…(23505)".
        QString message = detail;
        const QString state = error.nativeErrorCode();
        if (!state.isEmpty() && message.endsWith(QStringLiteral("(%1)").arg(state)))
            message.chop(state.size() + 2);
        const QString reason = ServerReason(state, message);
        return error.type() == QSqlError::ConnectionError && !reason.startsWith(QStringLiteral("无法连接"))
                   ? WithDetail(QStringLiteral("无法连接数据库服务器"), message)
                   : reason;
    }
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric);
    // SQLite's result codes; a server's five-character state is not one of them.
    if (numeric && code > 0 && error.nativeErrorCode().size() < 5) {
        const QString reason = sqliteCodeReason(code);
        if (!reason.isEmpty())
            return WithDetail(reason, detail);
    }
    return WithDetail(sqlKindReason(error.type()), detail);
}

QString ServerReason(const QString& sqlState, const QString& message)
{
    if (sqlState.size() == 5) {
        for (const auto& [state, reason] : ServerStates) {
            if (sqlState.startsWith(QLatin1String(state)))
                return WithDetail(QString::fromUtf16(reason), message);
        }
    }
    for (const auto& [words, reason] : ServerWords) {
        if (message.contains(QLatin1String(words), Qt::CaseInsensitive))
            return WithDetail(QString::fromUtf16(reason), message);
    }
    return WithDetail(QStringLiteral("数据库服务器报告错误"), message);
}

QString SqliteReason(int resultCode, const QString& systemText)
{
    QString reason = sqliteCodeReason(resultCode);
    if (reason.isEmpty())
        reason = QStringLiteral("数据库操作失败");
    return WithDetail(reason,
                      systemText.isEmpty() ? QString::fromUtf8(sqlite3_errstr(resultCode)) : systemText);
}

} // namespace ErrorText
