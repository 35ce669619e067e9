#pragma once

class QLineEdit;
class QTableWidget;

// The running amounts of the receipt editor's line grid.
namespace GlobalHelper {

// Columns of the line grid that the amounts work on.
inline constexpr int LineColQuantity = 3;
inline constexpr int LineColPrice = 4;
inline constexpr int LineColAmount = 5;

// Recomputes the amount of the given line (quantity times the price rounded to
// the cent) when the cell being typed is its quantity or price and both are
// filled, then writes the sum of all shown amounts into the total box, each as
// a money text. A price of just "-" (a negative price being typed) changes
// nothing. A quantity or price that is not a number shows "'…' 不是有效的数字",
// and a line amount or total of MaxAmount or more is refused with a box: the
// line then has no amount, the total is that of the other lines, and false is
// returned.
bool CalcReceiptTotal(QTableWidget* grid, int row, int column, QLineEdit* totalBox);

// The same on the grid's current cell.
bool CalcReceiptTotal(QTableWidget* grid, QLineEdit* totalBox);

} // namespace GlobalHelper
