/*
 * Tests the five single-name reference windows and the GlobalHelper name routines behind them,
 * against the store inherited from StoreTestCase. Most cases fill a table with raw SQL through
 * seed, build a window, drive it with RefTest clicks and typing, then check the list model, the
 * message label, the button states and the table contents. Data-driven cases share windowsTable,
 * and make turns each row's caption into its window class so one test body covers all five. The
 * last case holds an open write transaction on this thread while a second thread adds the same
 * name, and checks the name is stored once.
 */
#include "RefTestUtil.h"
#include "TestRegistry.h"
#include "TestSupport.h"

#include "core/ADOHelper.h"
#include "core/GlobalHelper.h"
#include "core/WindowRegistry.h"
#include "reference/NameLists.h"
#include "reference/ProductList.h"
#include "reference/UserList.h"
#include "reference/ufrmAccountant.h"
#include "reference/ufrmPayType.h"
#include "reference/ufrmPayee.h"
#include "reference/ufrmProductUnit.h"
#include "reference/ufrmRemark.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

using TestSupport::Fake;

// Each private slot is one QtTest case; a slot ending in _data fills the rows that the slot of the
// same name reads with QFETCH.
class TestNameListWindows : public TestSupport::StoreTestCase
{
    Q_OBJECT

    static std::unique_ptr<TfrmNameList> make(const QString& caption)
    {
        // Captions must match the caption column of windowsTable exactly, since the tests also
        // expect WindowRegistry::Find(caption) to return the window built here.
        if (caption == QStringLiteral("备注信息"))
            return std::make_unique<TfrmRemark>();
        if (caption == QStringLiteral("产品单位"))
            return std::make_unique<TfrmProductUnit>();
        if (caption == QStringLiteral("收款人"))
            return std::make_unique<TfrmPayee>();
        if (caption == QStringLiteral("会计"))
            return std::make_unique<TfrmAccountant>();
        if (caption == QStringLiteral("收款方式"))
            return std::make_unique<TfrmPayType>();
        // An unknown caption gives nullptr, which every caller stops on with QVERIFY(w) before
        // using the window.
        return nullptr;
    }

    // The five windows: caption, table, header of the name column, and
    // whether 修改/删除 are switched off after a change or delete.
    static void windowsTable()
    {
        // Each newRow below streams its values in this column order.
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("locks");
        QTest::newRow("备注信息") << QStringLiteral("备注信息") << QStringLiteral("tb_Remark")
                                  << QStringLiteral("备注") << true;
        QTest::newRow("产品单位") << QStringLiteral("产品单位") << QStringLiteral("tb_ProductUnit")
                                  << QStringLiteral("产品单位") << true;
        QTest::newRow("收款人") << QStringLiteral("收款人") << QStringLiteral("tb_Payee")
                                << QStringLiteral("收款人") << true;
        // 会计 and 收款方式 keep 修改/删除 on after a change, so rowClickThenChangeAndDelete can also act on
        // a row that was already deleted for these two.
        QTest::newRow("会计") << QStringLiteral("会计") << QStringLiteral("tb_Accountant")
                              << QStringLiteral("会计") << false;
        QTest::newRow("收款方式") << QStringLiteral("收款方式") << QStringLiteral("tb_PayType")
                                  << QStringLiteral("收款方式") << false;
    }

    // Empties the table first so counts and order depend only on the given names; they are
    // inserted in list order, and the tests expect the last one to be listed first.
    void seed(const QString& table, const QStringList& names)
    {
        QVERIFY(store->exec(QStringLiteral("delete from ") + table));
        for (const QString& n : names)
            QVERIFY(store->exec(QStringLiteral("insert into ") + table + QStringLiteral("(Name) values(?)"),
                                {n}));
    }

