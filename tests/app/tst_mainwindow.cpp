#include "TestRegistry.h"
#include "TestSupport.h"

#include "app/ufrmMain.h"
#include "core/ConfigKeys.h"
#include "core/GlobalHelper.h"
#include "core/IniHelper.h"
#include "core/WindowRegistry.h"
#include "desk/LineGrid.h"
#include "desk/ReceiptEditor.h"
#include "desk/ReceiptList.h"
#include "desk/ReceiptListModel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

using TestSupport::Fake;
using TestSupport::FixedNow;
using TestSupport::TempStore;
using Kind = UiSeam::BoxKind;

namespace {

const QDateTime Now(QDate(2026, 3, 15), QTime(10, 20, 30));

void loginAs(const QString& power)
{
    GlobalHelper::CurrentUserName = QStringLiteral("admin");
    GlobalHelper::CurrentRealName = QStringLiteral("王会计");
    GlobalHelper::CurrentPower = power;
}

std::unique_ptr<TfrmMain> openMain()
{
    auto window = std::make_unique<TfrmMain>();
    window->show();
    return window;
}

int storedReceipts(TempStore& store)
{
    return store.scalar(QStringLiteral("select count(*) from tb_ReceiptMain")).toInt();
}

} // namespace

// The window of the session around the receipt editor and list: its title
// bar, its menus, what it remembers, how it shares its height, and the keys
// it hands to the editor.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Fake().reset();
        WindowRegistry::Clear();
    }
    void cleanup()
    {
        WindowRegistry::Clear();
        GlobalHelper::ClearSession();
    }

    // The title and the title-bar item; the editor over the list in the
    // splitter, under the names they always had; the backup folder loaded.
    void newWindowStartsEmpty()
    {
        TempStore store;
        QVERIFY(store.isValid());
        FixedNow now(Now);
        loginAs(GlobalHelper::PowerAdmin);
        auto w = openMain();

        QCOMPARE(w->windowTitle(), QStringLiteral("青川开票宝"));
        QCOMPARE(w->lblCurrentUser->text(), QStringLiteral("当前用户：王会计 [ 管理员 ]"));
        QCOMPARE(w->spltr1->count(), 2);
        QCOMPARE(w->spltr1->widget(0), w->gbAdd);
        QCOMPARE(w->spltr1->widget(1), w->gbList);
        QCOMPARE(w->gbAdd->objectName(), QStringLiteral("gbAdd"));
        QCOMPARE(w->gbList->objectName(), QStringLiteral("gbList"));
        QCOMPARE(w->gbAdd->title(), QStringLiteral("收据编辑"));
        QCOMPARE(w->gbList->title(), QStringLiteral("收据总数: 0"));
        // The picker is drawn over the whole window, not cut at the editor's edge.
        QCOMPARE(w->gbAdd->sgSelectProduct->parentWidget(), w.get());
        QCOMPARE(w->findChild<QTableView*>(QStringLiteral("sgSelectProduct")), w->gbAdd->sgSelectProduct);
        // The template box and the print buttons sit in the list's bar.
        QVERIFY(w->gbList->isAncestorOf(w->cbTemplate));
        QVERIFY(w->gbList->isAncestorOf(w->btnPrintReceipt));
        QCOMPARE(GlobalHelper::BackupFolder, IniHelper::Read(ConfigKeys::DatabaseBackupPath));
    }

    // Only entries whose window exists are offered; an emptied menu disappears.
    void menusOfferOnlyExistingWindows()
    {
        TempStore store;
        loginAs(GlobalHelper::PowerAdmin);
        auto w = std::make_unique<TfrmMain>();
        QWidget product;
        WindowRegistry::Register(QStringLiteral("产品信息"), &product);
        w->show(); // windows made after the main window are found when it is shown

        auto entry = [](QMenu* menu, const QString& caption) -> QAction* {
            for (QAction* a : menu->actions())
                if (a->text() == caption)
                    return a;
            return nullptr;
        };
        QVERIFY(entry(w->mnBaseData, QStringLiteral("产品信息"))->isVisible());
        QVERIFY(!entry(w->mnBaseData, QStringLiteral("产品单位"))->isVisible());
        QVERIFY(entry(w->mnBaseData, QStringLiteral("收据单号"))->isVisible());
        QVERIFY(!w->mnSystem->menuAction()->isVisible());
        QVERIFY(!w->mnStat->menuAction()->isVisible());
        QVERIFY(!w->mniPrintSetting->isVisible());

        entry(w->mnBaseData, QStringLiteral("产品信息"))->trigger();
        QVERIFY(product.isVisible());
    }

    void windowStateAndFilterRemembered()
    {
        TempStore store;
        {
            auto w = openMain();
            QVERIFY(!(w->windowState() & Qt::WindowMaximized));
            w->gbList->cbListFilter->setCurrentIndex(int(ReceiptListFilter::ThisMonth));
            w->setWindowState(Qt::WindowMaximized);
            QCOMPARE(IniHelper::Read(ConfigKeys::WindowState), 1);
        }
        {
            auto w = std::make_unique<TfrmMain>();
            QVERIFY(w->windowState() & Qt::WindowMaximized);
            w->show();
            QCOMPARE(w->gbList->cbListFilter->currentIndex(), int(ReceiptListFilter::ThisMonth));
            QCOMPARE(w->gbList->sgListModel->filter(), ReceiptListFilter::ThisMonth);
            // Minimizing stores nothing; the normal state stores 0.
            w->setWindowState(Qt::WindowMinimized);
            QCOMPARE(IniHelper::Read(ConfigKeys::WindowState), 1);
            w->setWindowState(Qt::WindowNoState);
            QCOMPARE(IniHelper::Read(ConfigKeys::WindowState), 0);
        }
        QCOMPARE(IniHelper::Read(ConfigKeys::ReceiptListFilter), int(ReceiptListFilter::ThisMonth));
    }

    void windowStateAtStart_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("maximized");
        QTest::newRow("normal") << "0" << false;
        QTest::newRow("maximized") << "1" << true;
        QTest::newRow("any other number") << "2" << true;
    }
    void windowStateAtStart()
    {
        QFETCH(QString, stored);
        QFETCH(bool, maximized);
        TempStore store;
        QVERIFY(IniHelper::WriteIniString(ConfigKeys::SectionMain, QStringLiteral("WindowState"), stored));
        TfrmMain w;
        QCOMPARE(bool(w.windowState() & Qt::WindowMaximized), maximized);
    }

    void calculator_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("installed") << true;
        QTest::newRow("missing") << false;
    }
    void calculator()
    {
        QFETCH(bool, installed);
        TempStore store;
        auto w = openMain();
        Fake().calculatorAvailable = installed;
        w->btnCalculator->click();
        QCOMPARE(Fake().calculatorStarts, 1);
        QCOMPARE(Fake().texts(Kind::Hint),
                 installed ? QStringList() : QStringList{TfrmMain::NoCalculatorMessage});
    }

    // At the window's first size the list shows ten receipts; the line grid
    // scrolls within what is left to the editor.
    void listShowsTenRowsAtTheFirstSize()
    {
        TempStore store;
        FixedNow now(Now);
        auto w = openMain();
        QVERIFY(!(w->windowState() & Qt::WindowMaximized));
        QCOMPARE(w->size(), QSize(995, 682));
        const int rowHeight = w->gbList->sgList->verticalHeader()->defaultSectionSize();
        QVERIFY(rowHeight >= w->gbList->sgList->fontMetrics().height()); // a line of text fits
        QVERIFY2(w->gbList->sgList->viewport()->height() >= 10 * rowHeight,
                 qPrintable(QString::number(w->gbList->sgList->viewport()->height())));
        // The editor keeps its header, at least one whole line and its commands,
        // none of them cut.
        QVERIFY(w->gbAdd->sgAdd->viewport()->height() >= w->gbAdd->sgAdd->rowHeight(0));
        for (QWidget* panel : {w->gbAdd->pnlAddTop, w->gbAdd->pnlAddBotton})
            QVERIFY2(panel->minimumSizeHint().height() <= panel->height(), qPrintable(panel->objectName()));
        const QRect add = QRect(w->gbAdd->btnAdd->mapTo(w.get(), QPoint(0, 0)), w->gbAdd->btnAdd->size());
        QVERIFY(w->rect().contains(add));
    }

    // Enter that no box of the list's part takes still stores the editor's
    // receipt, as anywhere else in the window.
    void enterInTheListPartStores()
    {
        TempStore store;
        loginAs(GlobalHelper::PowerAdmin);
        auto w = openMain();
        QApplication::setActiveWindow(w.get());
        TReceiptEditor* editor = w->gbAdd;
        editor->sgAdd->setCellText(0, TLineGrid::ColName, QStringLiteral("木耳"));
        editor->sgAdd->setCellText(0, TLineGrid::ColQuantity, QStringLiteral("2"));
        editor->sgAdd->setCellText(0, TLineGrid::ColPrice, QStringLiteral("3"));
        editor->sgAdd->setCurrentCell(0, TLineGrid::ColPrice);
        editor->sgAddCellEdited(0, TLineGrid::ColPrice);
        QCOMPARE(editor->edtTotalMoney->text(), QStringLiteral("6.00"));

        w->gbList->cbListFilter->setFocus();
        QTest::keyClick(w->gbList->cbListFilter, Qt::Key_Return);
        QVERIFY2(Fake().messages.isEmpty(), qPrintable(Fake().texts(Kind::Error).join('|')));
        QCOMPARE(storedReceipts(store), 1);
        QCOMPARE(w->gbList->sgListModel->rowCount(), 1);
    }

    // Tab walks the list's bar from left to right, then into the list.
    void tabThroughTheListBar()
    {
        TempStore store;
        auto w = openMain();
        QApplication::setActiveWindow(w.get());
        w->cbTemplate->setFocus();
        const QList<QWidget*> road = {w->btnPreviewReceipt, w->btnPrintReceipt, w->gbList->cbListFilter,
                                      w->gbList->sgList};
        for (QWidget* next : road) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }
};

KPB_REGISTER_TEST(TestMainWindow);
#include "tst_mainwindow.moc"
