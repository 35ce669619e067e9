/*
 * Exercises the receipt store's save, replace, load and delete functions against a temporary
 * store, checking both the returned outcome and the rows left in tb_ReceiptMain and
 * tb_ReceiptDetail. Helpers build lines and receipts whose amounts and totals are computed from
 * their texts, write the numbering rule to the config, and count rows with SQL. Each test creates
 * its own TempStore and sets its own rule, and init clears the Fake's error reports so a test can
 * assert that no error box appeared. Data-driven tests pair a _data function with the test of the
 * same name through QFETCH. The concurrency test starts two copies of this test binary in the
 * "desk" role registered at the end; both store receipts on one store, each through its own
 * config, and the test then checks that no number was used twice.
 */
#include "TestRegistry.h"
#include "TestServer.h"
#include "TestSupport.h"

#include "core/ADOHelper.h"
#include "core/Clock.h"
#include "core/DataLocation.h"
#include "core/ConfigKeys.h"
#include "core/IniHelper.h"
#include "core/Money.h"
#include "desk/ReceiptListModel.h"
#include "desk/ReceiptNumbering.h"
#include "desk/ReceiptStore.h"

#include <QTest>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace ReceiptStore;
using TestSupport::Fake;
using TestSupport::FixedNow;
using TestSupport::TempStore;

// Registers SaveResult with Qt's meta-type system so it can be carried in a QVariant.
Q_DECLARE_METATYPE(ReceiptStore::SaveResult)

namespace {

// Builds one line with unit 个 whose amount is computed from the given texts rather than passed in;
// tests that need a wrong amount build a ReceiptLine directly instead.
ReceiptLine line(const QString& product, const QString& quantity, const QString& price,
                 const QString& remark = {})
{
    // Zero-initialised so the amount is defined even for a text that ParseNumber does not set.
    double q = 0, p = 0;
    GlobalHelper::ParseNumber(quantity, &q);
    GlobalHelper::ParseNumber(price, &p);
    // The amount the editor shows: the quantity times the price in cents.
    return ReceiptLine{product,
                       QStringLiteral("个"),
                       quantity,
                       price,
                       GlobalHelper::FormatMoney(q * GlobalHelper::RoundMoney(p)),
                       remark};
}

// Builds a receipt with fixed header texts and the default date 2016-07-06 14:05:09, which the
// first test expects back as the stored ReceiptDate text; the totals are derived from the lines.
Receipt receipt(const QString& number, const QVector<ReceiptLine>& lines,
                const QDateTime& date = QDateTime(QDate(2016, 7, 6), QTime(14, 5, 9)))
{
    Receipt r;
    r.header.receiptNO = number;
    r.header.date = date;
    r.header.payUnit = QStringLiteral("青川商店");
    r.header.payUnitPhone = QStringLiteral("0839-1234567");
    r.header.payUnitAddress = QStringLiteral("青川县乔庄镇");
    r.header.payType = QStringLiteral("现金");
    r.header.accountant = QStringLiteral("张会计");
    r.header.payee = QStringLiteral("李收款");
    r.header.remark = QStringLiteral("备注");
    // Sums each line's amount text so the header total agrees with the lines; for example 1234.55
    // and -12.51 give 1222.04, which MoneyToCapitals then writes out in capital characters.
    double total = 0;
    for (const ReceiptLine& l : lines) {
        double s = 0;
        GlobalHelper::ParseNumber(l.subTotal, &s);
        total += s;
    }
    r.header.totalMoney = GlobalHelper::FormatMoney(total);
    r.header.totalMoneyBig = GlobalHelper::MoneyToCapitals(total);
    r.lines = lines;
    return r;
}

// Writes the numbering rule to the shared config: a custom prefix, the date part set to "0", and
// the running number the next save starts from. Each test calls it because saves advance the begin
// number, and GetReceiptNOBeginNum reads it back.
void setRule(const QString& prefix, const QString& beginNum)
{
    IniHelper::Write(ConfigKeys::ReceiptNOPreCustom, prefix);
    IniHelper::Write(ConfigKeys::ReceiptNOPreDate, QStringLiteral("0"));
    IniHelper::Write(ConfigKeys::ReceiptNOBeginNum, beginNum);
}

// The version of the stored receipt as opening it reads it.
qint64 versionOf(const QString& number)
{
    // Gives 0 when no receipt with that number loads, so a replace made with that version is made
    // against a receipt that could not be opened.
    const std::optional<Receipt> stored = LoadReceipt(number);
    return stored ? stored->version : 0;
}

int count(TempStore& store, const QString& sql, const QVariantList& args = {})
{
    return store.scalar(sql, args).toInt();
}

// Headers without lines and lines without a header.
int orphans(TempStore& store)
{
    // The first count finds headers with no matching detail row and the second finds details with
    // no matching header; a sum of 0 means every save or delete left only whole receipts.
    return count(store,
                 QStringLiteral("select count(*) from tb_ReceiptMain m where not exists "
                                "(select 1 from tb_ReceiptDetail d where d.ReceiptNO = m.ReceiptNO)")) +
           count(store, QStringLiteral("select count(*) from tb_ReceiptDetail d where not exists "
                                       "(select 1 from tb_ReceiptMain m where m.ReceiptNO = d.ReceiptNO)"));
}

} // namespace

class TstReceiptStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KPB_SKIP_WITHOUT_SERVER(); }
    // Clears the Fake's recorded error reports before each test function, so a check that
    // errorReports() is empty sees only that test's errors.
    void init() { Fake().reset(); }

    void newReceiptIsStoredWithItsLinesAndDigitColumns()
    {
        TempStore store;
        setRule(QStringLiteral("A"), QStringLiteral("0000001"));
        // The first product has leading and trailing spaces and both prices have more than two
        // decimals, so trimming and rounding to the cent are both checked; the second price is
        // negative, which makes a negative line.
        const Receipt r =
            receipt(QStringLiteral("A0000001"),
                    {line(QStringLiteral("  螺丝 M6 "), QStringLiteral("2.5"), QStringLiteral("493.824")),
                     line(QStringLiteral("垫片"), QStringLiteral("3"), QStringLiteral("-4.1666"))});
        const SaveOutcome out = SaveNewReceipt(r);
        QVERIFY2(out.result == SaveResult::Saved, qPrintable(Fake().errorReports().join(QLatin1Char('|'))));
        QCOMPARE(out.receiptNO, QStringLiteral("A0000001"));
        QVERIFY(Fake().errorReports().isEmpty());
        QCOMPARE(GlobalHelper::GetReceiptNOBeginNum(), QStringLiteral("0000002")); // advanced once

        QCOMPARE(store.scalar("select ReceiptDate from tb_ReceiptMain").toString(),
                 QStringLiteral("2016-07-06 14:05:09"));
        // 2.5 x 493.82 and 3 x -4.17: the amounts of the prices as stored.
        QCOMPARE(store.scalar("select TotalMoney from tb_ReceiptMain").toDouble(), 1222.04);
        // The 1222.04 total written in capital characters.
        QCOMPARE(store.scalar("select TotalMoneyBig from tb_ReceiptMain").toString(),
                 QStringLiteral("壹千贰佰贰拾贰元零角肆分"));
        QCOMPARE(count(store, "select count(*) from tb_ReceiptDetail where ReceiptNO = 'A0000001'"), 2);

        // Reads one column of the detail row with the given "index" value; index is quoted because
        // it is an SQL keyword, the column name is pasted into the SQL and the index is bound.
        const auto row = [&](int index, const char* column) {
            return store
                .scalar(QStringLiteral("select %1 from tb_ReceiptDetail where \"index\" = ?")
                            .arg(QLatin1String(column)),
                        {index})
                .toString();
        };
        QCOMPARE(row(1, "Product"), QStringLiteral("螺丝 M6")); // trimmed
        QCOMPARE(row(1, "Num"), QStringLiteral("2.5"));
        // 493.824 is stored rounded to the cent.
        QCOMPARE(row(1, "Price"), QStringLiteral("493.82"));
        QCOMPARE(row(1, "SubTotal"), QStringLiteral("1234.55"));
        // Money1 holds the cents digit and each later column the next higher digit, followed by
        // the currency sign and then empty columns: 1234.55 reads 5,5,4,3,2,1 from the cents up.
        const QStringList digits1{row(1, "Money1"), row(1, "Money2"), row(1, "Money3"),
                                  row(1, "Money4"), row(1, "Money5"), row(1, "Money6"),
                                  row(1, "Money7"), row(1, "Money8"), row(1, "Money9")};
        QCOMPARE(digits1, (QStringList{"5", "5", "4", "3", "2", "1", "￥", "", ""}));
        QCOMPARE(row(2, "SubTotal"), QStringLiteral("-12.51"));
        // For -12.51 the minus sign follows the highest digit and comes before the currency sign.
        const QStringList digits2{row(2, "Money1"), row(2, "Money2"), row(2, "Money3"), row(2, "Money4"),
                                  row(2, "Money5"), row(2, "Money6"), row(2, "Money7")};
        QCOMPARE(digits2, (QStringList{"1", "5", "2", "1", "-", "￥", ""}));
    }

    void takenNumberGivesTheNextFreeOne_data()
    {
        // Each row first stores some numbers, then saves under the shown number with rule prefix A
        // and begin 0000005; used is the number the receipt gets, and nextBegin, in every row, is
        // one past the running part of used.
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("used");
        QTest::addColumn<QString>("nextBegin");
        QTest::newRow("shown number free") << QStringList{} << "A0000005"
                                           << "A0000005"
                                           << "0000006";
        QTest::newRow("shown taken, rule's number free") << QStringList{"A0000005"} << "A0000005"
                                                         << "A0000006"
                                                         << "0000007";
        QTest::newRow("several taken") << QStringList{"A0000005", "A0000006", "A0000007"} << "A0000005"
                                       << "A0000008"
                                       << "0000009";
        // A stored number that differs only in letter case counts as taken.
        QTest::newRow("taken in other letter case") << QStringList{"a0000005"} << "A0000005"
                                                    << "A0000006"
                                                    << "0000007";
        // An empty shown number falls back to the rule's number.
        QTest::newRow("no number shown") << QStringList{} << ""
                                         << "A0000005"
                                         << "0000006";
        // A taken number that does not follow the rule is not counted up; the save falls back to
        // the rule's number A0000005 instead.
        QTest::newRow("number from an older rule taken") << QStringList{"OLD1"} << "old1"
                                                         << "A0000005"
                                                         << "0000006";
    }
    void takenNumberGivesTheNextFreeOne()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, shown);
        QFETCH(QString, used);
        QFETCH(QString, nextBegin);
        TempStore store;
        setRule(QStringLiteral("A"), QStringLiteral("0000005"));
        // Headers are inserted straight into the table with no detail rows, only to occupy their
        // numbers.
        for (const QString& n : stored)
            QVERIFY(store.exec("insert into tb_ReceiptMain (ReceiptNO, TotalMoney) values (?, 1)", {n}));
        const SaveOutcome out = SaveNewReceipt(receipt(shown, {line("x", "1", "5")}));
        QCOMPARE(out.result, SaveResult::Saved);
        QCOMPARE(out.receiptNO, used);
        QCOMPARE(GlobalHelper::GetReceiptNOBeginNum(), nextBegin);
        // Exactly one detail row under the used number shows that the line went with the header it
        // was stored under.
        QCOMPARE(count(store, "select count(*) from tb_ReceiptDetail where ReceiptNO = ?", {used}), 1);
        QVERIFY(Fake().errorReports().isEmpty());
    }

    void uniqueIndexConflictIsHandledQuietly()
    {
        TempStore store;
        setRule(QStringLiteral("A"), QStringLiteral("0000001"));
        // Another writer takes the number between the check and the insert.
        QVERIFY(store.runBeforeInsert("sneak", "tb_ReceiptMain", "new.ReceiptNO = 'A0000001'",
                                      "insert into tb_ReceiptMain (ReceiptNO) values ('a0000001')"));
        // The trigger inserts a0000001 just before A0000001 goes in, so that insert clashes; the
        // save must move on to A0000002 with no error box and leave the begin number at 0000003.
        const SaveOutcome out = SaveNewReceipt(receipt(QStringLiteral("A0000001"), {line("x", "1", "5")}));
        QCOMPARE(out.result, SaveResult::Saved);
        QCOMPARE(out.receiptNO, QStringLiteral("A0000002"));
        QVERIFY(Fake().errorReports().isEmpty());
        QCOMPARE(count(store, "select count(*) from tb_ReceiptDetail where ReceiptNO = 'A0000002'"), 1);
        QCOMPARE(GlobalHelper::GetReceiptNOBeginNum(), QStringLiteral("0000003"));
    }

    void brokenRunningNumberStoresNothing_data()
    {
        // The begin numbers here cannot give a usable running number: empty, non-digits, one past
        // the largest usable one (see largestRunningNumberIsUsedOnce), and the largest one when it
        // is already taken, so skipping it would go past the limit.
        QTest::addColumn<QString>("beginNum");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("letters") << "abc" << QStringList{};
        QTest::newRow("beyond the limit") << "2147483647" << QStringList{};
        QTest::newRow("runs out while skipping taken numbers") << "2147483646" << QStringList{"A2147483646"};
    }
    void brokenRunningNumberStoresNothing()
    {
        QFETCH(QString, beginNum);
        QFETCH(QStringList, stored);
        TempStore store;
        setRule(QStringLiteral("A"), beginNum);
        for (const QString& n : stored)
            QVERIFY(store.exec("insert into tb_ReceiptMain (ReceiptNO, TotalMoney) values (?, 1)", {n}));
        // The shown number is the prefix plus the begin text, so the empty row shows just "A".
        const SaveOutcome out =
            SaveNewReceipt(receipt(QStringLiteral("A") + beginNum, {line("x", "1", "5")}));
        // Nothing is stored: the header count stays at the pre-inserted rows, there are no detail
        // rows, and the begin number keeps the text it was given.
        QCOMPARE(out.result, SaveResult::NumberRuleBroken);
        QCOMPARE(count(store, "select count(*) from tb_ReceiptMain"), stored.size());
        QCOMPARE(count(store, "select count(*) from tb_ReceiptDetail"), 0);
        QCOMPARE(GlobalHelper::GetReceiptNOBeginNum(), beginNum);
    }

    // 2147483646 is the last running number: it is used once, then the rule is spent.
    void largestRunningNumberIsUsedOnce()
    {
        TempStore store;
        setRule(QStringLiteral("A"), QStringLiteral("2147483646"));
        const SaveOutcome first =
            SaveNewReceipt(receipt(QStringLiteral("A2147483646"), {line("x", "1", "5")}));
        QCOMPARE(first.result, SaveResult::Saved);
        QCOMPARE(first.receiptNO, QStringLiteral("A2147483646"));
        // The begin number now holds 2147483647, the value the brokenRunningNumber rows refuse, so
        // the number GetNextReceiptNO shows next cannot be used.
        QCOMPARE(GlobalHelper::GetReceiptNOBeginNum(), QStringLiteral("2147483647"));
        const SaveOutcome second =
            SaveNewReceipt(receipt(GlobalHelper::GetNextReceiptNO(), {line("x", "1", "5")}));
        QCOMPARE(second.result, SaveResult::NumberRuleBroken);
        QCOMPARE(count(store, "select count(*) from tb_ReceiptMain"), 1);
    }

    void invalidNumberStoresNothing_data()
    {
        QTest::addColumn<int>("field"); // 0 quantity, 1 price, 2 amount, 3 total
        QTest::addColumn<QString>("text");
        // Each row puts one unreadable or out-of-range number text into the last line or the
        // header total; 1e400 is beyond the range of a double, and "12,50" uses a comma.
        QTest::newRow("letters in quantity") << 0 << "abc";
        QTest::newRow("minus alone as price") << 1 << "-";
        QTest::newRow("1e400 as price") << 1 << "1e400";
        QTest::newRow("60 digits as quantity") << 0 << QString(60, QLatin1Char('8'));
        QTest::newRow("Chinese digits as quantity") << 0 << "三";
        QTest::newRow("emptied quantity") << 0 << "";
        QTest::newRow("amount of 10^12") << 2 << "1000000000000.00";
        QTest::newRow("total not a number") << 3 << "12,50";
    }
    void invalidNumberStoresNothing()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        TempStore store;
        // An empty prefix makes the receipt number the running number alone.
        setRule(QString(), QStringLiteral("0000001"));
        Receipt r = receipt(QStringLiteral("0000001"),
                            {line("a", "1", "5"), line("b", "2", "3"), line("c", "1", "1")});
        ReceiptLine& bad = r.lines[2]; // the last line: the first two would be stored by a careless save
        switch (field) {
        case 0:
            bad.quantity = text;
            break;
        case 1:
            bad.price = text;
            break;
        case 2:
            bad.subTotal = text;
            break;
        default:
            r.header.totalMoney = text;
            break;
        }
        // The save must name the offending text in badText and store nothing, not even the two
        // valid first lines, and it must leave the begin number as it was.
        const SaveOutcome out = SaveNewReceipt(r);
        QCOMPARE(out.result, SaveResult::InvalidNumber);
        QCOMPARE(out.badText, text);
        QCOMPARE(count(store, "select count(*) from tb_ReceiptMain"), 0);
        QCOMPARE(count(store, "select count(*) from tb_ReceiptDetail"), 0);
        QCOMPARE(GlobalHelper::GetReceiptNOBeginNum(), QStringLiteral("0000001"));
    }

    // A line's amount is its quantity times its price, to the cent; a line
    // read back carries its quantity rounded to the cent.
    void amountMustBeQuantityTimesPrice_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("stored");
        // 1000 × 1000000000 is 10^12, ten times the amount given, so this row is a mismatch,
        // whereas an amount of 10^12 by itself is refused as an invalid number above.
        QTest::newRow("amount left from a refused price") << "1000"
                                                          << "1000000000"
                                                          << "100000000000.00" << false;
        QTest::newRow("exact") << "3"
                               << "12.5"
                               << "37.50" << true;
        // 0.333 × 3 = 0.999, which rounds to 1.00.
        QTest::newRow("rounded to the cent") << "0.333"
                                             << "3"
                                             << "1.00" << true;
        QTest::newRow("a cent off") << "0.333"
                                    << "3"
                                    << "0.99" << false;
        // 0.13 × 8 is 1.04, yet 1.00 is accepted: a quantity such as 0.125 gives 1.00 at 8.00 and,
        // by the comment above, reads back as 0.13, so a loaded line must still save unchanged.
        QTest::newRow("quantity read back rounded") << "0.13"
                                                    << "8.00"
                                                    << "1.00" << true;
        QTest::newRow("amount of another quantity") << "2"
                                                    << "5"
                                                    << "15.00" << false;
        // -2 × 2.5 = -5.00; the sign must match as well, as the next row shows.
        QTest::newRow("negative") << "-2"
                                  << "2.5"
                                  << "-5.00" << true;
        QTest::newRow("wrong sign") << "2"
                                    << "2.5"
                                    << "-5.00" << false;
        // A price is stored in cents: the amount is that of the stored price.
        QTest::newRow("amount of a price with three decimals") << "3"
                                                               << "0.125"
                                                               << "0.38" << false;
        // 0.125 is stored as 0.13, and 3 × 0.13 = 0.39, whereas 0.38 is 3 × 0.125 rounded.
        QTest::newRow("amount of the price in cents") << "3"
                                                      << "0.125"
                                                      << "0.39" << true;
        // 1.02 is 7 × 0.145 = 1.015 rounded, the amount of the unrounded price; 0.145 in cents
        // gives either 0.98 or 1.05, and neither is 1.02.
        QTest::newRow("7 x 0.145") << "7"
                                   << "0.145"
                                   << "1.02" << false;
    }
    void amountMustBeQuantityTimesPrice()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, amount);
        QFETCH(bool, stored);
        TempStore store;
        setRule(QString(), QStringLiteral("0000001"));
        Receipt r = receipt(QStringLiteral("0000001"),
                            {line("a", "1", "5"), ReceiptLine{"b", "个", quantity, price, amount, {}}});
        const SaveOutcome out = SaveNewReceipt(r);
        QCOMPARE(out.result, stored ? SaveResult::Saved : SaveResult::AmountMismatch);
        QCOMPARE(count(store, "select count(*) from tb_ReceiptDetail"), stored ? 2 : 0);
        QCOMPARE(count(store, "select count(*) from tb_ReceiptMain"), stored ? 1 : 0);
        if (stored)
            return;
        // badLine is the zero-based index of the refused line, here the second one.
        QCOMPARE(out.badLine, 1);

        // The same check guards a change.
        QCOMPARE(SaveNewReceipt(receipt(QStringLiteral("0000001"), {line("a", "1", "5")})).result,
                 SaveResult::Saved);
        const SaveOutcome change = ReplaceReceipt(QStringLiteral("0000001"), versionOf("0000001"), r);
        QCOMPARE(change.result, SaveResult::AmountMismatch);
        QCOMPARE(count(store, "select count(*) from tb_ReceiptDetail"), 1);
    }

    void failureInTheMiddleLeavesNoHalfReceipt()
    {
        TempStore store;
        setRule(QStringLiteral("F"), QStringLiteral("0000001"));
        QVERIFY(SaveNewReceipt(receipt(QStringLiteral("F0000001"), {line("ok", "1", "1")})).result ==
                SaveResult::Saved);
        // A trigger fails every detail insert whose product is 故障, with the message "disk on
        // fire", so storing the next receipt fails on its second line.
        QVERIFY(store.failInsert("fault", "tb_ReceiptDetail", "new.Product = '故障'", "disk on fire"));
        const SaveOutcome out = SaveNewReceipt(
            receipt(QStringLiteral("F0000002"),
                    {line("first", "1", "1"), line("故障", "1", "2"), line("third", "1", "3")}));
        QCOMPARE(out.result, SaveResult::StoreError);
        // There is exactly one error box, and it carries the store's message.
        QCOMPARE(Fake().errorReports().size(), 1);
        QVERIFY(Fake().errorReports().first().contains(QStringLiteral("disk on fire")));
        // Neither the header nor any line of F0000002 is left, while the earlier F0000001 stays.
        QCOMPARE(count(store, "select count(*) from tb_ReceiptMain where ReceiptNO = 'F0000002'"), 0);
        QCOMPARE(count(store, "select count(*) from tb_ReceiptDetail where ReceiptNO = 'F0000002'"), 0);
        QCOMPARE(orphans(store), 0);
        QCOMPARE(GlobalHelper::GetReceiptNOBeginNum(), QStringLiteral("0000002")); // not advanced
        QCOMPARE(count(store, "select count(*) from tb_ReceiptMain"), 1);

        // The same number goes through once the fault is gone.
        QVERIFY(store.dropTrigger("fault", "tb_ReceiptDetail"));
        // A save made after the trigger is dropped gets the same F0000002, which shows that the
        // failed save did not use up the number.
        QCOMPARE(SaveNewReceipt(receipt(QStringLiteral("F0000002"), {line("故障", "1", "2")})).receiptNO,
                 QStringLiteral("F0000002"));
    }

    void failedHeaderStoresNoLines()
    {
        TempStore store;
        setRule(QString(), QStringLiteral("1"));
        // With an empty condition the trigger fails every header insert.
        QVERIFY(store.failInsert("fault", "tb_ReceiptMain", QString(), "no headers today"));
        const SaveOutcome out = SaveNewReceipt(receipt(QStringLiteral("1"), {line("a", "1", "1")}));
        QCOMPARE(out.result, SaveResult::StoreError);
        QCOMPARE(count(store, "select count(*) from tb_ReceiptDetail"), 0);
        // The begin number stays "1" because no receipt was stored.
        QCOMPARE(GlobalHelper::GetReceiptNOBeginNum(), QStringLiteral("1"));
    }

    void replaceKeepsTheNumberAndMovesToTheTop()
    {
        TempStore store;
        setRule(QStringLiteral("R"), QStringLiteral("01"));
        QCOMPARE(SaveNewReceipt(receipt("R01", {line("old a", "1", "1"), line("old b", "2", "2")})).result,
                 SaveResult::Saved);
        QCOMPARE(SaveNewReceipt(receipt("R02", {line("other", "1", "9")})).result, SaveResult::Saved);
        const QString beginBefore = GlobalHelper::GetReceiptNOBeginNum();

        // The changed receipt keeps the number R01 but has new lines and a new pay unit.
        Receipt changed = receipt("R01", {line("new", "4", "2.5")});
        changed.header.payUnit = QStringLiteral("新单位");
        const SaveOutcome out = ReplaceReceipt(QStringLiteral("R01"), versionOf("R01"), changed);
        QCOMPARE(out.result, SaveResult::Saved);
        QCOMPARE(out.receiptNO, QStringLiteral("R01"));
        // The replaced receipt now has the highest ID, so in ID-descending order it comes ahead of
        // R02, which was saved later.
        QCOMPARE(store.scalar("select ReceiptNO from tb_ReceiptMain order by ID desc limit 1").toString(),
                 QStringLiteral("R01"));
        QCOMPARE(count(store, "select count(*) from tb_ReceiptMain"), 2);
        QCOMPARE(store.column("select Product from tb_ReceiptDetail where ReceiptNO = 'R01'").join(','),
                 QStringLiteral("new"));
        QCOMPARE(store.scalar("select PayUnit from tb_ReceiptMain where ReceiptNO = 'R01'").toString(),
                 QStringLiteral("新单位"));
        QCOMPARE(GlobalHelper::GetReceiptNOBeginNum(), beginBefore); // not advanced
        // The other receipt's line is untouched.
        QCOMPARE(count(store, "select count(*) from tb_ReceiptDetail where ReceiptNO = 'R02'"), 1);
    }

    void replaceRefusesAnotherReceiptsNumber()
    {
        TempStore store;
        setRule(QStringLiteral("R"), QStringLiteral("01"));
        SaveNewReceipt(receipt("R01", {line("mine", "1", "1")}));
        SaveNewReceipt(receipt("R02", {line("theirs", "1", "2")}));
        const SaveOutcome out =
            ReplaceReceipt(QStringLiteral("R01"), versionOf("R01"), receipt("r02", {line("over", "1", "3")}));
        QCOMPARE(out.result, SaveResult::NumberTaken);
        QCOMPARE(store.scalar("select Product from tb_ReceiptDetail where ReceiptNO = 'R01'").toString(),
                 QStringLiteral("mine"));
        QCOMPARE(store.scalar("select Product from tb_ReceiptDetail where ReceiptNO = 'R02'").toString(),
                 QStringLiteral("theirs"));

        // A free number is taken: the receipt moves to it.
        QCOMPARE(ReplaceReceipt(QStringLiteral("R01"), versionOf("R01"), receipt("R77", {line("moved", "1", "3")}))
                     .result,
                 SaveResult::Saved);
        QVERIFY(!ReceiptNOExists(QStringLiteral("R01")));
        QCOMPARE(orphans(store), 0);
    }

    void replaceOfADeletedReceiptIsRefused()
    {
        TempStore store;
        setRule(QStringLiteral("R"), QStringLiteral("01"));
        SaveNewReceipt(receipt("R01", {line("a", "1", "1")}));
        // The version is read while the receipt still exists, so the refusal comes from the
        // missing receipt and not from a stale version.
        const qint64 opened = versionOf("R01");
        QVERIFY(DeleteReceipt(QStringLiteral("R01")));
        const SaveOutcome out = ReplaceReceipt(QStringLiteral("R01"), opened, receipt("R01", {line("b", "1", "1")}));
        // The replace reports NotFound and does not recreate the receipt.
        QCOMPARE(out.result, SaveResult::NotFound);
        QCOMPARE(count(store, "select count(*) from tb_ReceiptMain"), 0);
        QCOMPARE(count(store, "select count(*) from tb_ReceiptDetail"), 0);
    }

    // Two desks opened the same receipt; the second stores its change after
    // the first did. Its change is refused and the first desk's work stays.
    void replaceOfAReceiptChangedMeanwhileIsRefused()
    {
        TempStore store;
        setRule(QStringLiteral("R"), QStringLiteral("01"));
        SaveNewReceipt(receipt("R01", {line("a", "1", "1")}));
        // Both desks read the same version before either one changes the receipt.
        const qint64 openedHere = versionOf("R01");
        const qint64 openedThere = versionOf("R01");
        QCOMPARE(ReplaceReceipt(QStringLiteral("R01"), openedThere, receipt("R01", {line("there", "1", "2")})).result,
                 SaveResult::Saved);

        // openedHere was read before the other replace, which changed the stored version, so it no
        // longer matches it.
        const SaveOutcome out = ReplaceReceipt(QStringLiteral("R01"), openedHere, receipt("R01", {line("here", "1", "3")}));
        QCOMPARE(out.result, SaveResult::ChangedMeanwhile);
        QCOMPARE(out.receiptNO, QStringLiteral("R01"));
        QCOMPARE(store.column("select Product from tb_ReceiptDetail").join(','), QStringLiteral("there"));
        QCOMPARE(count(store, "select count(*) from tb_ReceiptMain"), 1);
        QVERIFY(Fake().errorReports().isEmpty());

        // Opened anew, the change goes through.
        QCOMPARE(ReplaceReceipt(QStringLiteral("R01"), versionOf("R01"), receipt("R01", {line("here", "1", "3")})).result,
                 SaveResult::Saved);
        QCOMPARE(store.column("select Product from tb_ReceiptDetail").join(','), QStringLiteral("here"));
    }

    // Two desk programs with the same number rule, each with its own
    // Config.ini, store receipts on one store at the same moment: every
    // receipt is stored once under a number of its own, the desk whose
    // number was taken meanwhile moves on to the next, and no desk sees an
    // error.
    void twoDeskProgramsStoringAtOnceGetUniqueNumbers()
    {
        TempStore store;
        setRule(QStringLiteral("D"), QStringLiteral("00001"));
        // OnServer() chooses the larger count, 1000 receipts per desk; otherwise each desk stores
        // 300.
        const int each = TestSupport::OnServer() ? 1000 : 300;

        // The second desk: its own Data folder and Config.ini, the same store.
        QTemporaryDir second;
        QVERIFY(QDir().mkpath(second.path() + QStringLiteral("/Data")));
        // The copy gives the second desk its own config with the same rule and begin number; the
        // link makes its Data.mdb point at the first desk's store file, so both desks write to one
        // store.
        QVERIFY(QFile::copy(store.configFile(), second.path() + QStringLiteral("/Data/Config.ini")));
        QVERIFY(QFile::link(store.databaseFile(), second.path() + QStringLiteral("/Data/Data.mdb")));
        // Closes this process's connections before the two desk processes open the store.
        ADOHelper::CloseConnections();

        QList<std::shared_ptr<QProcess>> desks;
        // Each desk runs this test binary in the desk role with its folder, the count and a
        // product text that marks its lines, so the lines can be counted per desk afterwards.
        for (const auto& [folder, product] : {std::pair{store.appFolder(), QStringLiteral("一号台")},
                                              std::pair{second.path(), QStringLiteral("二号台")}}) {
            auto desk = std::make_shared<QProcess>();
            desk->start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--role"), QStringLiteral("desk"), folder, QString::number(each), product});
            desks << desk;
        }
        int movedOn = 0;
        for (const auto& desk : desks) {
            // Waits up to 300000 ms for each desk; a desk that exits abnormally or with a nonzero
            // code fails the test, with its output and error text as the message.
            QVERIFY(desk->waitForFinished(300000));
            const QString said = QString::fromUtf8(desk->readAllStandardOutput()).trimmed();
            QVERIFY2(desk->exitStatus() == QProcess::NormalExit && desk->exitCode() == 0,
                     qPrintable(said + QString::fromUtf8(desk->readAllStandardError())));
            // A desk prints "SAVED MOVED"; section 1 is MOVED, the number of receipts stored under
            // another number than the one shown.
            movedOn += said.section(QLatin1Char(' '), 1, 1).toInt();
        }

        QCOMPARE(count(store, "select count(*) from tb_ReceiptMain"), 2 * each);
        // The number of distinct lower-cased numbers equals the header count, which means no
        // number was used twice, not even in another letter case.
        QCOMPARE(count(store, "select count(distinct lower(ReceiptNO)) from tb_ReceiptMain"), 2 * each);
        for (const char* product : {"一号台", "二号台"})
            QCOMPARE(count(store, "select count(*) from tb_ReceiptDetail where Product = ?",
                           {QString::fromUtf8(product)}),
                     each);
        QCOMPARE(orphans(store), 0);
        // How many receipts moved on depends on timing, so it is only reported, not checked.
        qInfo("%d of %d receipts took the next number", movedOn, 2 * each);
    }

    void deleteRemovesHeaderAndLines()
    {
        TempStore store;
        setRule(QStringLiteral("D"), QStringLiteral("1"));
        SaveNewReceipt(receipt("D1", {line("a", "1", "1"), line("b", "1", "1")}));
        SaveNewReceipt(receipt("D2", {line("c", "1", "1")}));
        QVERIFY(DeleteReceipt(QStringLiteral("d1")));  // letter case of A-Z ignored
        QVERIFY(!DeleteReceipt(QStringLiteral("D1"))); // nothing left to delete
        QCOMPARE(count(store, "select count(*) from tb_ReceiptDetail"), 1);
        QVERIFY(ReceiptNOExists(QStringLiteral("D2")));
        QVERIFY(ReceiptNOExists(QStringLiteral("d2")));
        QVERIFY(!ReceiptNOExists(QStringLiteral("D1")));
        // Only A-Z are folded, as by the store's unique index.
        SaveNewReceipt(receipt(QStringLiteral("É3"), {line("e", "1", "1")}));
        QVERIFY(ReceiptNOExists(QStringLiteral("É3")));
        QVERIFY(!ReceiptNOExists(QStringLiteral("é3")));
    }

    void deleteAllListedUnderAFilter()
    {
        TempStore store;
        // Fixes the current time, which the ThisMonth filter reads, at the last second of February
        // 2016.
        FixedNow now(QDateTime(QDate(2016, 2, 29), QTime(23, 59, 59)));
        setRule(QStringLiteral("M"), QStringLiteral("01"));
        // The first and last moments of the month, plus the moments just outside it on either
        // side, test both bounds of the filter.
        const QDateTime inMonth(QDate(2016, 2, 1), QTime(0, 0));
        const QDateTime lastMoment(QDate(2016, 2, 29), QTime(23, 59, 59));
        const QDateTime before(QDate(2016, 1, 31), QTime(23, 59, 59));
        const QDateTime after(QDate(2016, 3, 1), QTime(0, 0));
        SaveNewReceipt(receipt("M01", {line("a", "1", "1")}, inMonth));
        SaveNewReceipt(receipt("M02", {line("b", "1", "1")}, before));
        SaveNewReceipt(receipt("M03", {line("c", "1", "1")}, lastMoment));
        SaveNewReceipt(receipt("M04", {line("d", "1", "1")}, after));

        ReceiptListModel list;
        list.setFilter(ReceiptListFilter::ThisMonth);
        QVERIFY(list.reload());
        const QStringList listed = list.allReceiptNOs();
        // Only the two February receipts are listed, M03 before M01.
        QCOMPARE(listed, (QStringList{"M03", "M01"}));
        // DeleteReceipts takes the listed numbers and removes both headers along with their lines.
        QVERIFY(DeleteReceipts(listed));
        QCOMPARE(
            store.column("select ReceiptNO from tb_ReceiptMain order by ID").join(','),
            QStringLiteral("M02,M04"));
        QCOMPARE(count(store, "select count(*) from tb_ReceiptDetail"), 2);
        QCOMPARE(orphans(store), 0);
    }

    void deleteAllOfAPeriodInTheStore()
    {
        TempStore store;
        FixedNow now(QDateTime(QDate(2016, 2, 29), QTime(23, 59, 59)));
        setRule(QStringLiteral("P"), QStringLiteral("01"));
        SaveNewReceipt(receipt("P01", {line("a", "1", "1"), line("a2", "1", "2")},
                               QDateTime(QDate(2016, 2, 1), QTime(0, 0))));
        SaveNewReceipt(
            receipt("P02", {line("b", "1", "1")}, QDateTime(QDate(2016, 1, 31), QTime(23, 59, 59))));
        SaveNewReceipt(
            receipt("P03", {line("c", "1", "1")}, QDateTime(QDate(2016, 2, 29), QTime(23, 59, 59))));
        SaveNewReceipt(receipt("P04", {line("d", "1", "1")}, QDateTime(QDate(2016, 3, 1), QTime(0, 0))));
        // Lines joined by a number that differs only in letter case belong to the receipt.
        QVERIFY(store.exec("update tb_ReceiptDetail set ReceiptNO = 'p03' where ReceiptNO = 'P03'"));

        // ListBounds gives this month's bounds around Clock::Today(), the fixed February date; P01
        // and P03 are removed with their lines, including the line renamed to p03.
        QVERIFY(DeleteReceiptsInPeriod(ListBounds(ReceiptListFilter::ThisMonth, Clock::Today())));
        QCOMPARE(
            store.column("select ReceiptNO from tb_ReceiptMain order by ID").join(','),
            QStringLiteral("P02,P04"));
        QCOMPARE(count(store, "select count(*) from tb_ReceiptDetail"), 2);
        QCOMPARE(orphans(store), 0);

        // Passing std::nullopt as the period deletes every receipt in the store.
        QVERIFY(DeleteReceiptsInPeriod(std::nullopt));
        QCOMPARE(count(store, "select count(*) from tb_ReceiptMain"), 0);
        QCOMPARE(count(store, "select count(*) from tb_ReceiptDetail"), 0);
        QVERIFY(Fake().errorReports().isEmpty());
    }

    void valuesRoundTrip_data()
    {
        // Texts with quotes, SQL wildcard characters, backslashes, characters outside the Basic
        // Multilingual Plane and SQL-like text must all come back unchanged.
        QTest::addColumn<QString>("text");
        QTest::newRow("apostrophes and quotes") << "O'Brien \"大\" ''x";
        QTest::newRow("percent and underscore") << "100% _ok_";
        QTest::newRow("backslashes") << "C:\\dir\\n\\'";
        QTest::newRow("Chinese and emoji") << "青川开票宝 😀 ｛全角｝";
        QTest::newRow("300 characters with quotes")
            << QString(100, QLatin1Char('\'')) + QString(200, QChar(0x5355));
        QTest::newRow("SQL looking") << "x'); delete from tb_ReceiptMain; --";
    }
    void valuesRoundTrip()
    {
        QFETCH(QString, text);
        TempStore store;
        setRule(QString(), QStringLiteral("1"));
        // The number is "N-" plus at most the first 20 characters of the text, so it carries
        // quotes too; the shown number is free, so it is kept.
        Receipt r = receipt(QStringLiteral("N-") + text.left(20),
                            {line(text, "3", "12.5", text), line(QString(), "2.5", "0.125")});
        r.header.payUnit = text;
        r.header.payUnitPhone = text;
        r.header.payUnitAddress = text;
        r.header.payType = text;
        r.header.accountant = text;
        r.header.payee = text;
        r.header.remark = text;
        const SaveOutcome out = SaveNewReceipt(r);
        QCOMPARE(out.result, SaveResult::Saved);
        const std::optional<Receipt> back = LoadReceipt(out.receiptNO);
        QVERIFY(back.has_value());
        const ReceiptHeader& h = back->header;
        QCOMPARE(h.receiptNO, r.header.receiptNO);
        QCOMPARE(h.date, r.header.date);
        for (const QString& v :
             {h.payUnit, h.payUnitPhone, h.payUnitAddress, h.payType, h.accountant, h.payee, h.remark})
            QCOMPARE(v, text);
        // 37.50 + 0.33: the first line is 3 × 12.50, and the second is 2.5 × 0.13 = 0.325, shown
        // as 0.33.
        QCOMPARE(h.totalMoney, QStringLiteral("37.83"));
        QCOMPARE(back->lines.size(), 2);
        // Product and remark come back trimmed, while the header texts above come back exactly as
        // written.
        QCOMPARE(back->lines[0].product, text.trimmed());
        QCOMPARE(back->lines[0].remark, text.trimmed());
        QCOMPARE(back->lines[0].quantity, QStringLiteral("3"));
        QCOMPARE(back->lines[0].price, QStringLiteral("12.50"));
        QCOMPARE(back->lines[0].subTotal, QStringLiteral("37.50"));
        QCOMPARE(back->lines[1].product, QString());
        // The quantity 2.5 is kept as it is, while the price 0.125 comes back in cents.
        QCOMPARE(back->lines[1].quantity, QStringLiteral("2.5"));
        QCOMPARE(back->lines[1].price, QStringLiteral("0.13"));
        QCOMPARE(back->lines[1].subTotal, QStringLiteral("0.33")); // 2.5 x 0.13
        QCOMPARE(count(store, "select count(*) from tb_ReceiptMain"), 1);
    }

    void loadingAnUnknownNumberGivesNothing()
    {
        TempStore store;
        // An unknown number gives an empty optional and shows no error box.
        QVERIFY(!LoadReceipt(QStringLiteral("nope")).has_value());
        QVERIFY(Fake().errorReports().isEmpty());
    }
};

