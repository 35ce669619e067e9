#pragma once

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QVector>

#include <algorithm>
#include <utility>

namespace PageCacheDetail {
// Opens the query on `select` (a statement up to its where clause, with the
// row key ID first) narrowed to the keys ids[first, last). False after the
// error report.
bool QueryByKeys(QSqlQuery& query, const QString& select, const QVector<qint64>& ids, int first, int last);
} // namespace PageCacheDetail

// The texts of a long lazy list, kept page by page. The list itself keeps only
// the row keys of every row read; the texts of at most KeptPages pages stay
// here, the least recently used dropped first, and a dropped page is read
// again by its keys when one of its rows is shown.
template <typename Row, int PageSize, int KeptPages> class PageCache
{
public:
    void clear() { m_pages.clear(); }

    // Files rows read in the list's order, the first of them at firstRow. A
    // page is begun only at its first row and continued only where it ends,
    // so a page dropped meanwhile is never kept with a gap.
    void file(int firstRow, const QVector<Row>& rows)
    {
        for (int i = 0; i < rows.size();) {
            const int row = firstRow + i;
            const int block = row / PageSize;
            const int offset = row % PageSize;
            const int take = std::min<int>(PageSize - offset, static_cast<int>(rows.size()) - i);
            if (offset == 0) {
                keep(block, QVector<Row>(rows.begin() + i, rows.begin() + i + take));
            } else {
                auto it = m_pages.find(block);
                if (it != m_pages.end() && it->rows.size() == offset)
                    it->rows += QVector<Row>(rows.begin() + i, rows.begin() + i + take);
            }
            i += take;
        }
    }

    // Row `row` of the list whose keys are `ids`, or null when it cannot be
    // read. A dropped page is read again with `select` (see QueryByKeys),
    // readRow(const QSqlQuery&) turning each result row into a Row; a key no
    // longer stored (a receipt deleted meanwhile) gives an empty Row.
    template <typename ReadRow>
    const Row* at(int row, const QVector<qint64>& ids, const QString& select, ReadRow&& readRow)
    {
        if (row < 0 || row >= ids.size())
            return nullptr;
        const int block = row / PageSize;
        auto it = m_pages.find(block);
        if (it == m_pages.end() || it->rows.size() <= row % PageSize) {
            if (!reload(block, ids, select, readRow))
                return nullptr;
            it = m_pages.find(block);
            if (it == m_pages.end() || it->rows.size() <= row % PageSize)
                return nullptr;
        }
        it->lastUse = ++m_useCounter;
        return &it->rows.at(row % PageSize);
    }

private:
    struct Page
    {
        QVector<Row> rows;
        quint64 lastUse = 0;
    };

    void keep(int block, QVector<Row>&& rows)
    {
        Page& page = m_pages[block];
        page.rows = std::move(rows);
        page.lastUse = ++m_useCounter;
        while (m_pages.size() > KeptPages) {
            auto oldest = m_pages.begin();
            for (auto it = m_pages.begin(); it != m_pages.end(); ++it) {
                if (it.value().lastUse < oldest.value().lastUse)
                    oldest = it;
            }
            m_pages.erase(oldest);
        }
    }

    template <typename ReadRow>
    bool reload(int block, const QVector<qint64>& ids, const QString& select, ReadRow& readRow)
    {
        const int first = block * PageSize;
        const int last = std::min<int>(first + PageSize, static_cast<int>(ids.size()));
        if (first >= last)
            return false;
        QSqlQuery query;
        if (!PageCacheDetail::QueryByKeys(query, select, ids, first, last))
            return false;
        QHash<qint64, Row> byKey;
        while (query.next())
            byKey.insert(query.value(0).toLongLong(), readRow(query));
        QVector<Row> rows;
        rows.reserve(last - first);
        for (int r = first; r < last; ++r)
            rows << byKey.value(ids.at(r));
        keep(block, std::move(rows));
        return true;
    }

    QHash<int, Page> m_pages; // block index (row / PageSize) -> texts
    quint64 m_useCounter = 0;
};
