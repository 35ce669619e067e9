/*
 * Qt Test cases for the user-management window TfrmUser, run against the store fixture. Helpers
 * insert accounts with passwords hashed by PasswordHash, and set the logged-in user through
 * GlobalHelper::CurrentUserName and CurrentPower. Others find an account's row by user name in the
 * list model and read single tb_User columns back. Every slot sets the login before building a
 * window, because the enabled buttons and boxes depend on who is logged in and whose account is
 * selected. The row counts and password checks assume the store starts with just the account
 * "admin", holding no password.
 */
#include "RefTestUtil.h"
#include "TestRegistry.h"
#include "TestSupport.h"

#include "core/GlobalHelper.h"
#include "core/PasswordHash.h"
#include "core/WindowRegistry.h"
#include "reference/ufrmUser.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using TestSupport::Fake;

namespace {
// Expected question when both password boxes are empty on an account that already has a password.
// It is compared with the questions the Fake() double recorded.
const QString ClearPasswordQuestion = QStringLiteral("该用户已设密码，两次密码为空将清除密码，是否继续？");
}

class TestUserWindow : public TestSupport::StoreTestCase
{
    Q_OBJECT

    void addUser(const QString& userName, const QString& realName, const QString& password,
                 const QString& power, const QString& status = QStringLiteral("有效"))
    {
        // The password goes through PasswordHash::Hash before storing, and a null real name is
        // stored as an empty string. Status defaults to "有效".
        QVERIFY(store->exec(QStringLiteral("insert into tb_User(UserName, RealName, PWD, Power, Status) "
                                           "values(?,?,?,?,?)"),
                            {userName, realName.isNull() ? QStringLiteral("") : realName,
                             PasswordHash::Hash(password), power, status}));
    }

    static void logIn(const QString& userName, const QString& power)
    {
        // Sets only the two globals, with no check against the store. Callers do this before
        // constructing TfrmUser, since the first check on a fresh window already depends on it.
        GlobalHelper::CurrentUserName = userName;
        GlobalHelper::CurrentPower = power;
    }

    // The row of an account in the list.
    static int rowOf(const TfrmUser& w, const QString& userName)
    {
        // Linear scan of column 2, the user name, with an exact and case-sensitive match. It
        // returns -1 when the account is not listed.
        for (int r = 0; r < w.sgListModel->rowCount(); ++r) {
            if (w.sgListModel->cell(r, 2) == userName)
                return r;
        }
        return -1;
    }

    static void clickUser(TfrmUser& w, const QString& userName)
    {
        const int row = rowOf(w, userName);
        // Fails the test when the account is missing, so clickRow never gets -1.
        QVERIFY(row >= 0);
        RefTest::clickRow(w.sgList, row);
    }

    QString stored(const QString& column, const QString& userName)
    {
        // The column name is spliced into the query text, while the user name is bound as a
        // parameter. Callers here pass only literal column names.
        return store
            ->scalar(QStringLiteral("select ") + column + QStringLiteral(" from tb_User where UserName = ?"),
                     {userName})
            .toString();
    }

