/*
 * Serves the receipt list to a view page by page from tb_ReceiptMain. ListBounds turns the period
 * filter into day-bound date texts. reload() counts the rows in that period and reads the first
 * page. fetchMore() then continues each page from the last row's (sort key, ID), so it never skips
 * over earlier rows. Only the IDs of rows read are kept for every row; the cell texts live in a
 * page cache that re-reads evicted pages by ID. Column 0 orders by ID itself, and every other
 * column adds ID as a tie-breaker.
 */
#include "desk/ReceiptListModel.h"

#include "core/ADOHelper.h"
#include "core/Clock.h"
#include "core/Money.h"
#include "core/PlainText.h"
#include "core/StoreSql.h"

#include <QDateTime>
#include <QSqlQuery>

namespace {

// Bounds are built by adding " 00:00:00" and " 23:59:59" to this date, so a between test covers
// whole days.
const QString DateFormat = QStringLiteral("yyyy-MM-dd");
// Stored column of each list column; column 0 is the running row number.
const char* const ColumnFields[ReceiptListModel::ColumnCount] = {
    nullptr,          "ReceiptNO", "ReceiptDate", "TotalMoney", "PayUnit", "PayUnitPhone",
    "PayUnitAddress", "PayType",   "Accountant",  "Payee",      "Remark"};
// The select column order matches the list columns (0 is ID), so readPage can use m_sortColumn
// directly as a query.value index, and readRow relies on these positions.
const QString SelectList = QStringLiteral(" select ID, ReceiptNO, ReceiptDate, TotalMoney,  \n"
                                          " PayUnit, PayUnitPhone, PayUnitAddress, \n"
                                          " PayType, Accountant,   Payee, Remark \n"
                                          " from tb_ReceiptMain \n");

} // namespace

std::optional<DateBounds> ListBounds(ReceiptListFilter filter, const QDate& today)
{
    const auto bounds = [](const QDate& from, const QDate& to) {
        return DateBounds{from.toString(DateFormat) + QStringLiteral(" 00:00:00"),
                          to.toString(DateFormat) + QStringLiteral(" 23:59:59")};
    };
    switch (filter) {
    case ReceiptListFilter::All:
        return std::nullopt;
    case ReceiptListFilter::Today:
        return bounds(today, today);
    case ReceiptListFilter::ThisMonth: {
        const QDate first(today.year(), today.month(), 1);
        // today and the first of its month have the same daysInMonth, so in a 30-day month first +
        // 29 days is the last day.
        return bounds(first, first.addDays(today.daysInMonth() - 1));
    }
    case ReceiptListFilter::AroundLastMonth:
        // The window is 31 days, centred on today.
        return bounds(today.addDays(-15), today.addDays(15));
    }
    // Reached only for values outside the enum.
    return std::nullopt;
}

ReceiptListModel::ReceiptListModel(QObject* parent) : QAbstractTableModel(parent) {}

QStringList ReceiptListModel::captions()
{
    return {QStringLiteral("序号"),     QStringLiteral("收据单号"), QStringLiteral("收据日期"),
            QStringLiteral("总金额"),   QStringLiteral("交款单位"), QStringLiteral("联系方式"),
            QStringLiteral("详细地址"), QStringLiteral("付款方式"), QStringLiteral("会计"),
            QStringLiteral("收款人"),   QStringLiteral("收据备注")};
}

void ReceiptListModel::setFilter(ReceiptListFilter filter)
{
    m_filter = filter;
}

ReceiptListFilter ReceiptListModel::filter() const
{
    return m_filter;
}

QString ReceiptListModel::whereClause(QVariantList* args) const
{
    // With no bounds there is no clause and no arguments; readPage tests args.isEmpty() to choose
    // between " where " and " and ".
    if (!m_bounds)
        return QString();
    *args << m_bounds->from << m_bounds->to;
    return QStringLiteral(" where ReceiptDate between ? and ? \n");
}

namespace {

// The sort key of a column as the store orders it. Receipt numbers sort like
// their unique index (A-Z folded), so that index serves the order; dates are
// served by their own index; the other columns are sorted per page.
QString sortKey(int column)
{
    if (column == 1)
        return StoreSql::NoCaseKey(QStringLiteral("ReceiptNO"));
    return QLatin1String(ColumnFields[column]);
}

// A bound sort value compared with sortKey(column).
QString boundSortKey(int column)
{
    // The bound value goes through the same case-folding expression as the column, so the
    // comparison matches the stored order.
    return column == 1 ? StoreSql::BoundNoCaseKey() : QStringLiteral("?");
}

bool sortKeyIndexed(int column)
{
    return column <= 2;
}

} // namespace

