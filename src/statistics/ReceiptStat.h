#pragma once

#include "core/PageCache.h"
#include "statistics/GridExport.h"
#include "statistics/StatFilter.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <QVector>

#include <functional>

// One result row of 收据统计: columns 1..10 as shown (column 0 is the row number).
struct ReceiptStatRow
{
    static constexpr int CellCount = 10;
    qint64 id = 0;
    QString storedDate; // the sort key as stored
    QString cells[CellCount];
};

// The first screen of a run: how many receipts match, and the newest of them.
struct ReceiptStatScreen
{
    StatFilter filter; // with maxId fixed by the run
    qint64 count = 0;
    QVector<ReceiptStatRow> rows;
};

// The statements and readers of 收据统计. They take the connection to use, so
// that they run on whichever thread does the work; errors are handed back,
// never shown.
namespace ReceiptStat {

inline constexpr int ColumnCount = 11;
inline constexpr int FirstPageSize = 40;
inline constexpr int PageSize = 200;

QStringList Captions();
QList<int> ColumnWidths();
Qt::Alignment Alignment(int column);

// The statements as run, for a filter (the benchmark runs the same texts bare).
QString MaxIdSql();
QString CountSql(const StatFilter& filter, QVariantList* args);
// A page newest first (date, then number); with `after`, the page that follows that row.
QString PageSql(const StatFilter& filter, const ReceiptStatRow* after, int limit, QVariantList* args);

// The number of matching receipts.
bool CountRows(QSqlDatabase db, const StatFilter& filter, qint64* count, QSqlError* error);
// Fixes the filter's key bound, counts the matching receipts and reads the first page.
bool ReadFirstScreen(QSqlDatabase db, const StatFilter& filter, ReceiptStatScreen* screen, QSqlError* error);
// Reads up to `limit` rows after `after` (from the first row when null).
bool ReadPage(QSqlDatabase db, const StatFilter& filter, const ReceiptStatRow* after, int limit,
              QVector<ReceiptStatRow>* rows, QSqlError* error);
// Every matching row in the order of the grid, one at a time: the row's cells
// as displayed, row number first. The sink returns false to stop early.
bool ForEachRow(QSqlDatabase db, const StatFilter& filter,
                const std::function<bool(const QStringList&)>& sink, QSqlError* error);

// The result grid as the exporter reads it: the rows are read again from the
// store in the grid's order, within the run's key bound, on the connection of
// the thread that writes the file. Without a filter (no run yet) the header alone.
GridExport::Grid ResultGrid(const std::optional<StatFilter>& filter);

// The lines of one receipt, as the line grid shows them (row number first).
QString LinesSql();
QStringList LineCaptions();
QList<int> LineColumnWidths();
Qt::Alignment LineAlignment(int column);
bool ReadLines(QSqlDatabase db, const QString& receiptNO, QVector<QStringList>* rows, QSqlError* error);

// Totals per day of the matching receipts ("yyyy-MM-dd" -> sum of TotalMoney).
bool ReadDailyTotals(QSqlDatabase db, const StatFilter& filter, QVector<QPair<QDate, double>>* days,
                     QSqlError* error);

} // namespace ReceiptStat

// The result grid of 收据统计. Lazy like the receipt list: a run counts the
// receipts and reads the first screen; further rows are read in pages as the
// view scrolls, continuing after the last row read. Only the row keys stay in
// memory for every row read; the texts of a bounded number of pages are kept
// and read again by key when an evicted page is shown.
class ReceiptStatModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ReceiptStatModel(QObject* parent = nullptr);

    // Shows a first screen read elsewhere (on the worker's thread).
    void setScreen(ReceiptStatScreen&& screen);
    // Runs the filter on this thread's connection; false after an error report.
    bool reload(const StatFilter& filter);
    void clear();

    const StatFilter& filter() const { return m_filter; }
    qint64 receiptCount() const { return m_total; }
    bool hasResult() const { return m_hasResult; }
    QString receiptNO(int row) const; // column 1; "" out of range
    void fetchAll();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void fileRows(int firstRow, const QVector<ReceiptStatRow>& rows);
    const ReceiptStatRow* rowAt(int row) const;

    StatFilter m_filter;
    bool m_hasResult = false;
    qint64 m_total = 0;
    QVector<qint64> m_ids;
    ReceiptStatRow m_last; // keys of the last row read
    bool m_exhausted = true;
    // Texts of this many pages stay in memory; older ones are read again when shown.
    static constexpr int KeptPages = 40;
    mutable PageCache<ReceiptStatRow, ReceiptStat::PageSize, KeptPages> m_pages;
};
