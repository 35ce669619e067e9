#include "DeskTestUtil.h"
#include "TestRegistry.h"
#include "TestSupport.h"

#include "core/GlobalHelper.h"
#include "core/Money.h"
#include "desk/LineEntry.h"
#include "desk/LineGrid.h"
#include "desk/ProductSearchModel.h"
#include "desk/ReceiptEditor.h"
#include "desk/ReceiptList.h"
#include "desk/ReceiptListModel.h"
#include "desk/ReceiptStore.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>

using TestSupport::Fake;
using TestSupport::FixedNow;
using TestSupport::TempStore;
using namespace DeskTest;

Q_DECLARE_METATYPE(LineEntry::NameEnter)

namespace {

const QDateTime Now(QDate(2026, 3, 15), QTime(10, 20, 30));

// 木耳 first, then 绿茶: the newer product is listed first by an empty search.
bool addProducts(TempStore& store)
{
    const QString insert =
        QStringLiteral("insert into tb_Product (Code, Name, Unit, Price, Remark) values (?, ?, ?, ?, ?)");
    return store.exec(insert, {QStringLiteral("ME"), QStringLiteral("木耳"), QStringLiteral("斤"), 12,
                               QStringLiteral("干货")}) &&
           store.exec(insert, {QStringLiteral("LC"), QStringLiteral("绿茶"), QStringLiteral("盒"), 68,
                               QStringLiteral("上门")});
}

bool addPayUnit(TempStore& store, const QString& name, const QString& phone, const QString& address)
{
    return store.exec(QStringLiteral("insert into tb_PayUnit (Name, Phone, Address) values (?, ?, ?)"),
                      {name, phone, address});
}

// The editor as the window the cashier works in: focus and shortcuts act as at the desk.
std::unique_ptr<TReceiptEditor> openActiveEditor()
{
    auto w = openEditor();
    QApplication::setActiveWindow(w.get());
    return w;
}

Desk openActiveDesk()
{
    Desk desk = openDesk();
    QApplication::setActiveWindow(desk.window.get());
    return desk;
}

QWidget* focused()
{
    return QApplication::focusWidget();
}

// One key to whatever has the focus, as the keyboard delivers it.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = focused();
    QVERIFY2(target, "nothing has the focus");
    QTest::keyClick(target, key, modifiers);
}

// Text typed key by key at the focus; the first key on a grid cell opens its
// editor, which takes the rest.
void typeAtFocus(const QString& text)
{
    for (const QChar c : text) {
        QWidget* target = focused();
        QVERIFY2(target, "nothing has the focus");
        TestSupport::TypeKeys(target, QString(c));
    }
}

// Text an input method commits at once, with no key of its own.
void commitText(QWidget* target, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(target, &event);
}

void dropText(QLineEdit* target, const QString& text)
{
    QMimeData data;
    data.setText(text);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

void clickCell(TReceiptEditor& w, int row, int column)
{
    const QRect cell = w.sgAdd->visualRect(w.sgAdd->model()->index(row, column));
    QTest::mouseClick(w.sgAdd->viewport(), Qt::LeftButton, {}, cell.center());
}

bool isCell(const TReceiptEditor& w, int row, int column)
{
    return w.sgAdd->currentRow() == row && w.sgAdd->currentColumn() == column;
}

} // namespace

// The receipt editor as a cashier uses it all day: names typed in any way
// pick the product they name, prices in cents, the paying party's own
// contact, and a whole receipt typed and stored without the mouse.
class TestDeskEntry : public QObject
{
    Q_OBJECT

private slots:
    void init() { Fake().reset(); }
    void cleanup() { GlobalHelper::ClearSession(); }