ReceiptListModel::Row ReceiptListModel::readRow(const QSqlQuery& query)
{
    Row row;
    // The cells are shifted by one: query column c fills cell c-1, with the date and the money
    // formatted for display.
    row.cells[0] = query.value(1).toString();
    row.cells[1] = ReceiptStore::DisplayDate(query.value(2).toString());
    row.cells[2] = GlobalHelper::FormatMoney(query.value(3).toDouble());
    for (int c = 4; c < ColumnCount; ++c)
        row.cells[c - 1] = query.value(c).toString();
    return row;
}

QString ReceiptListModel::orderClause() const
{
    const QString dir = m_sortOrder == Qt::AscendingOrder ? QStringLiteral("asc") : QStringLiteral("desc");
    // Any other column orders ties by ID in the same direction. This makes the order total, which
    // the keyset continuation in readPage needs.
    if (m_sortColumn <= 0)
        return QStringLiteral(" order by ID %1 \n").arg(dir);
    return QStringLiteral(" order by %1 %2, ID %2 \n").arg(sortKey(m_sortColumn), dir);
}

bool ReceiptListModel::reload()
{
    // The reset begins before the state is cleared, so views drop their rows first; squeeze frees
    // the old ID buffer.
    beginResetModel();
    m_ids.clear();
    m_ids.squeeze();
    m_pages.clear();
    m_total = 0;
    m_lastKey = QVariant();
    m_lastId = 0;
    // The model stays exhausted unless the count succeeds with rows, so an empty or failed list
    // never fetches more.
    m_exhausted = true;
    // The bounds are recomputed on every reload, so a new day moves the period.
    m_bounds = ListBounds(m_filter, Clock::Today());

    QVariantList args;
    const QString sql = QStringLiteral(" select count(*) \n from tb_ReceiptMain \n") + whereClause(&args);
    bool ok = false;
    {
        ADOHelper::KeptQuery query;
        ok = ADOHelper::RunKept(query, sql, args) && query->next();
        if (ok)
            m_total = query->value(0).toInt();
    }
    if (ok && m_total > 0) {
        m_exhausted = false;
        ok = readPage(FirstPageSize);
    }
    // After a failure the model is left empty rather than half-filled.
    if (!ok) {
        m_ids.clear();
        m_pages.clear();
        m_total = 0;
        m_exhausted = true;
    }
    endResetModel();
    return ok;
}

// Reads up to maxRows rows after the last row read and appends them.
bool ReceiptListModel::readPage(int maxRows)
{
    QVariantList args;
    QString sql;
    // In the list's own order the page continues after the last key read.
    const QString afterLastId =
        m_sortOrder == Qt::AscendingOrder ? QStringLiteral("ID > ? \n") : QStringLiteral("ID < ? \n");
    // Example for the current month in descending order: the subquery takes the first maxRows IDs
    // within the dates (after the last ID read) using "order by ID desc limit ?". The outer query
    // orders again, because the subquery's order does not fix the order of the outer result.
    if (m_bounds && m_sortColumn <= 0) {
        // The list's own order within a period: the keys are picked from the
        // date index alone and only the page's rows are read, instead of
        // reading every row of the period to sort them.
        sql = SelectList + QStringLiteral(" where ID in (select ID from tb_ReceiptMain \n"
                                          "   where ReceiptDate between ? and ? \n");
        args << m_bounds->from << m_bounds->to;
        // The first page has no row before it to continue from.
        if (!m_ids.isEmpty()) {
            sql += QStringLiteral("   and ") + afterLastId;
            args << m_lastId;
        }
        sql +=
            QStringLiteral("  ") + orderClause().trimmed() + QStringLiteral(" limit ?) \n") + orderClause();
        args << maxRows;
    } else {
        sql = SelectList + whereClause(&args);
        if (!m_ids.isEmpty()) {
            sql += args.isEmpty() ? QStringLiteral(" where ") : QStringLiteral("   and ");
            if (m_sortColumn <= 0) {
                sql += afterLastId;
                args << m_lastId;
            } else {
                // (key, ID) after the last row read, written so that the key's
                // index can start the search there.
                const QString op =
                    m_sortOrder == Qt::AscendingOrder ? QStringLiteral(">") : QStringLiteral("<");
                const QString key = sortKey(m_sortColumn);
                // Example, ascending by key k with last row (k0, i0): (k >= k0 and (k > k0 or ID >
                // i0)). The outer >= gives the index a range start, and the inner test takes ties
                // at k0 only after ID i0. Hence three arguments.
                sql += QStringLiteral("(%1 %2= %3 and (%1 %2 %3 or ID %2 ?)) \n")
                           .arg(key, op, boundSortKey(m_sortColumn));
                args << m_lastKey << m_lastKey << m_lastId;
            }
        }
        sql += orderClause() + QStringLiteral(" limit ? \n");
        args << maxRows;
    }

    ADOHelper::KeptQuery query;
    if (!ADOHelper::RunKept(query, sql, args, QStringLiteral("GetQuery"), ADOHelper::Rows::AllAtOnce))
        return false;
    // Taken before appending, so this is where the page starts in the cache.
    const int firstRow = static_cast<int>(m_ids.size());
    QVector<Row> rows;
    rows.reserve(maxRows);
    while (query->next()) {
        m_lastId = query->value(0).toLongLong();
        if (m_sortColumn > 0)
            m_lastKey = query->value(m_sortColumn);
        m_ids << m_lastId;
        rows << readRow(*query);
    }
    // A short page, or reaching the counted total, ends fetching; an empty page is short, so
    // fetchAll always stops.
    if (rows.size() < maxRows || m_ids.size() >= m_total)
        m_exhausted = true;

    // A page that was dropped meanwhile is read again by key when shown.
    m_pages.file(firstRow, rows);
    return true;
}

