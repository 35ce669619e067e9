#include "core/PinyinFilter.h"

#include "core/PinyinIndex.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>

namespace {

const char* const FilterProperty = "pinyinFilter";

// The box's items that match the typed text, as rows of their own.
class MatchModel : public QAbstractListModel
{
public:
    explicit MatchModel(QComboBox* box) : QAbstractListModel(box), m_box(box) {}

    void markStale() { m_stale = true; }

    void setTyped(const QString& typed)
    {
        beginResetModel();
        if (m_stale) {
            // The items are read again after any change of the box's list.
            m_index.clear();
            for (int i = 0; i < m_box->count(); ++i)
                m_index.add(QString(), m_box->itemText(i));
            m_stale = false;
        }
        m_rows.clear();
        for (const PinyinIndex::Hit& hit :
             m_index.match(Pinyin::Query(typed), PinyinIndex::Order::FirstToLast))
            m_rows.append(hit.position);
        endResetModel();
    }

    int boxRow(int row) const { return row >= 0 && row < m_rows.size() ? m_rows.at(row) : -1; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole))
            return {};
        const int row = boxRow(index.row());
        if (row < 0 || row >= m_box->count())
            return {};
        return m_box->itemText(row);
    }

private:
    QComboBox* m_box;
    PinyinIndex m_index;
    bool m_stale = true;
    QVector<int> m_rows;
};

class Filter : public QObject
{
public:
    explicit Filter(QComboBox* box) : QObject(box), m_box(box), m_model(new MatchModel(box))
    {
        box->setCompleter(nullptr);
        m_completer = new QCompleter(m_model, this);
        m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
        m_completer->setMaxVisibleItems(10);
        m_completer->setWidget(box->lineEdit());

        connect(box->lineEdit(), &QLineEdit::textEdited, this, &Filter::typed);
        connect(m_completer, qOverload<const QModelIndex&>(&QCompleter::activated), this, &Filter::take);
        QAbstractItemModel* items = box->model();
        connect(items, &QAbstractItemModel::modelReset, this, [this] { m_model->markStale(); });
        connect(items, &QAbstractItemModel::layoutChanged, this, [this] { m_model->markStale(); });
        connect(items, &QAbstractItemModel::rowsInserted, this, [this] { m_model->markStale(); });
        connect(items, &QAbstractItemModel::rowsRemoved, this, [this] { m_model->markStale(); });
        connect(items, &QAbstractItemModel::dataChanged, this, [this] { m_model->markStale(); });
    }

    QAbstractItemView* popup() const { return m_completer->popup(); }

private:
    void typed(const QString& text)
    {
        m_model->setTyped(text);
        if (m_model->rowCount() == 0) {
            popup()->hide();
            return;
        }
        m_completer->complete();
        // The best match is chosen at once: Enter takes it.
        popup()->setCurrentIndex(m_completer->completionModel()->index(0, 0));
    }

    void take(const QModelIndex& index)
    {
        const int row = m_model->boxRow(index.row());
        if (row < 0 || row >= m_box->count())
            return;
        m_box->setCurrentIndex(row);
        m_box->setEditText(m_box->itemText(row));
        emit m_box->activated(row);
        emit m_box->textActivated(m_box->itemText(row));
    }

    QComboBox* m_box;
    MatchModel* m_model;
    QCompleter* m_completer = nullptr;
};

} // namespace

namespace PinyinFilter {

void Attach(QComboBox* box)
{
    if (!box || !box->isEditable() || !box->lineEdit() || box->property(FilterProperty).isValid())
        return;
    box->setProperty(FilterProperty, QVariant::fromValue<QObject*>(new Filter(box)));
}

QAbstractItemView* Popup(const QComboBox* box)
{
    auto* filter = box ? static_cast<Filter*>(box->property(FilterProperty).value<QObject*>()) : nullptr;
    return filter ? filter->popup() : nullptr;
}

} // namespace PinyinFilter
