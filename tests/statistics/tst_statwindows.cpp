/*
 * Drives the receipt and sales statistics windows as a user would, through their buttons, check
 * boxes, combo boxes and grid clicks, against a temporary store seeded with three receipts and a
 * clock fixed at 2016-03-08 10:00. init builds the store, the clock, a reset Fake and the seed
 * before every test, and cleanup drops the clock and the store afterwards. Dialogs go through the
 * Fake seam: queued fileAnswers and yesNoAnswers answer save dialogs and questions, and the tests
 * inspect its recorded messages, questions and save proposals. Filter check boxes and the show
 * style carry over from one window to another.
 */
#include "StatTestUtil.h"
#include "TestRegistry.h"
#include "TestSupport.h"

#include "core/ConfigKeys.h"
#include "core/IniHelper.h"
#include "statistics/StatRunner.h"
#include "statistics/ufrmStatReceipt.h"
#include "statistics/ufrmStatSale.h"

#include <QAbstractSeries>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using TestSupport::Fake;
using TestSupport::FixedNow;
using TestSupport::TempStore;

namespace {

// Scrolls the cell into view first so its visualRect lies inside the viewport, then clicks its
// centre.
void clickRow(QTableView* view, int row, int column = 3)
{
    const QModelIndex index = view->model()->index(row, column);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

QList<QCheckBox*> filterBoxes(TStatFormBase* w)
{
    // The order matches the input widgets and row names used in filterBoxesAreShared.
    return {w->chkReceiptDate, w->chkReceiptNO, w->chkPayUnit, w->chkPayType, w->chkAccountant, w->chkPayee};
}

// Every filter off but the dates.
void onlyDates(TStatFormBase* w, const QDate& from, const QDate& to)
{
    // Clicks, as a user would, only the boxes not already in the wanted state: checked for the
    // date box, unchecked for every other.
    for (QCheckBox* box : filterBoxes(w)) {
        if (box->isChecked() != (box == w->chkReceiptDate))
            box->click();
    }
    w->deBegein->setDate(from);
    w->deEnd->setDate(to);
}

// The rows of a test that runs in either window, and the window of a row.
void eitherWindow()
{
    QTest::addColumn<bool>("sale");
    QTest::newRow("收据统计") << false;
    QTest::newRow("销量统计") << true;
}

// The window's result exported through 导出Html into a new file, as the file reads.
QString exportedPage(TStatFormBase* w, const QTemporaryDir& dir)
{
    // Names the file after the number of save proposals made so far, so repeated exports in one
    // test write distinct files; the queued name answers the save dialog.
    const QString file = dir.filePath(QStringLiteral("结果%1.html").arg(Fake().saveProposals.size()));
    Fake().fileAnswers.enqueue(file);
    w->btnExportHtml->click();
    QFile f(file);
    // An empty string means nothing was written.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

std::unique_ptr<TStatFormBase> newWindow(bool sale)
{
    // Both windows are handled through TStatFormBase, so one test body serves either.
    if (sale)
        return std::make_unique<TfrmStatSale>();
    return std::make_unique<TfrmStatReceipt>();
}

} // namespace

// Both windows driven as a user drives them: show, filters, run, pick a
// receipt, show styles and export.
class TestStatWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<TempStore> store;
    std::unique_ptr<FixedNow> now;

    // Seeds two names in each list table and three receipts. R-1 on 03-01 has total 13 (螺丝 3 at
    // 1.00, 水泥 1 at 10). R'2 on 03-05 is paid by 乙公司, total 3 (螺丝 2 at 1.50, note 补). R-3 on 02-20
    // has total 7 (旧货). Only R-1 and R'2 fall in the default range 03-01 to 03-08.
    void seed()
    {
        using StatTest::Line;
        // tb_PayType is emptied first, so its list holds just the two names inserted below.
        QVERIFY(store->exec(QStringLiteral("delete from tb_PayType")));
        for (const char* table : {"tb_PayUnit", "tb_PayType", "tb_Accountant", "tb_Payee"}) {
            for (const char* name : {"甲公司", "乙公司"})
                QVERIFY(store->exec(QStringLiteral("insert into %1 (Name) values (?)").arg(table),
                                    {QString::fromUtf8(name)}));
        }
        QVERIFY(StatTest::addReceipt(*store, QStringLiteral("R-1"), QStringLiteral("2016-03-01 09:00:00"),
                                     {"甲公司", "甲公司", "甲公司", "甲公司"}, 13,
                                     {{"螺丝", "个", 1.00, 3, 3.00, ""}, {"水泥", "袋", 10, 1, 10, ""}}));
        QVERIFY(StatTest::addReceipt(*store, QStringLiteral("R'2"), QStringLiteral("2016-03-05 10:00:00"),
                                     {"乙公司", "甲公司", "甲公司", "甲公司"}, 3,
                                     {{"螺丝", "个", 1.50, 2, 3.00, "补"}}));
        QVERIFY(StatTest::addReceipt(*store, QStringLiteral("R-3"), QStringLiteral("2016-02-20 10:00:00"),
                                     {"甲公司", "甲公司", "甲公司", "甲公司"}, 7,
                                     {{"旧货", "个", 7, 1, 7, ""}}));
    }

private slots:
    void init()
    {
        store = std::make_unique<TempStore>();
        QVERIFY(store->isValid());
        // The fixed clock puts the default range at 03-01 to 03-08, the current month up to today.
        now = std::make_unique<FixedNow>(QDateTime(QDate(2016, 3, 8), QTime(10, 0)));
        Fake().reset();
        seed();
    }
    void cleanup()
    {
        // The clock goes before the store, the reverse of their creation.
        now.reset();
        store.reset();
    }

    void firstShowDefaults_data() { eitherWindow(); }
    void firstShowDefaults()
    {
        QFETCH(bool, sale);
        const std::unique_ptr<TStatFormBase> w = newWindow(sale);
        w->show();
        QCOMPARE(w->windowTitle(), sale ? QStringLiteral("销量统计") : QStringLiteral("收据统计"));
        for (QCheckBox* box : filterBoxes(w.get()))
            QVERIFY2(box->isChecked(), qPrintable(box->text()));
        for (QWidget* input : {static_cast<QWidget*>(w->deBegein), static_cast<QWidget*>(w->deEnd),
                               static_cast<QWidget*>(w->edtReceiptNO), static_cast<QWidget*>(w->cbPayUnit),
                               static_cast<QWidget*>(w->cbPayType), static_cast<QWidget*>(w->cbAccountant),
                               static_cast<QWidget*>(w->cbPayee)})
            QVERIFY(input->isEnabled());
        // Six show styles, with the numbers style first and chosen.
        QCOMPARE(w->cbShowStyle->currentText(), QStringLiteral("数值显示"));
        QCOMPARE(w->cbShowStyle->count(), 6);
        QCOMPARE(w->deBegein->date(), QDate(2016, 3, 1));
        QCOMPARE(w->deEnd->date(), QDate(2016, 3, 8));
        // Lists start at their first name, 甲公司.
        QCOMPARE(w->cbPayUnit->currentText(), QStringLiteral("甲公司"));
        QCOMPARE(w->cbPayee->count(), 2);
        QVERIFY(w->btnExportExcel->isEnabled() && w->btnExportDoc->isEnabled() &&
                w->btnExportHtml->isEnabled());
        QVERIFY(w->btnStat->isDefault());
        // Every show brings the dates back to the current month.
        w->deBegein->setDate(QDate(2015, 1, 1));
        w->hide();
        w->show();
        QCOMPARE(w->deBegein->date(), QDate(2016, 3, 1));
    }

    void filterBoxesAreShared_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<bool>("fromSale");
        // One row per filter box, each unchecked from the receipt window, plus one from the sales
        // window.
        const char* names[] = {"开单日期", "收据编号", "交款单位", "付款方式", "会计", "收款人"};
        for (int i = 0; i < 6; ++i)
            QTest::newRow(names[i]) << i << false;
        QTest::newRow("交款单位, from 销量统计") << 2 << true;
    }
    void filterBoxesAreShared()
    {
        QFETCH(int, box);
        QFETCH(bool, fromSale);
        TfrmStatReceipt receipt;
        TfrmStatSale sale;
        // first is where the box is clicked; second is the other window, already shown before the
        // click.
        TStatFormBase* first = fromSale ? static_cast<TStatFormBase*>(&sale) : &receipt;
        TStatFormBase* second = fromSale ? static_cast<TStatFormBase*>(&receipt) : &sale;
        second->show();
        first->show();
        filterBoxes(first).at(box)->click();
        QVERIFY(!filterBoxes(first).at(box)->isChecked());
        second->hide();
        second->show();
        // After second is shown again, every box except the clicked one is still checked.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(filterBoxes(second).at(i)->isChecked(), i != box);
        // Only deBegein stands for the date filter here; each input must be disabled while its box
        // is off.
        const QList<QWidget*> inputs{second->deBegein,  second->edtReceiptNO, second->cbPayUnit,
                                     second->cbPayType, second->cbAccountant, second->cbPayee};
        QVERIFY(!inputs.at(box)->isEnabled());
        filterBoxes(first).at(box)->click();
        second->hide();
        second->show();
        QVERIFY(filterBoxes(second).at(box)->isChecked());
        QVERIFY(inputs.at(box)->isEnabled());
    }

