/*
 * Checks that text coming from the store, the settings, the file system or typing is shown
 * literally, not rendered as rich text, in labels, grid cells, tool tips, combo boxes and message
 * boxes. Each test slot reads a text from a data table, either the shared rows of texts_data or
 * the rows of fileNames_data. It puts that text into a TempStore, GlobalHelper globals or files,
 * then builds the real windows. It checks them with shownLiterally, keepsItsWidth and
 * TestSupport's toolTipShown. Before each slot, init resets the fake UI and clears WindowRegistry;
 * slots that set session or folder globals reset them at their end.
 */
#include "TestRegistry.h"
#include "TestSupport.h"

#include "app/ufrmMain.h"
#include "core/ADOHelper.h"
#include "core/ConfigKeys.h"
#include "core/DataLocation.h"
#include "core/GlobalHelper.h"
#include "core/IniHelper.h"
#include "core/PasswordHash.h"
#include "core/WindowRegistry.h"
#include "core/ufrmLogin.h"
#include "desk/ReceiptEditor.h"
#include "desk/ReceiptList.h"
#include "desk/ReceiptListModel.h"
#include "desk/ReceiptStore.h"
#include "desk/ufrmReceiptNO.h"
#include "maintenance/ufrmDatabaseRestore.h"
#include "printing/ufrmTemplate.h"
#include "reference/ufrmAccountant.h"
#include "reference/ufrmPayType.h"
#include "reference/ufrmPayUnit.h"
#include "reference/ufrmPayee.h"
#include "reference/ufrmProduct.h"
#include "reference/ufrmProductUnit.h"
#include "reference/ufrmRemark.h"
#include "reference/ufrmUser.h"
#include "statistics/ufrmStatReceipt.h"
#include "statistics/ufrmStatSale.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using TestSupport::Fake;
using TestSupport::TempStore;

namespace {

// A label shows its text as it stands only when it does not read it as markup.
bool shownLiterally(const QLabel* label, const QString& text)
{
    // Both checks are needed because a label left at Qt::AutoText renders any text that
    // Qt::mightBeRichText accepts as rich text. Matching text alone would therefore not prove the
    // label shows it literally.
    return label->text() == text && label->textFormat() == Qt::PlainText;
}

using TestSupport::toolTipShown;

// The window did not grow to the length of the text.
bool keepsItsWidth(QWidget* window)
{
    // Layout requests are posted, not applied at once, so they are flushed here. Without this,
    // widths read right after the text changes could still be the old ones. The 10,000-character
    // row is the one that would push past the threshold.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The minimumSizeHint check catches a layout that would force the window wider even when its
    // current width has not grown yet.
    return window->width() < 1400 && window->minimumSizeHint().width() < 1400;
}

// A name-list editor and the table behind it.
struct Editor
{
    // Table that gets the duplicate name before the editor is built.
    QString table;
    // A factory rather than a ready window, so each editor is created only after its row is in the
    // table.
    std::function<std::unique_ptr<TfrmBaseForm>()> make;
};

// The six editors share the same name field, add button and message label. TfrmProduct is tested
// on its own because its add also takes a price and its list has more text columns.
QList<Editor> editors()
{
    return {
        {QStringLiteral("tb_Remark"), [] { return std::make_unique<TfrmRemark>(); }},
        {QStringLiteral("tb_ProductUnit"), [] { return std::make_unique<TfrmProductUnit>(); }},
        {QStringLiteral("tb_PayType"), [] { return std::make_unique<TfrmPayType>(); }},
        {QStringLiteral("tb_Accountant"), [] { return std::make_unique<TfrmAccountant>(); }},
        {QStringLiteral("tb_Payee"), [] { return std::make_unique<TfrmPayee>(); }},
        {QStringLiteral("tb_PayUnit"), [] { return std::make_unique<TfrmPayUnit>(); }},
    };
}

} // namespace

