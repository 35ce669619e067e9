#pragma once

#include "statistics/GridExport.h"
#include "statistics/StatFilter.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <QVector>

// 销量统计: the lines of the matching receipts, one result line per product
// name and unit, with the summed quantity and amount.
namespace SaleStat {

struct Line
{
    QString product, unit;
    double quantity = 0; // sum of Num
    double amount = 0;   // sum of SubTotal
};

inline constexpr int ColumnCount = 6;

QStringList Captions();
QList<int> ColumnWidths();
Qt::Alignment Alignment(int column);

// The grouping statement as run (the benchmark runs the same text bare).
QString GroupSql(const StatFilter& filter, QVariantList* args);
// Largest amount first; ties by name and unit.
bool Read(QSqlDatabase db, const StatFilter& filter, QVector<Line>* lines, QSqlError* error);

// The grid's rows: 序号, name, unit, quantity, unit price (amount / quantity,
// "—" when the quantity sums to zero), amount; then the row "合计" with the
// summed quantity and amount. Nothing, not even 合计, for an empty result.
QVector<QStringList> GridRows(const QVector<Line>& lines);

// The grid's rows as the exporter reads them (a copy travels to the writer's thread).
GridExport::Grid ResultGrid(const QVector<QStringList>& rows);

// The text of the row that closes the grid.
inline const QString TotalCaption = QStringLiteral("合计");
inline const QString NoPrice = QStringLiteral("—");

// Two decimals at most, trailing zeros dropped: 3 -> "3", 2.5 -> "2.5".
QString FormatQuantity(double value);

} // namespace SaleStat
