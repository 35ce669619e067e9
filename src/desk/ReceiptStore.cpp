#include "desk/ReceiptStore.h"

#include "core/ADOHelper.h"
#include "core/ConfigKeys.h"
#include "core/IniHelper.h"
#include "core/Money.h"
#include "core/StoreSql.h"
#include "desk/ReceiptNumbering.h"

#include <cmath>

namespace ReceiptStore {

namespace Sql {

QString FindHeader()
{
    return QStringLiteral(" select ID from tb_ReceiptMain \n where ") + StoreSql::NoCaseEquals(QStringLiteral("ReceiptNO")) +
           QStringLiteral(" \n limit 1 \n");
}

QString LoadHeader()
{
    return QStringLiteral(" select ReceiptNO, ReceiptDate, PayUnit, PayUnitPhone, PayUnitAddress, \n"
                          " PayType, Accountant, Payee, TotalMoney, TotalMoneyBig, Remark, ID \n"
                          " from tb_ReceiptMain \n"
                          " where ") +
           StoreSql::NoCaseEquals(QStringLiteral("ReceiptNO")) + QStringLiteral(" \n limit 1 \n");
}

QString LoadLines()
{
    return QStringLiteral(" select Product, ProUnit, Num, Price, SubTotal, Remark \n"
                          " from tb_ReceiptDetail \n"
                          " where ") +
           StoreSql::NoCaseEquals(QStringLiteral("ReceiptNO")) + QStringLiteral(" \n order by ID asc \n");
}

} // namespace Sql

namespace {

QString deleteHeaderSql()
{
    return QStringLiteral(" delete from tb_ReceiptMain   where ") + StoreSql::NoCaseEquals(QStringLiteral("ReceiptNO")) +
           QStringLiteral(" \n");
}

QString deleteLinesSql()
{
    return QStringLiteral(" delete from tb_ReceiptDetail where ") + StoreSql::NoCaseEquals(QStringLiteral("ReceiptNO")) +
           QStringLiteral(" \n");
}

// The opened receipt's header as it was read: its key and its number.
QString deleteOpenedHeaderSql()
{
    return QStringLiteral(" delete from tb_ReceiptMain   where ID = ? and ") +
           StoreSql::NoCaseEquals(QStringLiteral("ReceiptNO")) + QStringLiteral(" \n");
}

// Digit columns Money9..Money1 by their place from the right of the money text.
constexpr int DigitPlaces[9] = {10, 9, 8, 7, 6, 5, 4, 2, 1};

// 1 = stored, 0 = free, -1 = error (reported).
int lookUp(const QString& receiptNO)
{
    ADOHelper::KeptQuery query;
    if (!ADOHelper::RunKept(query, Sql::FindHeader(), {receiptNO}, QStringLiteral("Exists")))
        return -1;
    return query->next() ? 1 : 0;
}

bool sameNumber(const QString& a, const QString& b)
{
    return ADOHelper::LowerAsciiLetters(a) == ADOHelper::LowerAsciiLetters(b);
}

struct CheckedLine
{
    const ReceiptLine* line;
    double quantity, price, subTotal;
};

struct Checked
{
    double total = 0;
    QVector<CheckedLine> lines;
    QString badText;
    int badLine = -1;
};

bool parseMoney(const QString& text, double* value)
{
    return GlobalHelper::ParseNumber(text, value) && std::fabs(*value) < GlobalHelper::MaxAmount;
}

// Every number of the receipt, before anything is written: Saved when all are sound.
SaveResult check(const Receipt& receipt, Checked* out)
{
    if (!parseMoney(receipt.header.totalMoney, &out->total)) {
        out->badText = receipt.header.totalMoney;
        return SaveResult::InvalidNumber;
    }
    out->lines.reserve(receipt.lines.size());
    for (const ReceiptLine& line : receipt.lines) {
        CheckedLine checked{&line, 0, 0, 0};
        if (!GlobalHelper::ParseNumber(line.quantity, &checked.quantity)) {
            out->badText = line.quantity;
            return SaveResult::InvalidNumber;
        }
        if (!parseMoney(line.price, &checked.price)) {
            out->badText = line.price;
            return SaveResult::InvalidNumber;
        }
        if (!parseMoney(line.subTotal, &checked.subTotal)) {
            out->badText = line.subTotal;
            return SaveResult::InvalidNumber;
        }
        if (!AmountMatches(checked.quantity, checked.price, checked.subTotal)) {
            out->badLine = static_cast<int>(out->lines.size());
            return SaveResult::AmountMismatch;
        }
        out->lines << checked;
    }
    return SaveResult::Saved;
}

SaveOutcome refused(SaveResult result, const QString& receiptNO, const Checked& checked)
{
    SaveOutcome out{result, receiptNO, checked.badText};
    out.badLine = checked.badLine;
    return out;
}

// Text columns are NOT NULL: a null QString would be bound as NULL.
QVariant text(const QString& value)
{
    return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value);
}

QVariantList headerValues(const ReceiptHeader& header, const QString& receiptNO, double total)
{
    const QString big =
        header.totalMoneyBig.isEmpty() ? GlobalHelper::MoneyToCapitals(total) : header.totalMoneyBig;
    return {text(receiptNO),
            text(DateText(header.date)),
            text(header.payUnit),
            text(header.payUnitPhone),
            text(header.payUnitAddress),
            text(header.payType),
            text(header.accountant),
            text(header.payee),
            GlobalHelper::RoundMoney(total),
            text(big),
            text(header.remark)};
}

enum class Insert
{
    Stored,
    Taken,  // the number is stored already (by another program meanwhile, too)
    Failed, // reported
};

Insert insertHeader(const ReceiptHeader& header, const QString& receiptNO, double total)
{
    ADOHelper::KeptCommand insert(Sql::InsertHeader);
    const int stored = insert.run(headerValues(header, receiptNO, total));
    if (stored < 0)
        return Insert::Failed;
    return stored > 0 ? Insert::Stored : Insert::Taken;
}

bool insertLines(const Checked& checked, const QString& receiptNO)
{
    ADOHelper::KeptCommand insert(Sql::InsertLine);
    int index = 0;
    QVariantList values;
    values.reserve(17);
    for (const CheckedLine& line : checked.lines) {
        const QString amount = GlobalHelper::FormatMoney(line.subTotal);
        values.clear();
        values << ++index << text(receiptNO) << text(line.line->product.trimmed())
               << text(line.line->unit.trimmed()) << GlobalHelper::RoundMoney(line.price)
               << GlobalHelper::RoundMoney(line.quantity) << amount.toDouble()
               << text(line.line->remark.trimmed());
        for (int place : DigitPlaces)
            values << text(GlobalHelper::GetMoneyDigit(amount, place));
        if (insert.run(values) < 0)
            return false;
    }
    return true;
}

// Runs a statement of the unit; the rows it affected, or -1 (reported).
int change(const QString& sql, const QVariantList& args)
{
    return ADOHelper::KeptCommand(sql).run(args);
}

bool deleteRows(const QString& receiptNO, int* affected)
{
    const int header = change(deleteHeaderSql(), {receiptNO});
    if (header < 0)
        return false;
    const int lines = change(deleteLinesSql(), {receiptNO});
    if (lines < 0)
        return false;
    if (affected)
        *affected += header + lines;
    return true;
}

SaveOutcome outcome(SaveResult result, const QString& receiptNO = QString(),
                    const QString& badText = QString())
{
    return SaveOutcome{result, receiptNO, badText};
}

} // namespace

