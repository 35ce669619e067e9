/*
 * Checks the receipt and sales statistics against a small temporary store, reached through the
 * base fixture's store. It covers which receipts a filter selects and in what order, how the paged
 * receipt model reads and bounds a run, how receipt lines and sales totals are formatted, and how
 * chart data is grouped and labelled. Rows are stored through StatTest::addReceipt. They are then
 * read back directly through ReceiptStat, SaleStat and StatChart, or through ReceiptStatModel, and
 * both paths are held to the same expected lists. Data-driven cases pair a _data method that
 * builds the rows with a test method that fetches them.
 */
#include "StatTestUtil.h"
#include "TestRegistry.h"
#include "TestSupport.h"

#include "core/ADOHelper.h"
#include "statistics/ReceiptStat.h"
#include "statistics/SaleStat.h"
#include "statistics/StatChart.h"

#include <QTest>

// Registers StatFilter with Qt's meta-type system, which QTest::addColumn and QFETCH need before
// they can carry it as a data column.
Q_DECLARE_METATYPE(StatFilter)

using TestSupport::Fake;

namespace {

// Returns cell 1, the receipt number, of each row ReceiptStat::ForEachRow yields for the filter,
// in the order yielded. A failed read appends one "error: ..." entry instead, so the comparison
// with the expected list fails and shows the store's message.
QStringList numbersOf(const StatFilter& filter)
{
    QStringList numbers;
    QSqlError error;
    const bool ok = ReceiptStat::ForEachRow(
        ADOHelper::Connection(), filter,
        [&](const QStringList& cells) {
            numbers << cells.at(1);
            // The callback answers true for each row, as the full lists expected below require.
            return true;
        },
        &error);
    if (!ok)
        numbers << QStringLiteral("error: ") + error.text();
    return numbers;
}

} // namespace

