/*
 * Tests the 交款单位 window, which keeps a name, phone and address for each paying party in
 * tb_PayUnit. Each case inserts parties with raw SQL through addParty, drives the window with
 * RefTest clicks and typing, then checks the five-column list, the message label, the three boxes,
 * the buttons and the row count. The name is required and is checked for duplicates regardless of
 * letter case; phone and address may be empty, and all three are trimmed.
 */
#include "RefTestUtil.h"
#include "TestRegistry.h"
#include "TestSupport.h"

#include "core/WindowRegistry.h"
#include "reference/ufrmPayUnit.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using TestSupport::Fake;

class TestPayUnitWindow : public TestSupport::StoreTestCase
{
    Q_OBJECT

    void addParty(const QString& name, const QString& phone, const QString& address)
    {
        QVERIFY(store->exec(QStringLiteral("insert into tb_PayUnit(Name, Phone, Address) values(?,?,?)"),
                            {name, phone, address}));
    }

    // Counts every party, which is enough because no case inserts into tb_PayUnit other than
    // through addParty and the window.
    int parties() { return store->scalar(QStringLiteral("select count(*) from tb_PayUnit")).toInt(); }

private slots:
    void listNewestFirst()
    {
        addParty(QStringLiteral("甲公司"), QStringLiteral("123"), QStringLiteral("北京"));
        addParty(QStringLiteral("乙公司"), QStringLiteral("456"), QStringLiteral("上海"));
        TfrmPayUnit w;
        // The window registers itself under 交款单位 on construction, before it is shown.
        QCOMPARE(WindowRegistry::Find(QStringLiteral("交款单位")), &w);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("交款单位"));
        QCOMPARE(w.lblName->text(), QStringLiteral("单位名称:"));
        QCOMPARE(w.sgListModel->captions(),
                 (QStringList{QStringLiteral("序号"), QStringLiteral("ID"), QStringLiteral("单位名称"),
                              QStringLiteral("联系方式"), QStringLiteral("详细地址")}));
        QCOMPARE(w.gbList->title(), QStringLiteral("记录总数: 2"));
        // Inserted 甲公司 then 乙公司, the list shows 乙公司 first at 序号 1, with its phone and address in
        // columns 3 and 4.
        QCOMPARE(w.sgListModel->cell(0, 0), QStringLiteral("1"));
        QCOMPARE(w.sgListModel->cell(0, 2), QStringLiteral("乙公司"));
        QCOMPARE(w.sgListModel->cell(0, 3), QStringLiteral("456"));
        QCOMPARE(w.sgListModel->cell(0, 4), QStringLiteral("上海"));
        QCOMPARE(w.sgListModel->cell(1, 2), QStringLiteral("甲公司"));
    }

    void addTrimsAndAcceptsNameOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("address");
        // The rows cover a name alone, blanks to trim in all three boxes, quotes and statement
        // text, and unusual or long values; each should be stored and listed trimmed.
        QTest::newRow("name only") << QStringLiteral("丙商行") << QString() << QString();
        QTest::newRow("blanks around")
            << QStringLiteral("  丁厂 ") << QStringLiteral(" 010-1 ") << QStringLiteral(" 路 1号 ");
        QTest::newRow("quotes") << QStringLiteral("O'Neil & Co") << QStringLiteral("'0'")
                                << QStringLiteral("St. John's Rd");
        QTest::newRow("sql and percent") << QStringLiteral("a%b_c") << QStringLiteral("1 or 1=1")
                                         << QStringLiteral("'); delete from tb_PayUnit; --");
        QTest::newRow("emoji and backslash")
            << QStringLiteral("🏪 商店\\分店") << QStringLiteral("☎ 12") << QString(500, QChar(0x8DEF));
    }
    void addTrimsAndAcceptsNameOnly()
    {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, address);
        TfrmPayUnit w;
        w.show();
        RefTest::typeInto(w.edtName, name);
        RefTest::typeInto(w.edtPhone, phone);
        RefTest::typeInto(w.edtAddress, address);
        w.btnAdd->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 增加成功！"));
        QCOMPARE(w.sgListModel->cell(0, 2), name.trimmed());
        QCOMPARE(w.sgListModel->cell(0, 3), phone.trimmed());
        QCOMPARE(w.sgListModel->cell(0, 4), address.trimmed());
        // Address is also read from the store, because the 500-character value must arrive whole
        // and unchanged.
        QCOMPARE(store->scalar(QStringLiteral("select Address from tb_PayUnit")).toString(),
                 address.trimmed());
        QVERIFY(w.edtName->text().isEmpty());
        QVERIFY(w.edtPhone->text().isEmpty());
        QVERIFY(w.edtAddress->text().isEmpty());
        QVERIFY(Fake().errorReports().isEmpty());
    }

    void emptyNameRefused()
    {
        TfrmPayUnit w;
        w.show();
        RefTest::typeInto(w.edtName, QStringLiteral("   "));
        RefTest::typeInto(w.edtPhone, QStringLiteral("123"));
        w.btnAdd->click();
        // A blank name is refused even when a phone is given; the message names 单位名称 instead of
        // the 名称 used by the name lists.
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 请填写单位名称！"));
        QCOMPARE(parties(), 0);
    }

    void duplicateNameInOtherCaseRefused()
    {
        addParty(QStringLiteral("ACME Ltd"), QStringLiteral("1"), QStringLiteral("x"));
        TfrmPayUnit w;
        w.show();
        RefTest::typeInto(w.edtName, QStringLiteral("acme LTD"));
        RefTest::typeInto(w.edtPhone, QStringLiteral("2"));
        w.btnAdd->click();
        // The name differs only in letter case, so it counts as a duplicate and nothing is added.
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 名称已存在: acme LTD"));
        QCOMPARE(parties(), 1);
    }

    void changeThenDeleteThenDeleteElsewhere()
    {
        addParty(QStringLiteral("甲公司"), QStringLiteral("123"), QStringLiteral("北京"));
        addParty(QStringLiteral("乙公司"), QStringLiteral("456"), QStringLiteral("上海"));
        TfrmPayUnit w;
        TfrmPayUnit other;
        w.show();
        other.show();

        RefTest::clickRow(w.sgList, 0);
        // Row 0 is 乙公司, the newest, and clicking it fills all three boxes.
        QCOMPARE(w.edtName->text(), QStringLiteral("乙公司"));
        QCOMPARE(w.edtPhone->text(), QStringLiteral("456"));
        QCOMPARE(w.edtAddress->text(), QStringLiteral("上海"));
        QVERIFY(w.btnUpdate->isEnabled());

        // The other party's name may be taken over by a change.
        RefTest::typeInto(w.edtName, QStringLiteral("甲公司"));
        RefTest::typeInto(w.edtPhone, QStringLiteral(" 789 "));
        w.btnUpdate->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 修改成功！"));
        // The change keeps the row at index 0, trims the phone, empties the boxes and turns both
        // buttons off.
        QCOMPARE(w.sgListModel->cell(0, 2), QStringLiteral("甲公司"));
        QCOMPARE(w.sgListModel->cell(0, 3), QStringLiteral("789"));
        QVERIFY(!w.btnUpdate->isEnabled());
        QVERIFY(!w.btnDelete->isEnabled());
        QVERIFY(w.edtPhone->text().isEmpty());

        // other binds row 1, the original 甲公司, and w then deletes that same row, so other's delete
        // and change fail afterwards and only the changed row remains.
        RefTest::clickRow(other.sgList, 1);
        RefTest::clickRow(w.sgList, 1);
        w.btnDelete->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 删除成功！"));
        QCOMPARE(w.gbList->title(), QStringLiteral("记录总数: 1"));
        other.btnDelete->click();
        QCOMPARE(other.lblMsg->text(), QStringLiteral("提示: 删除失败！"));
        RefTest::typeInto(other.edtName, QStringLiteral("丙"));
        other.btnUpdate->click();
        QCOMPARE(other.lblMsg->text(), QStringLiteral("提示: 修改失败！"));
        QCOMPARE(parties(), 1);
    }

    void cleanEmptiesTheBoxesOnly()
    {
        addParty(QStringLiteral("甲公司"), QStringLiteral("123"), QStringLiteral("北京"));
        TfrmPayUnit w;
        w.show();
        RefTest::clickRow(w.sgList, 0);
        w.btnClean->click();
        QVERIFY(w.edtName->text().isEmpty());
        QVERIFY(w.edtPhone->text().isEmpty());
        QVERIFY(w.edtAddress->text().isEmpty());
        // Clean empties all three boxes but keeps the picked ID, so change stays enabled.
        QVERIFY(w.btnUpdate->isEnabled());
        QVERIFY(!w.SelectedId().isEmpty());
    }

    void enterAddsEscapeCloses()
    {
        TfrmPayUnit w;
        w.show();
        RefTest::typeInto(w.edtName, QStringLiteral("戊"));
        // Enter on the address box adds even though focus is not on the name, and Escape on the
        // same box closes the window.
        QTest::keyClick(w.edtAddress, Qt::Key_Enter);
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 增加成功！"));
        QTest::keyClick(w.edtAddress, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }
};

KPB_REGISTER_STORE_TEST(TestPayUnitWindow);
#include "tst_payunit.moc"