    // Counts exact matches with a bound parameter, so a case can tell whether a name was stored
    // once, twice or not at all.
    int count(const QString& table, const QString& name)
    {
        return store
            ->scalar(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where Name = ?"),
                     {name})
            .toInt();
    }

private slots:
    void listsNewestFirstWithCaption_data() { windowsTable(); }
    void listsNewestFirstWithCaption()
    {
        QFETCH(QString, caption);
        QFETCH(QString, table);
        QFETCH(QString, header);
        // Seeded 甲, 乙, 丙 in that order, the window lists 丙 at 序号 1 and 甲 at 序号 3.
        seed(table, {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
        auto w = make(caption);
        QVERIFY(w);
        // Constructing the window registers it under its caption, before it is shown.
        QCOMPARE(WindowRegistry::Find(caption), w.get());
        QCOMPARE(w->windowTitle(), caption);
        w->show();
        QCOMPARE(w->sgListModel->captions(),
                 (QStringList{QStringLiteral("序号"), QStringLiteral("ID"), header}));
        QVERIFY(w->sgList->isColumnHidden(1));
        QCOMPARE(w->sgListModel->rowCount(), 3);
        // The ID cell is read back from the model, since its value comes from the store; only its
        // order is checked, larger at the top.
        QCOMPARE(w->sgListModel->rows().at(0),
                 (QStringList{QStringLiteral("1"), w->sgListModel->cell(0, 1), QStringLiteral("丙")}));
        QCOMPARE(w->sgListModel->cell(1, 2), QStringLiteral("乙"));
        QCOMPARE(w->sgListModel->cell(2, 0), QStringLiteral("3"));
        QCOMPARE(w->sgListModel->cell(2, 2), QStringLiteral("甲"));
        QVERIFY(w->sgListModel->cell(0, 1).toInt() > w->sgListModel->cell(2, 1).toInt());
        QCOMPARE(w->gbList->title(), QStringLiteral("记录总数: 3"));
        // With no row picked yet, change and delete start off.
        QVERIFY(!w->btnUpdate->isEnabled());
        QVERIFY(!w->btnDelete->isEnabled());
    }

    void emptyTableShowsNoRows()
    {
        // An empty table still sets the group title, with a count of 0.
        seed(QStringLiteral("tb_PayType"), {});
        TfrmPayType w;
        w.show();
        QCOMPARE(w.sgListModel->rowCount(), 0);
        QCOMPARE(w.gbList->title(), QStringLiteral("记录总数: 0"));
    }

    void showingAgainReloads()
    {
        seed(QStringLiteral("tb_Payee"), {QStringLiteral("张三")});
        TfrmPayee w;
        w.show();
        QCOMPARE(w.sgListModel->rowCount(), 1);
        w.close();
        // The row inserted while the window is closed does not reach the model until the next
        // show, which reloads and puts 李四 first as the newest row.
        QVERIFY(store->exec(QStringLiteral("insert into tb_Payee(Name) values('李四')")));
        QCOMPARE(w.sgListModel->rowCount(), 1);
        w.show();
        QCOMPARE(w.sgListModel->rowCount(), 2);
        QCOMPARE(w.sgListModel->cell(0, 2), QStringLiteral("李四"));
    }

    void addStoresTrimmedNameAndListsItFirst()
    {
        seed(QStringLiteral("tb_Remark"), {QStringLiteral("旧备注")});
        TfrmRemark w;
        w.show();
        // Blanks around the name are trimmed before the insert; the new row takes 序号 1, the box
        // empties, and the total of 2 is the seeded row plus this one.
        RefTest::typeInto(w.edtName, QStringLiteral("  新备注  "));
        w.btnAdd->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 增加成功！"));
        QCOMPARE(count(QStringLiteral("tb_Remark"), QStringLiteral("新备注")), 1);
        QCOMPARE(w.sgListModel->cell(0, 0), QStringLiteral("1"));
        QCOMPARE(w.sgListModel->cell(0, 2), QStringLiteral("新备注"));
        QCOMPARE(w.gbList->title(), QStringLiteral("记录总数: 2"));
        QVERIFY(w.edtName->text().isEmpty());
        QVERIFY(!w.btnUpdate->isEnabled());
        // Fake records error reports, and a plain add must raise none.
        QVERIFY(Fake().errorReports().isEmpty());
    }

    void blankNameIsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks") << QStringLiteral("    ");
        // U+3000 is the ideographic space; it must count as blank just like ASCII spaces and the
        // empty string.
        QTest::newRow("full-width blank") << QStringLiteral("\u3000");
    }
    void blankNameIsRefused()
    {
        QFETCH(QString, typed);
        seed(QStringLiteral("tb_Accountant"), {});
        TfrmAccountant w;
        w.show();
        RefTest::typeInto(w.edtName, typed);
        w.btnAdd->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 请填写名称！"));
        // The table was emptied by seed, so any row here would mean the blank name got through.
        QCOMPARE(store->scalar(QStringLiteral("select count(*) from tb_Accountant")).toInt(), 0);
        // After the refusal, focus goes back to the name box.
        QCOMPARE(w.focusWidget(), w.edtName);
    }

    void duplicateInOtherLetterCaseIsRefused()
    {
        seed(QStringLiteral("tb_PayType"), {QStringLiteral("WeChat Pay")});
        TfrmPayType w;
        w.show();
        // The typed text differs from the stored one only in letter case and outer blanks, so the
        // duplicate check works on the trimmed text and ignores case; the message echoes the
        // trimmed typed text.
        RefTest::typeInto(w.edtName, QStringLiteral(" wechat PAY "));
        w.btnAdd->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 名称已存在: wechat PAY"));
        QCOMPARE(store->scalar(QStringLiteral("select count(*) from tb_PayType")).toInt(), 1);
    }

    // Names are data, whatever they hold: they are stored and listed unchanged.
    void unusualNamesRoundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("apostrophe") << QStringLiteral("O'Brien's 店");
        QTest::newRow("percent and underscore") << QStringLiteral("100% 纯_棉");
        QTest::newRow("backslash") << QStringLiteral("C:\\temp\\x");
        QTest::newRow("sql") << QStringLiteral("x'); drop table tb_Remark; --");
        QTest::newRow("keyword") << QStringLiteral("select * from tb_User");
        QTest::newRow("double quote") << QStringLiteral("\"引号\"");
        QTest::newRow("emoji") << QStringLiteral("付款 💰🧾");
        // Five hundred copies of one character check that a long name is neither cut nor altered.
        QTest::newRow("500 chinese") << QString(500, QChar(0x6C49));
    }
    void unusualNamesRoundTrip()
    {
        QFETCH(QString, name);
        seed(QStringLiteral("tb_Remark"), {});
        TfrmRemark w;
        w.show();
        RefTest::typeInto(w.edtName, name);
        // Checks first that typing lost nothing, so a later mismatch lies in the add, not in the
        // keystroke helper.
        QCOMPARE(w.edtName->text(), name);
        w.btnAdd->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 增加成功！"));
        QCOMPARE(w.sgListModel->cell(0, 2), name);
        // Read straight from the store, so the stored text and not only the listed text must equal
        // what was typed.
        QCOMPARE(store->scalar(QStringLiteral("select Name from tb_Remark")).toString(), name);
        // The same text again is found as a duplicate.
        RefTest::typeInto(w.edtName, name);
        w.btnAdd->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 名称已存在: ") + name);
        // And it can be changed and deleted by its row.
        RefTest::clickRow(w.sgList, 0);
        QCOMPARE(w.edtName->text(), name);
        w.btnDelete->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 删除成功！"));
        QCOMPARE(store->scalar(QStringLiteral("select count(*) from tb_Remark")).toInt(), 0);
        QVERIFY(Fake().errorReports().isEmpty());
    }

