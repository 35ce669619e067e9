#include "statistics/ReceiptStat.h"

#include "core/ADOHelper.h"
#include "core/Money.h"
#include "core/PlainText.h"
#include "core/StoreSql.h"
#include "desk/ReceiptStore.h"
#include "statistics/StatQueryUtil.h"

#include <QSqlQuery>

namespace ReceiptStat {

namespace {

const QString SelectRows = QStringLiteral(" select ID, ReceiptNO, ReceiptDate, PayUnit, PayUnitPhone, \n"
                                          " PayUnitAddress, PayType, Accountant, Payee, TotalMoney, Remark \n"
                                          " from tb_ReceiptMain \n");
const QString OrderRows = QStringLiteral(" order by ReceiptDate desc, ReceiptNO desc, ID desc \n");

ReceiptStatRow readRow(const QSqlQuery& q)
{
    ReceiptStatRow row;
    row.id = q.value(0).toLongLong();
    row.storedDate = q.value(2).toString();
    row.cells[0] = q.value(1).toString();
    row.cells[1] = ReceiptStore::DisplayDate(row.storedDate);
    for (int c = 3; c <= 8; ++c)
        row.cells[c - 1] = q.value(c).toString();
    row.cells[8] = GlobalHelper::FormatMoney(q.value(9).toDouble());
    row.cells[9] = q.value(10).toString();
    return row;
}

// Quantities as the store gives them in text: 3 -> "3", 2.5 -> "2.5".
QString quantityText(const QVariant& value)
{
    return value.toString();
}

} // namespace

QStringList Captions()
{
    return {QStringLiteral("序号"),     QStringLiteral("收据编号"), QStringLiteral("开单日期"),
            QStringLiteral("交款单位"), QStringLiteral("联系方式"), QStringLiteral("详细地址"),
            QStringLiteral("付款方式"), QStringLiteral("会计"),     QStringLiteral("收款人"),
            QStringLiteral("总金额"),   QStringLiteral("收据备注")};
}

QList<int> ColumnWidths()
{
    // 开单日期 is wider than 120 so that a date with its time shows whole.
    return {50, 140, 150, 150, 100, 100, 100, 100, 100, 100, 120};
}

Qt::Alignment Alignment(int column)
{
    switch (column) {
    case 3:
    case 4:
    case 5:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case 9:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignCenter;
    }
}

QString MaxIdSql()
{
    return QStringLiteral(" select coalesce(max(ID), 0) \n from tb_ReceiptMain \n");
}

QString CountSql(const StatFilter& filter, QVariantList* args)
{
    return QStringLiteral(" select count(*) \n from tb_ReceiptMain \n") +
           StatSql::WhereClause(filter, QString(), args);
}

QString PageSql(const StatFilter& filter, const ReceiptStatRow* after, int limit, QVariantList* args)
{
    QString where = StatSql::WhereClause(filter, QString(), args);
    if (after) {
        // (date, number, key) below the last row read, written so that the
        // date index can start its descent there.
        where += where.isEmpty() ? QStringLiteral(" where ") : QStringLiteral("   and ");
        where += QStringLiteral("ReceiptDate <= ? and (ReceiptDate < ? or ReceiptNO < ? \n"
                                "   or (ReceiptNO = ? and ID < ?)) \n");
        *args << after->storedDate << after->storedDate << after->cells[0] << after->cells[0] << after->id;
    }
    *args << limit;
    return SelectRows + where + OrderRows + QStringLiteral(" limit ? \n");
}

bool ReadPage(QSqlDatabase db, const StatFilter& filter, const ReceiptStatRow* after, int limit,
              QVector<ReceiptStatRow>* rows, QSqlError* error)
{
    QVariantList args;
    const QString sql = PageSql(filter, after, limit, &args);
    ADOHelper::KeptQuery q;
    if (!StatSql::Open(q, db, sql, args, error))
        return false;
    rows->reserve(rows->size() + limit);
    while (q->next())
        rows->append(readRow(*q));
    if (q.lastError().isValid()) {
        *error = q.lastError();
        return false;
    }
    return true;
}

bool CountRows(QSqlDatabase db, const StatFilter& filter, qint64* count, QSqlError* error)
{
    QVariantList args;
    const QString sql = CountSql(filter, &args);
    ADOHelper::KeptQuery q;
    if (!StatSql::Open(q, db, sql, args, error))
        return false;
    if (!q->next()) {
        *error = q.lastError();
        return false;
    }
    *count = q->value(0).toLongLong();
    return true;
}

bool ReadFirstScreen(QSqlDatabase db, const StatFilter& filter, ReceiptStatScreen* screen, QSqlError* error)
{
    screen->filter = filter;
    screen->count = 0;
    screen->rows.clear();
    ADOHelper::KeptQuery q;
    if (!StatSql::Open(q, db, MaxIdSql(), {}, error))
        return false;
    if (!q->next()) {
        *error = q.lastError();
        return false;
    }
    screen->filter.maxId = q->value(0).toLongLong();
    q.release();
    if (screen->filter.maxId == 0)
        return true; // no receipt at all
    if (!CountRows(db, screen->filter, &screen->count, error))
        return false;
    if (screen->count == 0)
        return true;
    return ReadPage(db, screen->filter, nullptr, FirstPageSize, &screen->rows, error);
}

bool ForEachRow(QSqlDatabase db, const StatFilter& filter,
                const std::function<bool(const QStringList&)>& sink, QSqlError* error)
{
    QVariantList args;
    QString sql = SelectRows + StatSql::WhereClause(filter, QString(), &args) + OrderRows;
    ADOHelper::KeptQuery q;
    if (!StatSql::Open(q, db, sql, args, error))
        return false;
    qint64 number = 0;
    QStringList cells;
    while (q->next()) {
        const ReceiptStatRow row = readRow(*q);
        cells.clear();
        cells.reserve(ColumnCount);
        cells << QString::number(++number);
        for (const QString& c : row.cells)
            cells << c;
        if (!sink(cells))
            return true;
    }
    if (q.lastError().isValid()) {
        *error = q.lastError();
        return false;
    }
    return true;
}

GridExport::Grid ResultGrid(const std::optional<StatFilter>& filter)
{
    GridExport::Grid grid;
    grid.title = QStringLiteral("收据统计");
    const QStringList captions = Captions();
    const QList<int> widths = ColumnWidths();
    for (int c = 0; c < captions.size(); ++c) {
        GridExport::CellType type = GridExport::CellType::Text;
        if (c == 0)
            type = GridExport::CellType::Number;
        else if (c == 9)
            type = GridExport::CellType::Money;
        grid.columns.append({captions.at(c), widths.at(c), type, Alignment(c)});
    }
    if (!filter) {
        grid.rows = [](const GridExport::RowSink&, QString*) { return true; };
        return grid;
    }
    grid.rows = [f = *filter](const GridExport::RowSink& sink, QString* error) {
        QSqlError sqlError;
        if (ForEachRow(ADOHelper::Connection(), f, sink, &sqlError))
            return true;
        *error = sqlError.text();
        return false;
    };
    return grid;
}

QString LinesSql()
{
    return QStringLiteral(" select ReceiptNO, Product, ProUnit, Num, Price, SubTotal, Remark \n"
                          " from tb_ReceiptDetail \n"
                          " where ") +
           StoreSql::NoCaseEquals(QStringLiteral("ReceiptNO")) + QStringLiteral(" \n order by ID \n");
}

QStringList LineCaptions()
{
    return {QStringLiteral("序号"), QStringLiteral("收据编号"), QStringLiteral("产品名称"),
            QStringLiteral("单位"), QStringLiteral("数量"),     QStringLiteral("单价"),
            QStringLiteral("金额"), QStringLiteral("明细备注")};
}

QList<int> LineColumnWidths()
{
    return {50, 140, 250, 100, 100, 100, 100, 140};
}

Qt::Alignment LineAlignment(int column)
{
    switch (column) {
    case 2:
        return Qt::AlignLeft | Qt::AlignVCenter;
    case 5:
    case 6:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignCenter;
    }
}

bool ReadLines(QSqlDatabase db, const QString& receiptNO, QVector<QStringList>* rows, QSqlError* error)
{
    ADOHelper::KeptQuery q;
    if (!StatSql::Open(q, db, LinesSql(), {receiptNO}, error))
        return false;
    int k = 0;
    while (q->next()) {
        rows->append({QString::number(++k), q->value(0).toString(), q->value(1).toString(),
                      q->value(2).toString(), quantityText(q->value(3)),
                      GlobalHelper::FormatMoney(q->value(4).toDouble()),
                      GlobalHelper::FormatMoney(q->value(5).toDouble()), q->value(6).toString()});
    }
    if (q.lastError().isValid()) {
        *error = q.lastError();
        return false;
    }
    return true;
}

bool ReadDailyTotals(QSqlDatabase db, const StatFilter& filter, QVector<QPair<QDate, double>>* days,
                     QSqlError* error)
{
    QVariantList args;
    const QString sql = QStringLiteral(" select substr(ReceiptDate, 1, 10), sum(TotalMoney) \n"
                                       " from tb_ReceiptMain \n") +
                        StatSql::WhereClause(filter, QString(), &args) +
                        QStringLiteral(" group by substr(ReceiptDate, 1, 10) \n order by 1 \n");
    ADOHelper::KeptQuery q;
    if (!StatSql::Open(q, db, sql, args, error))
        return false;
    while (q->next()) {
        const QDate day = QDate::fromString(q->value(0).toString(), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid())
            days->append({day, q->value(1).toDouble()});
    }
    if (q.lastError().isValid()) {
        *error = q.lastError();
        return false;
    }
    return true;
}

} // namespace ReceiptStat

