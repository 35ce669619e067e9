#include "TestRegistry.h"

#include "core/SystemError.h"

#include <QTest>

#include <cerrno>
#include <cstring>

// Why a file operation failed, in Chinese first, the system's words after it.
class TestSystemError : public QObject
{
    Q_OBJECT

private slots:
    void reasons_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");
        QTest::newRow("EPERM") << EPERM << QStringLiteral("没有操作权限");
        QTest::newRow("EACCES") << EACCES << QStringLiteral("没有访问权限");
        QTest::newRow("ENOENT") << ENOENT << QStringLiteral("文件或文件夹不存在");
        QTest::newRow("ENOSPC") << ENOSPC << QStringLiteral("磁盘空间不足");
        QTest::newRow("EROFS") << EROFS << QStringLiteral("磁盘是只读的");
        QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << QStringLiteral("文件名太长");
        QTest::newRow("unknown") << 4242 << QStringLiteral("系统错误，代码 4242");
    }
    void reasons()
    {
        QFETCH(int, code);
        QFETCH(QString, reason);
        const QString text = SystemError::Reason(code);
        QCOMPARE(text, reason + QStringLiteral("（") + QString::fromLocal8Bit(std::strerror(code)) +
                           QStringLiteral("）"));
    }

    void unknownReason() { QCOMPARE(SystemError::Reason(0), QStringLiteral("原因不明")); }
};

KPB_REGISTER_TEST(TestSystemError);
#include "tst_systemerror.moc"