    int users() { return store->scalar(QStringLiteral("select count(*) from tb_User")).toInt(); }

private slots:
    void listsOldestFirstWithoutPasswords()
    {
        // With the existing admin, three rows are expected. admin comes first, then zhang, then
        // li, so the list runs oldest first.
        addUser(QStringLiteral("zhang"), QStringLiteral("张三"), QStringLiteral("secret"),
                QStringLiteral("普通用户"));
        addUser(QStringLiteral("li"), QStringLiteral("李四"), QString(), QStringLiteral("管理员"),
                QStringLiteral("失效"));
        logIn(QStringLiteral("admin"), QStringLiteral("管理员"));
        TfrmUser w;
        QCOMPARE(WindowRegistry::Find(QStringLiteral("用户管理")), &w);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("用户管理"));
        QCOMPARE(w.gbList->title(), QStringLiteral("已有用户"));
        QCOMPARE(
            w.sgListModel->captions(),
            (QStringList{QStringLiteral("序号"), QStringLiteral("ID"), QStringLiteral("用户名"),
                         QStringLiteral("真实姓名"), QStringLiteral("用户权限"), QStringLiteral("状态")}));
        QVERIFY(w.sgList->isColumnHidden(1));
        QCOMPARE(w.sgListModel->rowCount(), 3);
        QCOMPARE(w.sgListModel->cell(0, 2), QStringLiteral("admin"));
        QCOMPARE(w.sgListModel->cell(1, 0), QStringLiteral("2"));
        QCOMPARE(w.sgListModel->cell(1, 2), QStringLiteral("zhang"));
        QCOMPARE(w.sgListModel->cell(2, 2), QStringLiteral("li"));
        QCOMPARE(w.sgListModel->rows().at(2),
                 (QStringList{QStringLiteral("3"), w.sgListModel->cell(2, 1), QStringLiteral("li"),
                              QStringLiteral("李四"), QStringLiteral("管理员"), QStringLiteral("失效")}));
        // No cell in any row, joined with '|', may contain the plain password "secret".
        for (const QStringList& row : w.sgListModel->rows())
            QVERIFY(!row.join(QLatin1Char('|')).contains(QStringLiteral("secret")));
        QVERIFY(w.lbl6->text().startsWith(QStringLiteral("用户帐号管理提示:")));
        QVERIFY(w.lbl6->text().contains(QStringLiteral("只能管理自己的帐号")));
        // On a fresh window an administrator may add. Change and delete wait until a row is
        // selected.
        QVERIFY(w.btnAdd->isEnabled());
        QVERIFY(!w.btnUpdate->isEnabled());
        QVERIFY(!w.btnDelete->isEnabled());
    }

    void ordinaryUserChangesOnlyOwnAccount()
    {
        addUser(QStringLiteral("zhang"), QStringLiteral("张三"), QStringLiteral("old"),
                QStringLiteral("普通用户"));
        addUser(QStringLiteral("li"), QStringLiteral("李四"), QString(), QStringLiteral("普通用户"));
        logIn(QStringLiteral("zhang"), QStringLiteral("普通用户"));
        TfrmUser w;
        w.show();
        QVERIFY(!w.btnAdd->isEnabled());

        // Selecting another account disables every action and the level and user-name boxes, so an
        // ordinary user can only view it.
        clickUser(w, QStringLiteral("li"));
        QVERIFY(!w.btnAdd->isEnabled());
        QVERIFY(!w.btnUpdate->isEnabled());
        QVERIFY(!w.btnDelete->isEnabled());
        QVERIFY(!w.cbPower->isEnabled());
        QVERIFY(!w.edtUserName->isEnabled());

        // On its own account an ordinary user may change the account but not delete it, nor change
        // its level, status or user name.
        clickUser(w, QStringLiteral("zhang"));
        QCOMPARE(w.edtUserName->text(), QStringLiteral("zhang"));
        QCOMPARE(w.edtRealName->text(), QStringLiteral("张三"));
        QCOMPARE(w.cbPower->currentText(), QStringLiteral("普通用户"));
        QVERIFY(w.btnUpdate->isEnabled());
        QVERIFY(!w.btnDelete->isEnabled());
        QVERIFY(!w.cbPower->isEnabled());
        QVERIFY(!w.cbStatus->isEnabled());
        QVERIFY(!w.edtUserName->isEnabled());

        // Blanks are dropped from the real name, and " new " matches the confirmation "new". The
        // hash verifies "new", and CheckLogin accepts " new ".
        RefTest::typeInto(w.edtRealName, QStringLiteral(" 张小三 "));
        RefTest::typeInto(w.edtPWD, QStringLiteral(" new "));
        RefTest::typeInto(w.edtConfPWD, QStringLiteral("new"));
        w.btnUpdate->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 修改成功！"));
        QCOMPARE(stored(QStringLiteral("RealName"), QStringLiteral("zhang")), QStringLiteral("张小三"));
        QCOMPARE(stored(QStringLiteral("Power"), QStringLiteral("zhang")), QStringLiteral("普通用户"));
        const QString hash = stored(QStringLiteral("PWD"), QStringLiteral("zhang"));
        QVERIFY(hash != QStringLiteral("new"));
        QVERIFY(PasswordHash::Verify(hash, QStringLiteral("new")));
        QVERIFY(GlobalHelper::CheckLogin(QStringLiteral("zhang"), QStringLiteral(" new "), nullptr));
        // Back to the reset state, 增加 still barred for an ordinary user.
        QVERIFY(!w.btnAdd->isEnabled());
        QVERIFY(!w.btnUpdate->isEnabled());
        QVERIFY(w.edtUserName->isEnabled());
        QVERIFY(w.edtUserName->text().isEmpty());
        QVERIFY(w.edtPWD->text().isEmpty());
    }

    // An administrator editing its own account keeps its level and status locked and cannot delete
    // it. Add stays off while the account is being changed.
    void adminOverItselfKeepsLevelAndStatus()
    {
        logIn(QStringLiteral("admin"), QStringLiteral("管理员"));
        TfrmUser w;
        w.show();
        clickUser(w, QStringLiteral("admin"));
        QVERIFY(!w.cbPower->isEnabled());
        QVERIFY(!w.cbStatus->isEnabled());
        QVERIFY(w.btnUpdate->isEnabled());
        QVERIFY(!w.btnDelete->isEnabled());
        QVERIFY(!w.btnAdd->isEnabled());
        RefTest::typeInto(w.edtRealName, QStringLiteral("总管"));
        w.btnUpdate->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 修改成功！"));
        QCOMPARE(stored(QStringLiteral("RealName"), QStringLiteral("admin")), QStringLiteral("总管"));
        QCOMPARE(stored(QStringLiteral("Power"), QStringLiteral("admin")), QStringLiteral("管理员"));
        QCOMPARE(stored(QStringLiteral("Status"), QStringLiteral("admin")), QStringLiteral("有效"));
        // Both password boxes were empty, and admin had no password, so no question is asked and
        // PWD stays empty.
        QCOMPARE(stored(QStringLiteral("PWD"), QStringLiteral("admin")), QString());
        // After the update the window is reset, and add is available again to the administrator.
        QVERIFY(w.btnAdd->isEnabled());
    }

    void otherAdministratorCannotTouchAdmin()
    {
        addUser(QStringLiteral("boss"), QStringLiteral("老板"), QString(), QStringLiteral("管理员"));
        logIn(QStringLiteral("boss"), QStringLiteral("管理员"));
        TfrmUser w;
        w.show();
        // A second administrator gets nothing on the "admin" account: no add, change, delete or
        // level box.
        clickUser(w, QStringLiteral("admin"));
        QVERIFY(!w.btnAdd->isEnabled());
        QVERIFY(!w.btnUpdate->isEnabled());
        QVERIFY(!w.btnDelete->isEnabled());
        QVERIFY(!w.cbPower->isEnabled());
        // Its own account it may demote and delete.
        clickUser(w, QStringLiteral("boss"));
        QVERIFY(w.cbPower->isEnabled());
        QVERIFY(w.btnDelete->isEnabled());
        // It demotes and deactivates itself. Afterwards the reset puts both combos back at index
        // 0.
        w.cbPower->setCurrentIndex(w.cbPower->findText(QStringLiteral("普通用户")));
        w.cbStatus->setCurrentIndex(w.cbStatus->findText(QStringLiteral("失效")));
        w.btnUpdate->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 修改成功！"));
        QCOMPARE(stored(QStringLiteral("Power"), QStringLiteral("boss")), QStringLiteral("普通用户"));
        QCOMPARE(stored(QStringLiteral("Status"), QStringLiteral("boss")), QStringLiteral("失效"));
        QCOMPARE(w.cbPower->currentIndex(), 0);
        QCOMPARE(w.cbStatus->currentIndex(), 0);
    }

    void upperCaseAdminIsTheTopAdministrator()
    {
        // Logging in as "ADMIN" is treated as being admin itself, so the case of the user name
        // does not matter for this match. The rights match adminOverItselfKeepsLevelAndStatus.
        logIn(QStringLiteral("ADMIN"), QStringLiteral("管理员"));
        TfrmUser w;
        w.show();
        clickUser(w, QStringLiteral("admin"));
        QVERIFY(w.btnUpdate->isEnabled());
        QVERIFY(!w.btnDelete->isEnabled());
        QVERIFY(!w.cbPower->isEnabled());
    }

    void addChecksInOrder_data()
    {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("realName");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        // Rows follow the order of checks. An empty user name wins even when the passwords differ,
        // and the password match comes before uniqueness. Both the user-name and real-name checks
        // ignore case: "ADMIN", "Zhang" and "tom lee" all collide.
        QTest::newRow("no user name") << QStringLiteral("  ") << QStringLiteral("某") << QStringLiteral("1")
                                      << QStringLiteral("2") << QStringLiteral("提示: 用户名不能为空！");
        QTest::newRow("passwords differ")
            << QStringLiteral("wang") << QStringLiteral("王五") << QStringLiteral("abc")
            << QStringLiteral("abd") << QStringLiteral("提示: 两次输入的密码不相同！");
        // Null password and confirmation compare equal, so these rows reach the uniqueness checks.
        QTest::newRow("user name taken") << QStringLiteral("ADMIN") << QStringLiteral("王五") << QString()
                                         << QString() << QStringLiteral("提示: 用户名已存在！");
        QTest::newRow("user name taken, other case")
            << QStringLiteral("Zhang") << QStringLiteral("王五") << QString() << QString()
            << QStringLiteral("提示: 用户名已存在！");
        QTest::newRow("real name taken, other case")
            << QStringLiteral("wang") << QStringLiteral("tom lee") << QString() << QString()
            << QStringLiteral("提示: 真实姓名已存在！");
    }
    void addChecksInOrder()
    {
        QFETCH(QString, userName);
        QFETCH(QString, realName);
        QFETCH(QString, pwd);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        addUser(QStringLiteral("zhang"), QStringLiteral("Tom Lee"), QString(), QStringLiteral("普通用户"));
        logIn(QStringLiteral("admin"), QStringLiteral("管理员"));
        TfrmUser w;
        w.show();
        RefTest::typeInto(w.edtUserName, userName);
        RefTest::typeInto(w.edtRealName, realName);
        RefTest::typeInto(w.edtPWD, pwd);
        RefTest::typeInto(w.edtConfPWD, confirm);
        w.btnAdd->click();
        QCOMPARE(w.lblMsg->text(), message);
        // Neither failure adds a row; admin and zhang remain.
        QCOMPARE(users(), 2);
    }

    void addStoresHashedPassword()
    {
        logIn(QStringLiteral("admin"), QStringLiteral("管理员"));
        TfrmUser w;
        w.show();
        // Blanks around the user name and password are dropped, so " p@ss'word " matches
        // "p@ss'word". Apostrophes are kept.
        RefTest::typeInto(w.edtUserName, QStringLiteral(" O'Hara "));
        RefTest::typeInto(w.edtRealName, QStringLiteral("奥哈拉 🙂"));
        RefTest::typeInto(w.edtPWD, QStringLiteral(" p@ss'word "));
        RefTest::typeInto(w.edtConfPWD, QStringLiteral("p@ss'word"));
        w.cbPower->setCurrentIndex(1);
        w.cbStatus->setCurrentIndex(1);
        // Return in the confirmation box triggers the add, like the button.
        QTest::keyClick(w.edtConfPWD, Qt::Key_Return);
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 增加成功！"));
        // mid(2) skips the serial number and ID. Index 1 of the level and status combos shows as
        // "普通用户" and "失效".
        QCOMPARE(w.sgListModel->rows().last().mid(2),
                 (QStringList{QStringLiteral("O'Hara"), QStringLiteral("奥哈拉 🙂"),
                              QStringLiteral("普通用户"), QStringLiteral("失效")}));
        const QString hash = stored(QStringLiteral("PWD"), QStringLiteral("O'Hara"));
        // The stored hash holds no part of the plain password, yet it verifies.
        QVERIFY(!hash.contains(QStringLiteral("p@ss")));
        QVERIFY(PasswordHash::Verify(hash, QStringLiteral("p@ss'word")));
        QVERIFY(w.edtUserName->text().isEmpty());
        QCOMPARE(w.cbPower->currentIndex(), 0);
        QCOMPARE(w.cbStatus->currentIndex(), 0);
        QVERIFY(Fake().errorReports().isEmpty());
    }

    void emptyRealNameIsTestedToo()
    {
        // zhang is stored with an empty real name.
        addUser(QStringLiteral("zhang"), QString(), QString(), QStringLiteral("普通用户"));
        logIn(QStringLiteral("admin"), QStringLiteral("管理员"));
        TfrmUser w;
        w.show();
        RefTest::typeInto(w.edtUserName, QStringLiteral("li"));
        // Adding with the real-name box left empty collides with zhang's empty real name, so an
        // empty name is checked like any other.
        w.btnAdd->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 真实姓名已存在！"));
    }

    void updateWithEmptyPasswordBoxesClearsThePassword()
    {
        addUser(QStringLiteral("zhang"), QStringLiteral("张三"), QStringLiteral("old"),
                QStringLiteral("普通用户"));
        logIn(QStringLiteral("admin"), QStringLiteral("管理员"));
        TfrmUser w;
        w.show();
        clickUser(w, QStringLiteral("zhang"));
        // Different passwords are refused before anything is written, so the old hash still
        // verifies.
        RefTest::typeInto(w.edtPWD, QStringLiteral("a"));
        RefTest::typeInto(w.edtConfPWD, QStringLiteral("b"));
        w.btnUpdate->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 两次输入的密码不相同！"));
        QVERIFY(PasswordHash::Verify(stored(QStringLiteral("PWD"), QStringLiteral("zhang")),
                                     QStringLiteral("old")));

        // Both boxes empty would clear a stored password: asked first, 否 writes nothing.
        w.edtPWD->clear();
        w.edtConfPWD->clear();
        RefTest::typeInto(w.edtRealName, QStringLiteral("张三丰"));
        // Queues a "no" for the fake yes/no prompt. The update asks once, shows no message and
        // writes nothing, not even the new real name.
        Fake().yesNoAnswers.enqueue(false);
        w.btnUpdate->click();
        QCOMPARE(Fake().questions, QStringList{ClearPasswordQuestion});
        QCOMPARE(Fake().messages.size(), 0);
        QVERIFY(PasswordHash::Verify(stored(QStringLiteral("PWD"), QStringLiteral("zhang")),
                                     QStringLiteral("old")));
        QCOMPARE(stored(QStringLiteral("RealName"), QStringLiteral("zhang")), QStringLiteral("张三"));
        QVERIFY(w.btnUpdate->isEnabled()); // the account is still being changed

        // A "yes" clears the stored password to empty and applies the pending real-name change.
        Fake().yesNoAnswers.enqueue(true);
        w.btnUpdate->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 修改成功！"));
        QCOMPARE(stored(QStringLiteral("PWD"), QStringLiteral("zhang")), QString());
        QCOMPARE(stored(QStringLiteral("RealName"), QStringLiteral("zhang")), QStringLiteral("张三丰"));

        // Without a stored password, or with a new one, nothing is asked.
        Fake().reset();
        // The successful update reset the window, so the account must be selected again.
        clickUser(w, QStringLiteral("zhang"));
        RefTest::typeInto(w.edtRealName, QStringLiteral("张三"));
        w.btnUpdate->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 修改成功！"));
        clickUser(w, QStringLiteral("zhang"));
        RefTest::typeInto(w.edtPWD, QStringLiteral("new"));
        RefTest::typeInto(w.edtConfPWD, QStringLiteral("new"));
        // With a new password in both boxes nothing is asked either, and the new hash replaces the
        // empty value.
        w.btnUpdate->click();
        QVERIFY(PasswordHash::Verify(stored(QStringLiteral("PWD"), QStringLiteral("zhang")),
                                     QStringLiteral("new")));
        QVERIFY(Fake().questions.isEmpty());
    }

    void unknownStoredLevelIsKeptOnChange()
    {
        addUser(QStringLiteral("odd"), QStringLiteral("怪"), QString(), QStringLiteral("访客"),
                QStringLiteral("暂停"));
        logIn(QStringLiteral("admin"), QStringLiteral("管理员"));
        TfrmUser w;
        w.show();
        clickUser(w, QStringLiteral("odd"));
        // The stored level "访客" is not in the combo, so nothing is selected.
        QCOMPARE(w.cbPower->currentIndex(), -1);
        RefTest::typeInto(w.edtRealName, QStringLiteral("怪人"));
        // The change keeps the stored level and status instead of writing the combos' empty
        // selection.
        w.btnUpdate->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 修改成功！"));
        QCOMPARE(stored(QStringLiteral("Power"), QStringLiteral("odd")), QStringLiteral("访客"));
        QCOMPARE(stored(QStringLiteral("Status"), QStringLiteral("odd")), QStringLiteral("暂停"));
    }

    void deleteAndDeleteGoneAccount()
    {
        addUser(QStringLiteral("zhang"), QStringLiteral("张三"), QString(), QStringLiteral("普通用户"));
        logIn(QStringLiteral("admin"), QStringLiteral("管理员"));
        TfrmUser w;
        TfrmUser other;
        w.show();
        other.show();
        // Both windows select zhang. After w deletes it, other's stale selection makes delete and
        // change report failure.
        clickUser(w, QStringLiteral("zhang"));
        clickUser(other, QStringLiteral("zhang"));
        w.btnDelete->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 删除成功！"));
        // Only admin remains listed in the deleting window.
        QCOMPARE(w.sgListModel->rowCount(), 1);
        QVERIFY(!w.btnDelete->isEnabled());
        QVERIFY(w.btnAdd->isEnabled());
        other.btnDelete->click();
        QCOMPARE(other.lblMsg->text(), QStringLiteral("提示: 删除失败！"));
        other.btnUpdate->click();
        QCOMPARE(other.lblMsg->text(), QStringLiteral("提示: 修改失败！"));
        QCOMPARE(users(), 1);
    }

    void resetRestoresTheEntryState()
    {
        logIn(QStringLiteral("admin"), QStringLiteral("管理员"));
        TfrmUser w;
        w.show();
        clickUser(w, QStringLiteral("admin"));
        RefTest::typeInto(w.edtPWD, QStringLiteral("x"));
        // Clean returns to the entry state even while admin's own account is selected. Index 0 of
        // the level combo shows "管理员".
        w.btnClean->click();
        QVERIFY(w.btnAdd->isEnabled());
        QVERIFY(!w.btnUpdate->isEnabled());
        QVERIFY(!w.btnDelete->isEnabled());
        QVERIFY(w.edtUserName->isEnabled());
        QVERIFY(w.cbPower->isEnabled());
        QVERIFY(w.edtUserName->text().isEmpty());
        QVERIFY(w.edtRealName->text().isEmpty());
        QVERIFY(w.edtPWD->text().isEmpty());
        QCOMPARE(w.cbPower->currentText(), QStringLiteral("管理员"));
        QCOMPARE(w.cbStatus->currentText(), QStringLiteral("有效"));
    }

    void messageFallsBackAndEscapeCloses()
    {
        logIn(QStringLiteral("admin"), QStringLiteral("管理员"));
        TfrmUser w;
        w.show();
        w.btnAdd->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 用户名不能为空！"));
        // Calls the timer slot directly as four ticks, and the message survives them.
        for (int i = 0; i < 4; ++i)
            w.tmrAutoHideMsgTimer();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 用户名不能为空！"));
        // The fifth tick clears the message back to the bare prefix.
        w.tmrAutoHideMsgTimer();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示:"));
        // Escape pressed in a line edit hides the window.
        QTest::keyClick(w.edtRealName, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }
};

// Registers the class with the store test registry. The moc include supplies the meta code for
// this Q_OBJECT class.
KPB_REGISTER_STORE_TEST(TestUserWindow);
#include "tst_user.moc"
