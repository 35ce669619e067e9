// What the charts plot: the categories a date range or a result is grouped
// into, and the value of each.

#include "statistics/StatChartData.h"

#include "core/Money.h"

#include <QSet>

#include <algorithm>

namespace StatChart {

namespace {

enum class Period
{
    Day,
    Month,
    Year,
    Years, // spans of `span` years, aligned to multiples of it (2000–2004, 2005–2009)
};

struct Grouping
{
    Period period = Period::Day;
    int span = 1;
};

int floorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

qint64 monthNumber(const QDate& d)
{
    return qint64(d.year()) * 12 + d.month() - 1;
}

// The category of a day, counted from the category of `first`.
qint64 categoryOf(const Grouping& g, const QDate& first, const QDate& day)
{
    switch (g.period) {
    case Period::Day:
        return first.daysTo(day);
    case Period::Month:
        return monthNumber(day) - monthNumber(first);
    case Period::Year:
        return day.year() - first.year();
    case Period::Years:
        break;
    }
    return floorDiv(day.year(), g.span) - floorDiv(first.year(), g.span);
}

// The finest grouping that keeps the range readable.
Grouping groupingOf(const QDate& first, const QDate& last)
{
    if (first.daysTo(last) + 1 <= MaxDailyDays)
        return {Period::Day, 1};
    for (const Period period : {Period::Month, Period::Year}) {
        if (categoryOf({period, 1}, first, last) + 1 <= MaxCategories)
            return {period, 1};
    }
    // Stored dates have four-digit years, so ten thousand years cover every range.
    static const int spans[] = {2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};
    for (const int span : spans) {
        if (categoryOf({Period::Years, span}, first, last) + 1 <= MaxCategories)
            return {Period::Years, span};
    }
    return {Period::Years, 10000};
}

QString categoryLabel(const Grouping& g, const QDate& first, const QDate& last, int index)
{
    switch (g.period) {
    case Period::Day:
        return first.addDays(index).toString(first.year() == last.year() ? QStringLiteral("MM-dd")
                                                                         : QStringLiteral("yyyy-MM-dd"));
    case Period::Month:
        return QDate(first.year(), first.month(), 1).addMonths(index).toString(QStringLiteral("yyyy-MM"));
    case Period::Year:
        return QStringLiteral("%1年").arg(first.year() + index);
    case Period::Years:
        break;
    }
    // The spans at both ends show only the years of the range.
    const int start = std::max((floorDiv(first.year(), g.span) + index) * g.span, first.year());
    const int end = std::min((floorDiv(first.year(), g.span) + index + 1) * g.span - 1, last.year());
    return start == end ? QStringLiteral("%1年").arg(start) : QStringLiteral("%1–%2年").arg(start).arg(end);
}

QString groupingNote(const Grouping& g)
{
    switch (g.period) {
    case Period::Day:
        return QString();
    case Period::Month:
        return QStringLiteral("范围超过%1天，图表按月汇总").arg(MaxDailyDays);
    case Period::Year:
        return QStringLiteral("范围超过%1个月，图表按年汇总").arg(MaxCategories);
    case Period::Years:
        break;
    }
    return QStringLiteral("范围超过%1年，图表每%2年汇总").arg(MaxCategories).arg(g.span);
}

// Later repeats of a label get a number, so that every category keeps a place of its own.
QStringList distinct(const QStringList& labels)
{
    const QSet<QString> given(labels.begin(), labels.end());
    QSet<QString> used;
    QStringList out;
    out.reserve(labels.size());
    for (const QString& label : labels) {
        QString candidate = label;
        for (int k = 2; used.contains(candidate); ++k) {
            candidate = QStringLiteral("%1 #%2").arg(label).arg(k);
            if (given.contains(candidate))
                candidate = label; // taken by a later category: try the next number
        }
        used.insert(candidate);
        out << candidate;
    }
    return out;
}

} // namespace

ChartData ReceiptTotals(const QVector<QPair<QDate, double>>& days, const std::optional<QDate>& from,
                        const std::optional<QDate>& to)
{
    ChartData data;
    QDate first = from.value_or(QDate());
    QDate last = to.value_or(QDate());
    if (!first.isValid() || !last.isValid()) {
        if (days.isEmpty())
            return data;
        first = days.constFirst().first;
        last = days.constLast().first;
    }
    if (first > last)
        return data;
    const Grouping grouping = groupingOf(first, last);
    const int count = static_cast<int>(categoryOf(grouping, first, last)) + 1;
    QVector<double> sums(count, 0.0);
    for (const auto& [day, total] : days) {
        const qint64 at = categoryOf(grouping, first, day);
        if (day >= first && day <= last && at >= 0 && at < count)
            sums[at] += total;
    }
    data.labels.reserve(count);
    data.values.reserve(count);
    for (int i = 0; i < count; ++i) {
        data.labels << categoryLabel(grouping, first, last, i);
        data.values << GlobalHelper::RoundMoney(sums.at(i));
    }
    data.note = groupingNote(grouping);
    return data;
}

ChartData SaleAmounts(const QVector<SaleStat::Line>& lines)
{
    ChartData data;
    const int shown = std::min<int>(TopProducts, static_cast<int>(lines.size()));
    QStringList labels;
    for (int i = 0; i < shown; ++i) {
        const SaleStat::Line& l = lines.at(i);
        // A name sold in two units gets its unit, so that the two bars differ.
        bool twice = false;
        for (int k = 0; k < shown && !twice; ++k)
            twice = k != i && lines.at(k).product == l.product;
        labels << (twice ? QStringLiteral("%1（%2）").arg(l.product, l.unit) : l.product);
        data.values << GlobalHelper::RoundMoney(l.amount);
    }
    const int count = static_cast<int>(lines.size()) - shown;
    if (count > 0) {
        double rest = 0;
        for (int i = shown; i < lines.size(); ++i)
            rest += GlobalHelper::RoundMoney(lines.at(i).amount);
        // "其他", unless a product shown is called so: then the number of the rest tells them apart.
        const QString others = QStringLiteral("其他");
        labels << (labels.contains(others) ? QStringLiteral("%1（%2种）").arg(others).arg(count) : others);
        data.values << GlobalHelper::RoundMoney(rest);
        data.restIndex = shown;
    }
    data.labels = distinct(labels);
    if (data.restIndex >= 0)
        data.note = QStringLiteral("图表显示金额最大的%1种产品，其余%2种合为“%3”")
                        .arg(shown)
                        .arg(count)
                        .arg(data.labels.constLast());
    return data;
}

} // namespace StatChart
