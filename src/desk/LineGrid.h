#pragma once

#include <QStyledItemDelegate>
#include <QTableWidget>

#include <functional>

class QKeyEvent;

// The receipt editor's line grid: 50 lines of 7 columns edited cell by cell.
// Column 0 numbers the lines and column 5 holds the computed amount; neither
// takes typing. Key presses and releases reach the owner's hooks both from the
// grid and from an open cell editor, and every change of an editor's text
// reaches textEditedHook however it came (keys, an input method, a paste, a
// drop), so the picker and the amounts follow the text while it is still in
// the editor. Tab walks the cells and leaves the grid at either end.
class TLineGrid : public QTableWidget
{
    Q_OBJECT
public:
    enum Column
    {
        ColNo = 0,
        ColName = 1,
        ColUnit = 2,
        ColQuantity = 3,
        ColPrice = 4,
        ColAmount = 5,
        ColRemark = 6,
    };
    static constexpr int LineCount = 50;
    static constexpr int ColumnCount = 7;

    explicit TLineGrid(QWidget* parent = nullptr);

    // Captions, widths, one item per cell with its alignment, lines numbered 1..50.
    void InitLines();

    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString& text);
    void clearLine(int row);
    void clearAllLines();

    // The editor open on the current cell, if any.
    QWidget* openEditor() const;
    // Makes the cell current and opens its editor with its text selected, so
    // that typing replaces it.
    void editCell(int row, int column);
    // Writes the open editor's text into its cell; the editor stays open.
    void commitOpenEditor();
    // Closes the open editor without taking its text.
    void discardOpenEditor();

    // True when the key was taken (the grid and the editor then ignore it).
    std::function<bool(QKeyEvent*)> keyDownHook;
    std::function<void(QKeyEvent*)> keyUpHook;
    // A cell editor changed its cell's text (typing, pasting, choosing).
    std::function<void(int row, int column)> cellEditedHook;
    // The text of an open cell editor was changed by the user, by any means.
    std::function<void(int row, int column, const QString& text)> textEditedHook;
    // The editor of the cell has closed; its text is in the cell.
    std::function<void(int row, int column)> cellLeftHook;
    // Lists offered by the drop-down editors, read each time an editor opens.
    std::function<QStringList()> unitNames;
    std::function<QStringList()> remarkNames;

    // Shares the grid's width among the columns: the given widths where they
    // fit, otherwise narrowed in proportion; spare room goes to the name column.
    void FitColumns();

    // Tab on the last cell, or Shift+Tab on the first, takes the focus out of
    // the grid instead of round to the other end; true when it did.
    bool LeaveAtEnd(const QKeyEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
};

// Editors of the line grid: plain text for names, editable drop-downs for unit
// and remark, number-only text for quantity and price.
class TLineGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TLineGridDelegate(TLineGrid* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    TLineGrid* m_grid;
};
