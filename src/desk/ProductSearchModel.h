#pragma once

#include "core/PinyinMatch.h"

#include <QAbstractTableModel>
#include <QVector>

class QSqlQuery;

struct ProductRow
{
    QString code, name, unit, price /* FormatMoney */, remark;
};

// The product picker's rows: 序号 助记码 名称及规格 单位 单价 明细备注, read
// lazily in pages. A typed text finds the products whose code or name matches
// it as Pinyin::Query tells — the characters themselves, the initials or the
// full pinyin of the name — best match first and newest first within a rank
// (ProductIndex); an empty text lists every product, newest first.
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

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    bool readPage(QVector<ProductRow>* page);
    bool readAllPage(QVector<ProductRow>* page);
    bool readMatchedPage(QVector<ProductRow>* page);
    static ProductRow rowOf(const QSqlQuery& query); // ID, Code, Name, Unit, Price, Remark

    QString m_searched; // the trimmed text of the last search
    Pinyin::Query m_query{QString()};
    int m_total = 0;
    QVector<ProductRow> m_rows;
    qint64 m_lastId = 0;    // all products: the last one read
    QVector<qint64> m_ids;  // a typed text: the matches, best first
    qsizetype m_nextId = 0; // the first of m_ids not read yet
    bool m_exhausted = true;
};