// The selection rule of a run, the lazy result grid, the lines of a receipt,
// the sales grouping and the chart data, on small stores.
class TestStatQuery : public TestSupport::StoreTestCase
{
    Q_OBJECT

private slots:
    void filters_data()
    {
        QTest::addColumn<StatFilter>("filter");
        QTest::addColumn<QStringList>("expected");
        const auto day = [](int m, int d) { return QDate(2016, m, d); };
        StatFilter none;
        // Newest first: QC'003 (03-09 00:00), qc-002 (03-08 23:59:59), AB%CD (03-05), then QC-010
        // and QC-001, tied at 03-01 00:00:00 with the larger number first, then X_9 (02-29).
        QTest::newRow("no filter: newest first, number breaks a tie")
            << none << QStringList{"QC'003", "qc-002", "AB%CD", "QC-010", "QC-001", "X_9"};
        StatFilter f;
        // From 03-01 to 03-08 keeps 03-01 00:00:00 and 03-08 23:59:59 but drops QC'003 at 03-09
        // 00:00:00, so the to-date counts up to the end of its day.
        f.from = day(3, 1);
        f.to = day(3, 8);
        QTest::newRow("whole days at both ends") << f << QStringList{"qc-002", "AB%CD", "QC-010", "QC-001"};
        f = StatFilter();
        f.from = day(3, 9);
        f.to = day(3, 1);
        // An inverted range selects nothing; it is not swapped.
        QTest::newRow("from after to") << f << QStringList{};
        f = StatFilter();
        f.receiptNO = QStringLiteral("qC");
        // qC matches both QC and qc anywhere in the number; AB%CD and X_9 hold no such pair of
        // letters.
        QTest::newRow("number contained, A-Z either case")
            << f << QStringList{"QC'003", "qc-002", "QC-010", "QC-001"};
        f.receiptNO = QStringLiteral("'");
        QTest::newRow("number with a quote") << f << QStringList{"QC'003"};
        // Taken as wildcards, % or _ would match every number; each must select only the receipt
        // that holds the character.
        f.receiptNO = QStringLiteral("%");
        QTest::newRow("percent is literal") << f << QStringList{"AB%CD"};
        f.receiptNO = QStringLiteral("_");
        QTest::newRow("underscore is literal") << f << QStringList{"X_9"};
        // A null number behaves as no number filter and lists all six receipts.
        f.receiptNO = QString();
        QTest::newRow("empty number restricts nothing")
            << f << QStringList{"QC'003", "qc-002", "AB%CD", "QC-010", "QC-001", "X_9"};
        f = StatFilter();
        // Pay unit, pay type, accountant and payee are the four names given to addReceipt, in that
        // order, as these cases show; each is compared whole.
        f.payUnit = QStringLiteral("O'Brien & Co");
        QTest::newRow("name with a quote") << f << QStringList{"qc-002"};
        f.payUnit = QStringLiteral("100%_\\纯");
        QTest::newRow("name with % _ and backslash") << f << QStringList{"QC'003"};
        f.payUnit = QStringLiteral("100%");
        // 100% is a prefix of both 100%_\纯 and 1000_x, yet selects nothing.
        QTest::newRow("names match whole, not contained") << f << QStringList{};
        f.payUnit = QStringLiteral("甲公司");
        f.payType = QStringLiteral("现金");
        // 甲公司 together with 现金 keeps QC-010 and QC-001; X_9 is also 甲公司 but is paid by 微信.
        QTest::newRow("filters combine with and") << f << QStringList{"QC-010", "QC-001"};
        f = StatFilter();
        f.accountant = QStringLiteral("张会计");
        f.payee = QStringLiteral("李收款");
        f.from = day(2, 1);
        f.to = day(3, 31);
        // qc-002 has this accountant but payee 王收款; the range 02-01 to 03-31 reaches the 02-29
        // receipt X_9.
        QTest::newRow("accountant, payee and dates") << f << QStringList{"QC-010", "QC-001", "X_9"};
        f = StatFilter();
        f.payee = QStringLiteral("李收款 ");
        // No stored name ends in a blank, so an empty result shows the value is not trimmed before
        // comparing.
        QTest::newRow("a trailing blank is part of the name") << f << QStringList{};
    }
    void filters()
    {
        QFETCH(StatFilter, filter);
        QFETCH(QStringList, expected);
        // Stores one receipt with the given number, date, four names and total, recording a
        // failure if the store refuses it.
        const auto add = [&](const char* no, const char* date, QStringList names, double total) {
            QVERIFY(
                StatTest::addReceipt(*store, QString::fromUtf8(no), QString::fromUtf8(date), names, total));
        };
        add("QC-001", "2016-03-01 00:00:00", {"甲公司", "现金", "张会计", "李收款"}, 100);
        add("qc-002", "2016-03-08 23:59:59", {"O'Brien & Co", "转账", "张会计", "王收款"}, 200);
        add("QC'003", "2016-03-09 00:00:00", {"100%_\\纯", "现金", "赵会计", "李收款"}, 300);
        add("X_9", "2016-02-29 23:59:59", {"甲公司", "微信", "张会计", "李收款"}, 50);
        add("AB%CD", "2016-03-05 12:00:00", {"1000_x", "现金", "赵会计", "王收款"}, 75.5);
        // QC-010 shares QC-001's moment, which exercises the tie rule.
        add("QC-010", "2016-03-01 00:00:00", {"甲公司", "现金", "张会计", "李收款"}, 10);

        QCOMPARE(numbersOf(filter), expected);
        // The lazy grid lists the same rows in the same order.
        ReceiptStatModel model;
        // reload runs the query; fetchAll then pages in every remaining row, so rowCount covers
        // the whole result.
        QVERIFY(model.reload(filter));
        model.fetchAll();
        // receiptCount is the run's total, checked apart from the rows actually fetched.
        QCOMPARE(model.receiptCount(), expected.size());
        QStringList shown;
        for (int r = 0; r < model.rowCount(); ++r)
            shown << model.receiptNO(r);
        QCOMPARE(shown, expected);
        // Neither read may send anything to the error reporter, not even in the cases that select
        // nothing.
        QVERIFY(Fake().errorReports().isEmpty());
    }

