#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

#include <optional>

// The filters of both statistics windows, as the run applies them to
// tb_ReceiptMain. An absent filter does not restrict.
struct StatFilter
{
    // Whole days: from 00:00:00 of the first day to 23:59:59 of the last.
    std::optional<QDate> from, to;
    // Contained in the receipt number, letters A-Z matched in either case;
    // an empty text restricts nothing.
    std::optional<QString> receiptNO;
    // Equal to the stored name, exactly.
    std::optional<QString> payUnit, payType, accountant, payee;
    // Receipts stored after the run began (a higher key) stay out, so that
    // later pages and exports show the result the run counted. 0: no bound.
    qint64 maxId = 0;

    bool hasDateRange() const { return from.has_value() && to.has_value(); }
};

namespace StatSql {

// " where … \n" for the enabled filters (empty text when none is enabled),
// columns prefixed with `prefix` ("" or "m."); the values are appended to args.
QString WhereClause(const StatFilter& filter, const QString& prefix, QVariantList* args);

// "yyyy-MM-dd 00:00:00" / "yyyy-MM-dd 23:59:59".
QString DayStart(const QDate& day);
QString DayEnd(const QDate& day);

} // namespace StatSql
