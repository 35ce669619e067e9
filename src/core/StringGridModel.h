#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

#include <functional>

// Cells of text by row and column, for the list grids. Row 0 of the model is
// the first data row (the caption row is the view's header); column 0 is the
// row-number column "序号", so column numbers read like the grid's own.
class StringGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using Alignment = std::function<Qt::Alignment(int row, int column)>;

    explicit StringGridModel(const QStringList& captions, QObject* parent = nullptr);

    void setCaptions(const QStringList& captions);
    QStringList captions() const { return m_captions; }
    // Horizontal alignment by cell; every cell is centred vertically unless
    // the handler says otherwise.
    void setAlignment(Alignment alignment) { m_alignment = std::move(alignment); }

    // Replaces every row at once (fast for long lists: one reset, no per-row signals).
    void setRows(QVector<QStringList> rows);
    void clearRows() { setRows({}); }
    const QVector<QStringList>& rows() const { return m_rows; }

    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList m_captions;
    QVector<QStringList> m_rows;
    Alignment m_alignment;
};
