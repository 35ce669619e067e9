#pragma once

#include "TestSupport.h"

#include <QByteArray>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QVariantList>

// Receipts and lines written straight into a test store, and the outside
// readers that check exported files.
namespace StatTest {

struct Line
{
    QString product, unit;
    double price, num, subTotal;
    QString remark;
};

inline bool addReceipt(TestSupport::TempStore& store, const QString& number, const QString& date,
                       const QStringList& names /* payUnit, payType, accountant, payee */, double total,
                       const QList<Line>& lines = {}, const QString& lineNumber = QString())
{
    bool ok = store.exec(
        QStringLiteral("insert into tb_ReceiptMain (ReceiptNO, ReceiptDate, PayUnit, PayUnitPhone, "
                       "PayUnitAddress, PayType, Accountant, Payee, TotalMoney, TotalMoneyBig, "
                       "Remark) values (?, ?, ?, '0839-1', '青川', ?, ?, ?, ?, '', '')"),
        {number, date, names.value(0), names.value(1), names.value(2), names.value(3), total});
    int index = 0;
    for (const Line& l : lines) {
        ok = ok &&
             store.exec(QStringLiteral("insert into tb_ReceiptDetail (\"index\", ReceiptNO, Product, ProUnit, "
                                       "Price, Num, SubTotal, Remark) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                        {++index, lineNumber.isEmpty() ? number : lineNumber, l.product, l.unit, l.price,
                         l.num, l.subTotal, l.remark});
    }
    return ok;
}

// The system's own Python, where the Debian reader packages live.
inline QString python()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
}

// Runs the script with the arguments; its standard output is JSON. Exit code
// 3 means a reader package is missing: the caller skips.
inline QVariant runPython(const QString& script, const QStringList& args, bool* missing)
{
    QProcess p;
    p.start(python(), QStringList{QStringLiteral("-c"), script} + args);
    *missing = false;
    if (!p.waitForStarted(10000)) {
        *missing = true;
        return {};
    }
    p.waitForFinished(60000);
    if (p.exitCode() == 3) {
        *missing = true;
        return {};
    }
    const QByteArray out = p.readAllStandardOutput();
    if (p.exitCode() != 0)
        qWarning("python: %s", p.readAllStandardError().constData());
    return QJsonDocument::fromJson(out).toVariant();
}

} // namespace StatTest
