#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// Inclusive bounds on ReceiptDate: "yyyy-MM-dd 00:00:00" / "yyyy-MM-dd 23:59:59".
struct DateBounds
{
    QString from, to;
};

// Texts as the line grid holds them; quantity, price and subTotal must pass
// GlobalHelper::ParseNumber.
struct ReceiptLine
{
    QString product, unit, quantity, price, subTotal, remark;
};

struct ReceiptHeader
{
    QString receiptNO;
    QDateTime date;
    QString payUnit, payUnitPhone, payUnitAddress, payType, accountant, payee;
    QString totalMoney;    // money text
    QString totalMoneyBig; // capitals; computed from totalMoney when empty
    QString remark;
};

// lines = only the lines to store, in order.
struct Receipt
{
    ReceiptHeader header;
    QVector<ReceiptLine> lines;
    // As read by LoadReceipt: the key of the header's row. Storing a receipt
    // anew gives it a new key, so a receipt another desk changed since it was
    // read has another one, and one deleted has none.
    qint64 version = 0;
};

// A receipt is stored, replaced and deleted as one unit: one transaction,
// every number checked before anything is written.
namespace ReceiptStore {

// The statements the store runs to find, write and read a receipt. Receipt
// numbers are compared with A-Z folded, in the form the store's index of
// numbers serves (StoreSql), so a look-up never scans the table. The
// benchmark runs the very same texts bare for its floor.
namespace Sql {
QString FindHeader();
// A number another program stored meanwhile is not stored again: the store's
// unique index turns the insert into nothing (no row affected).
inline const QString InsertHeader =
    QStringLiteral(" insert  into  tb_ReceiptMain                \n"
                   " (ReceiptNO, ReceiptDate, PayUnit, PayUnitPhone, PayUnitAddress, \n"
                   "  PayType, Accountant, Payee, TotalMoney, TotalMoneyBig, Remark) \n"
                   " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) \n"
                   " on conflict do nothing \n");
inline const QString InsertLine =
    QStringLiteral(" insert into tb_ReceiptDetail \n"
                   " (\"index\", ReceiptNO, Product, ProUnit, Price, Num, SubTotal, Remark, \n"
                   "  Money9, Money8, Money7, Money6, Money5, Money4, Money3, Money2, Money1) \n"
                   " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) \n");
QString LoadHeader();
QString LoadLines();
} // namespace Sql

enum class SaveResult
{
    Saved,
    InvalidNumber,    // a text failed ParseNumber; nothing stored
    AmountMismatch,   // a line's amount is not its quantity times its price; nothing stored
    NumberRuleBroken, // the running number cannot be advanced; nothing stored
    NumberTaken,      // ReplaceReceipt: the target number belongs to another receipt
    NotFound,         // ReplaceReceipt: the opened receipt no longer exists
    ChangedMeanwhile, // ReplaceReceipt: the opened receipt was stored anew since it was read
    StoreError,       // the data layer has shown its error report; nothing stored
};

struct SaveOutcome
{
    SaveResult result = SaveResult::StoreError;
    QString receiptNO; // number actually used
    QString badText;   // for InvalidNumber
    int badLine = -1;  // for AmountMismatch: the line's index in Receipt::lines
};

// Letter case of A-Z is ignored, as by the store's unique index.
bool ReceiptNOExists(const QString& receiptNO);

// A line's amount must be its quantity times its price as stored (in cents),
// rounded to the cent.
// Quantities are stored to the cent, so a line read back carries its quantity
// rounded: a quantity of at most two decimals stands for every quantity that
// rounds to it.
bool AmountMatches(double quantity, double price, double amount);

// Stores a new receipt. When header.receiptNO is taken (checked first, and
// again by the unique index), the next free number of the rule is used and
// reported in outcome.receiptNO. On success the running number is advanced
// once (past any taken numbers); callers do not advance it themselves.
SaveOutcome SaveNewReceipt(const Receipt& receipt);

// Replaces the opened receipt: deletes openedNO's header and lines and stores
// the receipt under receipt.header.receiptNO, in one transaction. The opened
// receipt must still be the one read (`openedVersion`, Receipt::version):
// refuses ChangedMeanwhile when it was stored anew since (by another desk),
// NotFound when openedNO is no longer stored, NumberTaken when the number
// differs from openedNO (ignoring case) and is stored. Nothing is written
// then. The running number stays as it is.
SaveOutcome ReplaceReceipt(const QString& openedNO, qint64 openedVersion, const Receipt& receipt);

// Header and lines, one transaction. False when nothing was deleted or on error.
bool DeleteReceipt(const QString& receiptNO);
// All in one transaction. False on error (then nothing is deleted).
bool DeleteReceipts(const QStringList& receiptNOs);
// Every receipt of the period (every receipt without one), headers and lines,
// in one transaction: what 删除所有收据 removes from the list it shows,
// without reading a single number out of the store first.
bool DeleteReceiptsInPeriod(const std::optional<DateBounds>& period);

// Header and lines ordered by ID; quantity as the store gives it in text
// (3 -> "3", 2.5 -> "2.5"), price, subTotal and totalMoney via FormatMoney;
// the version of what was read.
std::optional<Receipt> LoadReceipt(const QString& receiptNO);

// The text a receipt date is stored as ("yyyy-MM-dd HH:mm:ss").
QString DateText(const QDateTime& date);
// The stored text back as a moment; invalid when it is not in that form.
QDateTime ParseDateText(const QString& text);
// The stored text as lists show it: the time left out at exactly midnight.
QString DisplayDate(const QString& storedDate);

} // namespace ReceiptStore
