/*
 * Qt Test cases that drive the product window TfrmProduct against the database fixture that
 * StoreTestCase provides as store. Most slots seed tb_Product, tb_Remark or tb_ProductUnit
 * directly through store. Each then builds a window on the stack, works its boxes and buttons as a
 * user would through the RefTest and QTest helpers, and checks the message label, the list model's
 * cells and the rows read back from store. Data-driven slots pair a _data table with a body that
 * QFETCHes its columns. The expected counts assume each slot starts with no products in the store.
 */
#include "RefTestUtil.h"
#include "TestRegistry.h"
#include "TestSupport.h"

#include "core/WindowRegistry.h"
#include "reference/ProductList.h"
#include "reference/ufrmProduct.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using TestSupport::Fake;

namespace {
// Expected label text when a price's size reaches 10^12. Both the add half and the change half of
// priceOfOneTrillionRefused compare against it, so both paths must give the same wording.
const QString PriceTooLargeMessage =
    QStringLiteral("提示: 单价超出范围：必须小于 1000000000000（一万亿）元！");
}

class TestProductWindow : public TestSupport::StoreTestCase
{
    Q_OBJECT

    void addProduct(const QString& code, const QString& name, const QString& unit, double price,
                    const QString& remark)
    {
        // Inserts through bound parameters and bypasses the window, so a test can set up rows the
        // window would never accept, such as a price of -3 or a unit with blanks. A null remark is
        // stored as an empty string. A failed QVERIFY here returns only from this helper, so the
        // calling slot keeps running but is marked failed.
        QVERIFY(store->exec(
            QStringLiteral("insert into tb_Product(Code, Name, Unit, Price, Remark) values(?,?,?,?,?)"),
            {code, name, unit, price, remark.isNull() ? QStringLiteral("") : remark}));
    }

    // Counts rows straight from the table, so it does not depend on what the window's list shows.
    int products() { return store->scalar(QStringLiteral("select count(*) from tb_Product")).toInt(); }

