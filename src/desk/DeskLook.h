#pragma once

#include <QString>

class QLabel;
class QTableView;
class QToolButton;
class QWidget;

// What the receipt editor, the receipt list and the window around them share
// in their looks.
namespace DeskLook {

// Both desk grids have rows a little lower than the other grids of the
// program: at the window's first size (995 x 682) the list shows ten receipts
// and the line grid two lines.
inline constexpr int RowHeight = 24;
inline constexpr int HeaderHeight = 26;
void CompactRows(QTableView* grid);

// The caption left of a box, aligned to the box.
QLabel* Caption(const QString& text, QWidget* parent);

// The small picture beside a choice box that reads its entries again.
QToolButton* RefreshImage(QWidget* parent, const QString& objectName = QString());

} // namespace DeskLook
