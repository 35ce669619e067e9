#include "desk/LineGrid.h"

#include "core/GridLook.h"
#include "core/PinyinFilter.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {

const int ColumnWidth[TLineGrid::ColumnCount] = {50, 360, 130, 130, 130, 130, 200};
const int ColumnMinWidth[TLineGrid::ColumnCount] = {50, 160, 70, 70, 80, 90, 100};

const Qt::Alignment ColumnAlignment[TLineGrid::ColumnCount] = {
    Qt::AlignHCenter, Qt::AlignLeft,  Qt::AlignHCenter, Qt::AlignHCenter,
    Qt::AlignRight,   Qt::AlignRight, Qt::AlignHCenter,
};

bool isTypingColumn(int column)
{
    return column != TLineGrid::ColNo && column != TLineGrid::ColAmount;
}

// The cell an editor belongs to, kept on the editor itself: by the time an
// editor closes, the grid's current cell may already be another.
const char* const EditorRow = "lineRow";
const char* const EditorColumn = "lineColumn";
// Set once the editor has been given its cell's text.
const char* const EditorFilled = "lineFilled";

} // namespace

TLineGrid::TLineGrid(QWidget* parent) : QTableWidget(LineCount, ColumnCount, parent)
{
    setItemDelegate(new TLineGridDelegate(this));
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    InitLines();
}

void TLineGrid::InitLines()
{
    setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("名称及规格"), QStringLiteral("单位"),
                               QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额"),
                               QStringLiteral("明细备注")});
    FitColumns();
    for (int r = 0; r < LineCount; ++r) {
        for (int c = 0; c < ColumnCount; ++c) {
            QTableWidgetItem* cell = item(r, c);
            if (!cell) {
                cell = new QTableWidgetItem();
                setItem(r, c, cell);
            }
            cell->setTextAlignment(ColumnAlignment[c] | Qt::AlignVCenter);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (isTypingColumn(c))
                flags |= Qt::ItemIsEditable;
            cell->setFlags(flags);
        }
        item(r, ColNo)->setText(QString::number(r + 1));
    }
}

void TLineGrid::FitColumns()
{
    const int available = viewport()->width();
    int total = 0;
    for (int w : ColumnWidth)
        total += w;
    if (available <= 0 || available >= total) {
        for (int c = 0; c < ColumnCount; ++c)
            setColumnWidth(c, ColumnWidth[c] + (c == ColName ? qMax(0, available - total) : 0));
        return;
    }
    const double factor = double(available - ColumnWidth[ColNo]) / double(total - ColumnWidth[ColNo]);
    for (int c = 0; c < ColumnCount; ++c) {
        const int w = c == ColNo ? ColumnWidth[c] : int(ColumnWidth[c] * factor);
        setColumnWidth(c, qMax(ColumnMinWidth[c], w));
    }
}

void TLineGrid::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    FitColumns();
}

QString TLineGrid::cellText(int row, int column) const
{
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

void TLineGrid::setCellText(int row, int column, const QString& text)
{
    if (QTableWidgetItem* cell = item(row, column))
        cell->setText(text);
}

void TLineGrid::clearLine(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    for (int c = ColName; c < ColumnCount; ++c)
        setCellText(row, c, QString());
}

void TLineGrid::clearAllLines()
{
    for (int r = 0; r < rowCount(); ++r)
        clearLine(r);
}

QWidget* TLineGrid::openEditor() const
{
    if (state() != QAbstractItemView::EditingState)
        return nullptr;
    return indexWidget(currentIndex());
}

void TLineGrid::editCell(int row, int column)
{
    setCurrentCell(row, column);
    if (QTableWidgetItem* cell = item(row, column); cell && (cell->flags() & Qt::ItemIsEditable))
        editItem(cell);
}

void TLineGrid::commitOpenEditor()
{
    if (QWidget* editor = openEditor())
        commitData(editor);
}

void TLineGrid::discardOpenEditor()
{
    if (QWidget* editor = openEditor())
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool TLineGrid::LeaveAtEnd(const QKeyEvent* event)
{
    const bool tab = event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
    const bool backtab = event->key() == Qt::Key_Backtab ||
                         (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier));
    const QModelIndex current = currentIndex();
    const bool atLast = current.row() == rowCount() - 1 && current.column() == columnCount() - 1;
    const bool atFirst = current.row() <= 0 && current.column() <= ColName;
    if (!(tab && atLast) && !(backtab && atFirst))
        return false;
    commitOpenEditor();
    discardOpenEditor();
    // The grid's own focusNextPrevChild walks its cells; the widget's leaves it.
    QWidget::focusNextPrevChild(tab);
    return true;
}

void TLineGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    const QVariant row = editor ? editor->property(EditorRow) : QVariant();
    const QVariant column = editor ? editor->property(EditorColumn) : QVariant();
    QTableWidget::closeEditor(editor, hint);
    if (cellLeftHook && row.isValid() && column.isValid())
        cellLeftHook(row.toInt(), column.toInt());
}