const ReceiptListModel::Row* ReceiptListModel::rowAt(int row) const
{
    return m_pages.at(row, m_ids, SelectList, readRow);
}

int ReceiptListModel::receiptCount() const
{
    return m_total;
}

QString ReceiptListModel::receiptNO(int row) const
{
    const Row* r = rowAt(row);
    // A row out of range gives a null row and so an empty number.
    return r ? r->cells[0] : QString();
}

QStringList ReceiptListModel::allReceiptNOs() const
{
    QVariantList args;
    // A separate query over the whole period, always newest ID first whatever the list's sort.
    const QString sql = QStringLiteral(" select ReceiptNO \n from tb_ReceiptMain \n") + whereClause(&args) +
                        QStringLiteral(" order by ID desc \n");
    return ADOHelper::GetFieldList(sql, args);
}

void ReceiptListModel::fetchAll()
{
    while (canFetchMore(QModelIndex()))
        fetchMore(QModelIndex());
}

int ReceiptListModel::rowCount(const QModelIndex& parent) const
{
    // Only rows read so far; receiptCount holds the counted total.
    return parent.isValid() ? 0 : static_cast<int>(m_ids.size());
}

int ReceiptListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ReceiptListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_ids.size() || index.column() >= ColumnCount)
        return {};
    if (role == Qt::TextAlignmentRole) {
        // The money column is right-aligned, all others centred.
        return QVariant::fromValue(index.column() == 3 ? (Qt::AlignRight | Qt::AlignVCenter)
                                                       : Qt::Alignment(Qt::AlignCenter));
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)
        return {};
    // The running number comes from the row index and is not stored; it has no tooltip.
    if (index.column() == 0)
        return role == Qt::ToolTipRole ? QVariant() : QString::number(index.row() + 1);
    const Row* r = rowAt(index.row());
    // An unreadable row shows as empty text rather than failing.
    const QString text = r ? r->cells[index.column() - 1] : QString();
    return role == Qt::ToolTipRole ? PlainText::ToolTip(text) : text;
}

QVariant ReceiptListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < ColumnCount) {
        if (role == Qt::DisplayRole)
            return captions().at(section);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ReceiptListModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_exhausted;
}

void ReceiptListModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_exhausted)
        return;
    // rowCount follows m_ids: the keys read are put back between
    // beginInsertRows and endInsertRows.
    const int first = static_cast<int>(m_ids.size());
    // Without an index every page of a sorted list costs a pass over the
    // table, so those pages are larger.
    if (!readPage(m_sortColumn > 0 && !sortKeyIndexed(m_sortColumn) ? SortedPageSize : PageSize)) {
        // After a read failure no further fetch is attempted.
        m_exhausted = true;
        return;
    }
    const int added = static_cast<int>(m_ids.size()) - first;
    if (added <= 0)
        return;
    QVector<qint64> read = m_ids.mid(first);
    m_ids.resize(first);
    beginInsertRows(QModelIndex(), first, first + added - 1);
    m_ids += read;
    endInsertRows();
}

void ReceiptListModel::setSortOrder(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
}

void ReceiptListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    setSortOrder(column, order);
    // Sorting always starts again from the first page.
    reload();
}
