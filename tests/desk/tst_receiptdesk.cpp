/*
 * Drives the receipt desk's editor and list with QTest against a temporary store and checks two
 * things: what the widgets show, and which rows end up in the receipt header table and the receipt
 * detail table. Each test body makes its own TempStore, often pins the clock with FixedNow and
 * logs in with a role, then opens the editor, the list or both through the helper functions. The
 * Fake UI seam records message boxes and questions and hands out queued yes/no answers, so tests
 * assert on dialogs without any window being run. Data-driven tests pair a _data function with a
 * QFETCH body. The last test takes the database server away and back to show that a refused save
 * stores nothing and keeps the typed receipt.
 */
#include "DeskTestUtil.h"
#include "TestRegistry.h"
#include "TestServer.h"
#include "TestSupport.h"

#include "core/ConfigKeys.h"
#include "core/GlobalHelper.h"
#include "core/IniHelper.h"
#include "core/Money.h"
#include "core/WindowRegistry.h"
#include "desk/LineGrid.h"
#include "desk/ProductSearchModel.h"
#include "desk/ReceiptEditor.h"
#include "desk/ReceiptList.h"
#include "desk/ReceiptListModel.h"
#include "desk/ReceiptNumbering.h"
#include "desk/ReceiptStore.h"
#include "desk/ufrmReceiptNO.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include <memory>

using TestSupport::Fake;
using TestSupport::FixedNow;
using TestSupport::TempStore;
using Kind = UiSeam::BoxKind;
using namespace DeskTest;

namespace {

// Fixed instant handed to FixedNow, so the editor's default date, the receipt dates built from it
// and the list's period filters give the same results on every run.
const QDateTime Now(QDate(2026, 3, 15), QTime(10, 20, 30));
// Exact text of the error box for a save whose total is zero. Tests compare it whole, so it must
// match the editor's message character for character, both carriage returns included.
const QString ZeroTotalMessage = QStringLiteral("总金额不能为: 0.00\r\r无收据内容可保存！");

// Builds a stored-ready receipt with a single line of quantity 2 at the given price, so the line
// amount and the header total are both twice the price. For example, price 10 gives "20.00" for
// both, which the open-and-change tests rely on when they read the total back.
Receipt makeReceipt(const QString& number, const QDateTime& date, const QString& payUnit, double price)
{
    Receipt r;
    r.header.receiptNO = number;
    r.header.date = date;
    r.header.payUnit = payUnit;
    r.header.payUnitPhone = QStringLiteral("0816-1234567");
    r.header.payUnitAddress = QStringLiteral("青川县乔庄镇");
    r.header.payType = QStringLiteral("现金");
    // Formatted with the same money helper the desk uses, so a receipt saved here reads back with
    // the same text the editor would produce.
    r.header.totalMoney = GlobalHelper::FormatMoney(price * 2);
    r.header.remark = QStringLiteral("备注");
    // The braced values fill the line's fields in order. The quantity text "2" must stay in step
    // with the factor 2 used for the amount and for the header total above it.
    r.lines << ReceiptLine{QStringLiteral("木耳"),
                           QStringLiteral("箱"),
                           QStringLiteral("2"),
                           GlobalHelper::FormatMoney(price),
                           GlobalHelper::FormatMoney(price * 2),
                           QString()};
    return r;
}

// How the shop's server goes away while the desk works.
enum class Away
{
    StoppedBeforeThePress, // back after the refused press
    EndedInTheMiddle,      // the session ends after the header row, before the lines
    RestartedWhileIdle,    // stopped and back before the press
};

// Counts header rows straight from the store rather than through the desk's model, so a test sees
// what was actually committed even when the list shows something else.
int storedReceipts(TempStore& store)
{
    return store.scalar(QStringLiteral("select count(*) from tb_ReceiptMain")).toInt();
}

// Same as the header count, but for detail rows. Tests use it to prove that a refused or
// interrupted save leaves no half-stored lines behind.
int storedLines(TempStore& store)
{
    return store.scalar(QStringLiteral("select count(*) from tb_ReceiptDetail")).toInt();
}

} // namespace

// Registers the enum with Qt's meta-type system, which QTest::addColumn<Away> and QFETCH need to
// carry it through the data table.
Q_DECLARE_METATYPE(Away)