    // Fills the entry boxes the way the user does: keys into the boxes, the
    // unit and remark typed into their combo boxes.
    static void fill(TfrmProduct& w, const QString& code, const QString& name, const QString& price)
    {
        // Only the three line edits are touched; tests that need a particular unit or remark set
        // the combo boxes themselves. typeInto replaces what a box holds, which the second fill in
        // nameMustBeNewCodeMayRepeat relies on.
        RefTest::typeInto(w.edtCode, code);
        RefTest::typeInto(w.edtName, name);
        RefTest::typeInto(w.edtPrice, price);
    }

private slots:
    void emptyListAndLayout()
    {
        TfrmProduct w;
        // Building the window registers it under its title, so the registry finds this very
        // instance even before show.
        QCOMPARE(WindowRegistry::Find(QStringLiteral("产品信息")), &w);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("产品信息"));
        // The group title carries the product count, 0 for an empty table.
        QCOMPARE(w.gbList->title(), QStringLiteral("产品列表 （产品总数: 0 ）"));
        QCOMPARE(w.sgListModel->captions(),
                 (QStringList{QStringLiteral("序号"), QStringLiteral("ID"), QStringLiteral("助记码"),
                              QStringLiteral("产品名称"), QStringLiteral("单位"), QStringLiteral("单价"),
                              QStringLiteral("备注")}));
        // Column 1 holds the ID. It stays in the model but is hidden in the view, and tests still
        // read it through the model, as addStoresEveryField does with cell(0, 1).
        QVERIFY(w.sgList->isColumnHidden(1));
        // The unit box offers the delivered units, the first one chosen.
        QCOMPARE(w.cbUnit->count(), 6);
        QCOMPARE(w.cbUnit->currentText(), QStringLiteral("个"));
        // The two refresh tool buttons checked here are the ones refreshPicksUpNewUnitsAndRemarks
        // clicks.
        QCOMPARE(w.imgRefreshProUnit->toolTip(), QStringLiteral("刷新单位列表"));
        QCOMPARE(w.imgRefreshRemark->toolTip(), QStringLiteral("刷新"));
    }

    void listShowsNewestFirstWithTwoDecimalPrices()
    {
        // LS is inserted before DX, yet DX appears at row 0, which shows the list puts the newest
        // first. Column 0 numbers rows from 1, so row 1 shows "2".
        addProduct(QStringLiteral("LS"), QStringLiteral("螺丝"), QStringLiteral("个"), 12.5,
                   QStringLiteral("铁"));
        addProduct(QStringLiteral("DX"), QStringLiteral("电线"), QStringLiteral("米"), -3, QString());
        TfrmProduct w;
        w.show();
        QCOMPARE(w.gbList->title(), QStringLiteral("产品列表 （产品总数: 2 ）"));
        QCOMPARE(w.sgListModel->cell(0, 3), QStringLiteral("电线"));
        // Prices are shown with two decimals: -3 gives "-3.00" and 12.5 gives "12.50".
        QCOMPARE(w.sgListModel->cell(0, 5), QStringLiteral("-3.00"));
        QCOMPARE(w.sgListModel->cell(1, 0), QStringLiteral("2"));
        QCOMPARE(w.sgListModel->cell(1, 2), QStringLiteral("LS"));
        QCOMPARE(w.sgListModel->cell(1, 4), QStringLiteral("个"));
        QCOMPARE(w.sgListModel->cell(1, 5), QStringLiteral("12.50"));
        QCOMPARE(w.sgListModel->cell(1, 6), QStringLiteral("铁"));
        // Reads the alignment role of row 0 for one column. The serial number, unit and remark are
        // centred, the name is left-aligned and the price is right-aligned.
        const auto align = [&w](int column) {
            return Qt::Alignment(
                w.sgListModel->data(w.sgListModel->index(0, column), Qt::TextAlignmentRole).toInt());
        };
        QCOMPARE(align(0), Qt::AlignHCenter | Qt::AlignVCenter);
        QCOMPARE(align(3), Qt::AlignLeft | Qt::AlignVCenter);
        QCOMPARE(align(4), Qt::AlignHCenter | Qt::AlignVCenter);
        QCOMPARE(align(5), Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(align(6), Qt::AlignHCenter | Qt::AlignVCenter);
    }

    void addStoresEveryField()
    {
        // Seeding one remark is enough for it to be the remark combo's current text once the
        // window shows, so it is stored without the test touching that box.
        QVERIFY(store->exec(QStringLiteral("insert into tb_Remark(Name) values('含税')")));
        TfrmProduct w;
        w.show();
        // Blanks around code and name are dropped before storing, as the row "GZ" / "工作服" shows.
        fill(w, QStringLiteral(" GZ "), QStringLiteral(" 工作服 "), QStringLiteral("88.8"));
        w.cbUnit->setCurrentIndex(w.cbUnit->findText(QStringLiteral("套")));
        w.btnAdd->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 增加成功！"));
        // The expected ID is taken from the model itself, because the store assigns it.
        QCOMPARE(w.sgListModel->rows().at(0),
                 (QStringList{QStringLiteral("1"), w.sgListModel->cell(0, 1), QStringLiteral("GZ"),
                              QStringLiteral("工作服"), QStringLiteral("套"), QStringLiteral("88.80"),
                              QStringLiteral("含税")}));
        // The store keeps the number 88.8, while the list formats it as "88.80".
        QCOMPARE(store->scalar(QStringLiteral("select Price from tb_Product")).toDouble(), 88.8);
        // The boxes are emptied; unit and remark stay for the next product.
        QVERIFY(w.edtCode->text().isEmpty());
        QVERIFY(w.edtName->text().isEmpty());
        QVERIFY(w.edtPrice->text().isEmpty());
        QCOMPARE(w.cbUnit->currentText(), QStringLiteral("套"));
        QCOMPARE(w.cbRemark->currentText(), QStringLiteral("含税"));
        QVERIFY(Fake().errorReports().isEmpty());
    }

    void requiredFieldsInOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("message");
        // Name is checked before price: with both missing the name message wins. A name of blanks
        // only counts as missing.
        QTest::newRow("neither") << QString() << QString() << QStringLiteral("提示: 请填写名称！");
        QTest::newRow("no name") << QStringLiteral("  ") << QStringLiteral("5")
                                 << QStringLiteral("提示: 请填写名称！");
        QTest::newRow("no price") << QStringLiteral("胶带") << QString()
                                  << QStringLiteral("提示: 请填写单价！");
    }
    void requiredFieldsInOrder()
    {
        QFETCH(QString, name);
        QFETCH(QString, price);
        QFETCH(QString, message);
        TfrmProduct w;
        w.show();
        // The code is always filled, so only the name and price columns decide the outcome.
        fill(w, QStringLiteral("JD"), name, price);
        w.btnAdd->click();
        QCOMPARE(w.lblMsg->text(), message);
        QCOMPARE(products(), 0);
    }

    // Prices of 10^12 or more are refused on adding and on changing, as on a receipt line.
    void priceOfOneTrillionRefused_data()
    {
        // taken says whether the price is accepted. 10^12 and -10^12 are both refused, so the
        // limit applies to size in either direction. A 30-digit text is refused rather than
        // stored, and 999999999999.99 is accepted.
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("taken");
        QTest::newRow("30 digits") << QStringLiteral("123456789012345678901234567890") << false;
        QTest::newRow("10^12") << QStringLiteral("1000000000000") << false;
        QTest::newRow("minus 10^12") << QStringLiteral("-1000000000000") << false;
        QTest::newRow("just below") << QStringLiteral("999999999999.99") << true;
    }
    void priceOfOneTrillionRefused()
    {
        QFETCH(QString, price);
        QFETCH(bool, taken);
        // The existing product priced 1 gives the change half a row to edit, and keeps max(Price)
        // at 1.0 when everything is refused.
        addProduct(QStringLiteral("X"), QStringLiteral("旧品"), QStringLiteral("个"), 1, QString());
        TfrmProduct w;
        w.show();
        fill(w, QString(), QStringLiteral("新品"), price);
        w.btnAdd->click();
        QCOMPARE(w.lblMsg->text(), taken ? QStringLiteral("提示: 增加成功！") : PriceTooLargeMessage);
        QCOMPARE(products(), taken ? 2 : 1);

        // After a successful add the new product is row 0, since the newest comes first, so the
        // old product sits at row 1. After a refusal it is the only row, at 0. Either way the old
        // product is the one edited, through a click on its name cell.
        RefTest::clickRow(w.sgList, taken ? 1 : 0, 3);
        RefTest::typeInto(w.edtPrice, price);
        w.btnUpdate->click();
        QCOMPARE(w.lblMsg->text(), taken ? QStringLiteral("提示: 修改成功！") : PriceTooLargeMessage);
        // On acceptance the old row now carries 999999999999.99 as the largest price. On refusal
        // both writes were skipped and the maximum stays 1.0.
        QCOMPARE(store->scalar(QStringLiteral("select max(Price) from tb_Product")).toDouble(),
                 taken ? 999999999999.99 : 1.0);
        QVERIFY(Fake().errorReports().isEmpty());
    }

    void nameMustBeNewCodeMayRepeat()
    {
        addProduct(QStringLiteral("A1"), QStringLiteral("Paper A4"), QStringLiteral("箱"), 20, QString());
        TfrmProduct w;
        w.show();
        fill(w, QStringLiteral("A2"), QStringLiteral("paper a4"), QStringLiteral("21"));
        w.btnAdd->click();
        // The name check ignores case: "paper a4" collides with "Paper A4", and the message echoes
        // the name as typed.
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 名称已存在: paper a4"));
        // The code A1 repeats an existing code and is still added, so only the name must be new.
        fill(w, QStringLiteral("A1"), QStringLiteral("Paper A3"), QStringLiteral("25"));
        w.btnAdd->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 增加成功！"));
        QCOMPARE(products(), 2);
    }

    void priceKeyFilter_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        // Keys go through the price box's key filter one at a time. For example, in "1.2.3" the
        // second point is dropped, leaving "1.23". A minus is kept only as the first character.
        // Letters, blanks, commas and plus are dropped, full-width digits leave nothing, and a
        // point may follow the minus.
        QTest::newRow("second point") << QStringLiteral("1.2.3") << QStringLiteral("1.23");
        QTest::newRow("minus after digit") << QStringLiteral("5-") << QStringLiteral("5");
        QTest::newRow("minus first") << QStringLiteral("-5") << QStringLiteral("-5");
        QTest::newRow("second minus") << QStringLiteral("--5") << QStringLiteral("-5");
        QTest::newRow("letters and blanks") << QStringLiteral("a1 b2e3") << QStringLiteral("123");
        QTest::newRow("comma") << QStringLiteral("1,5") << QStringLiteral("15");
        QTest::newRow("full-width digits") << QStringLiteral("１２") << QString();
        QTest::newRow("point first") << QStringLiteral("-.5") << QStringLiteral("-.5");
        QTest::newRow("plus") << QStringLiteral("+7") << QStringLiteral("7");
    }
    void priceKeyFilter()
    {
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        TfrmProduct w;
        w.show();
        w.edtPrice->setFocus();
        RefTest::typeInto(w.edtPrice, keys);
        QCOMPARE(w.edtPrice->text(), expected);
    }

    void priceBoxTakesBackspaceButNoPaste()
    {
        TfrmProduct w;
        w.show();
        RefTest::typeInto(w.edtPrice, QStringLiteral("12"));
        // Backspace still reaches the box: "12" becomes "1".
        QTest::keyClick(w.edtPrice, Qt::Key_Backspace);
        QCOMPARE(w.edtPrice->text(), QStringLiteral("1"));
        QApplication::clipboard()->setText(QStringLiteral("abc"));
        // Both paste shortcuts, Ctrl+V and Shift+Insert, are refused, so the clipboard's "abc"
        // never appears.
        QTest::keyClick(w.edtPrice, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(w.edtPrice, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(w.edtPrice->text(), QStringLiteral("1"));
        // The middle button pastes the X selection: it does not reach the box at all
        // (here, where there is no selection, it would still move the caret).
        w.edtPrice->setText(QStringLiteral("123"));
        // The caret is put at the end so that a click which reached the box would move it near x =
        // 2. An unchanged position 3 proves the middle click was swallowed.
        w.edtPrice->setCursorPosition(3);
        QTest::mouseClick(w.edtPrice, Qt::MiddleButton, {}, QPoint(2, w.edtPrice->height() / 2));
        QCOMPARE(w.edtPrice->text(), QStringLiteral("123"));
        QCOMPARE(w.edtPrice->cursorPosition(), 3);
        // Resets to a valid price for the Enter check. The code box stays empty, which the add
        // accepts, as priceOfOneTrillionRefused also shows.
        w.edtPrice->setText(QStringLiteral("1"));
        // Enter in the price box still adds.
        RefTest::typeInto(w.edtName, QStringLiteral("胶水"));
        // Return in the price box triggers the same add as the button.
        QTest::keyClick(w.edtPrice, Qt::Key_Return);
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 增加成功！"));
    }

    // A price that is no number is refused before the store sees it.
    void priceThatIsNoNumberFails_data()
    {
        QTest::addColumn<QString>("price");
        // Each of these texts passes the key filter yet parses as no number.
        QTest::newRow("minus") << QStringLiteral("-");
        QTest::newRow("point") << QStringLiteral(".");
        QTest::newRow("minus point") << QStringLiteral("-.");
    }
    void priceThatIsNoNumberFails()
    {
        QFETCH(QString, price);
        addProduct(QStringLiteral("X"), QStringLiteral("旧品"), QStringLiteral("个"), 1, QString());
        TfrmProduct w;
        w.show();
        fill(w, QString(), QStringLiteral("新品"), price);
        // Confirms the filter let the text through unchanged, so the later failure comes from
        // parsing and not from typing. The message is the generic failure, not a field prompt.
        QCOMPARE(w.edtPrice->text(), price);
        w.btnAdd->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 增加失败！"));
        QCOMPARE(products(), 1);

        // Edits the only row. Retyping the same text makes the change fail, and the stored price
        // stays 1.0.
        RefTest::clickRow(w.sgList, 0, 3);
        RefTest::typeInto(w.edtPrice, price);
        w.btnUpdate->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 修改失败！"));
        QCOMPARE(store->scalar(QStringLiteral("select Price from tb_Product")).toDouble(), 1.0);
        QVERIFY(Fake().errorReports().isEmpty());
    }

    void priceTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("value");
        // PriceFromText returns whether the text is a price and writes the value through the
        // pointer. A trailing or leading point is accepted, as in "12." → 12 and ".5" → 0.5.
        // Exponents, commas, "inf", empty text and anything reaching 10^12 are refused.
        QTest::newRow("integer") << QStringLiteral("12") << true << 12.0;
        QTest::newRow("trailing point") << QStringLiteral("12.") << true << 12.0;
        QTest::newRow("leading point") << QStringLiteral(".5") << true << 0.5;
        QTest::newRow("negative") << QStringLiteral("-0.25") << true << -0.25;
        QTest::newRow("exponent") << QStringLiteral("1e3") << false << 0.0;
        QTest::newRow("comma") << QStringLiteral("1,5") << false << 0.0;
        QTest::newRow("inf") << QStringLiteral("inf") << false << 0.0;
        QTest::newRow("empty") << QString() << false << 0.0;
        QTest::newRow("10^12") << QStringLiteral("1000000000000") << false << 0.0;
        QTest::newRow("below 10^12") << QStringLiteral("999999999999.99") << true << 999999999999.99;
    }
    void priceTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, value);
        // parsed is compared only when the text is valid, so what the function leaves in it on
        // refusal is not part of the check.
        double parsed = 0;
        QCOMPARE(GlobalHelper::PriceFromText(text, &parsed), valid);
        if (valid)
            QCOMPARE(parsed, value);
    }

    void rowClickFillsBoxesThenChange()
    {
        // DD is inserted last and so lands at row 0, leaving LS at row 1.
        addProduct(QStringLiteral("LS"), QStringLiteral("螺丝"), QStringLiteral("个"), 12.5, QString());
        addProduct(QStringLiteral("DD"), QStringLiteral("灯"), QStringLiteral(" 盏 "), 30,
                   QStringLiteral("自带"));
        TfrmProduct w;
        w.show();
        // Clicking LS's name cell fills the boxes, with the price in two decimals, and enables
        // change and delete.
        RefTest::clickRow(w.sgList, 1, 3);
        QCOMPARE(w.edtCode->text(), QStringLiteral("LS"));
        QCOMPARE(w.edtName->text(), QStringLiteral("螺丝"));
        QCOMPARE(w.edtPrice->text(), QStringLiteral("12.50"));
        QCOMPARE(w.cbUnit->currentText(), QStringLiteral("个"));
        QVERIFY(w.btnUpdate->isEnabled());
        QVERIFY(w.btnDelete->isEnabled());

        // A unit outside the list is shown as stored, blanks included.
        RefTest::clickRow(w.sgList, 0, 3);
        QCOMPARE(w.cbUnit->currentText(), QStringLiteral(" 盏 "));
        QCOMPARE(w.cbRemark->currentText(), QStringLiteral("自带"));

        // Change it to the other product's name: allowed.
        RefTest::typeInto(w.edtName, QStringLiteral("螺丝"));
        RefTest::typeInto(w.edtPrice, QStringLiteral("35"));
        // The unit is typed into the combo's editor with its blanks, and it is stored as " 只 "
        // untrimmed, unlike code and name.
        w.cbUnit->lineEdit()->clear();
        TestSupport::TypeKeys(w.cbUnit->lineEdit(), QStringLiteral(" 只 "));
        w.btnUpdate->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 修改成功！"));
        QCOMPARE(w.sgListModel->cell(0, 3), QStringLiteral("螺丝"));
        QCOMPARE(w.sgListModel->cell(0, 4), QStringLiteral(" 只 "));
        QCOMPARE(w.sgListModel->cell(0, 5), QStringLiteral("35.00"));
        // A successful change resets the window: both buttons are disabled again and the boxes are
        // emptied.
        QVERIFY(!w.btnUpdate->isEnabled());
        QVERIFY(!w.btnDelete->isEnabled());
        QVERIFY(w.edtName->text().isEmpty());
        QCOMPARE(store->scalar(QStringLiteral("select count(*) from tb_Product where Name = '螺丝'")).toInt(),
                 2);
    }

    void deleteAndDeleteAgainElsewhere()
    {
        addProduct(QStringLiteral("B"), QStringLiteral("笔"), QStringLiteral("支"), 2, QString());
        TfrmProduct first;
        TfrmProduct second;
        first.show();
        second.show();
        // Both windows select the same product. After the first deletes it, the second's stale
        // selection makes delete and change report failure rather than an error.
        RefTest::clickRow(first.sgList, 0, 3);
        RefTest::clickRow(second.sgList, 0, 3);
        first.btnDelete->click();
        QCOMPARE(first.lblMsg->text(), QStringLiteral("提示: 删除成功！"));
        // Only the deleting window's list and count are refreshed here.
        QCOMPARE(first.gbList->title(), QStringLiteral("产品列表 （产品总数: 0 ）"));
        QVERIFY(!first.btnDelete->isEnabled());
        second.btnDelete->click();
        QCOMPARE(second.lblMsg->text(), QStringLiteral("提示: 删除失败！"));
        second.btnUpdate->click();
        QCOMPARE(second.lblMsg->text(), QStringLiteral("提示: 修改失败！"));
        QCOMPARE(products(), 0);
    }

    void cleanKeepsUnitAndRemark()
    {
        TfrmProduct w;
        w.show();
        // Index 2 is remembered and the remark is typed freely. Clean must leave both combos as
        // they are while emptying the three boxes.
        w.cbUnit->setCurrentIndex(2);
        const QString unit = w.cbUnit->currentText();
        TestSupport::TypeKeys(w.cbRemark->lineEdit(), QStringLiteral("样品"));
        fill(w, QStringLiteral("C"), QStringLiteral("名"), QStringLiteral("1"));
        w.btnClean->click();
        QVERIFY(w.edtCode->text().isEmpty());
        QVERIFY(w.edtName->text().isEmpty());
        QVERIFY(w.edtPrice->text().isEmpty());
        QCOMPARE(w.cbUnit->currentText(), unit);
        QCOMPARE(w.cbRemark->currentText(), QStringLiteral("样品"));
    }

    // The remark box offers its names by pinyin, by keys alone.
    void remarkFoundByPinyin()
    {
        // Two remarks are seeded so the pinyin search has one name to match and one to skip.
        QVERIFY(store->exec(QStringLiteral("insert into tb_Remark(Name) values('含税'), ('上门安装')")));
        TfrmProduct w;
        w.show();
        // Makes the window active so KeyboardKeys, which types to whatever has focus, lands in its
        // combo boxes.
        QApplication::setActiveWindow(&w);
        fill(w, QStringLiteral("LS"), QStringLiteral("螺丝"), QStringLiteral("2"));

        // A unit typed in letters stays as typed: "t" is no 台 nor 套.
        w.cbUnit->setFocus(Qt::TabFocusReason);
        // Selecting all first makes the typed key replace the default unit instead of adding to
        // it.
        w.cbUnit->lineEdit()->selectAll();
        TestSupport::KeyboardKeys(QStringLiteral("t"));
        QCOMPARE(TestSupport::Offered(w.cbUnit), QStringList{});
        QCOMPARE(w.cbUnit->currentText(), QStringLiteral("t"));

        w.cbRemark->setFocus(Qt::TabFocusReason);
        w.cbRemark->lineEdit()->selectAll();
        // The partial pinyin "shangmenanz" offers only "上门安装", and Return accepts the offer.
        TestSupport::KeyboardKeys(QStringLiteral("shangmenanz"));
        QCOMPARE(TestSupport::Offered(w.cbRemark), QStringList{QStringLiteral("上门安装")});
        TestSupport::KeyboardKey(Qt::Key_Return);
        QCOMPARE(w.cbRemark->currentText(), QStringLiteral("上门安装"));

        w.btnAdd->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 增加成功！"));
        // One query reads both columns joined by '/', checking that the unit "t" is stored as
        // typed next to the chosen remark.
        QCOMPARE(store->scalar(QStringLiteral("select Unit || '/' || Remark from tb_Product")).toString(),
                 QStringLiteral("t/上门安装"));
    }

    void refreshPicksUpNewUnitsAndRemarks()
    {
        TfrmProduct w;
        w.show();
        // Rows added after the window is built stay out of the combos until the refresh buttons
        // are clicked, as the -1 below confirms.
        QVERIFY(store->exec(QStringLiteral("insert into tb_ProductUnit(Name) values('桶')")));
        QVERIFY(store->exec(QStringLiteral("insert into tb_Remark(Name) values('急件')")));
        QCOMPARE(w.cbUnit->findText(QStringLiteral("桶")), -1);
        QTest::mouseClick(w.imgRefreshProUnit, Qt::LeftButton);
        QVERIFY(w.cbUnit->findText(QStringLiteral("桶")) >= 0);
        // Refreshing the units puts the selection back on the first entry.
        QCOMPARE(w.cbUnit->currentIndex(), 0);
        QTest::mouseClick(w.imgRefreshRemark, Qt::LeftButton);
        // The remark list is reloaded only from tb_Remark, which now holds just the new name, so
        // it becomes current.
        QCOMPARE(w.cbRemark->count(), 1);
        QCOMPARE(w.cbRemark->currentText(), QStringLiteral("急件"));
    }

    void unusualTextsRoundTrip()
    {
        TfrmProduct w;
        w.show();
        // Quotes, a backslash, a percent sign and an emoji in the name, plus a code shaped like
        // SQL, must all come back unchanged. That the final select still finds tb_Product shows
        // the code was stored as plain text.
        const QString name = QStringLiteral("5\" 管'件 100% \\ 🔧");
        const QString code = QStringLiteral("'; drop table tb_Product; --");
        fill(w, code, name, QStringLiteral("9.99"));
        w.btnAdd->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 增加成功！"));
        QCOMPARE(w.sgListModel->cell(0, 2), code);
        QCOMPARE(w.sgListModel->cell(0, 3), name);
        QCOMPARE(store->scalar(QStringLiteral("select Name from tb_Product")).toString(), name);
    }
};

// Registers the class with the store test registry. The moc include supplies the meta code for a
// Q_OBJECT class declared in a .cpp file.
KPB_REGISTER_STORE_TEST(TestProductWindow);
#include "tst_product.moc"
