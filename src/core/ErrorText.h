#pragma once

#include <QFileDevice>
#include <QString>

class QImageReader;
class QSqlError;

// Chinese reasons for what the system says in English: file operations
// ("Permission denied", "Existing file … is not writable") and SQLite
// ("database is locked", "file is not a database"). A message shows the
// reason first; the system's own words may follow as a detail, never alone:
//
//     无法写入文件“/x/a.pdf”：没有访问权限（Permission denied）
//
// Every function gives one line, but WithDetailLine.
namespace ErrorText {

// "reason（detail）"; the reason alone when the detail is empty or says the same.
QString WithDetail(const QString& reason, const QString& detail);
// A sentence followed by a long report of the system's (an integrity check's
// findings, say) on a line of its own: "reason\r详细信息：detail"; the reason
// alone when the detail is empty. The one form that gives two lines.
QString WithDetailLine(const QString& reason, const QString& detail);

// The reason of a system error number (errno): EACCES "没有访问权限",
// ENOSPC "磁盘空间不足"…; "系统错误 N" for a number without one.
QString SystemReason(int errorNumber);
// The reason of errno with what the system says for it as the detail:
// "没有访问权限（Permission denied）"; "原因不明" for 0 (nothing was said).
QString ErrnoReason(int errorNumber);

// A failed operation of a QFile, QSaveFile or QTemporaryFile: the reason of
// its error text (a system error or one of Qt's own), else of its error kind;
// the text itself as the detail.
QString FileReason(const QFileDevice& file);
QString FileReason(QFileDevice::FileError error, const QString& systemText);

// The name of the account the program runs as.
QString AccountName();
// The first folder on the way to `path` that this account may not enter;
// empty when there is none.
QString ClosedFolderOnTheWay(const QString& path);

// Why `path` cannot be opened as a file to read: "不存在", "是一个文件夹",
// "不是普通文件（管道、设备或套接字）", "无法读取：没有权限（当前账户 … 不能
// 进入文件夹“…”）" when a folder on the way is closed; empty when it is a regular file
// (or a link to one). Opening a pipe or a device would block or never end,
// so callers ask this first.
QString NotAFileReason(const QString& path);

// A picture that could not be read: "图片格式不受支持", "图片数据已损坏"…,
// the reader's own text as the detail.
QString ImageReason(const QImageReader& reader);

// A failed database operation: the reason of the SQLite result code or of
// the server's SQLSTATE the driver reports, else of the error's kind; the
// database's text as the detail.
QString SqlReason(const QSqlError& error);
// A failure a PostgreSQL server or its client library reports: the reason of
// the five-character SQLSTATE when there is one, else of the client
// library's words ("Connection refused", "password authentication failed");
// the message as the detail. Every failure to reach the server opens with
// "无法连接数据库服务器".
QString ServerReason(const QString& sqlState, const QString& message);
// The same for the SQLite C API: a result code (primary or extended) and
// sqlite3_errmsg's text.
QString SqliteReason(int resultCode, const QString& systemText = QString());

} // namespace ErrorText