    void showStylesSwitchGridAndChart()
    {
        TfrmStatReceipt receipt;
        receipt.show();
        // Dates 03-01 to 03-08 select R-1 and R'2.
        onlyDates(&receipt, QDate(2016, 3, 1), QDate(2016, 3, 8));
        receipt.btnStat->click();
        QCOMPARE(receipt.sgMainModel->rowCount(), 2);

        receipt.cbShowStyle->setCurrentIndex(2); // 饼型图表
        // The chosen style is written to the settings at once.
        QCOMPARE(IniHelper::Read(ConfigKeys::StatShowStyle), 2);
        // Chart styles switch every export button off.
        QVERIFY(!receipt.btnExportExcel->isEnabled() && !receipt.btnExportDoc->isEnabled() &&
                !receipt.btnExportHtml->isEnabled());
        QCOMPARE(receipt.resultStack->currentWidget(), receipt.chartView);
        // The last result is drawn at once: totals per day of the range.
        QCOMPARE(receipt.ShownChart().labels.size(), 8);
        // Index 0 is 03-01 with R-1's 13; index 4 is 03-05 with R'2's 3.
        QCOMPARE(receipt.ShownChart().values.at(0), 13.0);
        QCOMPARE(receipt.ShownChart().values.at(4), 3.0);
        QCOMPARE(receipt.dbcht1->series().size(), 1);
        QCOMPARE(receipt.dbcht1->series().at(0)->name(), QStringLiteral("TotalMoney"));

        // Every chart style draws a single series named TotalMoney; the loop leaves style 5
        // chosen, and the sales window then opens with it.
        for (int style = 1; style <= 5; ++style) {
            receipt.cbShowStyle->setCurrentIndex(style);
            QCOMPARE(receipt.dbcht1->series().size(), 1);
            QCOMPARE(receipt.dbcht1->series().at(0)->name(), QStringLiteral("TotalMoney"));
        }
        // The other window opens in the same style, its export buttons off.
        TfrmStatSale sale;
        sale.show();
        QCOMPARE(sale.cbShowStyle->currentIndex(), 5);
        QVERIFY(!sale.btnExportExcel->isEnabled());
        QCOMPARE(sale.resultStack->currentWidget(), sale.chartView);

        receipt.cbShowStyle->setCurrentIndex(0);
        QVERIFY(receipt.btnExportExcel->isEnabled() && receipt.btnExportDoc->isEnabled() &&
                receipt.btnExportHtml->isEnabled());
        QCOMPARE(receipt.resultStack->currentWidget(), receipt.sgMain);
    }