    // However the text arrives in the name cell, the picker lists the
    // products of that text, and Enter takes one of them or none.
    void pickerFollowsTheCellsText_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("price");
        QTest::newRow("keys, a product")
            << "keys" << QStringLiteral("木耳") << QStringLiteral("木耳") << QStringLiteral("斤") << "12.00";
        QTest::newRow("keys, by its code")
            << "keys"
            << "me" << QStringLiteral("木耳") << QStringLiteral("斤") << "12.00";
        QTest::newRow("input method, a product") << "input method" << QStringLiteral("木耳")
                                                 << QStringLiteral("木耳") << QStringLiteral("斤") << "12.00";
        QTest::newRow("input method on the grid")
            << "input method on the grid" << QStringLiteral("木耳") << QStringLiteral("木耳")
            << QStringLiteral("斤") << "12.00";
        QTest::newRow("input method, no product")
            << "input method" << QStringLiteral("红枣") << QStringLiteral("红枣") << QString() << QString();
        QTest::newRow("paste, a product")
            << "paste" << QStringLiteral("木耳") << QStringLiteral("木耳") << QStringLiteral("斤") << "12.00";
        QTest::newRow("paste, no product")
            << "paste" << QStringLiteral("红枣") << QStringLiteral("红枣") << QString() << QString();
        QTest::newRow("drop, a product")
            << "drop" << QStringLiteral("木耳") << QStringLiteral("木耳") << QStringLiteral("斤") << "12.00";
    }
    void pickerFollowsTheCellsText()
    {
        QFETCH(QString, how);
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(QString, price);
        TempStore store;
        QVERIFY(addProducts(store));
        auto w = openEditor();

        // A click on the name cell lists every product, the newest first.
        w->sgAdd->setCurrentCell(1, TLineGrid::ColName);
        clickCell(*w, 0, TLineGrid::ColName);
        QVERIFY(w->sgSelectProduct->isVisible());
        QCOMPARE(w->sgSelectProductModel->product(0).name, QStringLiteral("绿茶"));

        // The first text may reach the grid itself, before any editor is open.
        if (how == QLatin1String("input method on the grid")) {
            QVERIFY(!w->sgAdd->openEditor());
            commitText(w->sgAdd, typed);
        } else {
            w->sgAdd->editItem(w->sgAdd->item(0, TLineGrid::ColName));
        }
        auto* editor = qobject_cast<QLineEdit*>(w->sgAdd->openEditor());
        QVERIFY(editor);
        if (how == QLatin1String("input method on the grid")) {
        } else if (how == QLatin1String("keys")) {
            TestSupport::TypeKeys(editor, typed);
        } else if (how == QLatin1String("input method")) {
            commitText(editor, typed);
        } else if (how == QLatin1String("paste")) {
            QGuiApplication::clipboard()->setText(typed);
            editor->paste();
        } else {
            dropText(editor, typed);
        }
        QCOMPARE(editor->text(), typed);
        QCOMPARE(w->sgSelectProductModel->productCount(), name == typed && unit.isEmpty() ? 0 : 1);

        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColName), name);
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColUnit), unit);
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColPrice), price);
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColAmount), price);
        QCOMPARE(w->edtTotalMoney->text(), price.isEmpty() ? QStringLiteral("0.00") : price);
        QVERIFY(!w->sgSelectProduct->isVisible());
        // Either way the line goes on with its quantity.
        QVERIFY(isCell(*w, 0, TLineGrid::ColQuantity));
        QVERIFY(Fake().messages.isEmpty());
    }

    // Enter on the name cell: an empty name leaves the grid, a product on
    // offer is taken, any other text stays the line's name.
    void enterOnTheName_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<LineEntry::NameEnter>("result");
        QTest::newRow("empty") << QString() << true << LineEntry::NameEnter::LeaveGrid;
        QTest::newRow("blanks") << "  " << false << LineEntry::NameEnter::LeaveGrid;
        QTest::newRow("a product on offer")
            << QStringLiteral("木") << true << LineEntry::NameEnter::TakeProduct;
        QTest::newRow("nothing on offer") << QStringLiteral("木") << false << LineEntry::NameEnter::KeepTyped;
    }
    void enterOnTheName()
    {
        QFETCH(QString, shown);
        QFETCH(bool, offered);
        QFETCH(LineEntry::NameEnter, result);
        QCOMPARE(LineEntry::OnNameEnter(shown, offered), result);
    }

    // Enter walks 名称及规格 → 数量 → 单价 → the next line's 名称及规格.
    void enterWalksTheLine_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("nextRow"); // -1: out of the grid
        QTest::addColumn<int>("nextColumn");
        QTest::newRow("name") << 0 << int(TLineGrid::ColName) << 0 << int(TLineGrid::ColQuantity);
        QTest::newRow("unit") << 3 << int(TLineGrid::ColUnit) << 3 << int(TLineGrid::ColQuantity);
        QTest::newRow("quantity") << 0 << int(TLineGrid::ColQuantity) << 0 << int(TLineGrid::ColPrice);
        QTest::newRow("price") << 0 << int(TLineGrid::ColPrice) << 1 << int(TLineGrid::ColName);
        QTest::newRow("amount") << 7 << int(TLineGrid::ColAmount) << 8 << int(TLineGrid::ColName);
        QTest::newRow("remark") << 7 << int(TLineGrid::ColRemark) << 8 << int(TLineGrid::ColName);
        QTest::newRow("line number") << 5 << int(TLineGrid::ColNo) << 5 << int(TLineGrid::ColName);
        QTest::newRow("price of the last line") << 49 << int(TLineGrid::ColPrice) << -1 << -1;
        QTest::newRow("quantity of the last line")
            << 49 << int(TLineGrid::ColQuantity) << 49 << int(TLineGrid::ColPrice);
    }
    void enterWalksTheLine()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, nextRow);
        QFETCH(int, nextColumn);
        const std::optional<LineEntry::Cell> next = LineEntry::NextOnEnter(row, column);
        QCOMPARE(next.has_value(), nextRow >= 0);
        if (next) {
            QCOMPARE(next->row, nextRow);
            QCOMPARE(next->column, nextColumn);
        }
    }

    // A price has cents: more decimals are rounded when the cell is left, and
    // the amount is the quantity times the price as shown and stored.
    void priceRoundedToCents_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("shownPrice");
        QTest::addColumn<QString>("amount");
        QTest::newRow("3 x 0.125") << "3"
                                   << "0.125"
                                   << "0.13"
                                   << "0.39";
        QTest::newRow("7 x 0.145") << "7"
                                   << "0.145"
                                   << "0.15"
                                   << "1.05";
        QTest::newRow("negative") << "1"
                                  << "-0.125"
                                  << "-0.13"
                                  << "-0.13";
        QTest::newRow("four decimals") << "10"
                                       << "2.0049"
                                       << "2.00"
                                       << "20.00";
        QTest::newRow("two decimals stay as typed") << "2"
                                                    << "12.5"
                                                    << "12.5"
                                                    << "25.00";
    }
    void priceRoundedToCents()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, shownPrice);
        QFETCH(QString, amount);
        TempStore store;
        auto w = openEditor();
        typeLine(*w, 0, QStringLiteral("零件"), quantity, price);
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColPrice), shownPrice);
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColAmount), amount);
        QCOMPARE(w->edtTotalMoney->text(), amount);

        w->btnAdd->click();
        QVERIFY2(Fake().messages.isEmpty(), qPrintable(Fake().texts(UiSeam::BoxKind::Error).join('|')));
        QCOMPARE(GlobalHelper::FormatMoney(
                     store.scalar(QStringLiteral("select Price from tb_ReceiptDetail")).toDouble()),
                 GlobalHelper::FormatMoney(shownPrice.toDouble()));
        QCOMPARE(GlobalHelper::FormatMoney(
                     store.scalar(QStringLiteral("select SubTotal from tb_ReceiptDetail")).toDouble()),
                 amount);
        QCOMPARE(GlobalHelper::FormatMoney(
                     store.scalar(QStringLiteral("select TotalMoney from tb_ReceiptMain")).toDouble()),
                 amount);
    }

    // Phone and address belong to the paying party they came with.
    void payingPartyBringsItsOwnContact()
    {
        TempStore store;
        QVERIFY(addPayUnit(store, QStringLiteral("甲方"), QStringLiteral("111"), QStringLiteral("东街")));
        QVERIFY(addPayUnit(store, QStringLiteral("乙方"), QStringLiteral("222"), QStringLiteral("西街")));
        auto w = openEditor();
        const auto contact = [&w] {
            return QStringList{w->edtPayUnitPhone->text(), w->edtPayUnitAddress->text()};
        };
        // The party shown at start brings its own.
        QCOMPARE(w->cbPayUnit->currentText(), QStringLiteral("甲方"));
        QCOMPARE(contact(), (QStringList{"111", QStringLiteral("东街")}));

        // A new customer typed in does not keep another's.
        w->cbPayUnit->setEditText(QStringLiteral("丙方"));
        QCOMPARE(contact(), (QStringList{QString(), QString()}));

        // What is typed for the new customer stays while its name is finished.
        w->edtPayUnitPhone->setText(QStringLiteral("333"));
        w->cbPayUnit->setEditText(QStringLiteral("丙方商行"));
        QCOMPARE(contact(), (QStringList{"333", QString()}));

        w->cbPayUnit->setCurrentIndex(1);
        QCOMPARE(contact(), (QStringList{"222", QStringLiteral("西街")}));
        w->cbPayUnit->setEditText(QStringLiteral("乙"));
        QCOMPARE(contact(), (QStringList{QString(), QString()}));

        // Stored as typed: the new customer with its own phone only.
        w->cbPayUnit->setEditText(QStringLiteral("丁方"));
        w->edtPayUnitPhone->setText(QStringLiteral("444"));
        typeLine(*w, 0, QStringLiteral("木耳"), QStringLiteral("1"), QStringLiteral("8"));
        w->btnAdd->click();
        QCOMPARE(store
                     .scalar(QStringLiteral("select PayUnitPhone from tb_ReceiptMain where PayUnit = ?"),
                             {QStringLiteral("丁方")})
                     .toString(),
                 QStringLiteral("444"));
        QCOMPARE(store.scalar(QStringLiteral("select PayUnitAddress from tb_ReceiptMain")).toString(),
                 QString());
    }

    // Typing over the unit or remark a product brought replaces it, as in the
    // quantity and price cells.
    void typingReplacesTheCell_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("inputMethod");
        QTest::newRow("明细备注, the same text")
            << int(TLineGrid::ColRemark) << QStringLiteral("上门") << false;
        QTest::newRow("明细备注, another text")
            << int(TLineGrid::ColRemark) << QStringLiteral("自提") << false;
        QTest::newRow("明细备注, by an input method")
            << int(TLineGrid::ColRemark) << QStringLiteral("上门") << true;
        QTest::newRow("单位") << int(TLineGrid::ColUnit) << QStringLiteral("箱") << false;
        QTest::newRow("单位, by an input method") << int(TLineGrid::ColUnit) << QStringLiteral("箱") << true;
        QTest::newRow("数量") << int(TLineGrid::ColQuantity) << QStringLiteral("3") << false;
        QTest::newRow("单价") << int(TLineGrid::ColPrice) << QStringLiteral("70") << false;
    }
    void typingReplacesTheCell()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(bool, inputMethod);
        TempStore store;
        QVERIFY(addProducts(store));
        auto w = openActiveEditor();
        w->sgAdd->setCurrentCell(0, TLineGrid::ColName);
        w->sgAdd->setFocus();
        typeAtFocus(QStringLiteral("lc"));
        press(Qt::Key_Return);
        QCOMPARE(w->sgAdd->cellText(0, TLineGrid::ColRemark), QStringLiteral("上门"));
        w->sgAdd->discardOpenEditor();

        w->sgAdd->setCurrentCell(0, column);
        w->sgAdd->setFocus();
        if (inputMethod)
            commitText(w->sgAdd, typed);
        else
            typeAtFocus(typed);
        leaveCell(*w);
        QCOMPARE(w->sgAdd->cellText(0, column), typed);
    }

    // After login, after a save and after clearing, the cursor waits in 交款单位.
    void focusStartsInThePayingParty()
    {
        TempStore store;
        loginAs(GlobalHelper::PowerAdmin);
        Desk desk = openActiveDesk();
        TReceiptEditor* w = desk.editor;
        TReceiptList* list = desk.list;
        QCOMPARE(focused(), w->cbPayUnit);
        typeLine(*w, 0, QStringLiteral("木耳"), QStringLiteral("1"), QStringLiteral("8"));
        w->sgAdd->setFocus();
        w->btnAdd->click();
        QCOMPARE(storedReceiptsIn(store), 1);
        QCOMPARE(focused(), w->cbPayUnit);

        w->sgAdd->setFocus();
        w->ClearReceiptInput();
        QCOMPARE(focused(), w->cbPayUnit);

        // Opening a receipt for change and storing it.
        list->sgList->setCurrentIndex(list->sgListModel->index(0, 1));
        list->mnEditReceipt->trigger();
        QCOMPARE(focused(), w->cbPayUnit);
        w->sgAdd->setFocus();
        w->btnEdit->click();
        QCOMPARE(focused(), w->cbPayUnit);
    }

    // Tab leaves the date box and the time box at once rather than walking
    // through their sections.
    void dateAndTimeTakeOneTabStopEach()
    {
        TempStore store;
        auto w = openActiveEditor();
        w->deReceiptDate->setFocus();
        press(Qt::Key_Tab);
        QCOMPARE(focused(), w->tpReceiptTime);
        press(Qt::Key_Tab);
        QCOMPARE(focused(), w->sgAdd);
        press(Qt::Key_Backtab);
        QCOMPARE(focused(), w->tpReceiptTime);
        press(Qt::Key_Backtab);
        QCOMPARE(focused(), w->deReceiptDate);
        // From the paying party to the grid: phone, address, date, time.
        w->cbPayUnit->setFocus();
        for (int i = 0; i < 5; ++i)
            press(Qt::Key_Tab);
        QCOMPARE(focused(), w->sgAdd);
    }

    // Tab walks the grid's cells but does not keep the cursor in it.
    void tabLeavesTheGridAtItsEnds()
    {
        TempStore store;
        auto w = openActiveEditor();
        w->sgAdd->setFocus();
        w->sgAdd->setCurrentCell(TLineGrid::LineCount - 1, TLineGrid::ColRemark);
        press(Qt::Key_Tab);
        QCOMPARE(focused(), w->cbRemarkMain);

        w->sgAdd->setFocus();
        w->sgAdd->setCurrentCell(0, TLineGrid::ColName);
        w->sgAdd->editItem(w->sgAdd->item(0, TLineGrid::ColName));
        QVERIFY(w->sgAdd->openEditor());
        press(Qt::Key_Backtab);
        QCOMPARE(focused(), w->tpReceiptTime);
        QCOMPARE(w->sgAdd->openEditor(), nullptr);
    }

    // A whole receipt typed and stored by keyboard alone.
    void wholeReceiptByKeyboard()
    {
        TempStore store;
        FixedNow now(Now);
        QVERIFY(addProducts(store));
        QVERIFY(addPayUnit(store, QStringLiteral("甲方"), QStringLiteral("111"), QStringLiteral("东街")));
        auto w = openActiveEditor();
        const QString number = w->edtReceiptNO->text();

        // Header: a new customer, its phone and address; date and time as they are.
        QCOMPARE(focused(), w->cbPayUnit);
        typeAtFocus(QStringLiteral("乙方商行"));
        press(Qt::Key_Return);
        QCOMPARE(focused(), w->edtPayUnitPhone);
        QCOMPARE(w->edtPayUnitPhone->text(), QString());
        typeAtFocus(QStringLiteral("13900000000"));
        press(Qt::Key_Return);
        QCOMPARE(focused(), w->edtPayUnitAddress);
        typeAtFocus(QStringLiteral("南街1号"));
        press(Qt::Key_Return);
        QCOMPARE(focused(), w->deReceiptDate);
        press(Qt::Key_Return);
        QCOMPARE(focused(), w->tpReceiptTime);
        press(Qt::Key_Return);
        QVERIFY(isCell(*w, 0, TLineGrid::ColName));
        QVERIFY(w->sgAdd->openEditor());

        // Line 1 by the product's code; its quantity replaces the 1 it brought.
        typeAtFocus(QStringLiteral("me"));
        press(Qt::Key_Return);
        QVERIFY(isCell(*w, 0, TLineGrid::ColQuantity));
        typeAtFocus(QStringLiteral("3"));
        press(Qt::Key_Return);
        QVERIFY(isCell(*w, 0, TLineGrid::ColPrice));
        press(Qt::Key_Return);
        QVERIFY(isCell(*w, 1, TLineGrid::ColName));

        // Line 2 through an input method, at another price.
        QVERIFY(w->sgAdd->openEditor());
        commitText(focused(), QStringLiteral("绿茶"));
        press(Qt::Key_Return);
        typeAtFocus(QStringLiteral("2"));
        press(Qt::Key_Return);
        typeAtFocus(QStringLiteral("66.5"));
        press(Qt::Key_Return);

        // Line 3: no such product, so the typed name stays.
        QVERIFY(isCell(*w, 2, TLineGrid::ColName));
        typeAtFocus(QStringLiteral("手工费"));
        press(Qt::Key_Return);
        QVERIFY(isCell(*w, 2, TLineGrid::ColQuantity));
        typeAtFocus(QStringLiteral("1"));
        press(Qt::Key_Return);
        typeAtFocus(QStringLiteral("20"));
        press(Qt::Key_Return);
        QCOMPARE(w->edtTotalMoney->text(), QStringLiteral("189.00"));

        // Enter on the empty name of line 4 leaves the grid to the box under it.
        QVERIFY(isCell(*w, 3, TLineGrid::ColName));
        press(Qt::Key_Return);
        QCOMPARE(focused(), w->cbRemarkMain);
        typeAtFocus(QStringLiteral("月结"));
        press(Qt::Key_Return, Qt::ControlModifier);

        QVERIFY2(Fake().messages.isEmpty(), qPrintable(Fake().texts(UiSeam::BoxKind::Error).join('|')));
        const std::optional<Receipt> stored = ReceiptStore::LoadReceipt(number);
        QVERIFY(stored);
        QCOMPARE(stored->header.payUnit, QStringLiteral("乙方商行"));
        QCOMPARE(stored->header.payUnitPhone, QStringLiteral("13900000000"));
        QCOMPARE(stored->header.payUnitAddress, QStringLiteral("南街1号"));
        QCOMPARE(stored->header.date, Now);
        QCOMPARE(stored->header.totalMoney, QStringLiteral("189.00"));
        QCOMPARE(stored->header.remark, QStringLiteral("月结"));
        QCOMPARE(stored->lines.size(), 3);
        const QList<QStringList> lines = {
            {QStringLiteral("木耳"), QStringLiteral("斤"), "3", "12.00", "36.00", QStringLiteral("干货")},
            {QStringLiteral("绿茶"), QStringLiteral("盒"), "2", "66.50", "133.00", QStringLiteral("上门")},
            {QStringLiteral("手工费"), QString(), "1", "20.00", "20.00", QString()},
        };
        for (int i = 0; i < 3; ++i) {
            const ReceiptLine& l = stored->lines.at(i);
            QCOMPARE((QStringList{l.product, l.unit, l.quantity, l.price, l.subTotal, l.remark}),
                     lines.at(i));
        }

        // Ready for the next one, with the cursor in 交款单位.
        QCOMPARE(focused(), w->cbPayUnit);
        QCOMPARE(w->edtTotalMoney->text(), QStringLiteral("0.00"));
        QVERIFY(w->edtReceiptNO->text() != number);
        // The buttons say which key stores.
        QVERIFY(w->btnAdd->toolTip().contains(QStringLiteral("Ctrl+Enter")));
        QVERIFY(w->btnEdit->toolTip().contains(QStringLiteral("Ctrl+Enter")));
    }

    // Ctrl+Enter stores a change when a stored receipt is open, and is the
    // same key on the keypad.
    void ctrlEnterStoresTheOpenReceipt()
    {
        TempStore store;
        FixedNow now(Now);
        loginAs(GlobalHelper::PowerAdmin);
        Desk desk = openActiveDesk();
        TReceiptEditor* w = desk.editor;
        TReceiptList* list = desk.list;
        typeLine(*w, 0, QStringLiteral("木耳"), QStringLiteral("1"), QStringLiteral("8"));
        w->sgAdd->setFocus();
        press(Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
        QCOMPARE(storedReceiptsIn(store), 1);
        const QString number = list->sgListModel->receiptNO(0);

        list->sgList->setCurrentIndex(list->sgListModel->index(0, 1));
        list->mnEditReceipt->trigger();
        QVERIFY(w->btnEdit->isEnabled());
        w->sgAdd->setCurrentCell(0, TLineGrid::ColQuantity);
        w->sgAdd->setFocus();
        typeAtFocus(QStringLiteral("5"));
        QVERIFY(w->sgAdd->openEditor());
        press(Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(storedReceiptsIn(store), 1);
        QCOMPARE(
            store.scalar(QStringLiteral("select Num from tb_ReceiptDetail where ReceiptNO = ?"), {number})
                .toDouble(),
            5.0);
        QVERIFY(!w->btnEdit->isEnabled());
    }
private:
    static int storedReceiptsIn(TempStore& store)
    {
        return store.scalar(QStringLiteral("select count(*) from tb_ReceiptMain")).toInt();
    }
};

KPB_REGISTER_TEST(TestDeskEntry);
#include "tst_deskentry.moc"