QString DateText(const QDateTime& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime ParseDateText(const QString& text)
{
    // Read by hand: QDateTime::fromString with a format is slow enough to show.
    if (text.size() != 19 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-') ||
        text.at(10) != QLatin1Char(' ') || text.at(13) != QLatin1Char(':') || text.at(16) != QLatin1Char(':'))
        return QDateTime();
    const auto number = [&text](int from, int length) {
        bool ok = false;
        const int v = QStringView(text).mid(from, length).toInt(&ok);
        return ok ? v : -1;
    };
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}

QString DisplayDate(const QString& storedDate)
{
    // Parsing each date would cost more than reading the row, so only the
    // midnight tail is looked at.
    static const QString midnight = QStringLiteral(" 00:00:00");
    if (storedDate.size() == 19 && storedDate.endsWith(midnight))
        return storedDate.left(10);
    return storedDate;
}

bool AmountMatches(double quantity, double price, double amount)
{
    price = GlobalHelper::RoundMoney(price); // as stored
    const double exact = quantity * price;
    if (GlobalHelper::FormatMoney(exact) == GlobalHelper::FormatMoney(amount))
        return true;
    if (GlobalHelper::RoundMoney(quantity) != quantity)
        return false; // more decimals than the store keeps: typed, so exact
    // Any quantity within half a cent of the stored one, its amount rounded.
    const double slack = 0.005 * std::fabs(price) + 0.005;
    return std::fabs(GlobalHelper::RoundMoney(amount) - exact) <= slack * (1 + 1e-12);
}

bool ReceiptNOExists(const QString& receiptNO)
{
    return lookUp(receiptNO) == 1;
}

SaveOutcome SaveNewReceipt(const Receipt& receipt)
{
    Checked checked;
    if (const SaveResult result = check(receipt, &checked); result != SaveResult::Saved)
        return refused(result, receipt.header.receiptNO, checked);

    // The running number must be able to move on before anything is stored.
    const QString begin = GlobalHelper::GetReceiptNOBeginNum();
    if (!GlobalHelper::CanAdvanceBeginNum(begin))
        return outcome(SaveResult::NumberRuleBroken, receipt.header.receiptNO);

    DbTransaction transaction(DbTransaction::Lock::Writing);
    if (!transaction.isActive())
        return outcome(SaveResult::StoreError, receipt.header.receiptNO);

    // The shown number first; when it is taken, the rule's numbers from the
    // stored running number on until a free one.
    const QString rulePrefix =
        IniHelper::Read(ConfigKeys::ReceiptNOPreCustom) + GlobalHelper::ReceiptNODatePart();
    QString running = begin;
    QString number = receipt.header.receiptNO;
    bool fromRule = number.trimmed().isEmpty(); // a receipt always gets a number
    if (fromRule)
        number = rulePrefix + running;
    for (;;) {
        const int taken = lookUp(number);
        if (taken < 0)
            return outcome(SaveResult::StoreError, number);
        if (taken == 0) {
            const Insert inserted = insertHeader(receipt.header, number, checked.total);
            if (inserted == Insert::Stored)
                break;
            if (inserted == Insert::Failed)
                return outcome(SaveResult::StoreError, number);
            // Another program stored it since the look-up: taken after all.
        }
        if (fromRule) {
            running = GlobalHelper::NextBeginNum(running);
            if (running.isEmpty() || !GlobalHelper::CanAdvanceBeginNum(running))
                return outcome(SaveResult::NumberRuleBroken, receipt.header.receiptNO);
        }
        fromRule = true;
        number = rulePrefix + running;
    }

    if (!insertLines(checked, number))
        return outcome(SaveResult::StoreError, number);
    if (!transaction.commit())
        return outcome(SaveResult::StoreError, number);

    IniHelper::Write(ConfigKeys::ReceiptNOBeginNum, GlobalHelper::NextBeginNum(running),
                     IniHelper::Durability::InPlace);
    return outcome(SaveResult::Saved, number);
}

SaveOutcome ReplaceReceipt(const QString& openedNO, qint64 openedVersion, const Receipt& receipt)
{
    const QString number = receipt.header.receiptNO.isEmpty() ? openedNO : receipt.header.receiptNO;
    Checked checked;
    if (const SaveResult result = check(receipt, &checked); result != SaveResult::Saved)
        return refused(result, number, checked);

    DbTransaction transaction(DbTransaction::Lock::Writing);
    if (!transaction.isActive())
        return outcome(SaveResult::StoreError, number);

    // The header as it was read goes first; when it is not there any more,
    // another desk changed or deleted the receipt meanwhile, and its work is
    // never written over. (Deleting it also holds it: a desk doing the same
    // waits here, and then finds it gone.)
    const int opened = change(deleteOpenedHeaderSql(), {openedVersion, openedNO});
    if (opened < 0)
        return outcome(SaveResult::StoreError, number);
    if (opened == 0) {
        const int stored = lookUp(openedNO);
        if (stored < 0)
            return outcome(SaveResult::StoreError, number);
        return outcome(stored == 1 ? SaveResult::ChangedMeanwhile : SaveResult::NotFound, openedNO);
    }
    if (!sameNumber(number, openedNO)) {
        const int taken = lookUp(number);
        if (taken < 0)
            return outcome(SaveResult::StoreError, number);
        if (taken == 1)
            return outcome(SaveResult::NumberTaken, number);
    }
    if (change(deleteLinesSql(), {openedNO}) < 0)
        return outcome(SaveResult::StoreError, number);
    const Insert inserted = insertHeader(receipt.header, number, checked.total);
    if (inserted == Insert::Taken)
        return outcome(SaveResult::NumberTaken, number);
    if (inserted == Insert::Failed || !insertLines(checked, number))
        return outcome(SaveResult::StoreError, number);
    if (!transaction.commit())
        return outcome(SaveResult::StoreError, number);
    return outcome(SaveResult::Saved, number);
}

bool DeleteReceipt(const QString& receiptNO)
{
    DbTransaction transaction(DbTransaction::Lock::Writing);
    if (!transaction.isActive())
        return false;
    int affected = 0;
    if (!deleteRows(receiptNO, &affected))
        return false;
    return transaction.commit() && affected > 0;
}

bool DeleteReceipts(const QStringList& receiptNOs)
{
    DbTransaction transaction(DbTransaction::Lock::Writing);
    if (!transaction.isActive())
        return false;
    for (const QString& number : receiptNOs) {
        if (!deleteRows(number, nullptr))
            return false;
    }
    return transaction.commit();
}

bool DeleteReceiptsInPeriod(const std::optional<DateBounds>& period)
{
    const QString where = period ? QStringLiteral(" where ReceiptDate between ? and ? \n") : QString();
    const QVariantList args = period ? QVariantList{period->from, period->to} : QVariantList{};
    DbTransaction transaction(DbTransaction::Lock::Writing);
    if (!transaction.isActive())
        return false;
    // Lines first: they are found through the headers that are still there.
    const QString number = StoreSql::NoCaseKey(QStringLiteral("ReceiptNO"));
    if (change(QStringLiteral(" delete from tb_ReceiptDetail \n where ") + number +
                   QStringLiteral(" in \n (select ") + number + QStringLiteral(" from tb_ReceiptMain \n") +
                   where + QStringLiteral(") \n"),
               args) < 0 ||
        change(QStringLiteral(" delete from tb_ReceiptMain \n") + where, args) < 0)
        return false;
    return transaction.commit();
}

std::optional<Receipt> LoadReceipt(const QString& receiptNO)
{
    Receipt receipt;
    {
        ADOHelper::KeptRows header(Sql::LoadHeader());
        if (!header.run({receiptNO}) || !header.next())
            return std::nullopt;
        ReceiptHeader& h = receipt.header;
        h.receiptNO = header.text(0);
        h.date = ParseDateText(header.text(1));
        h.payUnit = header.text(2);
        h.payUnitPhone = header.text(3);
        h.payUnitAddress = header.text(4);
        h.payType = header.text(5);
        h.accountant = header.text(6);
        h.payee = header.text(7);
        h.totalMoney = GlobalHelper::FormatMoney(header.number(8));
        h.totalMoneyBig = header.text(9);
        h.remark = header.text(10);
        receipt.version = header.integer(11);
    }
    ADOHelper::KeptRows lines(Sql::LoadLines());
    if (!lines.run({receiptNO}))
        return std::nullopt;
    while (lines.next()) {
        ReceiptLine line;
        line.product = lines.text(0);
        line.unit = lines.text(1);
        line.quantity = QString::number(lines.number(2), 'f', QLocale::FloatingPointShortest);
        line.price = GlobalHelper::FormatMoney(lines.number(3));
        line.subTotal = GlobalHelper::FormatMoney(lines.number(4));
        line.remark = lines.text(5);
        receipt.lines << line;
    }
    return receipt;
}

} // namespace ReceiptStore
