#include "statistics/StatFilter.h"

#include "core/ADOHelper.h"

#include <QStringList>

namespace StatSql {

QString DayStart(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

QString DayEnd(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
}

QString WhereClause(const StatFilter& filter, const QString& prefix, QVariantList* args)
{
    QStringList terms;
    if (filter.hasDateRange()) {
        terms << prefix + QStringLiteral("ReceiptDate between ? and ?");
        *args << DayStart(*filter.from) << DayEnd(*filter.to);
    }
    if (filter.receiptNO && !filter.receiptNO->isEmpty()) {
        // lower() on both sides folds A-Z wherever LIKE itself would not.
        terms << QStringLiteral("lower(%1ReceiptNO) like ? escape '\\'").arg(prefix);
        *args << ADOHelper::ContainsPattern(ADOHelper::LowerAsciiLetters(*filter.receiptNO));
    }
    const std::pair<const std::optional<QString>*, const char*> names[] = {{&filter.payUnit, "PayUnit"},
                                                                           {&filter.payType, "PayType"},
                                                                           {&filter.accountant, "Accountant"},
                                                                           {&filter.payee, "Payee"}};
    for (const auto& [value, column] : names) {
        if (value->has_value()) {
            terms << prefix + QLatin1String(column) + QStringLiteral(" = ?");
            *args << **value;
        }
    }
    if (filter.maxId > 0) {
        terms << prefix + QStringLiteral("ID <= ?");
        *args << filter.maxId;
    }
    if (terms.isEmpty())
        return QString();
    return QStringLiteral(" where ") + terms.join(QStringLiteral(" \n   and ")) + QStringLiteral(" \n");
}

} // namespace StatSql
