#include "desk/DeskLook.h"

#include "core/Icons.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QToolButton>

namespace DeskLook {

void CompactRows(QTableView* grid)
{
    grid->verticalHeader()->setMinimumSectionSize(RowHeight);
    grid->verticalHeader()->setDefaultSectionSize(RowHeight);
    grid->horizontalHeader()->setFixedHeight(HeaderHeight);
}

QLabel* Caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QToolButton* RefreshImage(QWidget* parent, const QString& objectName)
{
    auto* image = new QToolButton(parent);
    if (!objectName.isEmpty())
        image->setObjectName(objectName);
    image->setIcon(Icons::Make(Icons::Kind::Refresh));
    image->setIconSize(QSize(16, 16));
    image->setFixedSize(20, 20);
    image->setAutoRaise(true);
    image->setCursor(Qt::PointingHandCursor);
    image->setFocusPolicy(Qt::NoFocus);
    image->setToolTip(QStringLiteral("刷新"));
    return image;
}

} // namespace DeskLook
