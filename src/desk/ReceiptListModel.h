#pragma once

#include "core/PageCache.h"
#include "desk/ReceiptStore.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <QVariant>
#include <QVector>

#include <optional>

// The four periods of the receipt list, in the order of the filter box.
enum class ReceiptListFilter
{
    All = 0,
    Today = 1,
    ThisMonth = 2,
    AroundLastMonth = 3,
};

// nullopt for All. AroundLastMonth runs from 15 days before to 15 days after today.
std::optional<DateBounds> ListBounds(ReceiptListFilter filter, const QDate& today);

// The main window's receipt list. Lazy: reload() counts the listed receipts
// and reads the first screen; further rows are read in pages as the view
// scrolls (canFetchMore/fetchMore), continuing from the last row read, so no
// page costs more than the first. Only the row keys stay in memory for every
// row; the texts are kept for a bounded number of pages and read again by key
// when an evicted page is shown. Sorting happens in the store.
class ReceiptListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ReceiptListModel(QObject* parent = nullptr);

    static constexpr int ColumnCount = 11;
    static constexpr int FirstPageSize = 40;
    static constexpr int PageSize = 200;
    static constexpr int SortedPageSize = 1000; // pages of a list sorted by a column without an index

    void setFilter(ReceiptListFilter filter); // does not reload
    ReceiptListFilter filter() const;

    // Count + first page under the current filter and sort, using Clock::Today().
    // False after an error report (the list is then empty).
    bool reload();
    int receiptCount() const;          // total listed
    QString receiptNO(int row) const;  // column 1 of a row ("" out of range)
    QStringList allReceiptNOs() const; // every listed number, from the store, under the current filter
    // The period the list was last read for (none under 全部单据).
    const std::optional<DateBounds>& listedPeriod() const { return m_bounds; }
    static QStringList captions();

    // Reads every remaining page (what scrolling to the end does).
    void fetchAll();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Column 0 is the list's own order: descending (the default) lists the
    // newest receipt first, ascending the oldest. The others sort in the store.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Sets the order for the next reload without reading anything.
    void setSortOrder(int column, Qt::SortOrder order);
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

private:
    struct Row
    {
        QString cells[ColumnCount - 1]; // columns 1..10 as shown
    };

    // A row of the list's select statement as the list shows it.
    static Row readRow(const QSqlQuery& query);
    QString whereClause(QVariantList* args) const;
    QString orderClause() const;
    bool readPage(int maxRows);
    const Row* rowAt(int row) const;

    ReceiptListFilter m_filter = ReceiptListFilter::All;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
    std::optional<DateBounds> m_bounds;
    int m_total = 0;
    QVector<qint64> m_ids; // row keys of every row read so far
    QVariant m_lastKey;    // sort value of the last row read (keyset continuation)
    qint64 m_lastId = 0;
    bool m_exhausted = true;
    // Texts of this many pages stay in memory; older ones are read again when shown.
    static constexpr int KeptPages = 40;
    mutable PageCache<Row, PageSize, KeptPages> m_pages;
};
