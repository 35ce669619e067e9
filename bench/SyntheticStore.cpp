/*
 * Builds the synthetic store through the program's own layer and supplies the statements and
 * inputs the bench's rows time. addProducts and addReceipts fill the tables inside one transaction
 * each. fiftyLines, useSaveNumbering and saveNextReceipt drive the save rows. dayOfReceipt,
 * lastDays and bounded derive the ranges for the statistics rows.
 */
#include "SyntheticStore.h"

#include "core/ADOHelper.h"
#include "core/ConfigKeys.h"
#include "core/IniHelper.h"
#include "core/Money.h"
#include "core/StoreSql.h"
#include "desk/ReceiptNumbering.h"
#include "statistics/ReceiptStat.h"
#include "statistics/SaleStat.h"

#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>
#include <cstdlib>

namespace Bench {

namespace {

const char* const Payers[] = {"青川县乔庄镇供销社", "广元市利州区建材商行", "成都锦江五金批发部",
                              "绵阳涪城区百货公司", "剑阁县农机站"};
const char* const Words[] = {"Cable", "螺丝",  "TABLE", "垫片", "Pipe",
                             "水泥",  "Valve", "钢筋",  "Lamp", "油漆"};

// Text columns are NOT NULL; a null QString would be bound as NULL.
QString nonNull(const QString& s)
{
    // Makes empty text out of a null string, so the NOT NULL text columns receive '' and not NULL.
    return s.isNull() ? QStringLiteral("") : s;
}

QString receiptNumber(qint64 i)
{
    // Pads to nine digits: i = 42 gives "B000000042".
    return QStringLiteral("B%1").arg(i, 9, 10, QLatin1Char('0'));
}

} // namespace

QString countProductsSql()
{
    // The same Contains condition is applied to Code and then to Name, so a search binds the
    // pattern twice.
    return QStringLiteral(" select count(*) \n from tb_Product \n where (") +
           StoreSql::Contains(QStringLiteral("Code")) + QStringLiteral(" \n    or  ") +
           StoreSql::Contains(QStringLiteral("Name")) + QStringLiteral(") \n");
}

QString firstProductsSql()
{
    return QStringLiteral(" select ID, Code, Name, Unit, Price, Remark \n from tb_Product \n where (") +
           StoreSql::Contains(QStringLiteral("Code")) + QStringLiteral(" \n    or  ") +
           StoreSql::Contains(QStringLiteral("Name")) + QStringLiteral(") \n order by ID desc \n limit ? \n");
}

QDateTime receiptDate(qint64 i)
{
    // Each receipt is 97 seconds after the one before it: i = 10 falls 970 seconds after the
    // start.
    return QDateTime(QDate(2014, 1, 1), QTime(8, 0)).addSecs(i * 97);
}

bool addReceipts(qint64 from, qint64 to, int lines)
{
    DbTransaction transaction;
    // Without an active transaction nothing is written and false is returned.
    if (!transaction.isActive())
        return false;
    QSqlDatabase db = ADOHelper::Connection();
    QSqlQuery header(db);
    QSqlQuery line(db);
    if (!header.prepare(ReceiptStore::Sql::InsertHeader) || !line.prepare(ReceiptStore::Sql::InsertLine))
        return false;
    // Each receipt's lines are inserted before its header, inside the single transaction.
    for (qint64 i = from; i < to; ++i) {
        const QString number = receiptNumber(i);
        double total = 0;
        for (int l = 0; l < lines; ++l) {
            // Worked example for i = 1, l = 1: (7 + 13) % 9999 = 20 gives price 1 + 20/4 = 6, and
            // quantity is 1 + 2 % 5 = 3.
            const double price = 1 + static_cast<double>((i * 7 + l * 13) % 9999) / 4;
            const double quantity = 1 + (i + l) % 5;
            const QString amount = GlobalHelper::FormatMoney(price * quantity);
            // The total adds the formatted amounts, so the header's total equals the sum of the
            // stored line amounts.
            total += amount.toDouble();
            QVariantList v{l + 1,
                           number,
                           QString::fromUtf8(Words[(i + l) % 10]) + QStringLiteral(" 规格") +
                               QString::number(l),
                           QStringLiteral("个"),
                           GlobalHelper::RoundMoney(price),
                           quantity,
                           amount.toDouble(),
                           QStringLiteral("")};
            // Nine digit columns follow the eight line values, in the places listed.
            for (int place : {10, 9, 8, 7, 6, 5, 4, 2, 1})
                v << nonNull(GlobalHelper::GetMoneyDigit(amount, place));
            // Values are bound by position in the order InsertLine expects.
            for (int k = 0; k < v.size(); ++k)
                line.bindValue(k, v.at(k));
            if (!line.exec()) {
                std::fprintf(stderr, "line: %s\n", qPrintable(line.lastError().text()));
                return false;
            }
        }
        const QVariantList h{number,
                             ReceiptStore::DateText(receiptDate(i)),
                             QString::fromUtf8(Payers[i % 5]),
                             QStringLiteral("0839-%1").arg(1000000 + i % 8999999),
                             QStringLiteral("四川省广元市青川县第%1号").arg(i % 1000),
                             QStringLiteral("现金"),
                             QStringLiteral("张会计"),
                             QStringLiteral("李收款"),
                             GlobalHelper::RoundMoney(total),
                             GlobalHelper::MoneyToCapitals(total),
                             QStringLiteral("")};
        for (int k = 0; k < h.size(); ++k)
            header.bindValue(k, h.at(k));
        if (!header.exec()) {
            std::fprintf(stderr, "header: %s\n", qPrintable(header.lastError().text()));
            return false;
        }
    }
    // Both prepared queries are released before the commit, so no statement of theirs is still
    // open on the connection.
    header = QSqlQuery();
    line = QSqlQuery();
    return transaction.commit();
}

bool addProducts(int count)
{
    DbTransaction transaction;
    QSqlQuery q(ADOHelper::Connection());
    // If the transaction or the prepare fails, nothing is inserted and false is returned.
    if (!transaction.isActive() ||
        !q.prepare(QStringLiteral(
            "insert into tb_Product (Code, Name, Unit, Price, Remark) values (?, ?, ?, ?, ?)")))
        return false;
    for (int i = 0; i < count; ++i) {
        // Codes run P000000, P000001, …; the name repeats a word every 10 rows and a number every
        // 977.
        q.bindValue(0, QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')));
        q.bindValue(1,
                    QStringLiteral("%1 %2 型号%3").arg(QString::fromUtf8(Words[i % 10])).arg(i % 977).arg(i));
        q.bindValue(2, QStringLiteral("个"));
        // For example, i = 3 gives 0.5 + 3 × 1.25 = 4.25.
        q.bindValue(3, GlobalHelper::RoundMoney(0.5 + (i % 2000) * 1.25));
        q.bindValue(4, QStringLiteral(""));
        if (!q.exec())
            return false;
    }
    q = QSqlQuery();
    return transaction.commit();
}

Receipt fiftyLines(const QString& number)
{
    Receipt r;
    r.header.receiptNO = number;
    r.header.date = QDateTime(QDate(2016, 7, 6), QTime(14, 5, 9));
    r.header.payUnit = QStringLiteral("青川县乔庄镇供销社");
    r.header.payUnitPhone = QStringLiteral("0839-7202020");
    r.header.payUnitAddress = QStringLiteral("四川省广元市青川县乔庄镇");
    r.header.payType = QStringLiteral("现金");
    r.header.accountant = QStringLiteral("张会计");
    r.header.payee = QStringLiteral("李收款");
    double total = 0;
    for (int l = 0; l < 50; ++l) {
        const double price = 12.5 + l;
        const QString amount = GlobalHelper::FormatMoney(price * 3);
        total += amount.toDouble();
        r.lines << ReceiptLine{QStringLiteral("螺丝 M%1").arg(l),
                               QStringLiteral("个"),
                               QStringLiteral("3"),
                               GlobalHelper::FormatMoney(price),
                               amount,
                               QString()};
    }
    // As in addReceipts, the total is the sum of the formatted line amounts.
    r.header.totalMoney = GlobalHelper::FormatMoney(total);
    r.header.totalMoneyBig = GlobalHelper::MoneyToCapitals(total);
    return r;
}

void useSaveNumbering()
{
    IniHelper::Write(ConfigKeys::ReceiptNOPreCustom, QStringLiteral("S"));
    IniHelper::Write(ConfigKeys::ReceiptNOPreDate, QStringLiteral("0"));
    IniHelper::Write(ConfigKeys::ReceiptNOBeginNum, QStringLiteral("0000001"));
}

QString saveNextReceipt()
{
    const ReceiptStore::SaveOutcome out =
        ReceiptStore::SaveNewReceipt(fiftyLines(GlobalHelper::GetNextReceiptNO()));
    // A save that is not stored ends the process with code 3, apart from Bare's code 2.
    if (out.result != ReceiptStore::SaveResult::Saved)
        std::exit(3);
    return out.receiptNO;
}

int readSales()
{
    QVector<SaleStat::Line> lines;
    QSqlError error;
    // An error is printed, but the count of whatever lines were read is still returned.
    if (!SaleStat::Read(ADOHelper::Connection(), StatFilter(), &lines, &error))
        std::fprintf(stderr, "sales: %s\n", qPrintable(error.text()));
    return static_cast<int>(SaleStat::GridRows(lines).size());
}

QDate dayOfReceipt(qint64 key)
{
    QSqlQuery q(ADOHelper::Connection());
    q.prepare(QStringLiteral("select ReceiptDate from tb_ReceiptMain where ID = ?"));
    q.bindValue(0, key);
    if (!q.exec() || !q.next())
        return {};
    // Only the first ten characters of the stored text are parsed as yyyy-MM-dd. A missing row
    // gives an invalid date.
    return QDate::fromString(q.value(0).toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

StatFilter lastDays(const QDate& newest, int days)
{
    StatFilter f;
    // Both ends are inclusive, so 365 days reach back 364 days before the newest.
    f.from = newest.addDays(-(days - 1));
    f.to = newest;
    return f;
}

StatFilter bounded(StatFilter f)
{
    ReceiptStatScreen screen;
    QSqlError error;
    // Any read error is ignored here, and the filter the screen settled on is returned.
    ReceiptStat::ReadFirstScreen(ADOHelper::Connection(), f, &screen, &error);
    return screen.filter;
}

} // namespace Bench