    void rowClickThenChangeAndDelete_data() { windowsTable(); }
    void rowClickThenChangeAndDelete()
    {
        QFETCH(QString, caption);
        QFETCH(QString, table);
        QFETCH(bool, locks);
        // Seeded 一, 二, 三, the list shows 三, 二, 一, so row 1 is 二.
        seed(table, {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")});
        auto w = make(caption);
        QVERIFY(w);
        w->show();

        RefTest::clickRow(w->sgList, 1); // "二"
        QCOMPARE(w->edtName->text(), QStringLiteral("二"));
        QVERIFY(w->btnUpdate->isEnabled());
        QVERIFY(w->btnDelete->isEnabled());

        // Blanks are trimmed on change as on add; the row keeps index 1 because its ID and so its
        // place do not change.
        RefTest::typeInto(w->edtName, QStringLiteral(" 贰 "));
        w->btnUpdate->click();
        QCOMPARE(w->lblMsg->text(), QStringLiteral("提示: 修改成功！"));
        QCOMPARE(w->sgListModel->cell(1, 2), QStringLiteral("贰"));
        QCOMPARE(count(table, QStringLiteral("二")), 0);
        QCOMPARE(count(table, QStringLiteral("贰")), 1);
        QVERIFY(w->edtName->text().isEmpty());
        // locks decides whether both buttons go off after the change.
        QCOMPARE(w->btnUpdate->isEnabled(), !locks);
        QCOMPARE(w->btnDelete->isEnabled(), !locks);

        // The row is clicked again because the change may have switched the buttons off and left
        // no row bound.
        RefTest::clickRow(w->sgList, 1);
        w->btnDelete->click();
        QCOMPARE(w->lblMsg->text(), QStringLiteral("提示: 删除成功！"));
        QCOMPARE(w->sgListModel->rowCount(), 2);
        QCOMPARE(w->gbList->title(), QStringLiteral("记录总数: 2"));
        QCOMPARE(count(table, QStringLiteral("贰")), 0);
        QCOMPARE(w->btnDelete->isEnabled(), !locks);

        if (!locks) {
            // Still bound to the row that is gone.
            w->btnDelete->click();
            // Both the delete and the change report failure, and 再改 is never written.
            QCOMPARE(w->lblMsg->text(), QStringLiteral("提示: 删除失败！"));
            RefTest::typeInto(w->edtName, QStringLiteral("再改"));
            w->btnUpdate->click();
            QCOMPARE(w->lblMsg->text(), QStringLiteral("提示: 修改失败！"));
            QCOMPARE(count(table, QStringLiteral("再改")), 0);
        }
        // Three seeded rows less the one deleted leaves two, whichever branch ran.
        QCOMPARE(store->scalar(QStringLiteral("select count(*) from ") + table).toInt(), 2);
        QVERIFY(Fake().errorReports().isEmpty());
    }

    void changeMayRepeatAnotherName()
    {
        seed(QStringLiteral("tb_Payee"), {QStringLiteral("张三"), QStringLiteral("李四")});
        TfrmPayee w;
        w.show();
        // Row 0 is 李四, the newest; unlike add, change does not check for duplicates, so 张三 ends up
        // stored twice.
        RefTest::clickRow(w.sgList, 0); // 李四
        RefTest::typeInto(w.edtName, QStringLiteral("张三"));
        w.btnUpdate->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 修改成功！"));
        QCOMPARE(count(QStringLiteral("tb_Payee"), QStringLiteral("张三")), 2);
    }

    void cleanEmptiesOnlyTheBox()
    {
        seed(QStringLiteral("tb_Accountant"), {QStringLiteral("王会计")});
        TfrmAccountant w;
        w.show();
        RefTest::clickRow(w.sgList, 0);
        // Clean empties the box but keeps the picked ID and the buttons, so a change right after
        // is refused for the blank name and the row stays as it was.
        const QString selected = w.SelectedId();
        w.btnClean->click();
        QVERIFY(w.edtName->text().isEmpty());
        QCOMPARE(w.SelectedId(), selected);
        QVERIFY(w.btnUpdate->isEnabled());
        w.btnUpdate->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 请填写名称！"));
        QCOMPARE(count(QStringLiteral("tb_Accountant"), QStringLiteral("王会计")), 1);
    }

    void rowGoneInAnotherWindowFails()
    {
        seed(QStringLiteral("tb_Remark"), {QStringLiteral("共享")});
        TfrmRemark first;
        TfrmRemark second;
        first.show();
        second.show();
        RefTest::clickRow(first.sgList, 0);
        RefTest::clickRow(second.sgList, 0);
        // Both windows are bound to the same row; the second deletes it, so the first window's
        // delete and change find nothing and the change does not bring the row back.
        second.btnDelete->click();
        QCOMPARE(second.lblMsg->text(), QStringLiteral("提示: 删除成功！"));

        first.btnDelete->click();
        QCOMPARE(first.lblMsg->text(), QStringLiteral("提示: 删除失败！"));
        RefTest::typeInto(first.edtName, QStringLiteral("复活"));
        first.btnUpdate->click();
        QCOMPARE(first.lblMsg->text(), QStringLiteral("提示: 修改失败！"));
        QCOMPARE(store->scalar(QStringLiteral("select count(*) from tb_Remark")).toInt(), 0);
    }

    void idTextThatIsNoNumberNeverReachesTheStore_data()
    {
        QTest::addColumn<QString>("idText");
        QTest::newRow("empty") << QString();
        QTest::newRow("or") << QStringLiteral("1 or 1=1");
        QTest::newRow("statement") << QStringLiteral("1; delete from tb_PayType");
        QTest::newRow("negative") << QStringLiteral("-1");
        QTest::newRow("fraction") << QStringLiteral("1.5");
        // None of these is plain digits, including a number with blanks around it; both helpers
        // must refuse each one before anything is written to tb_PayType.
        QTest::newRow("blank around") << QStringLiteral(" 1 ");
    }
    void idTextThatIsNoNumberNeverReachesTheStore()
    {
        QFETCH(QString, idText);
        // No seed here: the case relies on rows already in tb_PayType when it starts, hence the
        // check that there are some.
        const int before = store->scalar(QStringLiteral("select count(*) from tb_PayType")).toInt();
        QVERIFY(before > 0);
        QVERIFY(!GlobalHelper::UpdateName(QStringLiteral("tb_PayType"), idText, QStringLiteral("改")));
        QVERIFY(!GlobalHelper::DeleteById(QStringLiteral("tb_PayType"), idText));
        // An unchanged count and no row named 改 show that neither call touched the table.
        QCOMPARE(store->scalar(QStringLiteral("select count(*) from tb_PayType")).toInt(), before);
        QCOMPARE(count(QStringLiteral("tb_PayType"), QStringLiteral("改")), 0);
        QVERIFY(Fake().errorReports().isEmpty());
    }

    void enterAddsAndEscapeCloses()
    {
        seed(QStringLiteral("tb_ProductUnit"), {});
        TfrmProductUnit w;
        w.show();
        RefTest::typeInto(w.edtName, QStringLiteral("箱"));
        // Return in the name box adds, and the window stays open; Escape then closes it.
        QTest::keyClick(w.edtName, Qt::Key_Return);
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 增加成功！"));
        QCOMPARE(count(QStringLiteral("tb_ProductUnit"), QStringLiteral("箱")), 1);
        QVERIFY(w.isVisible());
        QTest::keyClick(w.edtName, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }

    void messageFallsBackAfterCountdown()
    {
        TfrmPayType w;
        w.show();
        // Nothing typed, so the add is refused and the message starts its countdown.
        w.btnAdd->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 请填写名称！"));
        // Each direct call to tmrAutoHideMsgTimer stands for one tick; three ticks do not clear
        // the message.
        for (int i = 0; i < 3; ++i)
            w.tmrAutoHideMsgTimer();
        // A second action restarts the countdown.
        RefTest::typeInto(w.edtName, QStringLiteral("现金"));
        w.btnAdd->click();
        // 现金 must already be in tb_PayType when the case starts, so this add is refused as a
        // duplicate and the message changes.
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 名称已存在: 现金"));
        // After the second action the message survives four ticks and falls back to the bare 提示:
        // on the fifth.
        for (int i = 0; i < 4; ++i)
            w.tmrAutoHideMsgTimer();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 名称已存在: 现金"));
        w.tmrAutoHideMsgTimer();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示:"));
    }

    // Two programs on one store adding the same name at the same moment: this
    // thread is the first, holding its add open until the second (another
    // thread with its own connection, as the data layer keeps one per thread)
    // has started its own. The name is stored once.
    void concurrentAddsStoreANameOnce_data()
    {
        // One row per add routine: AddName for a name list, then the paying-party, product and
        // user adds, each checked against its own table.
        QTest::addColumn<QString>("table");
        QTest::newRow("name list") << QStringLiteral("tb_Accountant");
        QTest::newRow("paying party") << QStringLiteral("tb_PayUnit");
        QTest::newRow("product") << QStringLiteral("tb_Product");
        QTest::newRow("user") << QStringLiteral("tb_User");
    }
    void concurrentAddsStoreANameOnce()
    {
        QFETCH(QString, table);
        const QString name = QStringLiteral("同名");
        // tb_User holds the name in UserName and the other tables in Name, so the final count
        // picks the column from this flag.
        const bool user = table == QLatin1String("tb_User");
        const QString column = user ? QStringLiteral("UserName") : QStringLiteral("Name");

        // The first takes the store for writing as the program's own adds do.
        DbTransaction first(DbTransaction::Lock::Immediate);
        // The first row is written inside this open transaction and committed only after the
        // second thread has begun its add.
        QVERIFY(first.isActive());
        QVERIFY(
            user ? store->exec(QStringLiteral("insert into tb_User(UserName, RealName, PWD, Power, Status) "
                                              "values(?, '先到', '', '普通用户', '有效')"),
                               {name})
                 : store->exec(QStringLiteral("insert into ") + table + QStringLiteral("(Name) values(?)"),
                               {name}));

        // added is atomic because the second thread writes it and this thread reads it after join.
        std::atomic<bool> added{false};
        std::thread second([&] {
            if (table == QLatin1String("tb_PayUnit"))
                added =
                    GlobalHelper::AddPayUnit(name, QString(), QString()) == GlobalHelper::AddResult::Added;
            else if (table == QLatin1String("tb_Product"))
                added = GlobalHelper::AddProduct(QString(), name, QString(), QStringLiteral("1"),
                                                 QString()) == GlobalHelper::AddResult::Added;
            else if (user)
                added =
                    GlobalHelper::AddUser(name, QStringLiteral("后到"), QString(), GlobalHelper::PowerUser,
                                          GlobalHelper::StatusValid) == GlobalHelper::AddUserResult::Added;
            else
                added = GlobalHelper::AddName(table, name) == GlobalHelper::AddResult::Added;
            // Closes the connections this thread opened before it ends.
            ADOHelper::CloseConnections();
        });
        QThread::msleep(300); // the second add is under way
        QVERIFY(first.commit());
        second.join();

        // The second add must report something other than Added, and exactly one row with the name
        // must remain.
        QVERIFY(!added);
        QCOMPARE(store
                     ->scalar(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") +
                                  column + QStringLiteral(" = ?"),
                              {name})
                     .toInt(),
                 1);
        // Fake must also have no messages once the second add has been refused.
        QVERIFY(Fake().messages.isEmpty());
    }
};

KPB_REGISTER_STORE_TEST(TestNameListWindows);
#include "tst_namelists.moc"
