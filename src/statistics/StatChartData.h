#pragma once

#include "statistics/SaleStat.h"

#include <QDate>
#include <QPair>
#include <QStringList>
#include <QVector>

#include <optional>

// What a chart plots: one value per category, in order. The labels are
// distinct, so that no two categories can merge into one.
struct ChartData
{
    QStringList labels;
    QVector<double> values;
    int restIndex = -1; // the category that gathers what is not shown one by one
    QString note;       // how the categories were grouped, when not as the run asked
    bool operator==(const ChartData&) const = default;
};

namespace StatChart {

inline constexpr int MaxDailyDays = 62;  // longer ranges are grouped
inline constexpr int MaxCategories = 60; // beyond this many bars nobody can read them
inline constexpr int TopProducts = 20;   // the rest share one category

// Receipt totals per day of the range (days without receipts plotted as 0).
// A range of more than MaxDailyDays days is grouped per month, then per year,
// then per span of years, the first that keeps to MaxCategories; the note
// says so. Without a range, the days of the first and the last receipt bound it.
ChartData ReceiptTotals(const QVector<QPair<QDate, double>>& days, const std::optional<QDate>& from,
                        const std::optional<QDate>& to);
// The amount of the TopProducts largest result lines, then one category for
// the rest: "其他", or "其他（N种）" when a product shown is called 其他.
ChartData SaleAmounts(const QVector<SaleStat::Line>& lines);

} // namespace StatChart