    // The run through the window's controls; a click shows the picked receipt's lines.
    void runAndPickReceipts()
    {
        TfrmStatReceipt w;
        w.show();
        // All six filters as shown: the first names of the lists.
        w.btnStat->click();
        // The range 03-01 to 03-08 and 甲公司 in every list leave only R-1: R'2 is paid by 乙公司 and
        // R-3 is dated in February.
        QCOMPARE(w.sgMainModel->rowCount(), 1);
        QCOMPARE(w.sgMainModel->receiptNO(0), QStringLiteral("R-1"));

        // Index 1 of the pay-unit list is 乙公司, whose only receipt is R'2.
        w.cbPayUnit->setCurrentIndex(1);
        w.btnStat->click();
        QCOMPARE(w.sgMainModel->receiptNO(0), QStringLiteral("R'2"));

        onlyDates(&w, QDate(2016, 2, 1), QDate(2016, 3, 8));
        w.btnStat->click();
        // With only the dates, all three receipts show, newest first: R'2, R-1, R-3.
        QCOMPARE(w.sgMainModel->rowCount(), 3);
        QCOMPARE(w.lblMsg->text(), QStringLiteral("共 3 张收据"));
        // No receipt is picked yet, so the line grid is empty.
        QVERIFY(w.sgDetailModel->rows().isEmpty());
        clickRow(w.sgMain, 0);
        QCOMPARE(w.sgDetailModel->rows().size(), 1);
        // Row 0 is R'2; cell 7 holds its line's note.
        QCOMPARE(w.sgDetailModel->cell(0, 1), QStringLiteral("R'2"));
        QCOMPARE(w.sgDetailModel->cell(0, 7), QStringLiteral("补"));
        clickRow(w.sgMain, 1);
        QCOMPARE(w.sgDetailModel->rows().size(), 2);
        // Row 1 is R-1; its second line is 水泥 for 10.00.
        QCOMPARE(w.sgDetailModel->cell(1, 2), QStringLiteral("水泥"));
        QCOMPARE(w.sgDetailModel->cell(1, 6), QStringLiteral("10.00"));

        // Enter in the number box runs the statistics.
        w.chkReceiptNO->click();
        // r' matches R'2 in either case, and the new run empties the line grid.
        w.edtReceiptNO->setText(QStringLiteral("r'"));
        QTest::keyClick(w.edtReceiptNO, Qt::Key_Return);
        QCOMPARE(w.sgMainModel->rowCount(), 1);
        QVERIFY(w.sgDetailModel->rows().isEmpty());

        // A from-date after the to-date runs nothing and says why.
        w.deBegein->setDate(QDate(2016, 3, 9));
        w.btnStat->click();
        QCOMPARE(w.lblMsg->text(), QStringLiteral("提示: 起始日期不能晚于截止日期！"));
        // The grid keeps the previous single row, and no message box is raised.
        QCOMPARE(w.sgMainModel->rowCount(), 1);
        QVERIFY(Fake().messages.isEmpty());
    }