// Text from the store, the settings or the keyboard is shown as it stands,
// never as markup, in every window that shows it.
class TstPlainText : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Resets the fake UI and empties the window registry, so no slot starts with state left by
        // an earlier one.
        Fake().reset();
        WindowRegistry::Clear();
    }
    void cleanup() { WindowRegistry::Clear(); }

    // Shared rows: a bold tag, an image tag with a file path as source, an HTML entity (rendered
    // as "&" if taken as rich text), a line break with an unclosed comment, and 10,000 repeated
    // characters for the width checks.
    void texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("markup") << QStringLiteral("<b>x</b>");
        QTest::newRow("image") << QStringLiteral("<img src=\"/dev/zero\">");
        QTest::newRow("entity") << QStringLiteral("&amp;");
        QTest::newRow("title markup") << QStringLiteral("张三 [ 管理员 ]<br><!--");
        QTest::newRow("10,000 characters") << QStringLiteral("王").repeated(10000);
    }

    // "名称已存在: " + the typed name, in every editor that refuses a duplicate.
    void editorMessageLines_data() { texts_data(); }
    // Each editor gets its table seeded with the name, then the same name is typed and added. The
    // refusal message must show the typed text literally, and the window must not widen. QVERIFY2
    // reports the table name so a failure points at its editor.
    void editorMessageLines()
    {
        QFETCH(QString, text);
        TempStore store;
        for (const Editor& editor : editors()) {
            // Each table receives only this one row in the fresh store, so the editor's list holds
            // it at row 0, which the cell checks below read.
            QVERIFY(store.exec(
                QStringLiteral("insert into ") + editor.table + QStringLiteral("(Name) values(?)"), {text}));
            std::unique_ptr<TfrmBaseForm> w = editor.make();
            w->show();
            w->edtName->setText(text);
            w->btnAdd->click();
            QVERIFY2(shownLiterally(w->lblMsg, QStringLiteral("提示: 名称已存在: ") + text),
                     qPrintable(editor.table));
            QVERIFY2(keepsItsWidth(w.get()), qPrintable(editor.table));
            // The list shows it too, and its tool tip as it stands.
            const QModelIndex cell = w->sgListModel->index(0, 2);
            QCOMPARE(cell.data().toString(), text);
            QCOMPARE(toolTipShown(cell.data(Qt::ToolTipRole)), text);
        }

        // The product row carries the text in Code, Name, Unit and Remark, so several list columns
        // hold it.
        QVERIFY(store.exec(QStringLiteral("insert into tb_Product(Code, Name, Unit, Price, Remark) "
                                          "values(?, ?, ?, 1, ?)"),
                           {text, text, text, text}));
        TfrmProduct product;
        product.show();
        product.edtName->setText(text);
        // A price is typed along with the duplicate name, so the add attempt reaches the
        // duplicate-name refusal checked below.
        product.edtPrice->setText(QStringLiteral("1"));
        product.btnAdd->click();
        QVERIFY(shownLiterally(product.lblMsg, QStringLiteral("提示: 名称已存在: ") + text));
        QVERIFY(keepsItsWidth(&product));
        // Only tool tips are compared here; each of these four columns must show the whole text as
        // its tip.
        for (int column : {2, 3, 4, 6})
            QCOMPARE(toolTipShown(product.sgListModel->index(0, column).data(Qt::ToolTipRole)), text);
    }

    void userList_data() { texts_data(); }
    void userList()
    {
        QFETCH(QString, text);
        TempStore store;
        // The inserted user carries the text as both UserName and RealName.
        QVERIFY(store.exec(QStringLiteral("insert into tb_User(UserName, RealName, PWD, Power, Status) "
                                          "values(?, ?, '', '普通用户', '有效')"),
                           {text, text}));
        // The session is set before TfrmUser is built, as an administrator login.
        GlobalHelper::CurrentUserName = QStringLiteral("admin");
        GlobalHelper::CurrentPower = GlobalHelper::PowerAdmin;
        TfrmUser w;
        w.show();
        // Two rows are listed for one inserted user, so the inserted user is row 1, behind a row
        // the test did not add.
        QCOMPARE(w.sgListModel->rowCount(), 2);
        for (int column : {2, 3})
            QCOMPARE(toolTipShown(w.sgListModel->index(1, column).data(Qt::ToolTipRole)), text);
        // Only the format is checked, since nothing has been written to the message label yet.
        QVERIFY(w.lblMsg->textFormat() == Qt::PlainText);
    }

    // The prefix typed into the receipt-number window, in its preview.
    void receiptNumberPreview_data() { texts_data(); }
    void receiptNumberPreview()
    {
        QFETCH(QString, text);
        TempStore store;
        TfrmReceiptNO w;
        w.show();
        // With the custom prefix on and the date prefix off, the preview is the prefix plus the
        // start number. For example, "&amp;" gives "&amp;001".
        w.chkNOPreCustom->setChecked(true);
        w.chkNOPreDate->setChecked(false);
        w.edtBeginNum->setText(QStringLiteral("001"));
        w.edtNOPreCustom->setText(text);
        QVERIFY(shownLiterally(w.lblPreview, text + QStringLiteral("001")));
        QCOMPARE(toolTipShown(w.lblPreview->toolTip()), text + QStringLiteral("001"));
        QVERIFY(w.lblMsg->textFormat() == Qt::PlainText);
        // The window size must stay at exactly 469 by 378 even for the 10,000-character prefix.
        QCOMPARE(w.size(), QSize(469, 378));
    }

    // The title item with the logged-in full name, and the receipt list.
    void mainWindow_data() { texts_data(); }
    void mainWindow()
    {
        QFETCH(QString, text);
        TempStore store;
        GlobalHelper::CurrentUserName = QStringLiteral("zhang");
        // The logged-in full name is the tested text, and it shows up in the title label.
        GlobalHelper::CurrentRealName = text;
        GlobalHelper::CurrentPower = GlobalHelper::PowerUser;
        Receipt r;
        r.header.receiptNO = QStringLiteral("T0001");
        r.header.date = QDateTime(QDate(2026, 3, 15), QTime(10, 0));
        r.header.payUnit = text;
        r.header.payUnitPhone = text;
        r.header.remark = text;
        r.header.totalMoney = QStringLiteral("5.00");
        // The receipt line carries the text in its first, second and last fields.
        r.lines << ReceiptLine{
            text, text, QStringLiteral("1"), QStringLiteral("5.00"), QStringLiteral("5.00"), text};
        // The receipt is saved before TfrmMain is built, so its list holds it as row 0.
        QCOMPARE(ReceiptStore::SaveNewReceipt(r).result, ReceiptStore::SaveResult::Saved);

        TfrmMain w;
        w.show();
        QVERIFY(shownLiterally(w.lblCurrentUser,
                               QStringLiteral("当前用户：") + text + QStringLiteral(" [ 普通用户 ]")));
        // However long the name, the title label may take at most half the window's width; the
        // full text is carried by its tool tip instead.
        QVERIFY(w.lblCurrentUser->width() <= w.width() / 2);
        QCOMPARE(toolTipShown(w.lblCurrentUser->toolTip()), w.lblCurrentUser->text());
        for (int column : {4, 5, 10}) {
            const QModelIndex cell = w.gbList->sgListModel->index(0, column);
            QCOMPARE(cell.data().toString(), text);
            QCOMPARE(toolTipShown(cell.data(Qt::ToolTipRole)), text);
        }
        // Clears the session set above, so it does not carry into later slots.
        GlobalHelper::ClearSession();
    }

    // A box that lists stored names keeps the size of its window whatever the
    // names, and shows the chosen one whole in its tool tip, as it stands.
    void nameBoxes_data() { texts_data(); }
    // The text is seeded into all six name tables and as a user, so every listed box and the login
    // user box have it as an item. Then five windows are opened together.
    void nameBoxes()
    {
        QFETCH(QString, text);
        TempStore store;
        // Each const char* literal is converted to a QString.
        for (const QString table :
             {"tb_PayUnit", "tb_PayType", "tb_Accountant", "tb_Payee", "tb_Remark", "tb_ProductUnit"})
            QVERIFY(store.exec(QStringLiteral("insert into ") + table + QStringLiteral("(Name) values(?)"),
                               {text}));
        QVERIFY(store.exec(QStringLiteral("insert into tb_User(UserName, RealName, PWD, Power, Status) "
                                          "values(?, ?, '', '普通用户', '有效')"),
                           {text, text}));
        GlobalHelper::CurrentUserName = QStringLiteral("admin");
        GlobalHelper::CurrentPower = GlobalHelper::PowerAdmin;

        TfrmMain desk;
        TfrmProduct product;
        TfrmStatReceipt receipts;
        TfrmStatSale sales;
        TfrmLogin login;
        struct Box
        {
            // Label passed to QVERIFY2, so a failure names the box.
            const char* name;
            // Window whose width is checked after the choice.
            QWidget* window;
            QComboBox* box;
        };
        const QList<Box> boxes = {
            {"交款单位", &desk, desk.gbAdd->cbPayUnit},
            {"收据备注", &desk, desk.gbAdd->cbRemarkMain},
            {"付款方式", &desk, desk.gbAdd->cbPayType},
            {"收款人", &desk, desk.gbAdd->cbPayee},
            {"会计", &desk, desk.gbAdd->cbAccountant},
            {"产品单位", &product, product.cbUnit},
            {"产品备注", &product, product.cbRemark},
            {"收据统计 交款单位", &receipts, receipts.cbPayUnit},
            {"收据统计 付款方式", &receipts, receipts.cbPayType},
            {"收据统计 会计", &receipts, receipts.cbAccountant},
            {"收据统计 收款人", &receipts, receipts.cbPayee},
            {"销量统计 交款单位", &sales, sales.cbPayUnit},
            {"销量统计 收款人", &sales, sales.cbPayee},
            {"用户名", &login, login.cbUserName},
        };
        // All windows are shown before any box is touched, so each has a laid-out size to keep.
        for (QWidget* window :
             {static_cast<QWidget*>(&desk), static_cast<QWidget*>(&product), static_cast<QWidget*>(&receipts),
              static_cast<QWidget*>(&sales), static_cast<QWidget*>(&login)})
            window->show();
        for (const Box& b : boxes) {
            // A negative index means the box did not list the stored name.
            const int index = b.box->findText(text);
            QVERIFY2(index >= 0, b.name);
            b.box->setCurrentIndex(index);
            QVERIFY2(keepsItsWidth(b.window), b.name);
            // The test uses "contains" because the tip may hold more than the chosen name; the
            // name itself must appear whole and literally.
            QVERIFY2(toolTipShown(b.box->toolTip()).contains(text), b.name);
        }
        // A typed name, too.
        desk.gbAdd->cbPayUnit->setEditText(text + QStringLiteral("新"));
        QVERIFY(toolTipShown(desk.gbAdd->cbPayUnit->toolTip()).contains(text + QStringLiteral("新")));
        GlobalHelper::ClearSession();
    }

    // Both statistics grids and the line grid, cells and tool tips.
    void statisticsGrids_data() { texts_data(); }
    void statisticsGrids()
    {
        QFETCH(QString, text);
        TempStore store;
        // The six statistics options are written as false before the windows are built. The test
        // then expects the seeded receipt back as the single result row.
        for (const ConfigKeys::BoolKey& key :
             {ConfigKeys::StatReceiptDate, ConfigKeys::StatReceiptNO, ConfigKeys::StatPayUnit,
              ConfigKeys::StatPayType, ConfigKeys::StatAccount, ConfigKeys::StatPayee})
            IniHelper::Write(key, false);
        // Seven text columns of the main row hold the text; the receipt number 'T1' ties it to the
        // detail row below.
        QVERIFY(store.exec(
            QStringLiteral("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, PayUnit, "
                           "PayUnitPhone, PayUnitAddress, PayType, Accountant, Payee, TotalMoney, "
                           "TotalMoneyBig, Remark) values ('T1', '2026-03-15 10:00:00', ?, ?, ?, ?, "
                           "?, ?, 5, '', ?)"),
            {text, text, text, text, text, text, text}));
        QVERIFY(
            store.exec(QStringLiteral("insert into tb_ReceiptDetail (\"index\", ReceiptNO, Product, ProUnit, "
                                      "Price, Num, SubTotal, Remark) values (1, 'T1', ?, ?, 5, 1, 5, ?)"),
                       {text, text, text}));

        TfrmStatReceipt receipts;
        receipts.show();
        // The grids fill only when the stat button is clicked, not when the window is shown.
        receipts.btnStat->click();
        QCOMPARE(receipts.sgMainModel->rowCount(), 1);
        for (int column : {3, 4, 5, 6, 7, 8, 10}) {
            const QModelIndex cell = receipts.sgMainModel->index(0, column);
            QCOMPARE(cell.data().toString(), text);
            QCOMPARE(toolTipShown(cell.data(Qt::ToolTipRole)), text);
        }
        // Selecting row 0 and calling sgMainClick fills the detail grid with that receipt's lines.
        receipts.sgMain->setCurrentIndex(receipts.sgMainModel->index(0, 1));
        receipts.sgMainClick();
        for (int column : {2, 3, 7}) {
            const QModelIndex cell = receipts.sgDetailModel->index(0, column);
            QCOMPARE(cell.data().toString(), text);
            QCOMPARE(toolTipShown(cell.data(Qt::ToolTipRole)), text);
        }

        TfrmStatSale sales;
        sales.show();
        // The sales grid is filled from the same seeded receipt and detail rows.
        sales.btnStat->click();
        for (int column : {1, 2}) {
            const QModelIndex cell = sales.sg1Model->index(0, column);
            QCOMPARE(cell.data().toString(), text);
            QCOMPARE(toolTipShown(cell.data(Qt::ToolTipRole)), text);
        }
    }

    // Names from the file system: a backup folder whose path holds markup,
    // in the restore list's tool tip; template files in the template list.
    void fileNames_data()
    {
        // There is no 10,000-character row here, because the text becomes part of a path and a
        // file name.
        QTest::addColumn<QString>("text");
        QTest::newRow("markup") << QStringLiteral("<b>粗体</b>");
        QTest::newRow("image") << QStringLiteral("<img src=\"/dev/zero\">");
        QTest::newRow("entity") << QStringLiteral("&amp;");
        QTest::newRow("comment") << QStringLiteral("甲<br><!--");
    }
    void fileNames()
    {
        QFETCH(QString, text);
        TempStore store;
        QTemporaryDir root;
        // A '/' in the text makes folders within folders: the path holds the text as it stands.
        const QString folder = root.path() + QLatin1Char('/') + text;
        // mkpath creates every level, so texts containing '/' still work.
        QVERIFY(QDir().mkpath(folder));
        QFile backup(folder + QStringLiteral("/Data_2026_03_07_10：00：00.bak"));
        // An empty file is enough; the restore list must show exactly one row for it.
        QVERIFY(backup.open(QIODevice::WriteOnly));
        backup.close();
        GlobalHelper::BackupFolder = folder;
        TfrmDatabaseRestore restore;
        restore.show();
        QCOMPARE(restore.sgBackups->rowCount(), 1);
        for (int column = 0; column < restore.sgBackups->columnCount(); ++column) {
            const QString tip = toolTipShown(restore.sgBackups->item(0, column)->data(Qt::ToolTipRole));
            // Any tip in the row must be either empty or the full native path, and nothing else.
            QVERIFY2(tip.isEmpty() || tip == QDir::toNativeSeparators(backup.fileName()), qPrintable(tip));
        }
        // Column 2 must carry the path as its tip.
        QCOMPARE(toolTipShown(restore.sgBackups->item(0, 2)->data(Qt::ToolTipRole)),
                 QDir::toNativeSeparators(backup.fileName()));

        // A file name cannot hold '/'.
        const QString name = QString(text).replace(QLatin1Char('/'), QLatin1Char('|'));
        // The file is created before TfrmTemplate is built, so its list includes it.
        QFile file(DataLocation::TemplateFolder() + QLatin1Char('/') + name + QStringLiteral(".fr3"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        TfrmTemplate templates;
        templates.show();
        bool listed = false;
        // Every row is scanned because the folder may hold other templates. Each column-1 tip must
        // be empty or equal to its item's own text.
        for (int row = 0; row < templates.sg->rowCount(); ++row) {
            QTableWidgetItem* item = templates.sg->item(row, 1);
            listed = listed || item->text() == name;
            const QString tip = toolTipShown(item->data(Qt::ToolTipRole));
            QVERIFY2(tip.isEmpty() || tip == item->text(), qPrintable(tip));
        }
        QVERIFY(listed);
        // Resets the global folder so later slots do not read this temporary path.
        GlobalHelper::BackupFolder.clear();
    }

    // The desktop's own message boxes show their text as it stands.
    void messageBoxes_data() { texts_data(); }
    void messageBoxes()
    {
        QFETCH(QString, text);
        TestSupport::FakeUi& fake = Fake();
        QtUiSeam desktop;
        // The real Qt UI seam replaces the fake, so the helpers below open actual modal message
        // boxes.
        SetUi(&desktop);
        QStringList seen;
        QTimer closer;
        closer.setInterval(10);
        // The modal loops keep processing timer events, so every 10 ms this closes the open box.
        // It records the title and the text, or "<rich>" when the box is not in plain-text format.
        connect(&closer, &QTimer::timeout, this, [&seen] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen << box->windowTitle() + QLatin1Char('|') +
                            (box->textFormat() == Qt::PlainText ? box->text() : QStringLiteral("<rich>"));
                // done(0) ends the box's modal loop, letting the call that opened it return.
                box->done(0);
            }
        });
        // The timer starts before the first call, since each call blocks until its box is closed.
        closer.start();
        ADOHelper::ShowHintBox(QStringLiteral("收据编号 ") + text + QStringLiteral(" 已被使用"));
        ADOHelper::ShowConfirmBox(text);
        desktop.askYesNoCancel(QStringLiteral("确认"), text);
        closer.stop();
        // The fake is put back before QCOMPARE, because a failed compare returns from the slot and
        // would otherwise leave real boxes for later slots.
        SetUi(&fake);
        QCOMPARE(seen, (QStringList{QStringLiteral("提示|收据编号 ") + text + QStringLiteral(" 已被使用"),
                                    QStringLiteral("确认|") + text, QStringLiteral("确认|") + text}));
    }
};

// The .moc include that follows is needed because this Q_OBJECT class is declared in the .cpp file
// itself.
KPB_REGISTER_TEST(TstPlainText);
#include "tst_plaintext.moc"