KPB_REGISTER_STORE_TEST(TstReceiptStore);

// One desk program of twoDeskProgramsStoringAtOnceGetUniqueNumbers: stores
// the given number of receipts as 添加收据 does, each under the number the
// box shows, and prints "SAVED MOVED" (receipts stored; of them, under
// another number than shown). Exit status 1 when one was not stored or an
// error box was shown.
static const TestRegistry::RoleRegistrar deskRole("desk", [](const QStringList& args) {
    // The role takes three arguments: the app folder, the receipt count and the product text; any
    // other count exits with status 2.
    if (args.size() != 3)
        return 2;
    // Points this process at the given folder, so it reads that folder's config and store.
    DataLocation::SetAppFolder(args.at(0));
    int saved = 0, moved = 0;
    for (int i = 0; i < args.at(1).toInt(); ++i) {
        // Asks for the number the editor's box would show, as a desk does, and saves under it; the
        // save may store the receipt under another number.
        const QString shown = GlobalHelper::GetNextReceiptNO();
        const SaveOutcome out = SaveNewReceipt(receipt(shown, {line(args.at(2), "1", "1")}));
        // Any result other than Saved ends the desk with status 1, after printing the result code
        // and the number it tried.
        if (out.result != SaveResult::Saved) {
            std::fprintf(stderr, "not stored (%d): %s\n", int(out.result), qPrintable(shown));
            return 1;
        }
        ++saved;
        moved += out.receiptNO != shown ? 1 : 0;
    }
    ADOHelper::CloseConnections();
    // Every error box recorded during the run is printed to stderr, and any one of them makes the
    // exit status 1 even though all the receipts were stored.
    for (const QString& text : Fake().errorReports())
        std::fprintf(stderr, "error box: %s\n", qPrintable(text));
    std::printf("%d %d\n", saved, moved);
    return Fake().errorReports().isEmpty() ? 0 : 1;
});
#include "tst_receiptstore.moc"
