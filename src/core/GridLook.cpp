#include "core/GridLook.h"

#include <QHeaderView>
#include <QTableView>

namespace GridLook {

QFont UiFont(int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies(
        {QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void Apply(QTableView* grid, Selection selection, Colours colours)
{
    grid->setShowGrid(true);
    grid->setMouseTracking(true); // hover highlight
    grid->setAlternatingRowColors(false);
    grid->setWordWrap(false);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* vertical = grid->verticalHeader();
    vertical->setVisible(false); // column 0 carries the row numbers
    vertical->setSectionResizeMode(QHeaderView::Fixed);
    vertical->setDefaultSectionSize(30);
    vertical->setMinimumSectionSize(30);

    QHeaderView* horizontal = grid->horizontalHeader();
    horizontal->setFixedHeight(30);
    horizontal->setFont(UiFont(13, true));
    horizontal->setSectionResizeMode(QHeaderView::Interactive);
    horizontal->setHighlightSections(false);
    horizontal->setDefaultAlignment(Qt::AlignCenter);
    horizontal->setStretchLastSection(false);

    if (selection == Selection::WholeRow) {
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    } else {
        grid->setSelectionBehavior(QAbstractItemView::SelectItems);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
    }

    if (colours == Colours::Teal) {
        grid->setFont(UiFont(15));
        grid->setStyleSheet(QStringLiteral(
            "QTableView { background: #1f8a8a; color: white; gridline-color: #7fc4c4; outline: 0;"
            "  selection-background-color: #f2b544; selection-color: #1b1b1b; }"
            "QTableView::item:hover { background: #2fa5a5; }"
            "QTableView::item:selected:hover { background: #f5c76b; color: #1b1b1b; }"
            "QHeaderView::section { background: #e9f3f3; color: #1d4d4d; border: 0;"
            "  border-right: 1px solid #b9d6d6; border-bottom: 1px solid #b9d6d6; padding: 0 4px; }"));
    } else {
        grid->setFont(UiFont(13));
        grid->setStyleSheet(QStringLiteral(
            "QTableView { background: white; gridline-color: #d5dde5; outline: 0;"
            "  selection-background-color: #cfe5ff; selection-color: #102a43; }"
            "QTableView::item:hover { background: #eef5ff; }"
            "QTableView::item:selected:hover { background: #b9d9ff; }"
            "QHeaderView::section { background: #eef2f6; color: #243b53; border: 0;"
            "  border-right: 1px solid #d5dde5; border-bottom: 1px solid #c3ccd6; padding: 0 4px; }"));
    }
}

QString DialogStyleSheet()
{
    return QStringLiteral(
        "QDialog { background: #f4f7fa; }"
        "QGroupBox { border: 1px solid #c9d3dd; border-radius: 6px; margin-top: 12px; background: white; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 12px; padding: 0 4px; color: #334e68; }"
        "QPushButton { min-height: 30px; padding: 2px 14px; border: 1px solid #b6c2cf; border-radius: 4px;"
        "  background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #ffffff, stop:1 #e8eef4); }"
        "QPushButton:hover { border-color: #2b6cb0; }"
        "QPushButton:default { border: 2px solid #2b6cb0; }"
        "QPushButton:disabled { color: #9aa5b1; }"
        // A barred default button loses its highlight.
        "QPushButton:default:disabled { border: 1px solid #c9d3dd; }");
}

void SetColumnWidths(QTableView* grid, const QList<int>& widths)
{
    for (int c = 0; c < widths.size(); ++c)
        grid->setColumnWidth(c, widths.at(c));
}

} // namespace GridLook
