#include "desk/ProductSearchModel.h"

#include "core/ADOHelper.h"
#include "core/Money.h"
#include "core/ProductIndex.h"

#include <QHash>
#include <QSqlQuery>

ProductSearchModel::ProductSearchModel(QObject* parent) : QAbstractTableModel(parent)
{
    // Read while the cashier fills in the header, so that the first search finds the index ready.
    ProductIndex::Current().StartLoading();
}

QStringList ProductSearchModel::captions()
{
    return {QStringLiteral("序号"), QStringLiteral("助记码"), QStringLiteral("名称及规格"),
            QStringLiteral("单位"), QStringLiteral("单价"),   QStringLiteral("明细备注")};
}

bool ProductSearchModel::search(const QString& text)
{
    beginResetModel();
    m_rows.clear();
    m_total = 0;
    m_lastId = 0;
    m_ids.clear();
    m_nextId = 0;
    m_exhausted = true;
    const QString t = text.trimmed();
    m_searched = t;
    m_query = Pinyin::Query(t);

    bool ok = false;
    if (t.isEmpty()) {
        QSqlQuery query;
        ok = ADOHelper::GetQuery(query, QStringLiteral(" select count(*) \n from tb_Product \n")) &&
             query.next();
        if (ok)
            m_total = query.value(0).toInt();
    } else {
        ok = ProductIndex::Current().Match(t, &m_ids);
        m_total = static_cast<int>(m_ids.size());
    }
    if (ok) {
        m_exhausted = m_total == 0;
        QVector<ProductRow> page;
        ok = m_exhausted || readPage(&page);
        m_rows = page;
    }
    if (!ok) {
        m_rows.clear();
        m_ids.clear();
        m_total = 0;
        m_exhausted = true;
    }
    endResetModel();
    return ok;
}

bool ProductSearchModel::readPage(QVector<ProductRow>* page)
{
    return m_searched.isEmpty() ? readAllPage(page) : readMatchedPage(page);
}

// All products: the next page after the last one read (keyset on ID, newest first).
bool ProductSearchModel::readAllPage(QVector<ProductRow>* page)
{
    QVariantList args;
    QString sql = QStringLiteral(" select ID, Code, Name, Unit, Price, Remark \n from tb_Product \n");
    if (m_lastId > 0) {
        sql += QStringLiteral(" where ID < ? \n");
        args << m_lastId;
    }
    sql += QStringLiteral(" order by ID desc \n limit ? \n");
    args << PageSize;
    QSqlQuery query;
    if (!ADOHelper::GetQuery(query, sql, args))
        return false;
    qint64 lastId = m_lastId;
    while (query.next()) {
        lastId = query.value(0).toLongLong();
        *page << rowOf(query);
    }
    m_lastId = lastId;
    if (page->size() < PageSize || m_rows.size() + page->size() >= m_total)
        m_exhausted = true;
    return true;
}

// The matches: the next page of the IDs the index found, read from the store
// as they stand now. A product another program removed or renamed since the
// index read it is left out (and counted out) unless it still matches.
bool ProductSearchModel::readMatchedPage(QVector<ProductRow>* page)
{
    while (page->size() < PageSize && m_nextId < m_ids.size()) {
        const qsizetype count = qMin<qsizetype>(PageSize - page->size(), m_ids.size() - m_nextId);
        const QVector<qint64> ids = m_ids.mid(m_nextId, count);
        QVariantList args;
        QStringList marks;
        for (qint64 id : ids) {
            args << id;
            marks << QStringLiteral("?");
        }
        QSqlQuery query;
        if (!ADOHelper::GetQuery(
                query,
                QStringLiteral(" select ID, Code, Name, Unit, Price, Remark \n from tb_Product \n"
                               " where ID in (") +
                    marks.join(QStringLiteral(", ")) + QStringLiteral(") \n"),
                args))
            return false;
        QHash<qint64, ProductRow> found;
        while (query.next())
            found.insert(query.value(0).toLongLong(), rowOf(query));
        for (qint64 id : ids) {
            const auto row = found.constFind(id);
            if (row != found.constEnd() && m_query.rank(row->code, row->name) != Pinyin::Rank::None) {
                *page << *row;
            } else {
                --m_total;
                ProductIndex::NoteChanged(id);
            }
        }
        m_nextId += count;
    }
    m_exhausted = m_nextId >= m_ids.size();
    return true;
}

ProductRow ProductSearchModel::rowOf(const QSqlQuery& query)
{
    return ProductRow{query.value(1).toString(), query.value(2).toString(), query.value(3).toString(),
                      GlobalHelper::FormatMoney(query.value(4).toDouble()), query.value(5).toString()};
}

int ProductSearchModel::productCount() const
{
    return m_total;
}

ProductRow ProductSearchModel::product(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row);
}

int ProductSearchModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ProductSearchModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ProductSearchModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::TextAlignmentRole) {
        switch (index.column()) {
        case 1:
        case 2:
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        case 4:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return QVariant::fromValue(Qt::AlignCenter);
        }
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const ProductRow& p = m_rows.at(index.row());
    switch (index.column()) {
    case 0:
        return QString::number(index.row() + 1);
    case 1:
        return p.code;
    case 2:
        return p.name;
    case 3:
        return p.unit;
    case 4:
        return p.price;
    case 5:
        return p.remark;
    default:
        return {};
    }
}

QVariant ProductSearchModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return captions().at(section);
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignCenter);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool ProductSearchModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_exhausted;
}

void ProductSearchModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_exhausted)
        return;
    QVector<ProductRow> page;
    if (!readPage(&page)) {
        m_exhausted = true;
        return;
    }
    if (page.isEmpty())
        return;
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(page.size()) - 1);
    m_rows += page;
    endInsertRows();
}
