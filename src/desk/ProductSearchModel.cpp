#include "desk/ProductSearchModel.h"

#include "core/ADOHelper.h"
#include "core/StoreSql.h"
#include "desk/Money.h"

#include <QSqlQuery>

ProductSearchModel::ProductSearchModel(QObject* parent) : QAbstractTableModel(parent) {}

QStringList ProductSearchModel::captions()
{
    return {QStringLiteral("序号"), QStringLiteral("助记码"), QStringLiteral("名称及规格"),
            QStringLiteral("单位"), QStringLiteral("单价"),   QStringLiteral("明细备注")};
}

// The match of the picker: Code or Name contains the text, A-Z folded only.
QString ProductSearchModel::MatchClause()
{
    return QStringLiteral(" where (") + StoreSql::Contains(QStringLiteral("Code")) + QStringLiteral(" \n    or  ") +
           StoreSql::Contains(QStringLiteral("Name")) + QStringLiteral(") \n");
}

bool ProductSearchModel::search(const QString& text)
{
    beginResetModel();
    m_rows.clear();
    m_total = 0;
    m_lastId = 0;
    m_exhausted = true;
    const QString t = text.trimmed();
    m_searched = t;
    m_pattern = t.isEmpty() ? QString() : ADOHelper::ContainsPattern(t);

    QVariantList args;
    QString sql = QStringLiteral(" select count(*) \n from tb_Product \n");
    if (!m_pattern.isEmpty()) {
        sql += MatchClause();
        args << m_pattern << m_pattern;
    }
    QSqlQuery query;
    bool ok = ADOHelper::GetQuery(query, sql, args) && query.next();
    if (ok) {
        m_total = query.value(0).toInt();
        m_exhausted = m_total == 0;
        query = QSqlQuery();
        QVector<ProductRow> page;
        ok = m_exhausted || readPage(&page);
        m_rows = page;
    }
    if (!ok) {
        m_rows.clear();
        m_total = 0;
        m_exhausted = true;
    }
    endResetModel();
    return ok;
}

// Reads the next page after the last product read (keyset on ID, newest first).
bool ProductSearchModel::readPage(QVector<ProductRow>* page)
{
    QVariantList args;
    QString sql = QStringLiteral(" select ID, Code, Name, Unit, Price, Remark \n from tb_Product \n");
    if (!m_pattern.isEmpty()) {
        sql += MatchClause();
        args << m_pattern << m_pattern;
    }
    if (m_lastId > 0) {
        sql += m_pattern.isEmpty() ? QStringLiteral(" where ID < ? \n") : QStringLiteral("   and ID < ? \n");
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
        *page << ProductRow{query.value(1).toString(), query.value(2).toString(), query.value(3).toString(),
                            GlobalHelper::FormatMoney(query.value(4).toDouble()), query.value(5).toString()};
    }
    m_lastId = lastId;
    if (page->size() < PageSize || m_rows.size() + page->size() >= m_total)
        m_exhausted = true;
    return true;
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
