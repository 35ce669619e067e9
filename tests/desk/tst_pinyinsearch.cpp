/*
 * Drives the receipt editor by keys to check pinyin search in the line grid's product picker, the
 * paying-party box and both remark boxes. Rows go straight into the store through the test case's
 * store member. Each search therefore shows what the editor finds there, including rows added,
 * renamed or removed while it is open. KeyboardKey and KeyboardKeys take no target widget, so
 * openActiveEditor makes the editor active, and typeName opens a name cell before typing.
 * Expectations fix both which entries are offered and their order.
 */
#include "DeskTestUtil.h"
#include "TestRegistry.h"
#include "TestSupport.h"

#include "core/ProductIndex.h"
#include "desk/LineGrid.h"
#include "desk/ProductSearchModel.h"
#include "desk/ReceiptEditor.h"
#include "reference/ProductList.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using TestSupport::KeyboardKey;
using TestSupport::KeyboardKeys;
using TestSupport::Offered;
using namespace DeskTest;

// Finding products, paying parties and remarks by pinyin, at the desk, by keys.
class TestPinyinSearch : public TestSupport::StoreTestCase
{
    Q_OBJECT

    void addProduct(const QString& code, const QString& name, const QString& unit = QStringLiteral("个"),
                    double price = 1)
    {
        // Parameters bind in the order of the column list; Remark is always stored empty.
        QVERIFY(store->exec(
            QStringLiteral(
                "insert into tb_Product (Code, Name, Unit, Price, Remark) values (?, ?, ?, ?, '')"),
            {code, name, unit, price}));
    }
    qint64 productId(const QString& name)
    {
        // Looks the row up by name; with no such row the null result converts to 0.
        return store->scalar(QStringLiteral("select ID from tb_Product where Name = ?"), {name}).toLongLong();
    }

    // The window the cashier works in: focus and keys act as at the desk.
    static std::unique_ptr<TReceiptEditor> openActiveEditor()
    {
        auto w = openEditor();
        // Without an active window, typed keys would have no focus widget to go to.
        QApplication::setActiveWindow(w.get());
        return w;
    }

    // Opens the name cell of the line and types into it as the keyboard does.
    static void typeName(TReceiptEditor& w, int row, const QString& text)
    {
        // Makes the row's name cell current and opens its editor; QVERIFY fails the test if no
        // editor opens.
        w.sgAdd->editCell(row, TLineGrid::ColName);
        QVERIFY(w.sgAdd->openEditor());
        KeyboardKeys(text);
    }

    static QStringList offered(const TReceiptEditor& w)
    {
        QStringList names;
        // Names in model row order, which is the order the picker lists them.
        for (int r = 0; r < w.sgSelectProductModel->rowCount(); ++r)
            names << w.sgSelectProductModel->product(r).name;
        return names;
    }

