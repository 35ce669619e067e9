#pragma once

#include "core/StringGridModel.h"
#include "statistics/GridExport.h"
#include "statistics/StatFilter.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <QStyledItemDelegate>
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

// The result grid of 销量统计. The closing 合计 row is bold on a tint with a
// rule above it (drawn by SaleGridModel::Delegate), so that a product that
// happens to be called 合计 cannot pass for it.
class SaleGridModel : public StringGridModel
{
    Q_OBJECT
public:
    using StringGridModel::StringGridModel;

    // Every result ends with its totals (GridRows), so the last row is them.
    bool isTotalRow(int row) const { return row >= 0 && row == rowCount() - 1; }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    class Delegate;
};

class SaleGridModel::Delegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