void TLineGrid::inputMethodEvent(QInputMethodEvent* event)
{
    // Text an input method types on a cell opens the cell's editor, as a key
    // does, and goes into it: the view alone would open the editor empty.
    const QModelIndex current = currentIndex();
    const bool typing = !event->commitString().isEmpty() || !event->preeditString().isEmpty();
    if (typing && !openEditor() && current.isValid() && (current.flags() & Qt::ItemIsEditable)) {
        editCell(current.row(), current.column());
        QWidget* editor = openEditor();
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            editor = combo->lineEdit();
        if (editor) {
            QCoreApplication::sendEvent(editor, event);
            return;
        }
    }
    QTableWidget::inputMethodEvent(event);
}

void TLineGrid::keyPressEvent(QKeyEvent* event)
{
    if (LeaveAtEnd(event)) {
        event->accept();
        return;
    }
    if (keyDownHook && keyDownHook(event)) {
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
    // The grid keeps Enter to itself: finishing a cell must not save the receipt.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
}

void TLineGrid::keyReleaseEvent(QKeyEvent* event)
{
    QTableWidget::keyReleaseEvent(event);
    if (keyUpHook)
        keyUpHook(event);
}

TLineGridDelegate::TLineGridDelegate(TLineGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

QWidget* TLineGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    QWidget* editor = makeEditor(parent, option, index);
    editor->setProperty(EditorRow, index.row());
    editor->setProperty(EditorColumn, index.column());
    QLineEdit* edit = qobject_cast<QLineEdit*>(editor);
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        edit = combo->lineEdit();
    // textEdited is every change the user makes, whether by keys, an input
    // method's commit, a paste or a drop; never one made by the program.
    if (edit) {
        connect(edit, &QLineEdit::textEdited, m_grid,
                [grid = m_grid, row = index.row(), column = index.column()](const QString& text) {
                    if (grid->textEditedHook)
                        grid->textEditedHook(row, column, text);
                });
    }
    return editor;
}

QWidget* TLineGridDelegate::makeEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    switch (index.column()) {
    case TLineGrid::ColUnit:
    case TLineGrid::ColRemark: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setFrame(false);
        // The lists are read anew each time, so names added elsewhere appear at once.
        const auto& source = index.column() == TLineGrid::ColUnit ? m_grid->unitNames : m_grid->remarkNames;
        if (source)
            combo->addItems(source());
        // Remarks are found by pinyin too. Units are not: they are single
        // characters, and a unit typed in letters ("t", "m") would be taken
        // for the initial of a listed one.
        if (index.column() == TLineGrid::ColRemark)
            PinyinFilter::Attach(combo);
        return combo;
    }
    case TLineGrid::ColQuantity:
    case TLineGrid::ColPrice: {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        edit->setAlignment(index.column() == TLineGrid::ColPrice ? Qt::AlignRight | Qt::AlignVCenter
                                                                 : Qt::AlignHCenter | Qt::AlignVCenter);
        // Only the characters of a plain decimal number can be typed.
        static const QRegularExpression number(QStringLiteral("[-+]?[0-9]*\\.?[0-9]*"));
        edit->setValidator(new QRegularExpressionValidator(number, edit));
        return edit;
    }
    default: {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        Q_UNUSED(option);
        return edit;
    }
    }
}

void TLineGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    // The cell is written while its editor is still open (each key release);
    // writing the same text back would move the cursor to the end.
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->currentText() != text)
            combo->setEditText(text);
        // The view selects the text of a line editor it opens, so that typing
        // replaces it; a drop-down's own line is selected here, once.
        if (!combo->property(EditorFilled).toBool()) {
            combo->setProperty(EditorFilled, true);
            combo->lineEdit()->selectAll();
        }
        return;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        if (edit->text() != text)
            edit->setText(text);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TLineGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const
{
    QString text;
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        text = combo->currentText();
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        text = edit->text();
    else
        return QStyledItemDelegate::setModelData(editor, model, index);
    if (model->data(index, Qt::EditRole).toString() == text)
        return;
    model->setData(index, text, Qt::EditRole);
    if (m_grid->cellEditedHook)
        m_grid->cellEditedHook(index.row(), index.column());
}

bool TLineGridDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (m_grid->LeaveAtEnd(key))
            return true;
        if (m_grid->keyDownHook && m_grid->keyDownHook(key))
            return true;
    } else if (event->type() == QEvent::KeyRelease) {
        // Taken here so that the release does not reach the grid a second time.
        if (m_grid->keyUpHook)
            m_grid->keyUpHook(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}
