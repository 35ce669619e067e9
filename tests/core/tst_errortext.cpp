#include "TestRegistry.h"

#include "core/ErrorText.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

bool isChinese(QChar c)
{
    return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF;
}

// One line that opens with a Chinese reason.
bool startsChinese(const QString& text)
{
    return !text.isEmpty() && isChinese(text.front()) && !text.contains(QLatin1Char('\n'));
}

// A real failure of each kind: what the reason says, and the device's own words.
std::pair<QString, QString> failure(const QString& what, const QString& folder)
{
    if (what == QLatin1String("missing folder")) {
        QFile file(folder + QStringLiteral("/无此目录/a.txt"));
        if (!file.open(QIODevice::WriteOnly))
            return {ErrorText::FileReason(file), file.errorString()};
    } else if (what == QLatin1String("save over a folder")) {
        QSaveFile file(folder);
        if (!file.open(QIODevice::WriteOnly))
            return {ErrorText::FileReason(file), file.errorString()};
    }
    return {};
}

} // namespace

class TstErrorText : public QObject
{
    Q_OBJECT
private slots:
    // Every failure of a file gets a Chinese reason first; the system's own
    // words follow in brackets.
    void fileFailures_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing folder") << "missing folder" << QStringLiteral("文件或文件夹不存在");
        QTest::newRow("save over a folder")
            << "save over a folder" << QStringLiteral("这是一个文件夹，不是文件");
    }
    void fileFailures()
    {
        QFETCH(QString, what);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const auto [said, own] = failure(what, dir.path());
        QVERIFY2(startsChinese(said), qPrintable(said));
        QVERIFY(!own.isEmpty());
        QCOMPARE(said, reason + QStringLiteral("（") + own + QStringLiteral("）"));
    }

    // Texts as the system and Qt word them, and the kind of error when the
    // text is not known.
    void fileTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("permission") << int(QFileDevice::OpenError) << qt_error_string(EACCES)
                                    << QStringLiteral("没有访问权限（%1）").arg(qt_error_string(EACCES));
        QTest::newRow("disk full") << int(QFileDevice::WriteError) << qt_error_string(ENOSPC)
                                   << QStringLiteral("磁盘空间不足（%1）").arg(qt_error_string(ENOSPC));
        QTest::newRow("read-only disk")
            << int(QFileDevice::OpenError) << qt_error_string(EROFS)
            << QStringLiteral("所在的磁盘是只读的（%1）").arg(qt_error_string(EROFS));
        QTest::newRow("read-only file")
            << int(QFileDevice::WriteError) << QStringLiteral("Existing file /tmp/a.fr3 is not writable")
            << QStringLiteral("原有文件不允许写入（Existing file /tmp/a.fr3 is not writable）");
        const QString translated =
            QCoreApplication::translate("QSaveFile", "Existing file %1 is not writable")
                .arg(QStringLiteral("/tmp/a.fr3"));
        QTest::newRow("read-only file, as translated")
            << int(QFileDevice::WriteError) << translated
            << QStringLiteral("原有文件不允许写入（%1）").arg(translated);
        QTest::newRow("unknown text") << int(QFileDevice::RenameError) << QStringLiteral("Something odd")
                                      << QStringLiteral("无法改名（Something odd）");
        QTest::newRow("nothing to add")
            << int(QFileDevice::WriteError) << QStringLiteral("Unknown error") << QStringLiteral("写入失败");
        QTest::newRow("no text") << int(QFileDevice::OpenError) << QString() << QStringLiteral("无法打开");
    }
    void fileTexts()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ErrorText::FileReason(QFileDevice::FileError(kind), text), expected);
    }

    // Numbers the system gives (errno) read as reasons; an unknown one still says its number.
    void systemNumbers()
    {
        QCOMPARE(ErrorText::SystemReason(EACCES), QStringLiteral("没有访问权限"));
        QCOMPARE(ErrorText::SystemReason(ENOSPC), QStringLiteral("磁盘空间不足"));
        QCOMPARE(ErrorText::SystemReason(EISDIR), QStringLiteral("这是一个文件夹，不是文件"));
        QCOMPARE(ErrorText::SystemReason(99999), QStringLiteral("系统错误 99999"));
    }

    // A failed file operation that left only errno: the reason first, the
    // system's words after it in brackets.
    void errnoReasons_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");
        QTest::newRow("EPERM") << EPERM << QStringLiteral("没有操作权限");
        QTest::newRow("EACCES") << EACCES << QStringLiteral("没有访问权限");
        QTest::newRow("ENOENT") << ENOENT << QStringLiteral("文件或文件夹不存在");
        QTest::newRow("ENOSPC") << ENOSPC << QStringLiteral("磁盘空间不足");
        QTest::newRow("EROFS") << EROFS << QStringLiteral("所在的磁盘是只读的");
        QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << QStringLiteral("文件名太长");
        QTest::newRow("unknown") << 4242 << QStringLiteral("系统错误 4242");
    }
    void errnoReasons()
    {
        QFETCH(int, code);
        QFETCH(QString, reason);
        const QString text = ErrorText::ErrnoReason(code);
        QCOMPARE(text, reason + QStringLiteral("（") + QString::fromLocal8Bit(std::strerror(code)) +
                           QStringLiteral("）"));
    }

    void unknownErrnoReason() { QCOMPARE(ErrorText::ErrnoReason(0), QStringLiteral("原因不明")); }

    // A sentence with a long report after it keeps the report on a line of its own.
    void detailLine()
    {
        QCOMPARE(ErrorText::WithDetailLine(QStringLiteral("所选文件已损坏，完整性检查未通过。"),
                                           QStringLiteral(" row 3 missing from index\n")),
                 QStringLiteral("所选文件已损坏，完整性检查未通过。\r详细信息：row 3 missing from index"));
        QCOMPARE(ErrorText::WithDetailLine(QStringLiteral("无法还原。"), QStringLiteral("  ")),
                 QStringLiteral("无法还原。"));
    }

    // A folder, a pipe and a device are no files to read; a missing path is
    // missing; a file or a link to one is fine.
    void notAFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("a.fr3"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QString fifo = dir.filePath(QStringLiteral("pipe.fr3"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString link = dir.filePath(QStringLiteral("link.fr3"));
        QVERIFY(QFile::link(file, link));

        QCOMPARE(ErrorText::NotAFileReason(file), QString());
        QCOMPARE(ErrorText::NotAFileReason(link), QString());
        QCOMPARE(ErrorText::NotAFileReason(dir.filePath(QStringLiteral("无.fr3"))), QStringLiteral("不存在"));
        QCOMPARE(ErrorText::NotAFileReason(dir.path()), QStringLiteral("是一个文件夹"));
        QCOMPARE(ErrorText::NotAFileReason(fifo), QStringLiteral("不是普通文件（管道、设备或套接字）"));
        QCOMPARE(ErrorText::NotAFileReason(QStringLiteral("/dev/null")),
                 QStringLiteral("不是普通文件（管道、设备或套接字）"));
    }

    // SQLite's own failures through the Qt driver: a file that is no
    // database, a database another connection holds.
    void sqliteFailures()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString garbage = dir.filePath(QStringLiteral("garbage.db"));
        QFile g(garbage);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write(QByteArray(4096, 'x'));
        g.close();
        const QString good = dir.filePath(QStringLiteral("good.db"));

        QString notADatabase, locked;
        {
            QSqlDatabase a =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("errortext-a"));
            a.setDatabaseName(garbage);
            QVERIFY(a.open());
            QSqlQuery q(a);
            QVERIFY(!q.exec(QStringLiteral("select count(*) from sqlite_master")));
            notADatabase = ErrorText::SqlReason(q.lastError());

            QSqlDatabase b =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("errortext-b"));
            b.setDatabaseName(good);
            QVERIFY(b.open());
            QSqlQuery holder(b);
            QVERIFY(holder.exec(QStringLiteral("create table t (x)")));
            QVERIFY(holder.exec(QStringLiteral("begin exclusive")));
            QSqlDatabase c =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("errortext-c"));
            c.setDatabaseName(good);
            c.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            QVERIFY(c.open());
            QSqlQuery waiter(c);
            QVERIFY(!waiter.exec(QStringLiteral("select * from t")));
            locked = ErrorText::SqlReason(waiter.lastError());
            holder.exec(QStringLiteral("rollback"));
        }
        for (const char* name : {"errortext-a", "errortext-b", "errortext-c"})
            QSqlDatabase::removeDatabase(QString::fromLatin1(name));

        QCOMPARE(notADatabase, QStringLiteral("不是数据库文件，或文件已损坏（file is not a database）"));
        QCOMPARE(locked, QStringLiteral("数据库正被其他程序使用，请稍后再试（database is locked）"));
        QCOMPARE(ErrorText::SqliteReason(SQLITE_BUSY_RECOVERY),
                 QStringLiteral("数据库正被其他程序使用，请稍后再试（database is locked）"));
        QCOMPARE(
            ErrorText::SqliteReason(SQLITE_READONLY, QStringLiteral("attempt to write a readonly database")),
            QStringLiteral("数据库文件是只读的，无法写入（attempt to write a readonly database）"));
    }

    // Without a known code the kind of the error gives the reason.
    void sqlKinds()
    {
        const QSqlError server(QStringLiteral("driver"), QStringLiteral("connection refused"),
                               QSqlError::ConnectionError, QStringLiteral("08006"));
        QCOMPARE(ErrorText::SqlReason(server), QStringLiteral("无法连接数据库（connection refused）"));
        const QSqlError statement(QStringLiteral("Unable to execute"), QString(), QSqlError::StatementError);
        QCOMPARE(ErrorText::SqlReason(statement), QStringLiteral("数据库语句执行失败（Unable to execute）"));
        QCOMPARE(ErrorText::WithDetail(QStringLiteral("写入失败"), QStringLiteral(" a\n b ")),
                 QStringLiteral("写入失败（a b）"));
    }
};

KPB_REGISTER_TEST(TstErrorText);
#include "tst_errortext.moc"
