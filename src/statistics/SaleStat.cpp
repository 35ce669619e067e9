#include "statistics/SaleStat.h"

#include "core/GridLook.h"
#include "core/Money.h"
#include "core/StoreSql.h"
#include "statistics/StatQueryUtil.h"

#include <QPainter>

#include <cmath>

namespace SaleStat {

QStringList Captions()
{
    return {QStringLiteral("序号"), QStringLiteral("产品名称"), QStringLiteral("产品单位"),
            QStringLiteral("数量"), QStringLiteral("单价"),     QStringLiteral("金额")};
}

QList<int> ColumnWidths()
{
    return {50, 350, 150, 150, 150, 150};
}

Qt::Alignment Alignment(int column)
{
    // This grid keeps the cells at the top of their rows.
    switch (column) {
    case 1:
        return Qt::AlignLeft | Qt::AlignTop;
    case 4:
    case 5:
        return Qt::AlignRight | Qt::AlignTop;
    default:
        return Qt::AlignHCenter | Qt::AlignTop;
    }
}

QString GroupSql(const StatFilter& filter, QVariantList* args)
{
    // Lines belong to their receipt by number, compared like the store's
    // number indexes (A-Z folded), which serve the join from either side.
    return QStringLiteral(" select d.Product, d.ProUnit, sum(d.Num), sum(d.SubTotal) \n"
                          " from tb_ReceiptMain m \n"
                          " join tb_ReceiptDetail d on ") +
           StoreSql::NoCaseSame(QStringLiteral("d.ReceiptNO"), QStringLiteral("m.ReceiptNO")) +
           QStringLiteral(" \n") +
           StatSql::WhereClause(filter, QStringLiteral("m."), args) +
           QStringLiteral(" group by d.Product, d.ProUnit \n"
                          " order by sum(d.SubTotal) desc, d.Product, d.ProUnit \n");
}

bool Read(QSqlDatabase db, const StatFilter& filter, QVector<Line>* lines, QSqlError* error)
{
    QVariantList args;
    const QString sql = GroupSql(filter, &args);
    ADOHelper::KeptQuery q;
    if (!StatSql::Open(q, db, sql, args, error))
        return false;
    while (q->next())
        lines->append(
            {q->value(0).toString(), q->value(1).toString(), q->value(2).toDouble(), q->value(3).toDouble()});
    if (q.lastError().isValid()) {
        *error = q.lastError();
        return false;
    }
    return true;
}

GridExport::Grid ResultGrid(const QVector<QStringList>& rows)
{
    GridExport::Grid grid;
    grid.title = QStringLiteral("销量统计");
    const QStringList captions = Captions();
    const QList<int> widths = ColumnWidths();
    for (int c = 0; c < captions.size(); ++c) {
        GridExport::CellType type = GridExport::CellType::Text;
        if (c == 0 || c == 3)
            type = GridExport::CellType::Number;
        else if (c >= 4)
            type = GridExport::CellType::Money;
        grid.columns.append({captions.at(c), widths.at(c), type, Alignment(c)});
    }
    grid.rowCount = rows.size();
    if (!rows.isEmpty())
        grid.totalRow = rows.size() - 1; // GridRows closes a result with 合计
    grid.rows = [rows](const GridExport::RowSink& sink, QString*) {
        for (const QStringList& row : rows) {
            if (!sink(row))
                break;
        }
        return true;
    };
    return grid;
}

QString FormatQuantity(double value)
{
    QString text = GlobalHelper::FormatMoney(value);
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QVector<QStringList> GridRows(const QVector<Line>& lines)
{
    QVector<QStringList> rows;
    if (lines.isEmpty())
        return rows;
    rows.reserve(lines.size() + 1);
    // Totals in hundredths of what the rows show, so that 合计 is their sum exactly.
    qint64 quantityCents = 0;
    qint64 amountCents = 0;
    int number = 0;
    for (const Line& l : lines) {
        const double quantity = GlobalHelper::RoundMoney(l.quantity);
        const double amount = GlobalHelper::RoundMoney(l.amount);
        quantityCents += std::llround(quantity * 100);
        amountCents += std::llround(amount * 100);
        const QString price = quantity == 0 ? NoPrice : GlobalHelper::FormatMoney(amount / quantity);
        rows.append({QString::number(++number), l.product, l.unit, FormatQuantity(quantity), price,
                     GlobalHelper::FormatMoney(amount)});
    }
    rows.append({QString(), TotalCaption, QString(), FormatQuantity(quantityCents / 100.0), QString(),
                 GlobalHelper::FormatMoney(amountCents / 100.0)});
    return rows;
}

} // namespace SaleStat

QVariant SaleGridModel::data(const QModelIndex& index, int role) const
{
    if (index.isValid() && isTotalRow(index.row())) {
        if (role == Qt::FontRole)
            return GridLook::UiFont(13, true);
        if (role == Qt::BackgroundRole)
            return QColor(0xee, 0xf2, 0xf6);
    }
    return StringGridModel::data(index, role);
}

void SaleGridModel::Delegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const auto* model = qobject_cast<const SaleGridModel*>(index.model());
    if (!model || !model->isTotalRow(index.row()))
        return;
    painter->save();
    painter->setPen(QPen(QColor(0x52, 0x60, 0x6d), 2));
    painter->drawLine(option.rect.topLeft() + QPointF(0, 1), option.rect.topRight() + QPointF(1, 1));
    painter->restore();
}
