#pragma once

#include <QAbstractTableModel>
#include <QVector>

struct ProductRow
{
    QString code, name, unit, price /* FormatMoney */, remark;
};

// The product picker's rows: 序号 助记码 名称及规格 单位 单价 明细备注, newest
// product first, read lazily in pages. The search matches Code or Name
// containing the typed text in any letter case (A-Z); the text is taken
// literally: '%' and '_' are escaped and match only themselves.
class ProductSearchModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ProductSearchModel(QObject* parent = nullptr);

    static constexpr int ColumnCount = 6;
    static constexpr int PageSize = 40;

    // Trimmed; empty lists every product. False after an error report (then no rows).
    bool search(const QString& text);
    int productCount() const; // all matches, read or not
    // True when the rows are those of the text, as search() would find them now.
    bool answers(const QString& text) const { return m_searched == text.trimmed(); }
    ProductRow product(int row) const; // empty row out of range
    static QStringList captions();
    // The where clause of the search: two bound ContainsPattern texts.
    static QString MatchClause();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    bool readPage(QVector<ProductRow>* page);

    QString m_searched; // the trimmed text of the last search
    QString m_pattern;  // empty: all products
    int m_total = 0;
    QVector<ProductRow> m_rows;
    qint64 m_lastId = 0;
    bool m_exhausted = true;
};
