#pragma once

#include <QString>

#include <optional>

// How the keyboard walks the receipt lines, free of any window: a cashier
// types a line's name, Enter, its quantity, Enter, its price, Enter, and is on
// the next line's name.
namespace LineEntry {

struct Cell
{
    int row = 0;
    int column = 0;
};

// The cell Enter moves to from the given one: 名称及规格 and 单位 go on to
// 数量, 数量 to 单价, every other cell to the next line's 名称及规格.
// Nothing after the last line: Enter then leaves the grid.
std::optional<Cell> NextOnEnter(int row, int column);

enum class NameEnter
{
    LeaveGrid,   // nothing typed: the lines are done
    TakeProduct, // the picker offers a product for what the cell shows
    KeepTyped,   // no product: the typed text is the line's name
};

// What Enter does on a name cell that shows `shown`. `productOffered` is true
// only when the picker is in sight with a product chosen among those it found
// for exactly that text.
NameEnter OnNameEnter(const QString& shown, bool productOffered);

} // namespace LineEntry
