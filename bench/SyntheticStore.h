#pragma once
// The synthetic store every part of kpb_bench measures, written through the
// program's own layer, and the statements of the rows that time the desk's
// list, product search, saving and opening, word for word as the program
// runs them: the floors run the very same texts bare.

#include "desk/ReceiptStore.h"
#include "statistics/StatFilter.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace Bench {

// The statements of ReceiptListModel::reload and of ProductIndex's reading.
inline const QString CountReceiptsSql = QStringLiteral(" select count(*) \n from tb_ReceiptMain \n");
inline const QString FirstScreenSql = QStringLiteral(" select ID, ReceiptNO, ReceiptDate, TotalMoney,  \n"
                                                     " PayUnit, PayUnitPhone, PayUnitAddress, \n"
                                                     " PayType, Accountant,   Payee, Remark \n"
                                                     " from tb_ReceiptMain \n"
                                                     " order by ID desc \n limit ? \n");
inline const QString SortedScreenSql = QStringLiteral(" select ID, ReceiptNO, ReceiptDate, TotalMoney,  \n"
                                                      " PayUnit, PayUnitPhone, PayUnitAddress, \n"
                                                      " PayType, Accountant,   Payee, Remark \n"
                                                      " from tb_ReceiptMain \n"
                                                      " order by TotalMoney desc, ID desc \n limit ? \n");
inline const QString CountPeriodSql = QStringLiteral(" select count(*) \n from tb_ReceiptMain \n"
                                                     " where ReceiptDate between ? and ? \n");
inline const QString PeriodScreenSql = QStringLiteral(" select ID, ReceiptNO, ReceiptDate, TotalMoney,  \n"
                                                      " PayUnit, PayUnitPhone, PayUnitAddress, \n"
                                                      " PayType, Accountant,   Payee, Remark \n"
                                                      " from tb_ReceiptMain \n"
                                                      " where ID in (select ID from tb_ReceiptMain \n"
                                                      "   where ReceiptDate between ? and ? \n"
                                                      "   order by ID desc limit ?) \n order by ID desc \n");
// What ProductIndex reads.
inline const QString IndexReadSql =
    QStringLiteral(" select ID, Code, Name \n from tb_Product \n order by ID \n");

// The floor of a product search: the store's own search of Code and Name
// containing the text (LIKE, on the server ILIKE; StoreSql), the picker's
// statement before it searched by pinyin. Count, then the first page.
QString countProductsSql();
QString firstProductsSql();

// The date of the synthetic receipt i (from 0): 97 seconds apart from 2014 on.
QDateTime receiptDate(qint64 i);
// Receipts [from, to) of `lines` lines each, in one transaction.
bool addReceipts(qint64 from, qint64 to, int lines);
bool addProducts(int count);
// The receipt a cashier saves: 50 lines.
Receipt fiftyLines(const QString& number);

// The save rows' numbering rule: S0000001 on, no date part.
void useSaveNumbering();
// Saves a 50-line receipt under the desk's next number as the editor does;
// the number it was stored under (the run ends when it is not stored).
QString saveNextReceipt();
// 销量统计 as its window reads it: the number of result lines.
int readSales();

// The day of the synthetic receipt with the key (they were stored first, keys 1..N).
QDate dayOfReceipt(qint64 key);
// The last `days` days up to the newest.
StatFilter lastDays(const QDate& newest, int days);
// The run's bound as the first screen of 收据统计 fixes it.
StatFilter bounded(StatFilter f);

} // namespace Bench
