#include "TestRegistry.h"
#include "TestSupport.h"

#include "core/Money.h"
#include "desk/ReceiptTotals.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using TestSupport::Fake;

// The line amounts and the total, on a bare grid without the window.
class TestReceiptTotals : public QObject
{
    Q_OBJECT

    static constexpr int Qty = GlobalHelper::LineColQuantity;
    static constexpr int Price = GlobalHelper::LineColPrice;
    static constexpr int Amount = GlobalHelper::LineColAmount;

private slots:
    // QtTest calls init before each test function and each of its data rows, so texts recorded for
    // one row never reach the next row's comparison.
    void init() { Fake().reset(); }

    void calc_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("amountBefore");
        QTest::addColumn<QStringList>("otherAmounts");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("error");

        const QStringList none;
        QTest::newRow("quantity typed") << "3"
                                        << "12.5" << Qty << "" << none << "37.50"
                                        << "37.50"
                                        << "";
        QTest::newRow("price typed") << "3"
                                     << "12.5" << Price << "" << none << "37.50"
                                     << "37.50"
                                     << "";
        // 2.675 is expected to give 2.68, which is decimal half-up rounding; a binary double holds
        // 2.675 slightly below it, so rounding the double would give 2.67.
        QTest::newRow("decimal half rounds up") << "1"
                                                << "2.675" << Price << "" << none << "2.68"
                                                << "2.68"
                                                << "";
        QTest::newRow("other column only sums") << "3"
                                                << "12.5" << 1 << "5.00" << none << "5.00"
                                                << "5.00"
                                                << "";
        QTest::newRow("empty quantity keeps amount") << ""
                                                     << "12.5" << Price << "5.00" << none << "5.00"
                                                     << "5.00"
                                                     << "";
        QTest::newRow("sum of shown amounts")
            << "1"
            << "0.333" << Price << "" << QStringList{"0.33", "0.33"} << "0.33"
            << "0.99"
            << "";
        QTest::newRow("negative total") << "1"
                                        << "-10" << Price << "" << QStringList{"4.00"} << "-10.00"
                                        << "-6.00"
                                        << "";
        // A lone minus in the price counts as unfinished input: the call returns true, keeps 5.00,
        // shows no error and leaves the box at its initial "old".
        QTest::newRow("minus alone in price") << "3"
                                              << "-" << Price << "5.00" << none << "5.00"
                                              << "old"
                                              << "";
        // From here on every row expects failure: false is returned, the line amount is cleared,
        // the total of the now empty column is 0.00, and one error box carries NotANumberMessage
        // for the offending text.
        QTest::newRow("minus alone in quantity") << "-"
                                                 << "5" << Qty << "5.00" << none << ""
                                                 << "0.00" << GlobalHelper::NotANumberMessage("-");
        QTest::newRow("exponent") << "1e400"
                                  << "5" << Qty << "5.00" << none << ""
                                  << "0.00" << GlobalHelper::NotANumberMessage("1e400");
        QTest::newRow("60 digits") << "1" << QString(60, '9') << Price << "5.00" << none << ""
                                   << "0.00" << GlobalHelper::NotANumberMessage(QString(60, '9'));
        QTest::newRow("Chinese digit") << QStringLiteral("五") << "5" << Qty << "5.00" << none << ""
                                       << "0.00" << GlobalHelper::NotANumberMessage(QStringLiteral("五"));
    }
    void calc()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(int, column);
        QFETCH(QString, amountBefore);
        QFETCH(QStringList, otherAmounts);
        QFETCH(QString, amount);
        QFETCH(QString, total);
        QFETCH(QString, error);

        // The line column constants must fall below seven columns, or setItem would not take the
        // items; fifty rows leave room for amounts from row 10 on.
        QTableWidget grid(50, 7);
        grid.setItem(0, Qty, new QTableWidgetItem(quantity));
        grid.setItem(0, Price, new QTableWidgetItem(price));
        grid.setItem(0, Amount, new QTableWidgetItem(amountBefore));
        for (int i = 0; i < otherAmounts.size(); ++i)
            grid.setItem(10 + i, Amount, new QTableWidgetItem(otherAmounts.at(i)));
        // "old" marks the box, so a row can tell whether the call wrote a total at all.
        QLineEdit totalBox(QStringLiteral("old"));

        // Row 0 is the line being edited and column the cell that changed; the call must return
        // true exactly when the row lists no error.
        const bool ok = GlobalHelper::CalcReceiptTotal(&grid, 0, column, &totalBox);
        QCOMPARE(ok, error.isEmpty());
        QCOMPARE(grid.item(0, Amount)->text(), amount);
        QCOMPARE(totalBox.text(), total);
        QCOMPARE(Fake().texts(UiSeam::BoxKind::Error), error.isEmpty() ? QStringList() : QStringList{error});
    }

    // The capitals end below 10^12: such an amount or total is refused, and the
    // line loses its amount rather than keep one of other numbers.
    void amountsOfOneTrillionRefused_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("otherAmount");
        QTest::addColumn<QString>("total");
        // 1000000 × 1000000 is exactly 10^12, one past the range, so the line is refused and the
        // total of the emptied column is 0.00.
        QTest::newRow("line amount") << "1000000"
                                     << ""
                                     << "0.00";
        // 999999 × 1000000 = 999999000000 fits, but added to 999999999999.00 on row 5 it passes
        // 10^12; the line loses its amount and the box shows only the row 5 amount.
        QTest::newRow("total") << "999999"
                               << "999999999999.00"
                               << "999999999999.00";
    }
    void amountsOfOneTrillionRefused()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, otherAmount);
        QFETCH(QString, total);
        QTableWidget grid(50, 7);
        grid.setItem(0, Qty, new QTableWidgetItem(quantity));
        grid.setItem(0, Price, new QTableWidgetItem(QStringLiteral("1000000")));
        grid.setItem(0, Amount, new QTableWidgetItem(QStringLiteral("1.00")));
        grid.setItem(5, Amount, new QTableWidgetItem(otherAmount));
        QLineEdit totalBox(QStringLiteral("old"));
        QVERIFY(!GlobalHelper::CalcReceiptTotal(&grid, 0, Qty, &totalBox));
        QCOMPARE(grid.item(0, Amount)->text(), QString());
        QCOMPARE(totalBox.text(), total);
        QCOMPARE(Fake().texts(UiSeam::BoxKind::Error).size(), 1);
    }
};

// The class is defined in this .cpp, so the moc output for its Q_OBJECT is included at the end of
// the file.
KPB_REGISTER_TEST(TestReceiptTotals);
#include "tst_mainwindow_totals.moc"
