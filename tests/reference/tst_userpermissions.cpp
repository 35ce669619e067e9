#include "TestRegistry.h"

#include "reference/UserList.h"

#include <QTest>

// The rights over a clicked account, as one table over every rule.
class TestUserPermissions : public QObject
{
    Q_OBJECT

private slots:
    void rights_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("loggedIn");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("powerAndStatus");
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("remove");

        const QString admin = QStringLiteral("管理员");
        const QString user = QStringLiteral("普通用户");
        // admin over itself: may change its name and password only.
        QTest::newRow("admin/self") << admin << "admin"
                                    << "admin" << false << true << false;
        QTest::newRow("ADMIN/self other case") << admin << "ADMIN"
                                               << "admin" << false << true << false;
        QTest::newRow("Admin/aDmIn") << admin << "Admin"
                                     << "aDmIn" << false << true << false;
        // admin over anyone else.
        QTest::newRow("admin/other admin") << admin << "admin"
                                           << "boss" << true << true << true;
        QTest::newRow("AdMiN/ordinary") << admin << "AdMiN"
                                        << "zhang" << true << true << true;
        QTest::newRow("admin/admin2") << admin << "admin"
                                      << "admin2" << true << true << true;
        // Another administrator over admin: nothing.
        QTest::newRow("boss/admin") << admin << "boss"
                                    << "admin" << false << false << false;
        QTest::newRow("boss/ADMIN") << admin << "boss"
                                    << "ADMIN" << false << false << false;
        // Another administrator over the rest, own account included.
        QTest::newRow("boss/self") << admin << "boss"
                                   << "boss" << true << true << true;
        QTest::newRow("boss/ordinary") << admin << "boss"
                                       << "zhang" << true << true << true;
        QTest::newRow("admin2/admin") << admin << "admin2"
                                      << "admin" << false << false << false;
        // Ordinary users: their own account, name and password only.
        QTest::newRow("user/self") << user << "zhang"
                                   << "zhang" << false << true << false;
        QTest::newRow("user/self other case") << user << "zhang"
                                              << "Zhang" << false << false << false;
        QTest::newRow("user/other") << user << "zhang"
                                    << "li" << false << false << false;
        QTest::newRow("user/admin") << user << "zhang"
                                    << "admin" << false << false << false;
        QTest::newRow("user named ADMIN/self") << user << "ADMIN"
                                               << "ADMIN" << false << true << false;
        // Any other level text grants nothing.
        QTest::newRow("unknown level/self") << QStringLiteral("超级用户") << "admin"
                                            << "admin" << false << false << false;
        QTest::newRow("unknown level/other") << QStringLiteral("管理员 ") << "admin"
                                             << "zhang" << false << false << false;
        QTest::newRow("empty level") << QString() << "admin"
                                     << "zhang" << false << false << false;
    }
    void rights()
    {
        QFETCH(QString, level);
        QFETCH(QString, loggedIn);
        QFETCH(QString, selected);
        QFETCH(bool, powerAndStatus);
        QFETCH(bool, update);
        QFETCH(bool, remove);
        const GlobalHelper::UserRowRights rights =
            GlobalHelper::UserRowPermissions(level, loggedIn, selected);
        QCOMPARE(rights.powerAndStatus, powerAndStatus);
        QCOMPARE(rights.update, update);
        QCOMPARE(rights.remove, remove);
    }

    void topAdminIsRecognisedInAnyLetterCaseOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("top");
        QTest::newRow("admin") << "admin" << true;
        QTest::newRow("ADMIN") << "ADMIN" << true;
        QTest::newRow("aDMin") << "aDMin" << true;
        QTest::newRow("admin with blank") << "admin " << false;
        QTest::newRow("administrator") << "administrator" << false;
        QTest::newRow("full-width") << QStringLiteral("ａｄｍｉｎ") << false;
    }
    void topAdminIsRecognisedInAnyLetterCaseOnly()
    {
        QFETCH(QString, name);
        QFETCH(bool, top);
        QCOMPARE(GlobalHelper::IsTopAdmin(name), top);
    }
};

KPB_REGISTER_TEST(TestUserPermissions);
#include "tst_userpermissions.moc"
