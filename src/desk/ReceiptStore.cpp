#include "desk/ReceiptStore.h"

#include "core/ADOHelper.h"
#include "core/ConfigKeys.h"
#include "core/IniHelper.h"
#include "core/Money.h"
#include "desk/ReceiptNumbering.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace ReceiptStore {

namespace {

const QString DeleteHeaderSql =
    QStringLiteral(" delete from tb_ReceiptMain   where ReceiptNO = ? collate nocase \n");
const QString DeleteLinesSql =
    QStringLiteral(" delete from tb_ReceiptDetail where ReceiptNO = ? collate nocase \n");

// Digit columns Money9..Money1 by their place from the right of the money text.
constexpr int DigitPlaces[9] = {10, 9, 8, 7, 6, 5, 4, 2, 1};

void report(const QString& operation, const QSqlError& error)
{
    ADOHelper::ShowSqlErrorReport(operation, error);
}

bool isUniqueConflict(const QSqlError& error)
{
    return error.databaseText().contains(QLatin1String("UNIQUE constraint failed"), Qt::CaseInsensitive);
}

enum class Exec
{
    Ok,
    UniqueConflict, // not reported: the caller handles it
    Failed,         // reported
};

Exec run(QSqlQuery& query, const QVariantList& args, const QString& operation, bool uniqueIsExpected = false)
{
    for (int i = 0; i < args.size(); ++i)
        query.bindValue(i, args.at(i));
    if (query.exec())
        return Exec::Ok;
    if (uniqueIsExpected && isUniqueConflict(query.lastError()))
        return Exec::UniqueConflict;
    report(operation, query.lastError());
    return Exec::Failed;
}

bool prepare(QSqlQuery& query, const QString& sql, const QString& operation)
{
    if (query.prepare(sql))
        return true;
    report(operation, query.lastError());
    return false;
}

// Opens the store through the data layer so that a missing or broken file
// gets its error report.
bool storeReady()
{
    QSqlQuery probe;
    return ADOHelper::GetQuery(probe, QStringLiteral(" select 1 "));
}

// 1 = stored, 0 = free, -1 = error (reported).
int lookUp(const QString& receiptNO)
{
    QSqlQuery query(ADOHelper::Connection());
    query.setForwardOnly(true);
    if (!prepare(query, Sql::FindHeader, QStringLiteral("Exists")))
        return -1;
    if (run(query, {receiptNO}, QStringLiteral("Exists")) != Exec::Ok)
        return -1;
    return query.next() ? 1 : 0;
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

Exec insertHeader(const ReceiptHeader& header, const QString& receiptNO, double total)
{
    QSqlQuery query(ADOHelper::Connection());
    if (!prepare(query, Sql::InsertHeader, QStringLiteral("ExecSql")))
        return Exec::Failed;
    return run(query, headerValues(header, receiptNO, total), QStringLiteral("ExecSql"), true);
}

bool insertLines(const Checked& checked, const QString& receiptNO)
{
    if (checked.lines.isEmpty())
        return true;
    QSqlQuery query(ADOHelper::Connection());
    if (!prepare(query, Sql::InsertLine, QStringLiteral("ExecSql")))
        return false;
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
        if (run(query, values, QStringLiteral("ExecSql")) != Exec::Ok)
            return false;
    }
    return true;
}

bool deleteRows(const QString& receiptNO, int* affected)
{
    QSqlDatabase db = ADOHelper::Connection();
    QSqlQuery header(db);
    QSqlQuery lines(db);
    if (!prepare(header, DeleteHeaderSql, QStringLiteral("ExecSql")) ||
        run(header, {receiptNO}, QStringLiteral("ExecSql")) != Exec::Ok)
        return false;
    if (!prepare(lines, DeleteLinesSql, QStringLiteral("ExecSql")) ||
        run(lines, {receiptNO}, QStringLiteral("ExecSql")) != Exec::Ok)
        return false;
    if (affected)
        *affected += header.numRowsAffected() + lines.numRowsAffected();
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
    if (!storeReady())
        return outcome(SaveResult::StoreError, receipt.header.receiptNO);

    DbTransaction transaction;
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
            const Exec inserted = insertHeader(receipt.header, number, checked.total);
            if (inserted == Exec::Ok)
                break;
            if (inserted == Exec::Failed)
                return outcome(SaveResult::StoreError, number);
            // The unique index refused it: taken after all.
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

    IniHelper::Write(ConfigKeys::ReceiptNOBeginNum, GlobalHelper::NextBeginNum(running));
    return outcome(SaveResult::Saved, number);
}

SaveOutcome ReplaceReceipt(const QString& openedNO, const Receipt& receipt)
{
    const QString number = receipt.header.receiptNO.isEmpty() ? openedNO : receipt.header.receiptNO;
    Checked checked;
    if (const SaveResult result = check(receipt, &checked); result != SaveResult::Saved)
        return refused(result, number, checked);
    if (!storeReady())
        return outcome(SaveResult::StoreError, number);

    DbTransaction transaction;
    if (!transaction.isActive())
        return outcome(SaveResult::StoreError, number);

    const int opened = lookUp(openedNO);
    if (opened < 0)
        return outcome(SaveResult::StoreError, number);
    if (opened == 0)
        return outcome(SaveResult::NotFound, openedNO);
    if (!sameNumber(number, openedNO)) {
        const int taken = lookUp(number);
        if (taken < 0)
            return outcome(SaveResult::StoreError, number);
        if (taken == 1)
            return outcome(SaveResult::NumberTaken, number);
    }
    if (!deleteRows(openedNO, nullptr))
        return outcome(SaveResult::StoreError, number);
    const Exec inserted = insertHeader(receipt.header, number, checked.total);
    if (inserted == Exec::UniqueConflict)
        return outcome(SaveResult::NumberTaken, number);
    if (inserted == Exec::Failed || !insertLines(checked, number))
        return outcome(SaveResult::StoreError, number);
    if (!transaction.commit())
        return outcome(SaveResult::StoreError, number);
    return outcome(SaveResult::Saved, number);
}

bool DeleteReceipt(const QString& receiptNO)
{
    if (!storeReady())
        return false;
    DbTransaction transaction;
    if (!transaction.isActive())
        return false;
    int affected = 0;
    if (!deleteRows(receiptNO, &affected))
        return false;
    return transaction.commit() && affected > 0;
}

bool DeleteReceipts(const QStringList& receiptNOs)
{
    if (!storeReady())
        return false;
    DbTransaction transaction;
    if (!transaction.isActive())
        return false;
    {
        QSqlDatabase db = ADOHelper::Connection();
        QSqlQuery header(db);
        QSqlQuery lines(db);
        if (!prepare(header, DeleteHeaderSql, QStringLiteral("ExecSql")) ||
            !prepare(lines, DeleteLinesSql, QStringLiteral("ExecSql")))
            return false;
        for (const QString& number : receiptNOs) {
            if (run(header, {number}, QStringLiteral("ExecSql")) != Exec::Ok ||
                run(lines, {number}, QStringLiteral("ExecSql")) != Exec::Ok)
                return false;
        }
    }
    return transaction.commit();
}

bool DeleteReceiptsInPeriod(const std::optional<DateBounds>& period)
{
    if (!storeReady())
        return false;
    const QString where = period ? QStringLiteral(" where ReceiptDate between ? and ? \n") : QString();
    const QVariantList args = period ? QVariantList{period->from, period->to} : QVariantList{};
    DbTransaction transaction;
    if (!transaction.isActive())
        return false;
    {
        QSqlDatabase db = ADOHelper::Connection();
        QSqlQuery lines(db);
        QSqlQuery headers(db);
        // Lines first: they are found through the headers that are still there.
        if (!prepare(lines,
                     QStringLiteral(" delete from tb_ReceiptDetail \n"
                                    " where ReceiptNO collate nocase in \n"
                                    " (select ReceiptNO from tb_ReceiptMain \n") +
                         where + QStringLiteral(") \n"),
                     QStringLiteral("ExecSql")) ||
            !prepare(headers, QStringLiteral(" delete from tb_ReceiptMain \n") + where,
                     QStringLiteral("ExecSql")))
            return false;
        if (run(lines, args, QStringLiteral("ExecSql")) != Exec::Ok ||
            run(headers, args, QStringLiteral("ExecSql")) != Exec::Ok)
            return false;
    }
    return transaction.commit();
}

std::optional<Receipt> LoadReceipt(const QString& receiptNO)
{
    Receipt receipt;
    {
        QSqlQuery query;
        if (!ADOHelper::GetQuery(query, Sql::LoadHeader, {receiptNO}) || !query.next())
            return std::nullopt;
        ReceiptHeader& h = receipt.header;
        h.receiptNO = query.value(0).toString();
        h.date = ParseDateText(query.value(1).toString());
        h.payUnit = query.value(2).toString();
        h.payUnitPhone = query.value(3).toString();
        h.payUnitAddress = query.value(4).toString();
        h.payType = query.value(5).toString();
        h.accountant = query.value(6).toString();
        h.payee = query.value(7).toString();
        h.totalMoney = GlobalHelper::FormatMoney(query.value(8).toDouble());
        h.totalMoneyBig = query.value(9).toString();
        h.remark = query.value(10).toString();
    }
    QSqlQuery query;
    if (!ADOHelper::GetQuery(query, Sql::LoadLines, {receiptNO}))
        return std::nullopt;
    while (query.next()) {
        ReceiptLine line;
        line.product = query.value(0).toString();
        line.unit = query.value(1).toString();
        line.quantity = QString::number(query.value(2).toDouble(), 'f', QLocale::FloatingPointShortest);
        line.price = GlobalHelper::FormatMoney(query.value(3).toDouble());
        line.subTotal = GlobalHelper::FormatMoney(query.value(4).toDouble());
        line.remark = query.value(5).toString();
        receipt.lines << line;
    }
    return receipt;
}

} // namespace ReceiptStore
