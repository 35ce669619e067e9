/*
 * Tests the receipt list model and the product search model against a temporary store. Each test
 * writes its own rows with SQL through TempStore and, where dates matter, pins the clock with
 * FixedNow. It then drives the model through setFilter, sort, reload, fetchMore and fetchAll, and
 * checks counts, cell texts, order and alignment. init resets the Fake before every test, so error
 * reports seen by one test never carry over into the next. The data-driven tests pair each slot
 * with a _data slot whose rows are read back with QFETCH.
 */
#include "TestRegistry.h"
#include "TestServer.h"
#include "TestSupport.h"

#include "core/ADOHelper.h"
#include "desk/ProductSearchModel.h"
#include "desk/ReceiptListModel.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSet>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

#include <algorithm>

using TestSupport::Fake;
using TestSupport::FixedNow;
using TestSupport::TempStore;

// Lets QTest::addColumn and QFETCH keep a ReceiptListFilter inside a QVariant; without it the
// data-driven filter tests would not compile.
Q_DECLARE_METATYPE(ReceiptListFilter)

namespace {

// n receipts L00001.. with ascending keys; the date, payer and total are
// computed from the running number i by the given SQL expressions.
bool addReceipts(TempStore& store, int n, const QString& date = QStringLiteral("'2016-07-06 10:00:00'"),
                 const QString& payUnit = QStringLiteral("'单位' || (i % 7)"),
                 const QString& total = QStringLiteral("(i * 37) % 101 + 0.5"))
{
    // The recursive CTE yields i = 1..n, and each i becomes one receipt numbered 'L' plus i padded
    // to five digits, e.g. i = 42 gives L00042. The date, payer and total arguments are spliced in
    // as raw SQL, so literal values must bring their own quotes. With the defaults, i = 3 gives
    // payer '单位3' and total (111 % 101) + 0.5 = 10.5, and the payers repeat every seven rows to
    // create ties. The multi-argument arg() fills %2..%5 in one pass, so a '%' inside a
    // substituted expression is never read as a placeholder.
    return store.exec(
        QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                       "insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, PayUnit, TotalMoney) "
                       "select 'L' || %2, %3, %4, %5 from n")
            .arg(n)
            .arg(TestSupport::ZeroPaddedSql(QStringLiteral("i"), 5), date, payUnit, total));
}

// Reads only the rows loaded so far (rowCount), so a paged model must be fully fetched first when
// every row is wanted.
QStringList columnTexts(const QAbstractItemModel& model, int c)
{
    QStringList values;
    for (int r = 0; r < model.rowCount(); ++r)
        values << model.data(model.index(r, c)).toString();
    return values;
}

} // namespace