    void resultRowsAsDisplayed()
    {
        QVERIFY(StatTest::addReceipt(*store, QStringLiteral("N1"), QStringLiteral("2016-03-08 14:05:09"),
                                     {"青川县乔庄镇供销社", "现金", "张会计", "李收款"}, 1234.5));
        QVERIFY(StatTest::addReceipt(*store, QStringLiteral("N2"), QStringLiteral("2016-03-07 00:00:00"),
                                     {"剑阁县农机站", "转账", "赵会计", "王收款"}, 0.1 + 0.2));
        ReceiptStatModel model;
        QVERIFY(model.reload(StatFilter()));
        QCOMPARE(model.rowCount(), 2);
        // Column 0 is the 1-based row number, 2 the date, 3 the pay unit and 9 the total.
        const auto cell = [&](int r, int c) { return model.index(r, c).data().toString(); };
        QCOMPARE(cell(0, 0), QStringLiteral("1"));
        QCOMPARE(cell(0, 2), QStringLiteral("2016-03-08 14:05:09"));
        QCOMPARE(cell(0, 3), QStringLiteral("青川县乔庄镇供销社"));
        QCOMPARE(cell(0, 9), QStringLiteral("1234.50"));
        QCOMPARE(cell(1, 0), QStringLiteral("2"));
        // A date stored at midnight shows as the day alone; 14:05:09 above keeps its time.
        QCOMPARE(cell(1, 2), QStringLiteral("2016-03-07"));
        // As a double, 0.1 + 0.2 is 0.30000000000000004; the cell rounds it to two decimals.
        QCOMPARE(cell(1, 9), QStringLiteral("0.30"));
        QCOMPARE(model.headerData(9, Qt::Horizontal).toString(), QStringLiteral("总金额"));
        // Amounts are right-aligned and names left-aligned, both centred vertically.
        QCOMPARE(model.index(0, 9).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(model.index(0, 3).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::AlignLeft | Qt::AlignVCenter);
    }

    // Only the first screen is read by a run; scrolling reads the rest in
    // order; receipts stored after the run stay out of its pages and exports.
    void lazyPagesAndTheRunsBound()
    {
        // The 450 inserts run inside one transaction, committed after the loop.
        QVERIFY(store->exec(QStringLiteral("begin")));
        for (int i = 0; i < 450; ++i) {
            // Several receipts share a moment, so pages continue inside a tie.
            const QString date = QDateTime(QDate(2016, 3, 1), QTime(8, 0))
                                     .addSecs((i / 3) * 60)
                                     .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            // i / 3 puts L0000–L0002 at 08:00, L0003–L0005 at 08:01 and so on, 150 distinct
            // minutes. Numbers are zero-padded to four digits, so text order equals numeric order.
            QVERIFY(StatTest::addReceipt(*store, QStringLiteral("L%1").arg(i, 4, 10, QLatin1Char('0')), date,
                                         {"甲", "现金", "张", "李"}, i));
        }
        QVERIFY(store->exec(QStringLiteral("commit")));
        ReceiptStatModel model;
        QVERIFY(model.reload(StatFilter()));
        QCOMPARE(model.receiptCount(), 450);
        // reload reads only FirstPageSize rows, yet receiptCount already reports all 450.
        QCOMPARE(model.rowCount(), ReceiptStat::FirstPageSize);
        QVERIFY(model.canFetchMore({}));

        // LATE is dated 03-02, newer than every L receipt, so it would come first if the run saw
        // it.
        QVERIFY(StatTest::addReceipt(*store, QStringLiteral("LATE"), QStringLiteral("2016-03-02 00:00:00"),
                                     {"甲", "现金", "张", "李"}, 1));
        model.fetchAll();
        QCOMPARE(model.rowCount(), 450);
        QStringList shown;
        for (int r = 0; r < model.rowCount(); ++r)
            shown << model.receiptNO(r);
        QStringList expected;
        // Within each minute the larger number comes first, so the whole list runs from L0449 down
        // to L0000.
        for (int i = 449; i >= 0; --i)
            expected << QStringLiteral("L%1").arg(i, 4, 10, QLatin1Char('0'));
        QCOMPARE(shown, expected);
        // The filter kept by the model reproduces the run's 450 rows, so it carries the run's
        // bound; a fresh filter sees LATE too, 451 rows.
        QCOMPARE(numbersOf(model.filter()), expected);
        QCOMPARE(numbersOf(StatFilter()).size(), 451);
    }

    void linesOfAReceipt()
    {
        // Line fields are product, unit, price, quantity, amount and note, as the rows read below
        // show: price 10 times quantity 2.5 gives 25.
        const QList<StatTest::Line> lines{{"螺丝 M8", "个", 10, 2.5, 25, "左"},
                                          {"垫片", "件", 0.1, 3, 0.3, ""}};
        QVERIFY(StatTest::addReceipt(*store, QStringLiteral("QC'003"), QStringLiteral("2016-03-09 10:00:00"),
                                     {"甲", "现金", "张", "李"}, 25.3, lines));
        // QC is contained in QC'003, yet its line must not appear, so lines are looked up by the
        // whole number.
        QVERIFY(StatTest::addReceipt(*store, QStringLiteral("QC"), QStringLiteral("2016-03-09 10:00:00"),
                                     {"甲", "现金", "张", "李"}, 1, {{"别的", "个", 1, 1, 1, ""}}));
        QVector<QStringList> rows;
        QSqlError error;
        QVERIFY(ReceiptStat::ReadLines(ADOHelper::Connection(), QStringLiteral("QC'003"), &rows, &error));
        QCOMPARE(rows.size(), 2);
        // A read row holds the line number, the receipt number, product and unit, the quantity as
        // stored, then price and amount at two decimals, then the note.
        QCOMPARE(rows.at(0), (QStringList{"1", "QC'003", "螺丝 M8", "个", "2.5", "10.00", "25.00", "左"}));
        QCOMPARE(rows.at(1), (QStringList{"2", "QC'003", "垫片", "件", "3", "0.10", "0.30", ""}));
        rows.clear();
        // An unknown number succeeds with no rows.
        QVERIFY(ReceiptStat::ReadLines(ADOHelper::Connection(), QStringLiteral("nothing"), &rows, &error));
        QVERIFY(rows.isEmpty());
    }

    // One product sold at two prices is one line; the unit splits it; the
    // filters apply to the receipts the lines belong to.
    void salesGrouping()
    {
        using StatTest::Line;
        // Receipt totals are 0 here; the grouping sums the line amounts only.
        QVERIFY(StatTest::addReceipt(*store, QStringLiteral("S1"), QStringLiteral("2016-03-01 09:00:00"),
                                     {"甲", "现金", "张", "李"}, 0,
                                     {{"螺丝", "个", 1.00, 3, 3.00, ""}, {"水泥", "袋", 20, 1, 20, ""}}));
        QVERIFY(StatTest::addReceipt(*store, QStringLiteral("S2"), QStringLiteral("2016-03-02 09:00:00"),
                                     {"乙", "转账", "张", "李"}, 0,
                                     {{"螺丝", "个", 1.50, 2, 3.00, ""}, {"螺丝", "箱", 100, 0.5, 50, ""}}));
        // The same product taken back in full nets to quantity 0 and amount 0.
        QVERIFY(StatTest::addReceipt(*store, QStringLiteral("S3"), QStringLiteral("2016-03-03 09:00:00"),
                                     {"甲", "现金", "张", "李"}, 0,
                                     {{"退货", "个", 5, 1, 5, ""}, {"退货", "个", 5, -1, -5, ""}}));
        // Outside the range below.
        QVERIFY(StatTest::addReceipt(*store, QStringLiteral("S4"), QStringLiteral("2016-04-01 09:00:00"),
                                     {"甲", "现金", "张", "李"}, 0, {{"螺丝", "个", 1, 1000, 1000, ""}}));
        StatFilter f;
        f.from = QDate(2016, 3, 1);
        f.to = QDate(2016, 3, 31);
        QVector<SaleStat::Line> lines;
        QSqlError error;
        QVERIFY(SaleStat::Read(ADOHelper::Connection(), f, &lines, &error));
        const QVector<QStringList> rows = SaleStat::GridRows(lines);
        // Rows sort by amount, largest first. 螺丝 in 个 merges S1 (3 at 1.00) and S2 (2 at 1.50):
        // quantity 5, amount 6.00, price 6.00 / 5 = 1.20. 退货 has quantity 0, so its price shows as
        // — with no division. The closing row sums the quantities 0.5 + 1 + 5 + 0 = 6.5 and the
        // amounts 50 + 20 + 6 + 0 = 76.
        const QVector<QStringList> expected{{"1", "螺丝", "箱", "0.5", "100.00", "50.00"},
                                            {"2", "水泥", "袋", "1", "20.00", "20.00"},
                                            {"3", "螺丝", "个", "5", "1.20", "6.00"},
                                            {"4", "退货", "个", "0", "—", "0.00"},
                                            {"", "合计", "", "6.5", "", "76.00"}};
        QCOMPARE(rows, expected);

        f.payUnit = QStringLiteral("乙");
        lines.clear();
        QVERIFY(SaleStat::Read(ADOHelper::Connection(), f, &lines, &error));
        // Only S2 is paid by 乙: its two 螺丝 lines, kept apart by unit, plus the closing row.
        QCOMPARE(SaleStat::GridRows(lines).size(), 3);

        f.payUnit = QStringLiteral("nobody");
        lines.clear();
        QVERIFY(SaleStat::Read(ADOHelper::Connection(), f, &lines, &error));
        // With no lines, GridRows adds no closing row either.
        QVERIFY(SaleStat::GridRows(lines).isEmpty());
    }

    void receiptChart_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<double>>("values");
        // Per day, labels are MM-dd. 03-02 has no receipt and shows 0, and the 01-20 amount lies
        // outside the range.
        QTest::newRow("days, empty ones as 0")
            << QDate(2016, 3, 1) << QDate(2016, 3, 3) << QStringList{"03-01", "03-02", "03-03"}
            << QList<double>{100.5, 0, 20};
        // 01-15 to 03-20 is 17 + 29 + 20 = 66 days counting both ends, over the 62-day limit, so
        // months: January 7, February 0, March 100.5 + 20.
        QTest::newRow("months beyond 62 days")
            << QDate(2016, 1, 15) << QDate(2016, 3, 20) << QStringList{"2016-01", "2016-02", "2016-03"}
            << QList<double>{7, 0, 120.5};
        // The bounds come from the first and last dates of the list, 01-20 and 01-21, which the
        // test body supplies for this row.
        QTest::newRow("without a range: first to last receipt")
            << QDate() << QDate() << QStringList{"01-20", "01-21"} << QList<double>{7, 0};
    }
    void receiptChart()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, labels);
        QFETCH(QList<double>, values);
        QVector<QPair<QDate, double>> days{
            {QDate(2016, 1, 20), 7}, {QDate(2016, 3, 1), 100.5}, {QDate(2016, 3, 3), 20}};
        if (!from.isValid())
            days = {{QDate(2016, 1, 20), 7}, {QDate(2016, 1, 21), 0}};
        // An invalid QDate in a data row is passed as std::nullopt, meaning no bound.
        const ChartData data =
            StatChart::ReceiptTotals(days, from.isValid() ? std::optional(from) : std::nullopt,
                                     to.isValid() ? std::optional(to) : std::nullopt);
        QCOMPARE(data.labels, labels);
        QCOMPARE(QList<double>(data.values.begin(), data.values.end()), values);
    }

    void chartRangeLimit()
    {
        const QDate first(2016, 1, 1);
        // first plus 61 days spans 62 days counting both ends and stays per day; one day more
        // switches to months: January, February and March.
        QCOMPARE(StatChart::ReceiptTotals({}, first, first.addDays(61)).labels.size(), 62);
        QCOMPARE(StatChart::ReceiptTotals({}, first, first.addDays(62)).labels.size(), 3);
    }

    // Long ranges are grouped per month, then per year, then per span of
    // years, so that a chart never has more categories than can be read;
    // the note says how. Every amount lands in its category.
    void chartGrouping_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("categories");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("note");
        const QString none;
        // Every row feeds the same three amounts: 1.25 on from, 2 on the next day and 100 on to.
        QTest::newRow("62 days: per day") << QDate(2016, 1, 1) << QDate(2016, 3, 2) << 62 << "01-01"
                                          << "03-02" << none;
        QTest::newRow("60 months: per month")
            << QDate(2011, 1, 1) << QDate(2015, 12, 31) << 60 << "2011-01" << "2015-12"
            << QStringLiteral("范围超过62天，图表按月汇总");
        // 120 months exceeds 60, so one bar per year, ten in all.
        QTest::newRow("120 months: per year")
            << QDate(2016, 1, 1) << QDate(2025, 12, 31) << 10 << "2016年" << "2025年"
            << QStringLiteral("范围超过60个月，图表按年汇总");
        QTest::newRow("204 months: per year")
            << QDate(2009, 1, 1) << QDate(2025, 12, 31) << 17 << "2009年" << "2025年"
            << QStringLiteral("范围超过60个月，图表按年汇总");
        // 100 years in 2-year spans starting at even years: 2000–2001 through 2098–2099, 50 bars.
        QTest::newRow("2000-2099: two years a bar")
            << QDate(2000, 1, 1) << QDate(2099, 12, 31) << 50 << "2000–2001年" << "2098–2099年"
            << QStringLiteral("范围超过60年，图表每2年汇总");
        // In 5-year spans the first bar is clipped to 2016–2019 and the last is 2200–2204; 2020 to
        // 2200 in steps of 5 gives 37 bars, plus the first makes 38.
        QTest::newRow("2016 to a receipt of 2204: five years a bar")
            << QDate(2016, 3, 1) << QDate(2204, 1, 1) << 38 << "2016–2019年" << "2200–2204年"
            << QStringLiteral("范围超过60年，图表每5年汇总");
        // 200-year spans: 100–199 is clipped at from, then bars start at 200 up to 9800, 50 in
        // all.
        QTest::newRow("years 100 to 9999")
            << QDate(100, 1, 1) << QDate(9999, 12, 31) << 50 << "100–199年" << "9800–9999年"
            << QStringLiteral("范围超过60年，图表每200年汇总");
    }
    void chartGrouping()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, categories);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, note);
        // 103.25 in all; the 100 on to must land in the last bar.
        const QVector<QPair<QDate, double>> days{{from, 1.25}, {from.addDays(1), 2}, {to, 100}};
        // Each case runs with the explicit range and with none; the three dates reach from from to
        // to, so both runs must give the same bars.
        for (const bool withRange : {true, false}) {
            // Without a range the first and the last receipt bound it.
            const ChartData data = withRange ? StatChart::ReceiptTotals(days, from, to)
                                             : StatChart::ReceiptTotals(days, std::nullopt, std::nullopt);
            QCOMPARE(data.labels.size(), categories);
            QCOMPARE(data.values.size(), categories);
            QCOMPARE(data.labels.constFirst(), first);
            QCOMPARE(data.labels.constLast(), last);
            QCOMPARE(data.note, note);
            double sum = 0;
            for (double v : data.values)
                sum += v;
            QCOMPARE(sum, 103.25);
            QCOMPARE(data.values.constLast(), 100.0);
        }
    }

    void salesChart()
    {
        QVector<SaleStat::Line> lines;
        // Amounts run from 100 down to 76, already in falling order.
        for (int i = 0; i < 25; ++i)
            lines.append({QStringLiteral("产品%1").arg(i), QStringLiteral("个"), 1, 100.0 - i});
        lines[1].product = lines[0].product;
        lines[1].unit = QStringLiteral("箱");
        const ChartData data = StatChart::SaleAmounts(lines);
        QCOMPARE(data.labels.size(), StatChart::TopProducts + 1);
        QCOMPARE(data.labels.at(0), QStringLiteral("产品0（个）"));
        QCOMPARE(data.labels.at(1), QStringLiteral("产品0（箱）"));
        QCOMPARE(data.labels.at(2), QStringLiteral("产品2"));
        QCOMPARE(data.labels.constLast(), QStringLiteral("其他"));
        // The five smallest lines, 80 down to 76, fall into 其他, after the TopProducts named bars.
        QCOMPARE(data.values.constLast(), 80.0 + 79 + 78 + 77 + 76);
        // Three lines fit with no rest bar.
        lines.resize(3);
        QCOMPARE(StatChart::SaleAmounts(lines).labels.size(), 3);
    }

    // Every category of the sales chart is its own, the rest included,
    // whatever the products are called.
    void salesChartCategoriesAreDistinct_data()
    {
        QTest::addColumn<QStringList>("names"); // name|unit of the first lines
        QTest::addColumn<QStringList>("labels"); // the first labels, then the rest's
        // 其他 is taken by a product, so the rest is named with its count of five kinds.
        QTest::newRow("a product called 其他")
            << QStringList{"其他|个"} << QStringList{"其他", "其他（5种）"};
        // When that name is taken as well, the rest's label gains #2.
        QTest::newRow("a product called like the rest with its count")
            << QStringList{"其他|个", "其他（5种）|个"} << QStringList{"其他", "其他（5种）", "其他（5种） #2"};
        // 螺丝 in two units becomes 螺丝（个） and 螺丝（箱）; a product really called 螺丝（个） then collides and
        // gets #2, and the rest keeps its plain name.
        QTest::newRow("a name with its unit beside the name sold in two units")
            << QStringList{"螺丝|个", "螺丝|箱", "螺丝（个）|盒"}
            << QStringList{"螺丝（个）", "螺丝（箱）", "螺丝（个） #2", "其他"};
    }
    void salesChartCategoriesAreDistinct()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, labels);
        QVector<SaleStat::Line> lines;
        // Builds TopProducts + 5 lines with amounts from 1000 down; the last five, 980 to 976,
        // form the rest.
        for (int i = 0; i < StatChart::TopProducts + 5; ++i) {
            const QStringList given = names.value(i).split(QLatin1Char('|'));
            // Lines with no name|unit given are named 产品i and sold in 个.
            lines.append({given.size() == 2 ? given.at(0) : QStringLiteral("产品%1").arg(i),
                          given.size() == 2 ? given.at(1) : QStringLiteral("个"), 1, 1000.0 - i});
        }
        const ChartData data = StatChart::SaleAmounts(lines);
        QCOMPARE(data.labels.size(), StatChart::TopProducts + 1);
        // No two labels may be equal.
        QCOMPARE(QSet<QString>(data.labels.begin(), data.labels.end()).size(), data.labels.size());
        QCOMPARE(data.restIndex, StatChart::TopProducts);
        QCOMPARE(data.values.constLast(), 980.0 + 979 + 978 + 977 + 976);
        // The given product labels and the rest's label are compared apart, because labels lists
        // only the first products before the rest.
        QCOMPARE(data.labels.mid(0, labels.size() - 1), labels.mid(0, labels.size() - 1));
        QCOMPARE(data.labels.constLast(), labels.constLast());
        // The note must name the rest's label.
        QVERIFY2(data.note.contains(labels.constLast()), qPrintable(data.note));
    }

    void failingStoreIsReported()
    {
        // With the detail table gone, both line-based reads fail and set the error rather than
        // returning empty.
        QVERIFY(store->exec(QStringLiteral("drop table tb_ReceiptDetail")));
        QVector<SaleStat::Line> lines;
        QSqlError error;
        QVERIFY(!SaleStat::Read(ADOHelper::Connection(), StatFilter(), &lines, &error));
        QVERIFY(error.isValid());
        QVector<QStringList> rows;
        QVERIFY(!ReceiptStat::ReadLines(ADOHelper::Connection(), QStringLiteral("x"), &rows, &error));
    }
};

KPB_REGISTER_STORE_TEST(TestStatQuery);
#include "tst_statquery.moc"
