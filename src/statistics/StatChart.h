#pragma once

#include "statistics/StatChartData.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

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

namespace StatChart {

inline const QString SeriesName = QStringLiteral("TotalMoney");

QStringList ShowStyleNames();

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
    QList<double> categoryX;  // the centre of each category name shown, in the chart
    double categoryWidth = 0; // the room each name takes along the axis
};
DrawnTexts Drawn(const QChart* chart);

} // namespace StatChart
