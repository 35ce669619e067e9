#include "core/StringGridModel.h"

#include "core/PlainText.h"

StringGridModel::StringGridModel(const QStringList& captions, QObject* parent)
    : QAbstractTableModel(parent), m_captions(captions)
{
}

void StringGridModel::setCaptions(const QStringList& captions)
{
    beginResetModel();
    m_captions = captions;
    endResetModel();
}

void StringGridModel::setRows(QVector<QStringList> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QString StringGridModel::cell(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return QString();
    return m_rows.at(row).value(column);
}

void StringGridModel::setCell(int row, int column, const QString& text)
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_captions.size())
        return;
    QStringList& cells = m_rows[row];
    while (cells.size() <= column)
        cells << QString();
    cells[column] = text;
    emit dataChanged(index(row, column), index(row, column));
}

int StringGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int StringGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_captions.size());
}

QVariant StringGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return cell(index.row(), index.column());
    if (role == Qt::ToolTipRole)
        return PlainText::ToolTip(cell(index.row(), index.column()));
    if (role == Qt::TextAlignmentRole) {
        const Qt::Alignment a = m_alignment ? m_alignment(index.row(), index.column())
                                            : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant::fromValue(static_cast<int>(a));
    }
    return {};
}

QVariant StringGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_captions.value(section);
    return section + 1;
}
