#pragma once

#include <QStyledItemDelegate>
#include <QTableWidget>

#include <functional>

class QKeyEvent;

// The receipt editor's line grid: 50 lines of 7 columns edited cell by cell.
// Column 0 numbers the lines and column 5 holds the computed amount; neither
// takes typing. Key presses and releases reach the owner's hooks both from the
// grid and from an open cell editor, so typing in a cell can drive the picker
// and the amounts while the text is still in the editor.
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
    // Writes the open editor's text into its cell; the editor stays open.
    void commitOpenEditor();
    // Closes the open editor without taking its text.
    void discardOpenEditor();

    // True when the key was taken (the grid and the editor then ignore it).
    std::function<bool(QKeyEvent*)> keyDownHook;
    std::function<void(QKeyEvent*)> keyUpHook;
    // A cell editor changed its cell's text (typing, pasting, choosing).
    std::function<void(int row, int column)> cellEditedHook;
    // Lists offered by the drop-down editors, read each time an editor opens.
    std::function<QStringList()> unitNames;
    std::function<QStringList()> remarkNames;

    // Shares the grid's width among the columns: the given widths where they
    // fit, otherwise narrowed in proportion; spare room goes to the name column.
    void FitColumns();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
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
    TLineGrid* m_grid;
};
