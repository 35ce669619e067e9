#pragma once

#include <QFont>

class QTableView;

// The one look of the list grids: rows and captions 30 high, bold captions,
// grid lines, columns sized by dragging, whole-row selection, rows lit under
// the mouse, both scroll bars as needed.
namespace GridLook {

enum class Selection
{
    WholeRow, // list grids
    Cell,     // grids edited cell by cell
};

enum class Colours
{
    Plain,
    Teal, // the main window's grids: teal cells with white text
};

void Apply(QTableView* grid, Selection selection = Selection::WholeRow, Colours colours = Colours::Plain);

// Tahoma where installed, else the CJK face, at the given pixel size.
QFont UiFont(int pixelSize, bool bold = false);

// The look of the secondary windows: light background, framed group boxes,
// gradient buttons with a marked default button.
QString DialogStyleSheet();

// Column widths in the order of the columns.
void SetColumnWidths(QTableView* grid, const QList<int>& widths);

} // namespace GridLook
