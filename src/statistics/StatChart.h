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

inline const QString SeriesName = QStringLiteral("TotalMoney");
inline constexpr int MaxDailyDays = 62;  // longer ranges are grouped
inline constexpr int MaxCategories = 60; // beyond this many bars nobody can read them
inline constexpr int TopProducts = 20;   // the rest share one category

QStringList ShowStyleNames();

// Receipt totals per day of the range (days without receipts plotted as 0).
// A range of more than MaxDailyDays days is grouped per month, then per year,
// then per span of years, the first that keeps to MaxCategories; the note
// says so. Without a range, the days of the first and the last receipt bound it.
ChartData ReceiptTotals(const QVector<QPair<QDate, double>>& days, const std::optional<QDate>& from,
                        const std::optional<QDate>& to);
// The amount of the TopProducts largest result lines, then one category for
// the rest: "其他", or "其他（N种）" when a product shown is called 其他.
ChartData SaleAmounts(const QVector<SaleStat::Line>& lines);

// The colour of the index-th point; neighbours always differ.
QColor PointColour(int index);
// The colour of the category that gathers the rest.
QColor RestColour();

// The text shown when the pointer rests on a category.
QString HoverText(const ChartData& data, int index);

// Replaces what the chart shows by the data in the style (not Numbers): one
// series named SeriesName, each point in its own colour, values written on
// it. Its items grow in proportion to the categories.
void Draw(QChart* chart, ShowStyle style, const ChartData& data);

// The category names and values a drawn chart writes itself, at its present
// size, as they are shown (thinned where they would overlap).
struct DrawnTexts
{
    QStringList categories;
    QStringList values;
    QList<double> categoryX; // the centre of each category name shown, in the chart
    double categoryWidth = 0; // the room each name takes along the axis
};
DrawnTexts Drawn(const QChart* chart);

} // namespace StatChart
