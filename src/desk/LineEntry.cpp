#include "desk/LineEntry.h"

#include "desk/LineGrid.h"

namespace LineEntry {

std::optional<Cell> NextOnEnter(int row, int column)
{
    switch (column) {
    case TLineGrid::ColName:
    case TLineGrid::ColUnit:
        return Cell{row, TLineGrid::ColQuantity};
    case TLineGrid::ColQuantity:
        return Cell{row, TLineGrid::ColPrice};
    case TLineGrid::ColNo:
        return Cell{row, TLineGrid::ColName};
    default:
        if (row + 1 >= TLineGrid::LineCount)
            return std::nullopt;
        return Cell{row + 1, TLineGrid::ColName};
    }
}

NameEnter OnNameEnter(const QString& shown, bool productOffered)
{
    if (shown.trimmed().isEmpty())
        return NameEnter::LeaveGrid;
    return productOffered ? NameEnter::TakeProduct : NameEnter::KeepTyped;
}

} // namespace LineEntry