// ---- the lazy grid ---------------------------------------------------------

ReceiptStatModel::ReceiptStatModel(QObject* parent) : QAbstractTableModel(parent) {}

void ReceiptStatModel::clear()
{
    beginResetModel();
    m_filter = StatFilter();
    m_hasResult = false;
    m_total = 0;
    m_ids.clear();
    m_ids.squeeze();
    m_pages.clear();
    m_last = ReceiptStatRow();
    m_exhausted = true;
    endResetModel();
}

void ReceiptStatModel::setScreen(ReceiptStatScreen&& screen)
{
    beginResetModel();
    m_filter = screen.filter;
    m_hasResult = true;
    m_total = screen.count;
    m_ids.clear();
    m_ids.squeeze();
    m_pages.clear();
    m_last = ReceiptStatRow();
    m_exhausted = screen.rows.size() >= m_total || screen.rows.size() < ReceiptStat::FirstPageSize;
    fileRows(0, screen.rows);
    endResetModel();
}

bool ReceiptStatModel::reload(const StatFilter& filter)
{
    ReceiptStatScreen screen;
    QSqlError error;
    if (!ReceiptStat::ReadFirstScreen(ADOHelper::Connection(), filter, &screen, &error)) {
        ADOHelper::ShowSqlErrorReport(QStringLiteral("GetQuery"), error);
        clear();
        return false;
    }
    setScreen(std::move(screen));
    return true;
}