    void salesRunAndChart()
    {
        TfrmStatSale w;
        w.show();
        onlyDates(&w, QDate(2016, 3, 1), QDate(2016, 3, 8));
        w.btnStat->click();
        // R-1 and R'2 are in range. 螺丝 is 3 + 2 = 5 for 3.00 + 3.00 = 6.00, price 1.20. 水泥's 10.00
        // sorts first by amount. The closing row has quantity 1 + 5 = 6 and amount 16.00.
        const QVector<QStringList> expected{{"1", "水泥", "袋", "1", "10.00", "10.00"},
                                            {"2", "螺丝", "个", "5", "1.20", "6.00"},
                                            {"", "合计", "", "6", "", "16.00"}};
        QCOMPARE(w.sg1Model->rows(), expected);
        w.cbShowStyle->setCurrentIndex(1);
        // Each product is sold in one unit only, so labels are bare names, in grid order.
        QCOMPARE(w.ShownChart().labels, (QStringList{"水泥", "螺丝"}));
        QCOMPARE(w.dbcht1->series().size(), 1);
    }

    void exportThroughTheButtons_data() { eitherWindow(); }
    void exportThroughTheButtons()
    {
        QFETCH(bool, sale);
        const std::unique_ptr<TStatFormBase> w = newWindow(sale);
        w->show();
        const QString caption = w->windowTitle();
        QTemporaryDir dir;

        // Before any run: the header row alone.
        Fake().fileAnswers.enqueue(dir.filePath(QStringLiteral("before")));
        w->btnExportHtml->click();
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("before.html"))));
        // The proposed name is the window title plus the fixed date; endsWith leaves the folder
        // out of the check.
        QVERIFY2(Fake().saveProposals.constLast().endsWith(
                     QStringLiteral("/%1(统计时间2016年03月08日).html").arg(caption)),
                 qPrintable(Fake().saveProposals.constLast()));
        QCOMPARE(Fake().texts(UiSeam::BoxKind::Done), QStringList{QStringLiteral("导出成功！")});

        // 02-01 to 03-08 selects all three receipts.
        onlyDates(w.get(), QDate(2016, 2, 1), QDate(2016, 3, 8));
        w->btnStat->click();
        const QString file = dir.filePath(QStringLiteral("结果.html"));
        Fake().fileAnswers.enqueue(file);
        w->btnExportHtml->click();
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(f.readAll());
        // The receipt number's quote is written as &#39;; the sales export lists R-3's 旧货.
        QVERIFY(page.contains(sale ? QStringLiteral("<td>旧货</td>")
                                   : QStringLiteral("<td class=\"c\">R&#39;2</td>")));
        // One header row plus three receipts, or plus three products and the closing row.
        QCOMPARE(page.count(QStringLiteral("<tr>")), sale ? 1 + 4 : 1 + 3);

        // Cancelled dialog: nothing written, nothing said.
        Fake().messages.clear();
        // No file answer is queued, so the save dialog comes back cancelled.
        w->btnExportExcel->click();
        QVERIFY(Fake().messages.isEmpty());

        // A folder that does not exist: an error, not success.
        Fake().fileAnswers.enqueue(dir.filePath(QStringLiteral("nowhere/out.docx")));
        // Writing into a missing folder raises exactly one error naming the problem, and no
        // success message.
        w->btnExportDoc->click();
        QCOMPARE(Fake().texts(UiSeam::BoxKind::Error).size(), 1);
        QVERIFY(Fake().texts(UiSeam::BoxKind::Error).at(0).contains(QStringLiteral("文件夹不存在")));
        QVERIFY(Fake().texts(UiSeam::BoxKind::Done).isEmpty());
    }

    // A receipt dated centuries ahead with no date filter: the chart groups
    // the range into spans of years and says so; the style stays stored and
    // the next window and run draw it again.
    void farDatesGroupedInTheChart()
    {
        // R-2204 is added to the seed, making four receipts.
        QVERIFY(StatTest::addReceipt(*store, QStringLiteral("R-2204"), QStringLiteral("2204-01-01 10:00:00"),
                                     {"甲公司", "甲公司", "甲公司", "甲公司"}, 200));
        for (int run = 0; run < 2; ++run) {
            TfrmStatReceipt w;
            w.show();
            if (run == 0) {
                // The first pass unchecks the date filter and picks the bar style; the second pass
                // changes nothing and relies on both carrying over.
                onlyDates(&w, QDate(2016, 1, 1), QDate(2016, 1, 1));
                w.chkReceiptDate->click();
                w.cbShowStyle->setCurrentIndex(1); // 条型图表
            }
            QCOMPARE(w.cbShowStyle->currentIndex(), 1);
            w.btnStat->click();
            QCOMPARE(w.lblMsg->text(), QStringLiteral("共 4 张收据"));
            const ChartData& data = w.ShownChart();
            QVERIFY2(data.labels.size() <= StatChart::MaxCategories, qPrintable(QString::number(data.labels.size())));
            // The range runs from R-3's 2016-02-20 to 2204-01-01; in 5-year spans the first bar is
            // clipped to 2016–2019.
            QCOMPARE(data.labels.constFirst(), QStringLiteral("2016–2019年"));
            QCOMPARE(data.labels.constLast(), QStringLiteral("2200–2204年"));
            QCOMPARE(data.values.constLast(), 200.0);
            QVERIFY(w.lblChartNote->isVisible());
            QCOMPARE(w.lblChartNote->text(), data.note);
            QVERIFY(w.lblChartNote->text().contains(QStringLiteral("每5年")));
            // Drawn reads the categories back from the chart widget, which must end with the same
            // label.
            QCOMPARE(StatChart::Drawn(w.dbcht1).categories.constLast(), data.labels.constLast());
            // Back to the numbers: the note goes with the chart.
            w.cbShowStyle->setCurrentIndex(0);
            QVERIFY(!w.lblChartNote->isVisible());
            // The bar style is picked again so it is stored for the second pass.
            w.cbShowStyle->setCurrentIndex(1);
        }
    }

    // A receipt changed (stored anew under a new key) or deleted after the
    // run: the export never writes fewer rows than the grid said under a
    // success message; it runs again, says so and writes the new result.
    void exportAfterReceiptsChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("rows");
        // changed stores R-1 anew with total 14, so three receipts remain; deleted leaves two.
        QTest::newRow("changed") << QStringLiteral("changed") << 3;
        QTest::newRow("deleted") << QStringLiteral("deleted") << 2;
    }
    void exportAfterReceiptsChanged()
    {
        QFETCH(QString, change);
        QFETCH(int, rows);
        TfrmStatReceipt w;
        w.show();
        onlyDates(&w, QDate(2016, 2, 1), QDate(2016, 3, 8));
        w.btnStat->click();
        QCOMPARE(w.sgMainModel->receiptCount(), 3);

        // R-1 is deleted straight in the store after the run, without going through the window.
        QVERIFY(store->exec(QStringLiteral("delete from tb_ReceiptMain where ReceiptNO = 'R-1'")));
        if (change == QLatin1String("changed"))
            QVERIFY(StatTest::addReceipt(*store, QStringLiteral("R-1"), QStringLiteral("2016-03-01 09:00:00"),
                                         {"甲公司", "甲公司", "甲公司", "甲公司"}, 14));
        QTemporaryDir dir;
        const QString page = exportedPage(&w, dir);
        QCOMPARE(page.count(QStringLiteral("<tr>")), 1 + rows);
        // 14.00 appears only when R-1 was stored anew.
        QCOMPARE(page.contains(QStringLiteral(">14.00<")), change == QLatin1String("changed"));
        const QStringList done = Fake().texts(UiSeam::BoxKind::Done);
        QCOMPARE(done.size(), 1);
        // The success message also says the statistics were run again.
        QVERIFY2(done.at(0).startsWith(QStringLiteral("导出成功！")) && done.at(0).contains(QStringLiteral("重新统计")),
                 qPrintable(done.at(0)));
        // The grid shows the new result too.
        QCOMPARE(w.sgMainModel->receiptCount(), rows);
        QCOMPARE(w.lblMsg->text(), QStringLiteral("共 %1 张收据").arg(rows));

        // Nothing changed since: exported as it stands, nothing more said.
        Fake().messages.clear();
        QCOMPARE(exportedPage(&w, dir).count(QStringLiteral("<tr>")), 1 + rows);
        QCOMPARE(Fake().texts(UiSeam::BoxKind::Done), QStringList{QStringLiteral("导出成功！")});
    }

    // A name typed without its extension names another file: an existing one
    // is not replaced without asking.
    void exportNameWithoutExtension_data()
    {
        QTest::addColumn<int>("kind"); // 0 Excel, 1 Word, 2 Html
        QTest::newRow("xlsx") << 0;
        QTest::newRow("docx") << 1;
        QTest::newRow("html") << 2;
    }
    void exportNameWithoutExtension()
    {
        QFETCH(int, kind);
        const QString extensions[] = {QStringLiteral("xlsx"), QStringLiteral("docx"), QStringLiteral("html")};
        TfrmStatSale w;
        w.show();
        QPushButton* button = QList<QPushButton*>{w.btnExportExcel, w.btnExportDoc, w.btnExportHtml}.at(kind);
        QTemporaryDir dir;
        // x.<extension> already exists and holds the text old.
        const QString existing = dir.filePath(QStringLiteral("x.") + extensions[kind]);
        QFile old(existing);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        const auto content = [&] {
            QFile f(existing);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };

        // The dialog is answered with x alone; the window adds the extension and finds
        // x.<extension> already there.
        Fake().fileAnswers.enqueue(dir.filePath(QStringLiteral("x")));
        button->click(); // answered No
        // One question is asked and names the full file; the old content stays and no success is
        // shown.
        QCOMPARE(Fake().questions.size(), 1);
        QVERIFY2(Fake().questions.at(0).contains(QStringLiteral("x.") + extensions[kind]),
                 qPrintable(Fake().questions.at(0)));
        QCOMPARE(content(), QByteArray("old"));
        QVERIFY(Fake().texts(UiSeam::BoxKind::Done).isEmpty());

        Fake().fileAnswers.enqueue(dir.filePath(QStringLiteral("x")));
        // Yes this time, so the file is replaced.
        Fake().yesNoAnswers.enqueue(true);
        button->click();
        QVERIFY(content() != QByteArray("old"));
        QCOMPARE(Fake().texts(UiSeam::BoxKind::Done), QStringList{QStringLiteral("导出成功！")});

        // With its extension typed, the save dialog itself asked.
        Fake().fileAnswers.enqueue(existing);
        button->click();
        // The third click, with the full name typed, asks nothing more, so the count stays at two.
        QCOMPARE(Fake().questions.size(), 2);
    }

    // 32,767 '%' pasted into 收据编号: the box keeps a number's length and
    // the run finds what it finds, with no report from the store.
    void longReceiptNumberPasted_data() { eitherWindow(); }
    void longReceiptNumberPasted()
    {
        QFETCH(bool, sale);
        const std::unique_ptr<TStatFormBase> w = newWindow(sale);
        w->show();
        onlyDates(w.get(), QDate(2016, 2, 1), QDate(2016, 3, 8));
        w->chkReceiptNO->click();
        // 32,767 percent signs arrive through the clipboard, as a paste would bring them.
        QApplication::clipboard()->setText(QString(32767, QLatin1Char('%')));
        w->edtReceiptNO->setFocus();
        w->edtReceiptNO->paste();
        // The box cuts the text to ReceiptNOFilterLength.
        QCOMPARE(w->edtReceiptNO->text().size(), TStatFormBase::ReceiptNOFilterLength);
        w->btnStat->click();
        QVERIFY2(Fake().errorReports().isEmpty(), qPrintable(Fake().errorReports().join(QLatin1Char('\n'))));
        // '%' is matched literally and no seeded number holds one, so nothing is found: the sales
        // window says no products were sold, the receipt window counts 0.
        QCOMPARE(w->lblMsg->text(), sale ? QStringLiteral("没有售出的产品") : QStringLiteral("共 0 张收据"));
    }

    // A product called 合计 does not pass for the totals: the closing row is
    // bold on its tint, in the grid and in the export.
    void totalRowStandsApart()
    {
        // R-4 puts a product named 合计 in the range.
        QVERIFY(StatTest::addReceipt(*store, QStringLiteral("R-4"), QStringLiteral("2016-03-06 10:00:00"),
                                     {"甲公司", "甲公司", "甲公司", "甲公司"}, 5,
                                     {{"合计", "个", 5, 1, 5, ""}}));
        TfrmStatSale w;
        w.show();
        onlyDates(&w, QDate(2016, 3, 1), QDate(2016, 3, 8));
        w.btnStat->click();
        const int last = w.sg1Model->rowCount() - 1;
        int product = -1;
        // Searches only the rows before the closing one for the product.
        for (int r = 0; r < last; ++r) {
            if (w.sg1Model->cell(r, 1) == QStringLiteral("合计"))
                product = r;
        }
        QVERIFY(product >= 0);
        QCOMPARE(w.sg1Model->cell(last, 1), QStringLiteral("合计"));
        const auto boldAt = [&](int row) {
            return w.sg1Model->index(row, 1).data(Qt::FontRole).value<QFont>().bold();
        };
        // Only the closing row is bold and tinted.
        QVERIFY(boldAt(last));
        QVERIFY(!boldAt(product));
        QVERIFY(w.sg1Model->index(last, 5).data(Qt::BackgroundRole).isValid());
        QVERIFY(!w.sg1Model->index(product, 5).data(Qt::BackgroundRole).isValid());

        QTemporaryDir dir;
        // Splits the page at each <tr>; a row counts as marked when a cell's class is t alone or
        // ends a class list.
        const QStringList rows = exportedPage(&w, dir).split(QStringLiteral("<tr>"));
        QStringList marked;
        for (const QString& row : rows) {
            if (row.contains(QStringLiteral("class=\"t\"")) || row.contains(QStringLiteral(" t\"")))
                marked << row.section(QStringLiteral("</td>"), 1, 1);
        }
        // Exactly one row is marked: the closing row.
        QCOMPARE(marked, QStringList{QStringLiteral("<td class=\"t\">合计")});
    }

    // The work runs off the window's thread: the window's events go on, the
    // progress dialog's cancel stops even a statement that would never end.
    void longWorkCanBeCancelled()
    {
        TfrmStatSale w;
        w.show();
        StatRunner* runner = w.Runner();
        int shown = 0;
        // When the progress dialog appears, a timer clicks its first push button 50 ms later;
        // using the button as the context drops the timer if the button is deleted first.
        connect(runner, &StatRunner::progressShown, this, [&](QWidget* dialog) {
            ++shown;
            auto* progress = qobject_cast<QProgressDialog*>(dialog);
            QVERIFY(progress);
            const auto buttons = progress->findChildren<QPushButton*>();
            QVERIFY(!buttons.isEmpty());
            QTimer::singleShot(50, buttons.at(0), [b = buttons.at(0)] { b->click(); });
        });
        bool interrupted = false;
        // The recursive query has no stopping condition and never finishes on its own, so only
        // cancelling can make exec fail.
        const StatRunner::Outcome outcome = runner->run(&w, QStringLiteral("正在统计"), [&](StatJob& job) {
            QSqlQuery q(job.connection());
            interrupted = !q.exec(QStringLiteral(
                "with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c"));
        });
        // Cancelled, the dialog shown exactly once, the query interrupted and the runner idle
        // again.
        QCOMPARE(outcome, StatRunner::Outcome::Cancelled);
        QCOMPARE(shown, 1);
        QVERIFY(interrupted);
        QVERIFY(!runner->busy());
        // The store is still usable afterwards on the same thread.
        bool ok = false;
        // A second run on the same runner reads the three seeded receipts.
        runner->run(&w, QString(), [&](StatJob& job) {
            QSqlQuery q(job.connection());
            ok = q.exec(QStringLiteral("select count(*) from tb_ReceiptMain")) && q.next() &&
                 q.value(0).toInt() == 3;
        });
        QVERIFY(ok);
    }
};

KPB_REGISTER_STORE_TEST(TestStatWindows);
#include "tst_statwindows.moc"