    // Only P1, P2 and P7 get their own unit and price; the other five take the defaults.
    void addShopProducts()
    {
        addProduct(QStringLiteral("P1"), QStringLiteral("木耳"), QStringLiteral("斤"), 12);
        addProduct(QStringLiteral("P2"), QStringLiteral("绿茶"), QStringLiteral("盒"), 68);
        addProduct(QStringLiteral("P3"), QStringLiteral("黑木耳"));
        addProduct(QStringLiteral("P4"), QStringLiteral("银行卡套"));
        addProduct(QStringLiteral("P5"), QStringLiteral("重庆火锅底料"));
        addProduct(QStringLiteral("P6"), QStringLiteral("长沙臭豆腐"));
        addProduct(QStringLiteral("P7"), QStringLiteral("A4纸 70克"), QStringLiteral("包"), 25);
        addProduct(QStringLiteral("P8"), QStringLiteral("音乐贺卡"));
    }

private slots:
    void pickerFindsByPinyin_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        // A name whose pinyin initials start with the typed text is expected before one where they
        // match further in.
        QTest::newRow("initials, then within")
            << QStringLiteral("me") << QStringList{QStringLiteral("木耳"), QStringLiteral("黑木耳")};
        QTest::newRow("full pinyin, ü as u")
            << QStringLiteral("lucha") << QStringList{QStringLiteral("绿茶")};
        QTest::newRow("polyphone 行 as xing")
            << QStringLiteral("yxkt") << QStringList{QStringLiteral("银行卡套")};
        QTest::newRow("polyphone 重 as chong")
            << QStringLiteral("cqhg") << QStringList{QStringLiteral("重庆火锅底料")};
        QTest::newRow("polyphone 长 as chang")
            << QStringLiteral("changsha") << QStringList{QStringLiteral("长沙臭豆腐")};
        QTest::newRow("polyphone 乐 as yue")
            << QStringLiteral("yyhk") << QStringList{QStringLiteral("音乐贺卡")};
        QTest::newRow("letters and digits as themselves")
            << QStringLiteral("A4Z") << QStringList{QStringLiteral("A4纸 70克")};
        // Lower-case p2 finds the product coded P2.
        QTest::newRow("code first") << QStringLiteral("p2") << QStringList{QStringLiteral("绿茶")};
        QTest::newRow("no match") << QStringLiteral("zzz") << QStringList{};
    }
    void pickerFindsByPinyin()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        addShopProducts();
        auto w = openActiveEditor();
        typeName(*w, 0, typed);
        // The picker opens even when nothing matches; productCount is then 0.
        QVERIFY(w->sgSelectProduct->isVisible());
        QCOMPARE(w->sgSelectProductModel->productCount(), names.size());
        QCOMPARE(offered(*w), names);
    }

    // A line typed by initials only: Enter takes the product they found.
    void enterTakesTheProductFoundByInitials()
    {
        addShopProducts();
        auto w = openActiveEditor();
        typeName(*w, 0, QStringLiteral("lc"));
        QCOMPARE(offered(*w), QStringList{QStringLiteral("绿茶")});
        // With one match offered, Enter fills name, unit and an amount at the price of 68, then
        // moves to the quantity column.
        KeyboardKey(Qt::Key_Return);
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColName), QStringLiteral("绿茶"));
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColUnit), QStringLiteral("盒"));
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColAmount), QStringLiteral("68.00"));
        QCOMPARE(w->sgAdd->currentColumn(), int(TLineGrid::ColQuantity));

        // Typing on after the match was offered: Enter takes only what the cell shows.
        typeName(*w, 1, QStringLiteral("lcx"));
        // "lcx" matches no product, so Enter keeps the typed text as the name and fills no amount.
        KeyboardKey(Qt::Key_Return);
        QCOMPARE(w->sgAdd->cellText(1, TLineGrid::ColName), QStringLiteral("lcx"));
        QCOMPARE(w->sgAdd->cellText(1, TLineGrid::ColAmount), QString());
    }

    // Another desk on the same store adds a product: the next search finds it.
    void productAddedElsewhereIsFoundAtOnce()
    {
        addShopProducts();
        auto w = openActiveEditor();
        typeName(*w, 0, QStringLiteral("me"));
        QCOMPARE(offered(*w), (QStringList{QStringLiteral("木耳"), QStringLiteral("黑木耳")}));
        KeyboardKey(Qt::Key_Escape);

        // Inserted straight into the store between two searches, with the editor still open.
        addProduct(QStringLiteral("P9"), QStringLiteral("木耳菜"));
        // The search on the next line offers the new product, listed first.
        typeName(*w, 1, QStringLiteral("me"));
        QCOMPARE(offered(*w),
                 (QStringList{QStringLiteral("木耳菜"), QStringLiteral("木耳"), QStringLiteral("黑木耳")}));
    }

    // A product renamed in this program is found by its new name only; one
    // that another program renamed or removed is never offered by its old one.
    void changedProductsFollowTheStore()
    {
        addShopProducts();
        auto w = openActiveEditor();
        typeName(*w, 0, QStringLiteral("me"));
        QCOMPARE(offered(*w).size(), 2);
        KeyboardKey(Qt::Key_Escape);

        // Renames P1 by its ID through the program's own update, keeping code, unit and price.
        QVERIFY(GlobalHelper::UpdateProduct(QString::number(productId(QStringLiteral("木耳"))),
                                            QStringLiteral("P1"), QStringLiteral("香菇"),
                                            QStringLiteral("斤"), QStringLiteral("12"), QString()));
        typeName(*w, 1, QStringLiteral("xg"));
        QCOMPARE(offered(*w), QStringList{QStringLiteral("香菇")});
        KeyboardKey(Qt::Key_Escape);
        typeName(*w, 2, QStringLiteral("me"));
        // After the rename only the other product still matches "me".
        QCOMPARE(offered(*w), QStringList{QStringLiteral("黑木耳")});
        KeyboardKey(Qt::Key_Escape);

        // Plain SQL changes, made outside UpdateProduct.
        QVERIFY(store->exec(QStringLiteral("update tb_Product set Name = '红茶' where Name = '绿茶'")));
        QVERIFY(store->exec(QStringLiteral("delete from tb_Product where Name = '黑木耳'")));
        typeName(*w, 3, QStringLiteral("lc"));
        // Neither the old name of the renamed product nor the removed one is offered, and Enter
        // with nothing offered fills no amount.
        QCOMPARE(w->sgSelectProductModel->productCount(), 0);
        KeyboardKey(Qt::Key_Return);
        QCOMPARE(w->sgAdd->cellText(3, TLineGrid::ColAmount), QString());
        typeName(*w, 4, QStringLiteral("me"));
        QCOMPARE(offered(*w), QStringList{});
        // The index reads them again: the renamed one is found by its new name.
        KeyboardKey(Qt::Key_Escape);
        // The product renamed by SQL is found by the initials of its new name.
        typeName(*w, 5, QStringLiteral("hc"));
        QCOMPARE(offered(*w), QStringList{QStringLiteral("红茶")});
    }

    // 交款单位: typing offers the parties that match; Enter takes one with its phone and address.
    void payingPartyByInitials()
    {
        // The combo index 2 expected below is the third party inserted.
        const QString insert =
            QStringLiteral("insert into tb_PayUnit (Name, Phone, Address) values (?, ?, ?)");
        QVERIFY(
            store->exec(insert, {QStringLiteral("青川木业"), QStringLiteral("111"), QStringLiteral("东街")}));
        QVERIFY(
            store->exec(insert, {QStringLiteral("广元建材"), QStringLiteral("222"), QStringLiteral("西街")}));
        QVERIFY(
            store->exec(insert, {QStringLiteral("重庆银行"), QStringLiteral("333"), QStringLiteral("南街")}));
        auto w = openActiveEditor();
        // The editor opens with focus in the paying-party box.
        QCOMPARE(QApplication::focusWidget(), w->cbPayUnit);

        KeyboardKeys(QStringLiteral("zqy"));
        QCOMPARE(Offered(w->cbPayUnit), QStringList{QStringLiteral("重庆银行")});
        // While offers show, the box still holds the typed text.
        QCOMPARE(w->cbPayUnit->currentText(), QStringLiteral("zqy"));
        // Enter takes the single offer, closes the list, selects that item and fills its phone and
        // address.
        KeyboardKey(Qt::Key_Return);
        QCOMPARE(Offered(w->cbPayUnit), QStringList{});
        QCOMPARE(w->cbPayUnit->currentText(), QStringLiteral("重庆银行"));
        QCOMPARE(w->cbPayUnit->currentIndex(), 2);
        QCOMPARE(w->edtPayUnitPhone->text(), QStringLiteral("333"));
        QCOMPARE(w->edtPayUnitAddress->text(), QStringLiteral("南街"));
        // The next Enter goes on to the phone, as before.
        KeyboardKey(Qt::Key_Return);
        // A second Enter moves focus on to the phone box.
        QCOMPARE(QApplication::focusWidget(), w->edtPayUnitPhone);

        // Down chooses the second; several match, in the list's order.
        w->cbPayUnit->setFocus();
        // Selecting all lets the next keys replace the chosen name.
        w->cbPayUnit->lineEdit()->selectAll();
        KeyboardKeys(QStringLiteral("c"));
        QCOMPARE(Offered(w->cbPayUnit), (QStringList{QStringLiteral("重庆银行"), QStringLiteral("青川木业"),
                                                     QStringLiteral("广元建材")}));
        // Down moves to the second offer, so Enter takes that party with its phone.
        KeyboardKey(Qt::Key_Down);
        KeyboardKey(Qt::Key_Return);
        QCOMPARE(w->cbPayUnit->currentText(), QStringLiteral("青川木业"));
        QCOMPARE(w->edtPayUnitPhone->text(), QStringLiteral("111"));

        // Esc keeps what was typed: a new customer.
        w->cbPayUnit->lineEdit()->selectAll();
        KeyboardKeys(QStringLiteral("gy"));
        QCOMPARE(Offered(w->cbPayUnit), QStringList{QStringLiteral("广元建材")});
        // Escape closes the offers without choosing: the typed text stays and the phone is
        // cleared.
        KeyboardKey(Qt::Key_Escape);
        QCOMPARE(Offered(w->cbPayUnit), QStringList{});
        QCOMPARE(w->cbPayUnit->currentText(), QStringLiteral("gy"));
        QCOMPARE(w->edtPayUnitPhone->text(), QString());
    }

    // 收据备注 and the line's 明细备注 offer the stored remarks by pinyin.
    void remarksByPinyin()
    {
        addShopProducts();
        // One statement inserts both remarks.
        QVERIFY(store->exec(QStringLiteral("insert into tb_Remark (Name) values ('上门安装'), ('含税价')")));
        auto w = openActiveEditor();

        // Reached by Tab, its text selected: typing replaces it.
        w->cbRemarkMain->setFocus(Qt::TabFocusReason);
        // The text is selected as Tab leaves it, so typing replaces it.
        w->cbRemarkMain->lineEdit()->selectAll();
        KeyboardKeys(QStringLiteral("hs"));
        QCOMPARE(Offered(w->cbRemarkMain), QStringList{QStringLiteral("含税价")});
        KeyboardKey(Qt::Key_Return);
        QCOMPARE(w->cbRemarkMain->currentText(), QStringLiteral("含税价"));

        w->sgAdd->setFocus();
        w->sgAdd->editCell(0, TLineGrid::ColRemark);
        // The remark cell's editor must be a QComboBox; qobject_cast gives null otherwise and
        // QVERIFY stops the test.
        auto* cell = qobject_cast<QComboBox*>(w->sgAdd->openEditor());
        QVERIFY(cell);
        KeyboardKeys(QStringLiteral("shangm"));
        QCOMPARE(Offered(cell), QStringList{QStringLiteral("上门安装")});
        // The first Enter puts the offer into the combo; the second commits the cell and moves to
        // the next row's name column.
        KeyboardKey(Qt::Key_Return);
        QCOMPARE(cell->currentText(), QStringLiteral("上门安装"));
        // Enter again finishes the cell and goes on to the next line.
        KeyboardKey(Qt::Key_Return);
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColRemark), QStringLiteral("上门安装"));
        QCOMPARE(w->sgAdd->currentRow(), 1);
        QCOMPARE(w->sgAdd->currentColumn(), int(TLineGrid::ColName));
    }
};

// Registers the class as a store test; the moc output for its Q_OBJECT is included after.
KPB_REGISTER_STORE_TEST(TestPinyinSearch);

#include "tst_pinyinsearch.moc"