void ReceiptStatModel::fileRows(int firstRow, const QVector<ReceiptStatRow>& rows)
{
    for (const ReceiptStatRow& r : rows)
        m_ids << r.id;
    if (!rows.isEmpty())
        m_last = rows.constLast();
    // A page dropped meanwhile is read again by key.
    m_pages.file(firstRow, rows);
}

const ReceiptStatRow* ReceiptStatModel::rowAt(int row) const
{
    return m_pages.at(row, m_ids, ReceiptStat::SelectRows, ReceiptStat::readRow);
}

QString ReceiptStatModel::receiptNO(int row) const
{
    const ReceiptStatRow* r = rowAt(row);
    return r ? r->cells[0] : QString();
}

void ReceiptStatModel::fetchAll()
{
    while (canFetchMore(QModelIndex()))
        fetchMore(QModelIndex());
}

int ReceiptStatModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_ids.size());
}

int ReceiptStatModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ReceiptStat::ColumnCount;
}

QVariant ReceiptStatModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_ids.size() || index.column() >= ReceiptStat::ColumnCount)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(ReceiptStat::Alignment(index.column()));
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    if (index.column() == 0)
        return role == Qt::ToolTipRole ? QVariant() : QString::number(index.row() + 1);
    const ReceiptStatRow* r = rowAt(index.row());
    const QString text = r ? r->cells[index.column() - 1] : QString();
    return role == Qt::ToolTipRole ? PlainText::ToolTip(text) : text;
}

QVariant ReceiptStatModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < ReceiptStat::ColumnCount) {
        if (role == Qt::DisplayRole)
            return ReceiptStat::Captions().at(section);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ReceiptStatModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_exhausted;
}

void ReceiptStatModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_exhausted)
        return;
    QVector<ReceiptStatRow> rows;
    QSqlError error;
    if (!ReceiptStat::ReadPage(ADOHelper::Connection(), m_filter, &m_last, ReceiptStat::PageSize, &rows,
                               &error)) {
        m_exhausted = true;
        ADOHelper::ShowSqlErrorReport(QStringLiteral("GetQuery"), error);
        return;
    }
    if (rows.size() < ReceiptStat::PageSize || m_ids.size() + rows.size() >= m_total)
        m_exhausted = true;
    if (rows.isEmpty())
        return;
    const int first = static_cast<int>(m_ids.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    fileRows(first, rows);
    endInsertRows();
}