class TstReceiptList : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any test slot.
    void initTestCase() { KPB_SKIP_WITHOUT_SERVER(); }
    // Clears the error reports before each test; failingStoreIsReportedAndListsNothing relies on
    // this to count exactly its own two reports.
    void init() { Fake().reset(); }

    // Each row gives a filter, the day treated as today, and the expected inclusive bounds as
    // text. Month bounds end on the month's last day at 23:59:59: February 2016 ends on the 29th,
    // February 2015 on the 28th. AroundLastMonth spans today minus and plus 15 days. For example,
    // 2016-03-10 minus 15 crosses the 29-day February to 2016-02-24, and plus 15 gives 2016-03-25.
    void bounds_data()
    {
        QTest::addColumn<ReceiptListFilter>("filter");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("today") << ReceiptListFilter::Today << QDate(2016, 7, 6) << "2016-07-06 00:00:00"
                               << "2016-07-06 23:59:59";
        QTest::newRow("month on its last day")
            << ReceiptListFilter::ThisMonth << QDate(2016, 1, 31) << "2016-01-01 00:00:00"
            << "2016-01-31 23:59:59";
        QTest::newRow("leap February")
            << ReceiptListFilter::ThisMonth << QDate(2016, 2, 10) << "2016-02-01 00:00:00"
            << "2016-02-29 23:59:59";
        QTest::newRow("common February")
            << ReceiptListFilter::ThisMonth << QDate(2015, 2, 28) << "2015-02-01 00:00:00"
            << "2015-02-28 23:59:59";
        QTest::newRow("December") << ReceiptListFilter::ThisMonth << QDate(2016, 12, 1)
                                  << "2016-12-01 00:00:00"
                                  << "2016-12-31 23:59:59";
        QTest::newRow("around the last month")
            << ReceiptListFilter::AroundLastMonth << QDate(2016, 7, 6) << "2016-06-21 00:00:00"
            << "2016-07-21 23:59:59";
        QTest::newRow("around, over the year's end")
            << ReceiptListFilter::AroundLastMonth << QDate(2016, 1, 5) << "2015-12-21 00:00:00"
            << "2016-01-20 23:59:59";
        QTest::newRow("around, over leap day")
            << ReceiptListFilter::AroundLastMonth << QDate(2016, 3, 10) << "2016-02-24 00:00:00"
            << "2016-03-25 23:59:59";
    }
    void bounds()
    {
        QFETCH(ReceiptListFilter, filter);
        QFETCH(QDate, today);
        QFETCH(QString, from);
        QFETCH(QString, to);
        // ListBounds works only from the filter and the date, so no store is involved. The bounds
        // are compared as text, which pins their exact 'yyyy-MM-dd HH:mm:ss' form.
        const std::optional<DateBounds> b = ListBounds(filter, today);
        QVERIFY(b.has_value());
        QCOMPARE(b->from, from);
        QCOMPARE(b->to, to);
        // All has no date range, so ListBounds returns no bounds rather than an open range.
        QVERIFY(!ListBounds(ReceiptListFilter::All, today).has_value());
    }

    // Each row stores one receipt at a boundary instant and says whether the filter must list it.
    // The clock sits at 23:59:59 so that Today is seen to cover the whole calendar day, not the
    // time left before midnight. Both ends of every range are inclusive. For example, around
    // 2016-07-06 the last listed second is 2016-07-21 23:59:59, while 2016-07-22 00:00:00 is left
    // out.
    void filterEdges_data()
    {
        QTest::addColumn<ReceiptListFilter>("filter");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("listed");
        const QDateTime lateToday(QDate(2016, 7, 6), QTime(23, 59, 59));
        QTest::newRow("today 23:59:59 in")
            << ReceiptListFilter::Today << lateToday << "2016-07-06 23:59:59" << true;
        QTest::newRow("today 00:00:00 in")
            << ReceiptListFilter::Today << lateToday << "2016-07-06 00:00:00" << true;
        QTest::newRow("tomorrow 00:00:00 out")
            << ReceiptListFilter::Today << lateToday << "2016-07-07 00:00:00" << false;
        QTest::newRow("yesterday 23:59:59 out")
            << ReceiptListFilter::Today << lateToday << "2016-07-05 23:59:59" << false;
        QTest::newRow("15 days ahead in")
            << ReceiptListFilter::AroundLastMonth << lateToday << "2016-07-21 23:59:59" << true;
        QTest::newRow("10 days ahead in")
            << ReceiptListFilter::AroundLastMonth << lateToday << "2016-07-16 12:00:00" << true;
        QTest::newRow("16 days ahead out")
            << ReceiptListFilter::AroundLastMonth << lateToday << "2016-07-22 00:00:00" << false;
        QTest::newRow("15 days ago in")
            << ReceiptListFilter::AroundLastMonth << lateToday << "2016-06-21 00:00:00" << true;
        QTest::newRow("16 days ago out")
            << ReceiptListFilter::AroundLastMonth << lateToday << "2016-06-20 23:59:59" << false;
        const QDateTime leap(QDate(2016, 2, 10), QTime(8, 0));
        QTest::newRow("Feb 29 in") << ReceiptListFilter::ThisMonth << leap << "2016-02-29 23:59:59" << true;
        QTest::newRow("Mar 1 out") << ReceiptListFilter::ThisMonth << leap << "2016-03-01 00:00:00" << false;
        QTest::newRow("Jan 31 out") << ReceiptListFilter::ThisMonth << leap << "2016-01-31 23:59:59" << false;
        QTest::newRow("all lists any date")
            << ReceiptListFilter::All << leap << "1999-01-01 00:00:00" << true;
    }
    void filterEdges()
    {
        QFETCH(ReceiptListFilter, filter);
        QFETCH(QDateTime, now);
        QFETCH(QString, stored);
        QFETCH(bool, listed);
        TempStore store;
        // Pinned before reload so the filter's bounds come from this instant rather than the real
        // clock.
        FixedNow fixed(now);
        QVERIFY(addReceipts(store, 1, QStringLiteral("'%1'").arg(stored)));
        ReceiptListModel model;
        model.setFilter(filter);
        QCOMPARE(model.filter(), filter);
        QVERIFY(model.reload());
        // The store-side count, the loaded rows and the full number list must all agree on whether
        // the single receipt passed the filter.
        QCOMPARE(model.receiptCount(), listed ? 1 : 0);
        QCOMPARE(model.rowCount(), listed ? 1 : 0);
        QCOMPARE(model.allReceiptNOs().size(), listed ? 1 : 0);
    }

    // An empty store is a successful reload, not a failure. Out-of-range row indexes, including
    // negative ones, give an empty number rather than an error.
    void emptyStoreListsNothing()
    {
        TempStore store;
        ReceiptListModel model;
        QVERIFY(model.reload());
        QCOMPARE(model.receiptCount(), 0);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.canFetchMore(QModelIndex()));
        QCOMPARE(model.receiptNO(0), QString());
        QCOMPARE(model.receiptNO(-1), QString());
        QVERIFY(model.allReceiptNOs().isEmpty());
    }

    // A first good reload loads a page, which means FirstPageSize is at most 50 here. Renaming
    // both tables then makes every later query fail. A failed reload must return false and drop
    // the rows it held before. One error is reported per failing model, two in total, and the
    // first report starts with the name of the function that failed.
    void failingStoreIsReportedAndListsNothing()
    {
        TempStore store;
        QVERIFY(addReceipts(store, 50));
        ReceiptListModel model;
        QVERIFY(model.reload());
        QCOMPARE(model.rowCount(), ReceiptListModel::FirstPageSize);
        QVERIFY(store.exec("alter table tb_ReceiptMain rename to tb_Gone"));
        QVERIFY(store.exec("alter table tb_Product rename to tb_Gone2"));
        QVERIFY(!model.reload());
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.receiptCount(), 0);
        ProductSearchModel products;
        QVERIFY(!products.search(QStringLiteral("a")));
        QCOMPARE(products.rowCount(), 0);
        QCOMPARE(Fake().errorReports().size(), 2);
        QVERIFY(Fake().errorReports().first().startsWith(QStringLiteral("函数名：GetQuery")));
    }

    // A1 has every text field set and a midnight time; A2 has only a number, a time of day and a
    // tiny negative total. Newest first puts A2 on row 0 and A1 on row 1.
    void cellsCaptionsAndAlignment()
    {
        TempStore store;
        QVERIFY(store.exec(
            "insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, TotalMoney, PayUnit, PayUnitPhone, "
            "PayUnitAddress, PayType, Accountant, Payee, Remark) values "
            "('A1', '2016-07-06 00:00:00', 1234.5, 'P', 'T', 'D', '现金', 'K', 'E', 'R')"));
        QVERIFY(store.exec("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, TotalMoney) values "
                           "('A2', '2016-07-06 14:05:09', -0.004)"));
        ReceiptListModel model;
        QVERIFY(model.reload());
        // The header texts below pin both the count and the order of the 11 columns.
        QCOMPARE(model.columnCount(), 11);
        QStringList captions;
        for (int c = 0; c < 11; ++c)
            captions << model.headerData(c, Qt::Horizontal).toString();
        QCOMPARE(captions, (QStringList{"序号", "收据单号", "收据日期", "总金额", "交款单位", "联系方式",
                                        "详细地址", "付款方式", "会计", "收款人", "收据备注"}));
        QStringList second;
        for (int c = 0; c < 11; ++c)
            second << model.data(model.index(1, c)).toString();
        // Column 0 is the 1-based row number, so row 1 shows "2". A date whose time is midnight
        // shows only the day. Totals show two decimals, so 1234.5 becomes "1234.50".
        QCOMPARE(second,
                 (QStringList{"2", "A1", "2016-07-06", "1234.50", "P", "T", "D", "现金", "K", "E", "R"}));
        // A time other than midnight is shown in full.
        QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("2016-07-06 14:05:09"));
        // -0.004 rounds to two decimals and shows as "0.00", with no minus sign.
        QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("0.00"));
        for (int c = 0; c < 11; ++c) {
            const auto a = model.data(model.index(0, c), Qt::TextAlignmentRole).value<Qt::Alignment>();
            QCOMPARE(a & Qt::AlignVertical_Mask, Qt::AlignVCenter);
            // Only the total column is right-aligned; every other column is centred, and all are
            // vertically centred.
            QCOMPARE(a & Qt::AlignHorizontal_Mask, c == 3 ? Qt::AlignRight : Qt::AlignHCenter);
        }
    }

    // One fetchMore adds exactly PageSize rows after the first page, and fetchAll loads the rest.
    // The set-size check proves that pages neither overlap nor skip rows. Row 499's number "500"
    // shows that numbering follows the row position, not the receipt key.
    void readsInPagesNewestFirst()
    {
        TempStore store;
        QVERIFY(addReceipts(store, 500));
        ReceiptListModel model;
        QVERIFY(model.reload());
        QCOMPARE(model.receiptCount(), 500);
        QCOMPARE(model.rowCount(), ReceiptListModel::FirstPageSize);
        QVERIFY(model.canFetchMore(QModelIndex()));
        model.fetchMore(QModelIndex());
        QCOMPARE(model.rowCount(), ReceiptListModel::FirstPageSize + ReceiptListModel::PageSize);
        model.fetchAll();
        QCOMPARE(model.rowCount(), 500);
        QVERIFY(!model.canFetchMore(QModelIndex()));
        const QStringList numbers = columnTexts(model, 1);
        QCOMPARE(numbers.first(), QStringLiteral("L00500"));
        QCOMPARE(numbers.last(), QStringLiteral("L00001"));
        QCOMPARE(QSet<QString>(numbers.begin(), numbers.end()).size(), 500);
        QCOMPARE(model.data(model.index(499, 0)).toString(), QStringLiteral("500"));
        QCOMPARE(model.allReceiptNOs(), numbers);
    }

    // The month is 6 + i % 3 and the day is 1 + i % 28, so exactly the i with i % 3 == 1 fall in
    // July: 300 of the 900 receipts. The expected list walks i downward to match newest first.
    void readsInPagesUnderAPeriod()
    {
        TempStore store;
        FixedNow now(QDateTime(QDate(2016, 7, 6), QTime(12, 0)));
        // Dates run over June, July and August; 1 in 3 in July.
        QVERIFY(addReceipts(store, 900,
                            QStringLiteral("'2016-' || %1 || '-' || %2 || ' 10:00:00'")
                                .arg(TestSupport::ZeroPaddedSql(QStringLiteral("6 + i % 3"), 2),
                                     TestSupport::ZeroPaddedSql(QStringLiteral("1 + i % 28"), 2))));
        ReceiptListModel model;
        model.setFilter(ReceiptListFilter::ThisMonth);
        QVERIFY(model.reload());
        QCOMPARE(model.receiptCount(), 300);
        QCOMPARE(model.rowCount(), ReceiptListModel::FirstPageSize);
        model.fetchAll();
        QCOMPARE(model.rowCount(), 300);
        QStringList expected;
        for (int i = 900; i >= 1; --i) {
            if (i % 3 == 1)
                expected << QStringLiteral("L%1").arg(i, 5, 10, QLatin1Char('0'));
        }
        QCOMPARE(columnTexts(model, 1), expected);
        QCOMPARE(model.allReceiptNOs(), expected);

        // Oldest first, in pages too.
        model.sort(0, Qt::AscendingOrder);
        QCOMPARE(model.rowCount(), ReceiptListModel::FirstPageSize);
        model.fetchAll();
        std::reverse(expected.begin(), expected.end());
        QCOMPARE(columnTexts(model, 1), expected);
    }

    // On a server a statement prepared for one use costs two more round
    // trips (prepare, deallocate) than running it: the list's statements stay
    // prepared on the connection from one reading to the next.
    void listStatementsStayPreparedOnTheServer()
    {
        // pg_prepared_statements is a PostgreSQL catalog, so other stores have nothing to inspect.
        // The lambda returns an empty list if its query fails, and the isEmpty check then fails
        // the test.
        if (!TestSupport::OnServer())
            QSKIP("only the server store keeps prepared statements");
        TempStore store;
        QVERIFY(addReceipts(store, 100));
        const auto prepared = [] {
            QSqlQuery q(ADOHelper::Connection());
            QStringList names;
            if (q.exec(QStringLiteral("select name from pg_prepared_statements "
                                      "where statement like '%tb_ReceiptMain%' order by name"))) {
                while (q.next())
                    names << q.value(0).toString();
            }
            return names;
        };
        ReceiptListModel model;
        QVERIFY(model.reload());
        const QStringList first = prepared();
        QVERIFY(!first.isEmpty());
        QVERIFY(model.reload());
        // An unchanged set of names after a second reload shows that the statements were reused,
        // not prepared again under new names.
        QCOMPARE(prepared(), first);
        QCOMPARE(model.receiptCount(), 100);
        QCOMPARE(model.rowCount(), ReceiptListModel::FirstPageSize);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("L00100"));
    }

    // Scrolling a QTableView to the bottom makes the view call canFetchMore and fetchMore. Three
    // scrolls must load more than the first page but not all 1000 rows, which shows that fetching
    // stays incremental.
    void viewScrollingFetchesMore()
    {
        TempStore store;
        QVERIFY(addReceipts(store, 1000));
        ReceiptListModel model;
        QVERIFY(model.reload());
        QTableView view;
        view.resize(800, 400);
        view.setModel(&model);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(model.rowCount(), ReceiptListModel::FirstPageSize);
        for (int i = 0; i < 3; ++i) {
            view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
        }
        QVERIFY(model.rowCount() > ReceiptListModel::FirstPageSize);
        QVERIFY(model.rowCount() < 1000);
    }

    // Row r holds L(9000 - r), so row 4321 is L04679 and shows number 4322.
    void droppedPagesAreReadAgain()
    {
        TempStore store;
        const int n = 9000; // more rows than the texts kept in memory
        QVERIFY(addReceipts(store, n));
        ReceiptListModel model;
        QVERIFY(model.reload());
        model.fetchAll();
        QCOMPARE(model.rowCount(), n);
        QCOMPARE(model.receiptNO(0), QStringLiteral("L09000"));
        QCOMPARE(model.receiptNO(n - 1), QStringLiteral("L00001"));
        QCOMPARE(model.receiptNO(4321), QStringLiteral("L%1").arg(n - 4321, 5, 10, QLatin1Char('0')));
        QCOMPARE(model.data(model.index(4321, 0)).toString(), QStringLiteral("4322"));
        // A receipt deleted after it was read shows an empty row, not a wrong one.
        QVERIFY(store.exec("delete from tb_ReceiptMain where ReceiptNO = 'L00002'"));
        model.receiptNO(300); // touch other pages so the last one is dropped
        for (int r = 0; r < n; r += 200)
            model.receiptNO(r);
        QCOMPARE(model.receiptNO(n - 2), QString());
        QCOMPARE(model.receiptNO(n - 3), QStringLiteral("L00003"));
    }

    // Columns 0..4 sort by ID, ReceiptNO, ReceiptDate, TotalMoney and PayUnit; column 0, the row
    // number, therefore sorts by the receipt key.
    void sortsInTheStore_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::newRow("total ascending") << 3 << int(Qt::AscendingOrder);
        QTest::newRow("total descending") << 3 << int(Qt::DescendingOrder);
        QTest::newRow("payer ascending, many ties") << 4 << int(Qt::AscendingOrder);
        QTest::newRow("number descending") << 1 << int(Qt::DescendingOrder);
        QTest::newRow("date ascending") << 2 << int(Qt::AscendingOrder);
        QTest::newRow("序号 ascending: oldest first") << 0 << int(Qt::AscendingOrder);
        QTest::newRow("序号 descending: newest first") << 0 << int(Qt::DescendingOrder);
    }
    // 700 rows spread over 28 days and seven payers, so most sort keys tie. The expected order is
    // read back one row at a time, with ID as the tie-breaker in the same direction. The model's
    // pages must use that same tie-break, or tied rows would come out in a different order or be
    // repeated across page edges.
    void sortsInTheStore()
    {
        QFETCH(int, column);
        QFETCH(int, order);
        TempStore store;
        const int n = 700;
        QVERIFY(addReceipts(store, n, QStringLiteral("'2016-07-' || %1 || ' 10:00:00'")
                                          .arg(TestSupport::ZeroPaddedSql(QStringLiteral("1 + i % 28"), 2))));
        ReceiptListModel model;
        QVERIFY(model.reload());
        model.sort(column, Qt::SortOrder(order));
        QCOMPARE(model.rowCount(), ReceiptListModel::FirstPageSize);
        model.fetchAll();
        QCOMPARE(model.rowCount(), n);

        const QString field =
            QStringList{"ID", "ReceiptNO", "ReceiptDate", "TotalMoney", "PayUnit"}.at(column);
        const QString dir = order == Qt::AscendingOrder ? "asc" : "desc";
        QStringList expected;
        for (int r = 0; r < n; ++r) {
            expected << store
                            .scalar(
                                QStringLiteral("select ReceiptNO from tb_ReceiptMain order by %1 %2, ID %2 "
                                               "limit 1 offset ?")
                                    .arg(field, dir),
                                {r})
                            .toString();
        }
        QCOMPARE(columnTexts(model, 1), expected);

        // Sorting column 0 in descending order brings back the default newest-first order.
        model.sort(0, Qt::DescendingOrder); // back to newest first
        QCOMPARE(model.receiptNO(0), QStringLiteral("L00700"));
    }

    // No reload is called here: sort alone loads the list. Numbers compare without letter case, so
    // B1 and b2 sort between A1 and c3.
    void numbersSortIgnoringLetterCase()
    {
        TempStore store;
        for (const char* n : {"b2", "A1", "c3", "B1"})
            QVERIFY(store.exec(
                "insert into tb_ReceiptMain (ReceiptNO, ReceiptDate) values (?, '2016-07-06 10:00:00')",
                {QString::fromLatin1(n)}));
        ReceiptListModel model;
        model.sort(1, Qt::AscendingOrder);
        QCOMPARE(columnTexts(model, 1), (QStringList{"A1", "B1", "b2", "c3"}));
        model.sort(1, Qt::DescendingOrder);
        QCOMPARE(columnTexts(model, 1), (QStringList{"c3", "b2", "B1", "A1"}));
    }

    // The text is trimmed and matched against the name or the code, in any letter case. '%', '_'
    // and '\' match only themselves, not as wildcards. For example, "ab" matches the first three
    // names, and "螺丝" matches P1 and P6. Results are newest first, so a higher P number comes
    // earlier.
    void productSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes"); // newest first
        QTest::newRow("empty lists all") << "" << QStringList{"P6", "P5", "P4", "P3", "P2", "P1"};
        QTest::newRow("blank lists all") << "   " << QStringList{"P6", "P5", "P4", "P3", "P2", "P1"};
        QTest::newRow("any letter case") << "ab" << QStringList{"P3", "P2", "P1"};
        QTest::newRow("trimmed") << "  AB " << QStringList{"P3", "P2", "P1"};
        QTest::newRow("matches the code") << "p5" << QStringList{"P5"};
        QTest::newRow("percent literal") << "%" << QStringList{"P4"};
        QTest::newRow("underscore literal") << "a_c" << QStringList{"P5"};
        QTest::newRow("backslash literal") << "\\" << QStringList{"P6"};
        QTest::newRow("Chinese") << "螺丝" << QStringList{"P6", "P1"};
        QTest::newRow("nothing found") << "zzz" << QStringList{};
    }
    void productSearch()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        TempStore store;
        // The table is emptied first so that only these six products can match.
        QVERIFY(store.exec("delete from tb_Product"));
        const QStringList names{"螺丝 AB", "aB 垫片", "Ab", "50% 折扣", "a_c", "螺丝\\刀"};
        for (int i = 0; i < names.size(); ++i)
            QVERIFY(store.exec(
                "insert into tb_Product (Code, Name, Unit, Price, Remark) values (?, ?, '个', ?, '')",
                {QStringLiteral("P%1").arg(i + 1), names.at(i), 12.5 * (i + 1)}));
        ProductSearchModel model;
        QVERIFY(model.search(text));
        QCOMPARE(model.productCount(), codes.size());
        QCOMPARE(columnTexts(model, 1), codes);
        if (!codes.isEmpty()) {
            QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("1"));
            // The code's number gives back the price, e.g. P3 shows 12.5 × 3 as "37.50".
            const int number = codes.first().mid(1).toInt();
            QCOMPARE(model.product(0).price, QString::number(12.5 * number, 'f', 2));
            QCOMPARE(model.product(0).name, names.at(number - 1));
        }
        // An out-of-range row gives an empty product rather than failing.
        QCOMPARE(model.product(99).name, QString());
    }

    // The even products are named 'Even i', so the upper-case search "EVEN" finds exactly 125 of
    // the 250 products, and no 'odd' name contains it. They are read PageSize at a time, newest
    // first from C250 down to C2. Prices are right-aligned and names left-aligned.
    void productPickerReadsInPages()
    {
        TempStore store;
        QVERIFY(store.exec("delete from tb_Product"));
        QVERIFY(
            store.exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 250) "
                       "insert into tb_Product (Code, Name, Unit, Price) "
                       "select 'C' || i, case when i % 2 = 0 then 'Even ' || i else 'odd ' || i end, '个', i "
                       "from n"));
        ProductSearchModel model;
        QVERIFY(model.search(QStringLiteral("EVEN")));
        QCOMPARE(model.productCount(), 125);
        QCOMPARE(model.rowCount(), ProductSearchModel::PageSize);
        while (model.canFetchMore(QModelIndex()))
            model.fetchMore(QModelIndex());
        QCOMPARE(model.rowCount(), 125);
        const QStringList codes = columnTexts(model, 1);
        QCOMPARE(codes.first(), QStringLiteral("C250"));
        QCOMPARE(codes.last(), QStringLiteral("C2"));
        QCOMPARE(QSet<QString>(codes.begin(), codes.end()).size(), 125);
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("名称及规格"));
        QCOMPARE(model.data(model.index(0, 4), Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(model.data(model.index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::AlignLeft | Qt::AlignVCenter);
    }
};

KPB_REGISTER_STORE_TEST(TstReceiptList);
#include "tst_receiptlist.moc"
