#pragma once

#include "statistics/SaleStat.h"

#include <QColor>
#include <QDate>
#include <QPair>
#include <QStringList>
#include <QVector>

#include <optional>

class QChart;

// The six show styles of both statistics windows, in the order of their list.
enum class ShowStyle
{
    Numbers = 0, // 数值显示: the result grid
    Bar,
    Pie,
    Line,
    Area,
    Point,
};

// What a chart plots: one value per category, in order.
struct ChartData
{
    QStringList labels;
    QVector<double> values;
    bool operator==(const ChartData&) const = default;
};

namespace StatChart {

inline const QString SeriesName = QStringLiteral("TotalMoney");
inline constexpr int MaxDailyDays = 62; // longer ranges are plotted per month
inline constexpr int TopProducts = 20;  // the rest share one bar
inline const QString OthersLabel = QStringLiteral("其他");

QStringList ShowStyleNames();

// Receipt totals per day of the range (days without receipts plotted as 0),
// per month when the range spans more than MaxDailyDays days. Without a range,
// the days of the first and the last receipt bound it.
ChartData ReceiptTotals(const QVector<QPair<QDate, double>>& days, const std::optional<QDate>& from,
                        const std::optional<QDate>& to);
// The amount of the TopProducts largest result lines, then OthersLabel for the rest.
ChartData SaleAmounts(const QVector<SaleStat::Line>& lines);

// The colour of the index-th point; neighbours always differ.
QColor PointColour(int index);

// Replaces what the chart shows by the data in the style (not Numbers): one
// series named SeriesName, each point in its own colour, values written on it.
void Draw(QChart* chart, ShowStyle style, const ChartData& data);

} // namespace StatChart