// The receipt editor and the receipt list, each alone and the two together
// as they work at the desk.
class TestReceiptDesk : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test of the class, so this macro's check governs the whole class rather
    // than each slot.
    void initTestCase() { KPB_SKIP_WITHOUT_SERVER(); }
    // Runs before every test. It resets the fake seam so that recorded messages, questions and
    // queued answers start empty, and it clears the window registry so that a window registered by
    // an earlier test, such as the receipt-number window, cannot be found by a later one.
    void init()
    {
        Fake().reset();
        WindowRegistry::Clear();
    }

    // Clears the registry again after each test so registered windows do not outlive the widgets
    // the finished test owned.
    void cleanup() { WindowRegistry::Clear(); }

    // A new desk: the editor empty in the new-receipt mode, the list empty.
    void newDeskStartsEmpty()
    {
        TempStore store;
        QVERIFY(store.isValid());
        // The clock is pinned before the desk opens because the editor fills its date box when it
        // is built; the date is checked against the pinned clock further down.
        FixedNow now(Now);
        loginAs(GlobalHelper::PowerAdmin);
        Desk desk = openDesk();
        TReceiptEditor* w = desk.editor;

        QCOMPARE(w->edtTotalMoney->text(), QStringLiteral("0.00"));
        QCOMPARE(w->edtTotalMoneyBig->text(), QStringLiteral("零元零角零分"));
        // The grid always has fifty rows with their row numbers already in column 0. The first and
        // last rows are checked to show the numbering runs 1 to 50.
        QCOMPARE(w->sgAdd->rowCount(), 50);
        QCOMPARE(w->sgAdd->cellText(0, 0), QStringLiteral("1"));
        QCOMPARE(w->sgAdd->cellText(49, 0), QStringLiteral("50"));
        // The amount column only ever holds computed values, so its cells must not be editable.
        QVERIFY(!(w->sgAdd->item(0, TLineGrid::ColAmount)->flags() & Qt::ItemIsEditable));
        // The change button is off because no stored receipt has been opened yet.
        QVERIFY(!w->btnEdit->isEnabled());
        QVERIFY(!w->btnClean->isEnabled());
        // The number box shows the next number produced by the number rule, and the label above
        // the receipt mirrors the box.
        QCOMPARE(w->edtReceiptNO->text(), GlobalHelper::GetNextReceiptNO());
        QCOMPARE(w->lblReceiptNO->text(), w->edtReceiptNO->text());
        QCOMPARE(w->deReceiptDate->date(), Now.date());
        QCOMPARE(desk.list->title(), QStringLiteral("收据总数: 0"));
        QCOMPARE(w->cbPayType->currentText(), QStringLiteral("现金"));
        // The product picker stays hidden until something is typed in a name cell.
        QVERIFY(!w->sgSelectProduct->isVisible());
    }

    void amounts_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("capitals");
        QTest::newRow("3 x 12.5") << "3"
                                  << "12.5"
                                  << "37.50" << QStringLiteral("叁拾柒元伍角零分");
        // 0.5 × 0.25 = 0.125, which must come out as 0.13 in the amount and as one jiao three fen
        // in the capitals.
        QTest::newRow("rounded half up") << "0.5"
                                         << "0.25"
                                         << "0.13" << QStringLiteral("零元壹角叁分");
        // 3 × −2 = −6.00. The capitals text starts with its negative prefix.
        QTest::newRow("negative price") << "3"
                                        << "-2"
                                        << "-6.00" << QStringLiteral("负陆元零角零分");
        // 1000 × 1234.5 = 1234500. The amount is expected without thousands separators, and the
        // capitals spell out each place, zeros included.
        QTest::newRow("no separators")
            << "1000"
            << "1234.5"
            << "1234500.00" << QStringLiteral("壹佰贰拾叁万肆千伍佰零拾零元零角零分");
    }
    void amounts()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, amount);
        QFETCH(QString, capitals);
        TempStore store;
        loginAs(GlobalHelper::PowerAdmin);
        auto w = openEditor();

        // The quantity cell is left before the price is typed, so the quantity is committed and
        // the amount can be computed from the price keystrokes alone.
        typeCell(*w, 0, TLineGrid::ColQuantity, quantity);
        leaveCell(*w);
        typeCell(*w, 0, TLineGrid::ColPrice, price);
        // The amount follows the typing, before the cell is left.
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColAmount), amount);
        QCOMPARE(w->edtTotalMoney->text(), amount);
        QCOMPARE(w->edtTotalMoneyBig->text(), capitals);
        // Valid numbers must not raise any box.
        QVERIFY(Fake().messages.isEmpty());
    }

    // A lone "-" is a negative price on its way; the amount waits for the digits.
    void minusAloneChangesNothing()
    {
        TempStore store;
        auto w = openEditor();
        typeLine(*w, 0, QStringLiteral("木耳"), QStringLiteral("3"), QStringLiteral("12.5"));
        // Setting the text directly empties the price without opening an editor, so the typing
        // that follows starts from an empty cell.
        w->sgAdd->setCellText(0, TLineGrid::ColPrice, QString());
        // With only "-" in the price, the line keeps its earlier amount of 3 × 12.5 = 37.50
        // instead of treating the text as zero or as an error.
        typeCell(*w, 0, TLineGrid::ColPrice, QStringLiteral("-"));
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColAmount), QStringLiteral("37.50"));
        QCOMPARE(w->edtTotalMoney->text(), QStringLiteral("37.50"));
        QVERIFY(Fake().messages.isEmpty());
        // The editor is still open, so "2" makes the price "-2", and the amount becomes 3 × −2 =
        // −6.00 without leaving the cell.
        QTest::keyClicks(w->sgAdd->openEditor(), QStringLiteral("2"));
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColAmount), QStringLiteral("-6.00"));
        QCOMPARE(w->edtTotalMoney->text(), QStringLiteral("-6.00"));
    }

    void totalIsTheSumOfShownAmounts()
    {
        TempStore store;
        auto w = openEditor();
        // Three lines of 1 × 0.333 each show 0.33. The total must be 0.99, the sum of the shown
        // amounts, not 0.999 rounded up to 1.00.
        for (int row = 0; row < 3; ++row)
            typeLine(*w, row, QStringLiteral("零件"), QStringLiteral("1"), QStringLiteral("0.333"));
        QCOMPARE(w->sgAdd->cellText(1, TLineGrid::ColAmount), QStringLiteral("0.33"));
        QCOMPARE(w->edtTotalMoney->text(), QStringLiteral("0.99"));

        // An emptied quantity keeps the line's last amount.
        w->sgAdd->setCellText(2, TLineGrid::ColQuantity, QString());
        typeCell(*w, 2, TLineGrid::ColQuantity, QString());
        QTest::keyClick(w->sgAdd->openEditor(), Qt::Key_Backspace);
        leaveCell(*w);
        QCOMPARE(w->sgAdd->cellText(2, TLineGrid::ColAmount), QStringLiteral("0.33"));

        // Clearing one line from the pop-up menu takes it out of the total at once.
        w->sgAdd->setCurrentCell(1, TLineGrid::ColName);
        w->mnCleanSGInput->trigger();
        QCOMPARE(w->sgAdd->cellText(1, TLineGrid::ColAmount), QString());
        QCOMPARE(w->sgAdd->cellText(1, TLineGrid::ColName), QString());
        // Clearing row 2 takes its 0.33 out at once: 0.99 − 0.33 = 0.66.
        QCOMPARE(w->edtTotalMoney->text(), QStringLiteral("0.66"));

        // Clearing all lines brings the total and its capitals back to zero, but the row numbers
        // in column 0 survive.
        w->mnCleanSGAllInput->trigger();
        QCOMPARE(w->edtTotalMoney->text(), QStringLiteral("0.00"));
        QCOMPARE(w->edtTotalMoneyBig->text(), QStringLiteral("零元零角零分"));
        QCOMPARE(w->sgAdd->cellText(0, 0), QStringLiteral("1"));
    }

    // Text pasted with the mouse reaches the amount when the cell is left; a
    // refused text shows its box once, not once more when the cell is left.
    void pastedQuantityRecomputes()
    {
        TempStore store;
        auto w = openEditor();
        typeLine(*w, 0, QStringLiteral("木耳"), QStringLiteral("3"), QStringLiteral("12.5"));
        // Opening the item's editor and replacing its text with selectAll and insert changes the
        // text without key events. Only leaving the cell then brings in the new quantity: 4 × 12.5
        // = 50.00.
        w->sgAdd->setCurrentCell(0, TLineGrid::ColQuantity);
        w->sgAdd->editItem(w->sgAdd->item(0, TLineGrid::ColQuantity));
        auto* editor = qobject_cast<QLineEdit*>(w->sgAdd->openEditor());
        QVERIFY(editor);
        editor->selectAll();
        editor->insert(QStringLiteral("4"));
        leaveCell(*w);
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColAmount), QStringLiteral("50.00"));
        QCOMPARE(w->edtTotalMoney->text(), QStringLiteral("50.00"));

        // A lone "-" is accepted while it is being typed, but it is refused once the cell is left.
        w->sgAdd->setCellText(0, TLineGrid::ColQuantity, QString());
        typeCell(*w, 0, TLineGrid::ColQuantity, QStringLiteral("-"));
        leaveCell(*w);
        // Comparing against a one-element list proves the refusal box appears exactly once; a
        // second box raised on leaving the cell would make the list longer.
        QCOMPARE(Fake().texts(Kind::Error),
                 QStringList{GlobalHelper::NotANumberMessage(QStringLiteral("-"))});
        // The refused quantity leaves the line without an amount, so the total drops to 0.00.
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColAmount), QString());
        QCOMPARE(w->edtTotalMoney->text(), QStringLiteral("0.00"));
    }

    void numberEditorsAdmitOnlyNumberCharacters()
    {
        TempStore store;
        auto w = openEditor();
        // The number editor's key filter drops letters as they are typed, so "a1b.5c" arrives as
        // "1.5".
        typeCell(*w, 0, TLineGrid::ColQuantity, QStringLiteral("a1b.5c"));
        leaveCell(*w);
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColQuantity), QStringLiteral("1.5"));
    }

    // A price typed up to a line amount of 10^12 is refused: the line loses its
    // amount, and what is saved is only what the lines show.
    void hugeAmountRefused()
    {
        TempStore store;
        auto w = openEditor();
        typeLine(*w, 0, QStringLiteral("小件"), QStringLiteral("2"), QStringLiteral("3"));
        w->sgAdd->setCellText(1, TLineGrid::ColName, QStringLiteral("大件"));
        typeCell(*w, 1, TLineGrid::ColQuantity, QStringLiteral("1000"));
        leaveCell(*w);
        typeCell(*w, 1, TLineGrid::ColPrice, QStringLiteral("100000000"));
        QCOMPARE(w->sgAdd->cellText(1, TLineGrid::ColAmount), QStringLiteral("100000000000.00"));
        QVERIFY(Fake().messages.isEmpty());
        // One more 0 makes the price 1000000000 and the amount 10^12, which is refused when the
        // cell is left. The single error box quotes that amount.
        QTest::keyClick(w->sgAdd->openEditor(), Qt::Key_0);
        leaveCell(*w);
        QCOMPARE(Fake().texts(Kind::Error).size(), 1);
        QVERIFY(Fake().texts(Kind::Error).first().contains(QStringLiteral("1000000000000")));
        QCOMPARE(w->sgAdd->cellText(1, TLineGrid::ColPrice), QStringLiteral("1000000000"));
        QCOMPARE(w->sgAdd->cellText(1, TLineGrid::ColAmount), QString());
        QCOMPARE(w->edtTotalMoney->text(), QStringLiteral("6.00"));

        w->btnAdd->click();
        QCOMPARE(Fake().texts(Kind::Error).size(), 1);
        QCOMPARE(storedLines(store), 1);
        QCOMPARE(store.scalar(QStringLiteral("select max(SubTotal) from tb_ReceiptDetail")).toDouble(), 6.0);
        QCOMPARE(store.scalar(QStringLiteral("select TotalMoney from tb_ReceiptMain")).toDouble(), 6.0);

        // Should an amount ever disagree with its line, the save names the line and stores nothing.
        typeLine(*w, 0, QStringLiteral("甲"), QStringLiteral("1"), QStringLiteral("1"));
        typeLine(*w, 2, QStringLiteral("乙"), QStringLiteral("2"), QStringLiteral("3"));
        w->sgAdd->setCellText(2, TLineGrid::ColAmount, QStringLiteral("7.00"));
        w->btnAdd->click();
        QCOMPARE(Fake().texts(Kind::Error).size(), 2);
        QCOMPARE(
            Fake().texts(Kind::Error).last(),
            QStringLiteral(
                "第 3 行的金额 7.00 不等于数量 2 × 单价 3，收据未保存。\r\r请重新输入该行的数量或单价。"));
        QCOMPARE(storedReceipts(store), 1);
    }

    void newReceiptStoresFilledLinesInOrder()
    {
        TempStore store;
        FixedNow now(Now);
        loginAs(GlobalHelper::PowerAdmin);
        // Two paying parties are inserted. The combo lists the first one at index 0 when the desk
        // opens, and its phone fills in on its own.
        QVERIFY(
            store.exec(QStringLiteral("insert into tb_PayUnit (Name, Phone, Address) values (?, ?, ?)"),
                       {QStringLiteral("广元商行"), QStringLiteral("0839-000"), QStringLiteral("利州区")}));
        QVERIFY(store.exec(
            QStringLiteral("insert into tb_PayUnit (Name, Phone, Address) values (?, ?, ?)"),
            {QStringLiteral("青川木业"), QStringLiteral("13800000000"), QStringLiteral("竹园镇")}));
        Desk desk = openDesk();
        TReceiptEditor* w = desk.editor;
        TReceiptList* list = desk.list;
        const QString number = w->edtReceiptNO->text();
        QCOMPARE(w->edtPayUnitPhone->text(), QStringLiteral("0839-000")); // the first party's own
        // Picking index 1 replaces the phone, and later the stored address, with that party's own.
        w->cbPayUnit->setCurrentIndex(1);
        QCOMPARE(w->cbPayUnit->currentText(), QStringLiteral("青川木业"));
        QCOMPARE(w->edtPayUnitPhone->text(), QStringLiteral("13800000000"));

        // Lines are typed at rows 1 and 3, with a name-only line between them. The total is 37.50
        // + 10.00 = 47.50 because the name-only line has no amount.
        typeLine(*w, 0, QStringLiteral("木耳"), QStringLiteral("3"), QStringLiteral("12.5"));
        typeLine(*w, 2, QStringLiteral("香菇"), QStringLiteral("2"), QStringLiteral("5"));
        w->sgAdd->setCellText(1, TLineGrid::ColName, QStringLiteral("只有名称没有金额"));
        QCOMPARE(w->edtTotalMoney->text(), QStringLiteral("47.50"));

        // Enter in a box that does not use it presses 添加收据.
        QTest::keyClick(w->cbRemarkMain, Qt::Key_Return);

        // On failure, QVERIFY2 prints every error text joined by '|'.
        QVERIFY2(Fake().texts(Kind::Error).isEmpty(), qPrintable(Fake().texts(Kind::Error).join('|')));
        QCOMPARE(storedReceipts(store), 1);
        QCOMPARE(store.scalar(QStringLiteral("select ReceiptNO from tb_ReceiptMain")).toString(), number);
        QCOMPARE(store.scalar(QStringLiteral("select PayUnitAddress from tb_ReceiptMain")).toString(),
                 QStringLiteral("竹园镇"));
        // The stored capitals must equal what the money helper makes from the total, so the header
        // is consistent with its own amount.
        QCOMPARE(store.scalar(QStringLiteral("select TotalMoneyBig from tb_ReceiptMain")).toString(),
                 GlobalHelper::MoneyToCapitals(47.5));
        QCOMPARE(storedLines(store), 2);
        QCOMPARE(
            store.scalar(QStringLiteral("select Product from tb_ReceiptDetail where \"index\" = 1")).toString(),
            QStringLiteral("木耳"));
        QCOMPARE(
            store.scalar(QStringLiteral("select Product from tb_ReceiptDetail where \"index\" = 2")).toString(),
            QStringLiteral("香菇"));

        // The editor is ready for the next receipt; the paying party carries over.
        QCOMPARE(list->title(), QStringLiteral("收据总数: 1"));
        QCOMPARE(list->sgListModel->receiptNO(0), number);
        // After the save the number box moves on to the next number from the rule and the label
        // follows it.
        QVERIFY(w->edtReceiptNO->text() != number);
        QCOMPARE(w->edtReceiptNO->text(), GlobalHelper::GetNextReceiptNO());
        QCOMPARE(w->lblReceiptNO->text(), w->edtReceiptNO->text());
        QCOMPARE(w->edtTotalMoney->text(), QStringLiteral("0.00"));
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColName), QString());
        // The keyboard enters the grid at line 1's name.
        QCOMPARE(w->sgAdd->currentRow(), 0);
        QCOMPARE(w->sgAdd->currentColumn(), int(TLineGrid::ColName));
        // The paying party carries over to the next receipt, while the remark box is cleared.
        QCOMPARE(w->cbPayUnit->currentText(), QStringLiteral("青川木业"));
        QCOMPARE(w->cbRemarkMain->currentText(), QString());

        // Reopened, the lines come back without the gap.
        selectListRow(*list, 0);
        list->mnEditReceipt->trigger();
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColName), QStringLiteral("木耳"));
        QCOMPARE(w->sgAdd->cellText(1, TLineGrid::ColName), QStringLiteral("香菇"));
        QCOMPARE(w->sgAdd->cellText(1, TLineGrid::ColQuantity), QStringLiteral("2"));
        QCOMPARE(w->sgAdd->cellText(1, TLineGrid::ColPrice), QStringLiteral("5.00"));
        QCOMPARE(w->edtTotalMoney->text(), QStringLiteral("47.50"));
    }

    // Fifty lines fill the grid; there is no 51st to type into.
    void fiftyLinesAreTheLimit()
    {
        TempStore store;
        auto w = openEditor();
        // Fifty lines of 1 × 0.5 make a total of 25.00.
        for (int row = 0; row < TLineGrid::LineCount; ++row)
            typeLine(*w, row, QStringLiteral("第%1行").arg(row + 1), QStringLiteral("1"),
                     QStringLiteral("0.5"));
        QCOMPARE(w->edtTotalMoney->text(), QStringLiteral("25.00"));
        // Down on the last row keeps the cursor there and adds no row.
        w->sgAdd->setCurrentCell(49, TLineGrid::ColQuantity);
        QTest::keyClick(w->sgAdd, Qt::Key_Down);
        QCOMPARE(w->sgAdd->currentRow(), 49);
        QCOMPARE(w->sgAdd->rowCount(), 50);
        w->btnAdd->click();
        // All fifty lines are stored, and the detail index reaches 50 for the last one.
        QCOMPARE(storedLines(store), 50);
        QCOMPARE(store.scalar(QStringLiteral("select Product from tb_ReceiptDetail where \"index\" = 50"))
                     .toString(),
                 QStringLiteral("第50行"));
    }

    void longReceiptNumberRule()
    {
        TempStore store;
        // A 193-character custom prefix, with the date part turned off, plus a seven-digit running
        // number gives 200 characters.
        const QString prefix = QStringLiteral("长").repeated(193);
        IniHelper::Write(ConfigKeys::ReceiptNOPreCustom, prefix);
        IniHelper::Write(ConfigKeys::ReceiptNOPreDate, QStringLiteral("0"));
        auto w = openEditor();
        QCOMPARE(w->edtReceiptNO->text().size(), 200);
        typeLine(*w, 0, QStringLiteral("木耳"), QStringLiteral("1"), QStringLiteral("8"));
        // The long number is stored in full, and the box moves to the same prefix with the running
        // number raised by one.
        w->btnAdd->click();
        QCOMPARE(store.scalar(QStringLiteral("select ReceiptNO from tb_ReceiptMain")).toString(),
                 prefix + QStringLiteral("0000001"));
        QCOMPARE(w->edtReceiptNO->text(), prefix + QStringLiteral("0000002"));
    }

    void zeroTotalRefused()
    {
        TempStore store;
        auto w = openEditor();
        // Lines of 1 × 5 and −1 × 5 cancel to 0.00, which the save refuses with the zero-total
        // box. The typed negative quantity stays in its cell.
        typeLine(*w, 0, QStringLiteral("退货"), QStringLiteral("1"), QStringLiteral("5"));
        typeLine(*w, 1, QStringLiteral("退货"), QStringLiteral("-1"), QStringLiteral("5"));
        QCOMPARE(w->edtTotalMoney->text(), QStringLiteral("0.00"));
        w->btnAdd->click();
        QCOMPARE(Fake().texts(Kind::Error), QStringList{ZeroTotalMessage});
        QCOMPARE(storedReceipts(store), 0);
        QCOMPARE(w->sgAdd->cellText(1, TLineGrid::ColQuantity), QStringLiteral("-1"));
    }

    // Each text reaches a number cell as if pasted. Letters, a lone minus, an exponent out of
    // range, sixty nines, a Chinese numeral and full-width digits must all be refused as not a
    // number.
    void badNumbersAreRefused_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("letters in quantity") << int(TLineGrid::ColQuantity) << "abc";
        QTest::newRow("minus alone in quantity") << int(TLineGrid::ColQuantity) << "-";
        QTest::newRow("exponent in price") << int(TLineGrid::ColPrice) << "1e400";
        QTest::newRow("60 digits in price") << int(TLineGrid::ColPrice) << QString(60, QLatin1Char('9'));
        QTest::newRow("Chinese digits in quantity") << int(TLineGrid::ColQuantity) << QStringLiteral("三");
        QTest::newRow("full-width digits in price") << int(TLineGrid::ColPrice) << QStringLiteral("１２");
    }
    void badNumbersAreRefused()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        TempStore store;
        auto w = openEditor();
        typeLine(*w, 0, QStringLiteral("木耳"), QStringLiteral("3"), QStringLiteral("12.5"));
        const QString numberBefore = w->edtReceiptNO->text();

        // Pasted text bypasses the key filter of the number editors.
        w->sgAdd->setCellText(0, column, text);
        w->sgAdd->setCurrentCell(0, column);
        // A Ctrl+V key release carrying the control character is handed straight to the grid's
        // key-up handler, which checks the current cell after a paste. Because nothing is posted
        // to the event loop, the check runs before the next line.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
        w->sgAddKeyUp(&release);
        // Exactly one box appears, and it quotes the refused text.
        QCOMPARE(Fake().texts(Kind::Error), QStringList{GlobalHelper::NotANumberMessage(text)});
        // The line keeps no amount of the numbers it had before.
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColAmount), QString());
        QCOMPARE(w->edtTotalMoney->text(), QStringLiteral("0.00"));

        // Resetting the fake here makes the save's box the only one recorded afterwards.
        Fake().reset();
        // With the amount gone the total is zero, so the save is refused for that reason. Nothing
        // is stored, the bad text stays in its cell, and the receipt number is not used up.
        w->btnAdd->click();
        QCOMPARE(Fake().texts(Kind::Error), QStringList{ZeroTotalMessage});
        QCOMPARE(storedReceipts(store), 0);
        QCOMPARE(storedLines(store), 0);
        QCOMPARE(w->sgAdd->cellText(0, column), text);
        QCOMPARE(w->edtReceiptNO->text(), numberBefore);
    }

    void longPayingPartyStoredUnchanged()
    {
        TempStore store;
        Desk desk = openDesk();
        TReceiptEditor* w = desk.editor;
        TReceiptList* list = desk.list;
        // A 300-character party name made of quotes, double quotes, a percent sign and a backslash
        // repeated and cut to length. It must go into the store and back to the list's party
        // column unchanged.
        const QString party = QStringLiteral("O'Brien \"青川\" 100% \\ ").repeated(20).left(300);
        QCOMPARE(party.size(), 300);
        w->cbPayUnit->setEditText(party);
        typeLine(*w, 0, QStringLiteral("木耳"), QStringLiteral("1"), QStringLiteral("8"));
        w->btnAdd->click();
        QCOMPARE(store.scalar(QStringLiteral("select PayUnit from tb_ReceiptMain")).toString(), party);
        QCOMPARE(list->sgListModel->data(list->sgListModel->index(0, 4)).toString(), party);
    }

    void pickerSearchIgnoresLetterCase()
    {
        TempStore store;
        // Four products are inserted. "ab" matches two codes that begin with it in either letter
        // case and one name that contains "aB"; the fourth product matches neither.
        const QString insert =
            QStringLiteral("insert into tb_Product (Code, Name, Unit, Price, Remark) values (?,?,?,?,?)");
        QVERIFY(store.exec(
            insert, {"AB01", QStringLiteral("螺丝"), QStringLiteral("个"), 12.5, QStringLiteral("镀锌")}));
        QVERIFY(store.exec(insert,
                           {"X1", QStringLiteral("垫片 aB型"), QStringLiteral("件"), 3, QStringLiteral("")}));
        QVERIFY(
            store.exec(insert, {"Y2", QStringLiteral("螺母"), QStringLiteral("个"), 1, QStringLiteral("")}));
        QVERIFY(store.exec(insert,
                           {"ab9", QStringLiteral("扳手"), QStringLiteral("把"), 30, QStringLiteral("")}));
        auto w = openEditor();

        typeCell(*w, 0, TLineGrid::ColName, QStringLiteral("ab"));
        QVERIFY(w->sgSelectProduct->isVisible());
        QCOMPARE(w->sgSelectProductModel->productCount(), 3);
        QStringList names;
        for (int r = 0; r < w->sgSelectProductModel->rowCount(); ++r)
            names << w->sgSelectProductModel->product(r).name;
        // Codes that begin with the text come before a name that holds it;
        // newest first among equals.
        QCOMPARE(names,
                 (QStringList{QStringLiteral("扳手"), QStringLiteral("螺丝"), QStringLiteral("垫片 aB型")}));

        // Down moves the picker's choice; Enter takes it into the whole line.
        QWidget* editor = w->sgAdd->openEditor();
        QTest::keyClick(editor, Qt::Key_Down);
        QTest::keyClick(editor, Qt::Key_Down);
        QTest::keyClick(editor, Qt::Key_Up);
        QTest::keyClick(editor, Qt::Key_Down);
        QCOMPARE(w->sgSelectProduct->currentIndex().row(), 2);
        QTest::keyClick(editor, Qt::Key_Up);
        QCOMPARE(w->sgSelectProduct->currentIndex().row(), 1);
        // Enter takes row 1, the product whose code begins with "AB". processEvents lets any
        // queued work finish before the picker's hidden state is checked.
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(!w->sgSelectProduct->isVisible());
        // On to the line's quantity.
        QVERIFY(w->sgAdd->openEditor() != editor);
        QCOMPARE(w->sgAdd->currentColumn(), int(TLineGrid::ColQuantity));
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColName), QStringLiteral("螺丝"));
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColUnit), QStringLiteral("个"));
        // A product taken from the picker gets a quantity of 1, so the amount equals its price of
        // 12.50, and so does the total.
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColQuantity), QStringLiteral("1"));
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColPrice), QStringLiteral("12.50"));
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColAmount), QStringLiteral("12.50"));
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColRemark), QStringLiteral("镀锌"));
        QCOMPARE(w->edtTotalMoney->text(), QStringLiteral("12.50"));
    }

    void pickerEscAndEnterWhileHidden()
    {
        TempStore store;
        QVERIFY(store.exec(QStringLiteral(
            "insert into tb_Product (Code, Name, Unit, Price) values ('P1', '螺丝', '个', 2)")));
        auto w = openEditor();

        // "p" typed on row 2 matches the one product, which shows the picker.
        typeCell(*w, 1, TLineGrid::ColName, QStringLiteral("p"));
        QVERIFY(w->sgSelectProduct->isVisible());
        // Esc hides the picker and leaves the typed "p" as the line's name.
        QTest::keyClick(w->sgAdd->openEditor(), Qt::Key_Escape);
        QVERIFY(!w->sgSelectProduct->isVisible());
        QCOMPARE(w->sgAdd->cellText(1, TLineGrid::ColName), QStringLiteral("p"));

        // The picker still holds its rows, but a hidden picker gives nothing.
        QTest::keyClick(w->sgAdd, Qt::Key_Return);
        QCOMPARE(w->sgAdd->cellText(1, TLineGrid::ColName), QStringLiteral("p"));
        QCOMPARE(w->sgAdd->cellText(1, TLineGrid::ColAmount), QString());
        QCOMPARE(storedReceipts(store), 0); // nor does Enter in the grid save the receipt
        QVERIFY(Fake().messages.isEmpty());

        // A click in the name column shows it again, a click in another column hides it.
        const QRect name = w->sgAdd->visualRect(w->sgAdd->model()->index(1, TLineGrid::ColName));
        QTest::mouseClick(w->sgAdd->viewport(), Qt::LeftButton, {}, name.center());
        QVERIFY(w->sgSelectProduct->isVisible());
        QCOMPARE(w->sgSelectProduct->x(), 14);
        const QRect quantity = w->sgAdd->visualRect(w->sgAdd->model()->index(1, TLineGrid::ColQuantity));
        QTest::mouseClick(w->sgAdd->viewport(), Qt::LeftButton, {}, quantity.center());
        QVERIFY(!w->sgSelectProduct->isVisible());

        // A search that finds nothing takes nothing.
        w->sgAdd->setCellText(1, TLineGrid::ColName, QString());
        typeCell(*w, 1, TLineGrid::ColName, QStringLiteral("zzz"));
        QCOMPARE(w->sgSelectProductModel->productCount(), 0);
        QTest::keyClick(w->sgAdd->openEditor(), Qt::Key_Return);
        QCOMPARE(w->sgAdd->cellText(1, TLineGrid::ColAmount), QString());
    }

    // The first key typed on a cell opens its editor; the rest go to the editor.
    void typingStartsOnTheGrid()
    {
        TempStore store;
        QVERIFY(store.exec(QStringLiteral(
            "insert into tb_Product (Code, Name, Unit, Price) values ('AB1', '螺丝', '个', 2)")));
        auto w = openEditor();
        // The window is made active and the grid is given focus so key presses reach the grid the
        // way they do at the desk.
        QApplication::setActiveWindow(w.get());
        w->sgAdd->setFocus();
        w->sgAdd->setCurrentCell(0, TLineGrid::ColQuantity);
        // The press goes to the grid and opens the cell's editor, while the release goes to that
        // editor. The quantity ends up "42", which proves the opening key is not lost.
        QTest::keyPress(w->sgAdd, '4');
        QWidget* editor = w->sgAdd->openEditor();
        QVERIFY(editor);
        QTest::keyRelease(editor, '4');
        QTest::keyClicks(editor, QStringLiteral("2"));
        leaveCell(*w);
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColQuantity), QStringLiteral("42"));

        w->sgAdd->setCurrentCell(0, TLineGrid::ColName);
        // The same happens in a name cell: the opening 'a' also starts the search. It finds the
        // one product by a code that begins with it in other letter case, and Enter takes it at
        // quantity 1 for a total of 2.00 without saving the receipt.
        QTest::keyPress(w->sgAdd, 'a');
        editor = w->sgAdd->openEditor();
        QVERIFY(editor);
        QTest::keyRelease(editor, 'a');
        QVERIFY(w->sgSelectProduct->isVisible());
        QCOMPARE(w->sgSelectProductModel->productCount(), 1);
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColName), QStringLiteral("螺丝"));
        QCOMPARE(w->edtTotalMoney->text(), QStringLiteral("2.00"));
        QCOMPARE(storedReceipts(store), 0);
    }

    void pickerClickTakesProduct()
    {
        TempStore store;
        QVERIFY(store.exec(QStringLiteral(
            "insert into tb_Product (Code, Name, Unit, Price) values ('P1', '螺丝', '个', 2)")));
        auto w = openEditor();
        typeLine(*w, 0, QStringLiteral("木耳"), QStringLiteral("1"), QStringLiteral("10"));
        const QRect name = w->sgAdd->visualRect(w->sgAdd->model()->index(3, TLineGrid::ColName));
        QTest::mouseClick(w->sgAdd->viewport(), Qt::LeftButton, {}, name.center());
        QVERIFY(w->sgSelectProduct->isVisible());
        // The click lands on column 2 of the picker's first row. It takes the product into row 4,
        // so the total becomes 10.00 + 2.00 = 12.00.
        const QRect first = w->sgSelectProduct->visualRect(w->sgSelectProductModel->index(0, 2));
        QTest::mouseClick(w->sgSelectProduct->viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(w->sgAdd->cellText(3, TLineGrid::ColName), QStringLiteral("螺丝"));
        QCOMPARE(w->edtTotalMoney->text(), QStringLiteral("12.00"));
    }

    void openChangeAndSave()
    {
        TempStore store;
        FixedNow now(Now);
        loginAs(GlobalHelper::PowerAdmin);
        // Two receipts are saved straight through the store, each with the next number. The first
        // is dated a day earlier, so the newest-first list shows it in row 1.
        const ReceiptStore::SaveOutcome first = ReceiptStore::SaveNewReceipt(
            makeReceipt(GlobalHelper::GetNextReceiptNO(), Now.addDays(-1), QStringLiteral("甲"), 10));
        const ReceiptStore::SaveOutcome second = ReceiptStore::SaveNewReceipt(
            makeReceipt(GlobalHelper::GetNextReceiptNO(), Now, QStringLiteral("乙"), 20));
        QCOMPARE(first.result, ReceiptStore::SaveResult::Saved);
        QCOMPARE(second.result, ReceiptStore::SaveResult::Saved);
        Desk desk = openDesk();
        TReceiptEditor* w = desk.editor;
        TReceiptList* list = desk.list;
        QCOMPARE(list->sgListModel->receiptNO(1), first.receiptNO);
        // The number the editor offers for a new receipt is remembered here; changing a stored
        // receipt must not move it.
        const QString nextNumber = w->edtReceiptNO->text();

        // Double click on the older receipt opens it.
        selectListRow(*list, 1);
        // The double-click signal is emitted directly with an index in column 1, which is enough
        // for the list to open the receipt in the editor.
        emit list->sgList->doubleClicked(list->sgListModel->index(1, 1));
        QVERIFY(w->btnEdit->isEnabled());
        QCOMPARE(w->edtReceiptNO->text(), first.receiptNO);
        QCOMPARE(w->lblReceiptNO->text(), first.receiptNO);
        QCOMPARE(w->cbPayUnit->currentText(), QStringLiteral("甲"));
        QCOMPARE(w->edtPayUnitPhone->text(), QStringLiteral("0816-1234567"));
        // The date comes from the stored receipt. The time equals the pinned clock's because
        // addDays keeps the time of day.
        QCOMPARE(w->deReceiptDate->date(), Now.addDays(-1).date());
        QCOMPARE(w->tpReceiptTime->time(), Now.time());
        // Stored as 2 × 10, so the editor shows 20.00.
        QCOMPARE(w->edtTotalMoney->text(), QStringLiteral("20.00"));
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColQuantity), QStringLiteral("2"));

        // The quantity is replaced with 5, so 5 × 10 = 50.00.
        w->sgAdd->setCellText(0, TLineGrid::ColQuantity, QString());
        typeCell(*w, 0, TLineGrid::ColQuantity, QStringLiteral("5"));
        leaveCell(*w);
        QCOMPARE(w->edtTotalMoney->text(), QStringLiteral("50.00"));
        // The change button rewrites the opened receipt in place. There are still two receipts,
        // the changed one keeps its number and moves to the top of the list, and its detail row
        // now holds quantity 5.
        w->btnEdit->click();

        QVERIFY(Fake().messages.isEmpty());
        QCOMPARE(storedReceipts(store), 2);
        QCOMPARE(list->sgListModel->receiptNO(0), first.receiptNO); // moved to the top, number kept
        QCOMPARE(store
                     .scalar(QStringLiteral("select TotalMoney from tb_ReceiptMain where ReceiptNO = ?"),
                             {first.receiptNO})
                     .toDouble(),
                 50.0);
        QCOMPARE(store
                     .scalar(QStringLiteral("select Num from tb_ReceiptDetail where ReceiptNO = ?"),
                             {first.receiptNO})
                     .toDouble(),
                 5.0);
        // After the change the editor goes back to new-receipt mode with the remembered number and
        // an empty total.
        QVERIFY(!w->btnEdit->isEnabled());
        QCOMPARE(w->edtReceiptNO->text(), nextNumber); // the running number did not move
        QCOMPARE(w->edtTotalMoney->text(), QStringLiteral("0.00"));
    }

    // Saving an opened receipt as new keeps the original and uses a fresh number.
    void openedReceiptSavedAsNewGetsFreshNumber()
    {
        TempStore store;
        FixedNow now(Now);
        loginAs(GlobalHelper::PowerAdmin);
        // The receipt is stored under the number the editor would offer, so the desk then offers
        // the next one as its fresh number.
        const QString opened = GlobalHelper::GetNextReceiptNO();
        QCOMPARE(ReceiptStore::SaveNewReceipt(makeReceipt(opened, Now, QStringLiteral("甲"), 10)).result,
                 ReceiptStore::SaveResult::Saved);
        Desk desk = openDesk();
        TReceiptEditor* w = desk.editor;
        TReceiptList* list = desk.list;
        const QString fresh = w->edtReceiptNO->text();
        selectListRow(*list, 0);
        list->mnEditReceipt->trigger();
        // Pressing add on an opened receipt stores a copy under the fresh number and leaves the
        // opened one in place below it. One hint box mentions the fresh number.
        w->btnAdd->click();

        QCOMPARE(storedReceipts(store), 2);
        QCOMPARE(list->sgListModel->receiptNO(0), fresh);
        QCOMPARE(list->sgListModel->receiptNO(1), opened);
        QCOMPARE(Fake().texts(Kind::Hint).size(), 1);
        QVERIFY(Fake().texts(Kind::Hint).first().contains(fresh));
        // The editor was stored and cleared: the opened receipt is no longer in it.
        QVERIFY(!w->btnEdit->isEnabled());
        QVERIFY(w->OpenedReceiptNO().isEmpty());

        // A new receipt typed now cannot replace the one opened before.
        typeLine(*w, 0, QStringLiteral("新的"), QStringLiteral("1"), QStringLiteral("99"));
        // The change handler is called directly while its button is off. It must not write the
        // newly typed line over the receipt opened earlier, which still reads back with its old
        // total and product, and the typed line stays in the grid.
        w->btnEditClick();
        QCOMPARE(storedReceipts(store), 2);
        const std::optional<Receipt> kept = ReceiptStore::LoadReceipt(opened);
        QVERIFY(kept);
        QCOMPARE(kept->header.totalMoney, QStringLiteral("20.00"));
        QCOMPARE(kept->lines.first().product, QStringLiteral("木耳"));
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColName), QStringLiteral("新的"));
    }

    void changeOfDeletedReceiptRefused()
    {
        TempStore store;
        FixedNow now(Now);
        loginAs(GlobalHelper::PowerAdmin);
        const QString number = GlobalHelper::GetNextReceiptNO();
        QCOMPARE(ReceiptStore::SaveNewReceipt(makeReceipt(number, Now, QStringLiteral("甲"), 10)).result,
                 ReceiptStore::SaveResult::Saved);
        Desk desk = openDesk();
        TReceiptEditor* w = desk.editor;
        TReceiptList* list = desk.list;
        selectListRow(*list, 0);
        list->mnEditReceipt->trigger();
        // Deleting the opened receipt from the list puts the label back in step with the number
        // box.
        list->mnDeleteReceipt->trigger();
        QCOMPARE(storedReceipts(store), 0);
        QCOMPARE(w->lblReceiptNO->text(), w->edtReceiptNO->text());

        // The change press finds its receipt gone. It shows one error naming the number, stores
        // nothing, keeps the typed lines and turns the change button off.
        w->btnEdit->click();
        QCOMPARE(Fake().texts(Kind::Error).size(), 1);
        QVERIFY(Fake().texts(Kind::Error).first().contains(number));
        QCOMPARE(storedReceipts(store), 0);
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColName), QStringLiteral("木耳")); // input kept
        QVERIFY(!w->btnEdit->isEnabled());
    }

    void deleteOneAndAllUnderFilter()
    {
        TempStore store;
        FixedNow now(Now);
        loginAs(GlobalHelper::PowerAdmin);
        const QDateTime lastMonth = Now.addMonths(-1);
        // Four receipts are stored: one dated a month back and three at the pinned clock.
        for (const QDateTime& when : {lastMonth, Now, Now, Now}) {
            QCOMPARE(ReceiptStore::SaveNewReceipt(
                         makeReceipt(GlobalHelper::GetNextReceiptNO(), when, QStringLiteral("甲"), 10))
                         .result,
                     ReceiptStore::SaveResult::Saved);
        }
        Desk desk = openDesk();
        TReceiptEditor* w = desk.editor;
        TReceiptList* list = desk.list;
        QCOMPARE(list->title(), QStringLiteral("收据总数: 4"));

        const QString newest = list->sgListModel->receiptNO(0);
        selectListRow(*list, 0);
        // A single delete runs without a question.
        list->mnDeleteReceipt->trigger();
        QVERIFY(Fake().questions.isEmpty()); // one receipt goes without a question
        QCOMPARE(list->title(), QStringLiteral("收据总数: 3"));
        QVERIFY(!ReceiptStore::ReceiptNOExists(newest));

        // The today filter shows the two remaining receipts dated now; the one from a month back
        // drops out.
        list->cbListFilter->setCurrentIndex(int(ReceiptListFilter::Today));
        QCOMPARE(list->title(), QStringLiteral("收据总数: 2"));

        // The queued "no" answers the delete-all question, which is asked exactly once and deletes
        // nothing.
        Fake().yesNoAnswers.enqueue(false);
        list->mnDeleteAllReceipt->trigger();
        QCOMPARE(Fake().questions, QStringList{TReceiptList::DeleteAllQuestion});
        QCOMPARE(storedReceipts(store), 3);

        // With "yes", delete-all removes only the two receipts the filter shows. The month-old
        // receipt and its single detail row remain.
        Fake().yesNoAnswers.enqueue(true);
        list->mnDeleteAllReceipt->trigger();
        QCOMPARE(storedReceipts(store), 1);
        QCOMPARE(storedLines(store), 1);
        QCOMPARE(list->title(), QStringLiteral("收据总数: 0"));

        // On an empty list the commands do nothing, not even ask.
        Fake().reset();
        list->mnDeleteAllReceipt->trigger();
        list->mnDeleteReceipt->trigger();
        list->mnEditReceipt->trigger();
        QVERIFY(Fake().questions.isEmpty());
        QVERIFY(Fake().messages.isEmpty());
        QVERIFY(!w->btnEdit->isEnabled());

        // Going back to the all filter lists the month-old receipt again.
        list->cbListFilter->setCurrentIndex(int(ReceiptListFilter::All));
        QCOMPARE(list->title(), QStringLiteral("收据总数: 1"));
    }

    void ordinaryUserRefused()
    {
        TempStore store;
        FixedNow now(Now);
        QCOMPARE(ReceiptStore::SaveNewReceipt(
                     makeReceipt(GlobalHelper::GetNextReceiptNO(), Now, QStringLiteral("甲"), 10))
                     .result,
                 ReceiptStore::SaveResult::Saved);
        // As an ordinary user, the double-click handler, delete and delete-all are each refused
        // with the same hint, three hints in total. The queued answer goes unused because no
        // question is asked, and the editor stays empty.
        loginAs(GlobalHelper::PowerUser);
        Desk desk = openDesk();
        TReceiptEditor* w = desk.editor;
        TReceiptList* list = desk.list;
        selectListRow(*list, 0);
        list->sgListDblClick();
        list->mnDeleteReceipt->trigger();
        Fake().yesNoAnswers.enqueue(true);
        list->mnDeleteAllReceipt->trigger();

        QCOMPARE(Fake().texts(Kind::Hint), QStringList(3, QStringLiteral("只有管理员才能删除收据！")));
        QVERIFY(Fake().questions.isEmpty());
        QVERIFY(!w->btnEdit->isEnabled());
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColName), QString());
        QCOMPARE(storedReceipts(store), 1);
    }

    void listFiltersAtTheirBounds_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QStringList>("listed");
        // Receipts by party name, dated around "now" = 2026-03-15 23:59:59.
        QTest::newRow("全部单据") << 0 << QStringList{"a", "b", "c", "d", "e", "f"};
        // Only the receipt at today's last second counts as today; the first second of tomorrow
        // does not.
        QTest::newRow("当天单据") << 1 << QStringList{"a"};
        QTest::newRow("当月单据") << 2 << QStringList{"a", "b", "c", "e", "f"};
        // The recent-month period takes receipts up to 15 days on either side of the pinned clock
        // but not 16 days, even when the 16th day is in the same month.
        QTest::newRow("最近一个月单据") << 3 << QStringList{"a", "b", "c", "e"};
    }
    void listFiltersAtTheirBounds()
    {
        QFETCH(int, filter);
        QFETCH(QStringList, listed);
        TempStore store;
        const QDateTime lastSecond(QDate(2026, 3, 15), QTime(23, 59, 59));
        FixedNow now(lastSecond);
        const QList<QPair<QString, QDateTime>> receipts = {
            {"a", lastSecond},                                       // today's last second
            {"b", QDateTime(QDate(2026, 3, 16), QTime(0, 0, 0))},    // tomorrow's first
            {"c", QDateTime(QDate(2026, 3, 30), QTime(23, 59, 59))}, // 15 days ahead
            {"d", QDateTime(QDate(2026, 2, 27), QTime(0, 0, 0))},    // 16 days ago
            {"e", QDateTime(QDate(2026, 3, 1), QTime(0, 0, 0))},     // first of the month
            {"f", QDateTime(QDate(2026, 3, 31), QTime(0, 0, 0))},    // 16 days ahead, same month
        };
        for (const auto& [party, when] : receipts)
            QCOMPARE(
                ReceiptStore::SaveNewReceipt(makeReceipt(GlobalHelper::GetNextReceiptNO(), when, party, 1))
                    .result,
                ReceiptStore::SaveResult::Saved);
        auto w = openList();
        w->cbListFilter->setCurrentIndex(filter);
        // Choosing a filter writes its index to the settings file.
        QCOMPARE(IniHelper::Read(ConfigKeys::ReceiptListFilter), filter);
        QCOMPARE(w->title(), QStringLiteral("收据总数: ") + QString::number(listed.size()));
        QStringList shown;
        for (int r = 0; r < w->sgListModel->rowCount(); ++r)
            shown << w->sgListModel->data(w->sgListModel->index(r, 4)).toString();
        // Sorted, so the comparison does not depend on the list's own order.
        shown.sort();
        QCOMPARE(shown, listed);
    }

    void headerClickSortsTheList()
    {
        TempStore store;
        FixedNow now(Now);
        // Prices 30, 10 and 20 give stored totals of 60.00, 20.00 and 40.00, saved in that order.
        for (double price : {30.0, 10.0, 20.0})
            QCOMPARE(
                ReceiptStore::SaveNewReceipt(makeReceipt(GlobalHelper::GetNextReceiptNO(), Now, "x", price))
                    .result,
                ReceiptStore::SaveResult::Saved);
        auto w = openList();
        QHeaderView* header = w->sgList->horizontalHeader();
        const auto clickHeader = [header](int column) {
            QTest::mouseClick(
                header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                       header->height() / 2));
        };
        const auto column = [&w](int c) {
            QStringList texts;
            for (int r = 0; r < w->sgListModel->rowCount(); ++r)
                texts << w->sgListModel->data(w->sgListModel->index(r, c)).toString();
            return texts;
        };
        // Each click on the total column flips the order. The expected texts are chosen from the
        // indicator, so either starting order passes. The serial column shows 1 in the top row
        // after each click, which shows it follows display position.
        for (int click = 0; click < 2; ++click) {
            clickHeader(3);
            QCOMPARE(header->sortIndicatorSection(), 3);
            const QStringList ascending{"20.00", "40.00", "60.00"};
            QStringList descending = ascending;
            std::reverse(descending.begin(), descending.end());
            QCOMPARE(column(3), header->sortIndicatorOrder() == Qt::AscendingOrder ? ascending : descending);
            QCOMPARE(w->sgListModel->data(w->sgListModel->index(0, 0)).toString(), QStringLiteral("1"));
        }

        // 序号: ascending lists the oldest first, descending the newest first.
        const QStringList newestFirst{"40.00", "20.00", "60.00"};
        const QStringList oldestFirst{"60.00", "20.00", "40.00"};
        clickHeader(0);
        QCOMPARE(header->sortIndicatorSection(), 0);
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(column(3), oldestFirst);
        clickHeader(0);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(column(3), newestFirst);
        // Also within a period, read from the date index.
        w->cbListFilter->setCurrentIndex(int(ReceiptListFilter::Today));
        QCOMPARE(column(3), newestFirst);
        clickHeader(0);
        QCOMPARE(column(3), oldestFirst);
    }

    // After a save the list is back in its own order with the saved receipt on
    // top and selected; a command on the selected receipt only ever acts on one
    // the user picked.
    void savedReceiptIsOnTopAndSelected()
    {
        TempStore store;
        FixedNow now(Now);
        loginAs(GlobalHelper::PowerAdmin);
        for (double price : {30.0, 10.0, 20.0})
            QCOMPARE(
                ReceiptStore::SaveNewReceipt(makeReceipt(GlobalHelper::GetNextReceiptNO(), Now, "x", price))
                    .result,
                ReceiptStore::SaveResult::Saved);
        Desk desk = openDesk();
        TReceiptEditor* w = desk.editor;
        TReceiptList* list = desk.list;
        QHeaderView* header = list->sgList->horizontalHeader();
        // The list starts sorted by serial number, newest first, with no row current.
        QCOMPARE(header->sortIndicatorSection(), 0);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QVERIFY(!list->sgList->currentIndex().isValid()); // nothing picked yet

        // Picked in one order, still picked in another.
        selectListRow(*list, 1); // total 20.00
        const QString picked = list->sgListModel->receiptNO(1);
        header->setSortIndicator(3, Qt::AscendingOrder);
        QCOMPARE(list->sgListModel->receiptNO(list->sgList->currentIndex().row()), picked);
        header->setSortIndicator(3, Qt::DescendingOrder);
        QCOMPARE(list->sgListModel->receiptNO(list->sgList->currentIndex().row()), picked);

        // A new receipt saved while the list is sorted by 总金额.
        const QString saved = w->edtReceiptNO->text();
        typeLine(*w, 0, QStringLiteral("新"), QStringLiteral("1"), QStringLiteral("1"));
        // The save puts the sort back to serial descending, with the new receipt in row 0 and
        // current.
        w->btnAdd->click();
        QCOMPARE(header->sortIndicatorSection(), 0);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(list->sgListModel->receiptNO(0), saved);
        QCOMPARE(list->sgList->currentIndex().row(), 0);

        // A change saved while sorted: the changed receipt is on top and selected.
        header->setSortIndicator(3, Qt::DescendingOrder);
        QCOMPARE(list->sgListModel->receiptNO(list->sgList->currentIndex().row()), saved);
        // Row 2 under total-descending order is the 20.00 receipt, price 10. Quantity 3 makes it
        // 30.00.
        selectListRow(*list, 2);
        const QString changed = list->sgListModel->receiptNO(2);
        list->mnEditReceipt->trigger();
        w->sgAdd->setCellText(0, TLineGrid::ColQuantity, QString());
        typeCell(*w, 0, TLineGrid::ColQuantity, QStringLiteral("3"));
        leaveCell(*w);
        // The sort is changed again before the change is saved; the save still restores serial
        // descending and selects the changed receipt in row 0.
        header->setSortIndicator(3, Qt::AscendingOrder);
        w->btnEdit->click();
        QCOMPARE(header->sortIndicatorSection(), 0);
        QCOMPARE(list->sgListModel->receiptNO(0), changed);
        QCOMPARE(list->sgList->currentIndex().row(), 0);

        // The deleted receipt leaves no other one picked in its place.
        list->mnDeleteReceipt->trigger();
        QVERIFY(!ReceiptStore::ReceiptNOExists(changed));
        QVERIFY(!list->sgList->currentIndex().isValid());
        list->mnDeleteReceipt->trigger();
        QCOMPARE(storedReceipts(store), 3);
        // Nor does a change of the period.
        selectListRow(*list, 0);
        list->cbListFilter->setCurrentIndex(int(ReceiptListFilter::ThisMonth));
        QCOMPARE(list->sgListModel->receiptNO(list->sgList->currentIndex().row()), saved);
    }

    // Alone, the editor announces what it stored, and the list what is to be
    // printed: neither prints nor lists for the other.
    void editorAnnouncesTheStoredReceipt()
    {
        TempStore store;
        auto w = openEditor();
        // The signal carries the stored number as its first argument. It fires once for one save.
        QSignalSpy stored(w.get(), &TReceiptEditor::receiptStored);
        const QString number = w->edtReceiptNO->text();
        typeLine(*w, 0, QStringLiteral("木耳"), QStringLiteral("1"), QStringLiteral("8"));
        w->btnAdd->click();
        QCOMPARE(storedReceipts(store), 1);
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().first().toString(), number);
    }
    void listAnnouncesWhatToPrint()
    {
        TempStore store;
        FixedNow now(Now);
        const QString number = GlobalHelper::GetNextReceiptNO();
        QCOMPARE(ReceiptStore::SaveNewReceipt(makeReceipt(number, Now, QStringLiteral("甲"), 10)).result,
                 ReceiptStore::SaveResult::Saved);
        auto w = openList();
        // Print with nothing selected emits an empty number; preview of the selected receipt emits
        // its number. The second argument is false for print and true for preview, and no dialog
        // or printer dialog is run.
        QSignalSpy print(w.get(), &TReceiptList::printRequested);
        w->mnPrintReceipt->trigger(); // nothing selected yet
        selectListRow(*w, 0);
        w->mnPreviewReceipt->trigger();
        QCOMPARE(print.size(), 2);
        QCOMPARE(print.at(0), (QVariantList{QString(), false}));
        QCOMPARE(print.at(1), (QVariantList{number, true}));
        QVERIFY(Fake().dialogsRun.isEmpty());
        QCOMPARE(Fake().printerDialogs, 0);
    }

    // The editor's header panel offers the list's pop-up menu.
    void headerPanelOffersTheListMenu()
    {
        TempStore store;
        Desk desk = openDesk();
        QVERIFY(!desk.list->pmList->isVisible());
        // The context-menu signal of the editor's top panel is emitted directly. It must pop up
        // the list's menu, which is hidden afterwards so it does not stay open.
        emit desk.editor->pnlAddTop->customContextMenuRequested(QPoint(5, 5));
        QVERIFY(desk.list->pmList->isVisible());
        desk.list->pmList->hide();
    }

    void receiptNumberWindowRefreshesTheBox()
    {
        TempStore store;
        // The editor is built directly rather than through the helper, and the number window is
        // given it as parent, so Qt's parent ownership frees the window along with the editor.
        auto w = std::make_unique<TReceiptEditor>();
        auto* numbers = new TfrmReceiptNO(w.get()); // made after the main window, as at start-up
        w->show();
        // Double-clicking the read-only number box shows the number window.
        QTest::mouseDClick(w->edtReceiptNO, Qt::LeftButton);
        QVERIFY(numbers->isVisible());
        // Saving a begin number in the window updates the editor's box to end with it, and the
        // label follows.
        numbers->edtBeginNum->setText(QStringLiteral("0000077"));
        numbers->btnSaveClick();
        QVERIFY(w->edtReceiptNO->text().endsWith(QStringLiteral("0000077")));
        QCOMPARE(w->lblReceiptNO->text(), w->edtReceiptNO->text());
    }

    void receiptNumberWindowMadeWhenMissing()
    {
        TempStore store;
        auto w = openEditor();
        // The registry was cleared in init, so the double-click has to create the window and
        // register it under its title before showing it.
        QVERIFY(!WindowRegistry::Find(QStringLiteral("收据单号")));
        QTest::mouseDClick(w->edtReceiptNO, Qt::LeftButton);
        auto* numbers = qobject_cast<TfrmReceiptNO*>(WindowRegistry::Find(QStringLiteral("收据单号")));
        QVERIFY(numbers);
        QVERIFY(numbers->isVisible());
        numbers->edtBeginNum->setText(QStringLiteral("0000123"));
        numbers->btnSaveClick();
        QVERIFY(w->edtReceiptNO->text().endsWith(QStringLiteral("0000123")));
    }

    void receiptNumberBox()
    {
        TempStore store;
        FixedNow now(Now);
        // Prefix "A", no date part, and the first running number give "A0000001".
        IniHelper::Write(ConfigKeys::ReceiptNOPreCustom, QStringLiteral("A"));
        IniHelper::Write(ConfigKeys::ReceiptNOPreDate, QStringLiteral("0"));
        auto w = openEditor();
        QCOMPARE(w->edtReceiptNO->text(), QStringLiteral("A0000001"));
        QVERIFY(w->edtReceiptNO->isReadOnly());

        // A click fetches the number anew from the rule.
        IniHelper::Write(ConfigKeys::ReceiptNOBeginNum, QStringLiteral("0000042"));
        QTest::mouseClick(w->edtReceiptNO, Qt::LeftButton);
        QCOMPARE(w->edtReceiptNO->text(), QStringLiteral("A0000042"));
        QCOMPARE(w->lblReceiptNO->text(), QStringLiteral("A0000042"));
    }

    void brokenNumberRuleStoresNothing()
    {
        TempStore store;
        // A begin number with a letter breaks the rule. The save fails with the rule's own message
        // before anything is stored, and the typed line stays.
        IniHelper::Write(ConfigKeys::ReceiptNOBeginNum, QStringLiteral("12x"));
        auto w = openEditor();
        typeLine(*w, 0, QStringLiteral("木耳"), QStringLiteral("1"), QStringLiteral("8"));
        w->btnAdd->click();
        QCOMPARE(Fake().texts(Kind::Error), QStringList{TReceiptEditor::NumberRuleBrokenMessage});
        QCOMPARE(storedReceipts(store), 0);
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColName), QStringLiteral("木耳"));
    }

    void unknownPayingPartyHasNoPhoneOrAddress()
    {
        TempStore store;
        QVERIFY(store.exec(
            QStringLiteral("insert into tb_PayUnit (Name, Phone, Address) values ('甲方', '111', '东街')")));
        auto w = openEditor();
        // The party shown at start brings its own phone and address.
        QCOMPARE(w->edtPayUnitPhone->text(), QStringLiteral("111"));
        // A typed name that is not a known party clears the phone and address.
        w->cbPayUnit->setEditText(QStringLiteral("乙方"));
        QCOMPARE(w->edtPayUnitPhone->text(), QString());
        QCOMPARE(w->edtPayUnitAddress->text(), QString());
        // The refresh reloads the parties, and the first party's phone and address come back.
        w->imgRefreshPayUnit->click();
        QCOMPARE(w->edtPayUnitPhone->text(), QStringLiteral("111"));
        QCOMPARE(w->edtPayUnitAddress->text(), QStringLiteral("东街"));
    }

    // The shop's server goes away while a receipt is being typed: the store
    // is refused with a message, nothing of the receipt is half-stored, the
    // editor keeps all of it, and once the server is back the next press
    // stores it without restarting the program.

    void serverGoneAwayKeepsTheReceiptAndComesBack_data()
    {
        // "refused" is true for the two cases where the press happens while the server is gone. A
        // server that is already back by the time of the press must store on the first press.
        QTest::addColumn<Away>("away");
        QTest::addColumn<bool>("refused");
        QTest::newRow("stopped before the press") << Away::StoppedBeforeThePress << true;
        QTest::newRow("session ended in the middle of the store") << Away::EndedInTheMiddle << true;
        QTest::newRow("restarted while the desk was idle") << Away::RestartedWhileIdle << false;
    }

    void serverGoneAwayKeepsTheReceiptAndComesBack()
    {
        if (!TestSupport::OnServer())
            QSKIP("only a server store can go away while the program runs; the file store is always there");
        KPB_SKIP_WITHOUT_SERVER();
        QFETCH(Away, away);
        QFETCH(bool, refused);
        TempStore store;
        // If the store cannot be opened, the store's problem text is shown with the failure.
        QVERIFY2(store.isValid(), qPrintable(store.problem()));
        FixedNow now(Now);
        loginAs(GlobalHelper::PowerAdmin);
        QVERIFY(store.exec(QStringLiteral("insert into tb_PayUnit (Name, Phone, Address) values (?, ?, ?)"),
                           {QStringLiteral("广元商行"), QStringLiteral("0839-000"), QStringLiteral("利州区")}));
        if (away == Away::EndedInTheMiddle) {
            // A sequence counts outside units: only the first line's insert ends the session.
            QVERIFY(store.exec(QStringLiteral("create sequence kpb_once")));
            // The statement run before a detail insert terminates the very session doing the
            // insert. The header row already written in that session must therefore be undone for
            // the zero counts below to hold, and the retry is not ended because the sequence has
            // moved past 1.
            QVERIFY(store.runBeforeInsert(QStringLiteral("end_session"), QStringLiteral("tb_ReceiptDetail"),
                                          QStringLiteral("nextval('kpb_once') = 1"),
                                          QStringLiteral("perform pg_terminate_backend(pg_backend_pid())")));
        }
        Desk desk = openDesk();
        TReceiptEditor* w = desk.editor;
        QCOMPARE(desk.list->sgListModel->rowCount(), 0);
        const QString number = w->edtReceiptNO->text();
        // The party, phone and address are typed by hand, not taken from the party table, so
        // keeping them proves the editor keeps typed input.
        w->cbPayUnit->setEditText(QStringLiteral("青川木业"));
        w->edtPayUnitPhone->setText(QStringLiteral("13800000000"));
        w->edtPayUnitAddress->setText(QStringLiteral("乔庄镇"));
        typeLine(*w, 0, QStringLiteral("木耳"), QStringLiteral("2"), QStringLiteral("3.5"));
        typeLine(*w, 1, QStringLiteral("香菇"), QStringLiteral("1"), QStringLiteral("10"));
        // 2 × 3.5 + 1 × 10 = 17.00.
        QCOMPARE(w->edtTotalMoney->text(), QStringLiteral("17.00"));
        // From here only the boxes raised by the press itself are recorded.
        Fake().reset();

        TestSupport::TestServer& server = TestSupport::TestServer::Get();
        QString why;
        // The stopped cases take the server away before the press. The restarted case also brings
        // it back before the press, so the desk must reach it again without a message.
        if (away != Away::EndedInTheMiddle)
            QVERIFY(server.goAway());
        if (away == Away::RestartedWhileIdle)
            QVERIFY2(server.comeBack(&why), qPrintable(why));
        if (refused) {
            w->btnAdd->click();
            // The server is brought back right after the refused press, so the store queries that
            // follow can run.
            const bool backAgain = server.comeBack(&why);
            QVERIFY2(backAgain, qPrintable(why));
            // The refusal may come as an error report or as an error box; exactly one across both
            // is expected, and it must carry the can't-reach-server text.
            const QStringList shown = Fake().errorReports() + Fake().texts(Kind::Error);
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown.first().contains(QStringLiteral("无法连接数据库服务器")), qPrintable(shown.first()));
            QCOMPARE(storedReceipts(store), 0);
            QCOMPARE(storedLines(store), 0);
            // Every part of the typed receipt is kept, down to the unformatted price "10", and the
            // number is not used up.
            QCOMPARE(w->edtReceiptNO->text(), number);
            QCOMPARE(w->cbPayUnit->currentText(), QStringLiteral("青川木业"));
            QCOMPARE(w->edtPayUnitPhone->text(), QStringLiteral("13800000000"));
            QCOMPARE(w->edtPayUnitAddress->text(), QStringLiteral("乔庄镇"));
            QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColName), QStringLiteral("木耳"));
            QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColQuantity), QStringLiteral("2"));
            QCOMPARE(w->sgAdd->cellText(1, TLineGrid::ColName), QStringLiteral("香菇"));
            QCOMPARE(w->sgAdd->cellText(1, TLineGrid::ColPrice), QStringLiteral("10"));
            QCOMPARE(w->edtTotalMoney->text(), QStringLiteral("17.00"));
            Fake().reset();
        }

        // The next press reaches the server again and stores the receipt once.
        w->btnAdd->click();
        QVERIFY2(Fake().messages.isEmpty(), qPrintable(Fake().messages.value(0).text));
        QCOMPARE(storedReceipts(store), 1);
        QCOMPARE(storedLines(store), 2);
        QCOMPARE(store.scalar(QStringLiteral("select ReceiptNO from tb_ReceiptMain")).toString(), number);
        QCOMPARE(store.scalar(QStringLiteral("select TotalMoney from tb_ReceiptMain")).toDouble(), 17.0);
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColName), QString());
        QCOMPARE(desk.list->sgListModel->rowCount(), 1);

        // The lists come back from the server too: the period box reloads the
        // receipt list, the refresh buttons the names.
        desk.list->cbListFilter->setCurrentIndex(1);
        desk.list->cbListFilter->setCurrentIndex(0);
        QCOMPARE(desk.list->sgListModel->rowCount(), 1);
        // The refresh button reloads the parties from the server, where the party inserted at the
        // start is found. No box appears throughout.
        w->imgRefreshPayUnit->click();
        QVERIFY(w->cbPayUnit->findText(QStringLiteral("广元商行")) >= 0);
        QCOMPARE(Fake().messages.size(), 0);
    }
};

// The Q_OBJECT class is declared in this .cpp, so the moc output has to be included after it, as
// the next line does.
KPB_REGISTER_STORE_TEST(TestReceiptDesk);
#include "tst_receiptdesk.moc"
