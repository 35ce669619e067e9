#pragma once

#include <QColor>
#include <QIcon>

class QToolButton;
class QWidget;

// The program's own small pictures, drawn rather than shipped.
namespace Icons {

enum class Kind
{
    Add,
    Edit,
    Delete,
    Clean,
    Refresh,
    Print,
    Preview,
    Save,
    Close,
    Login,
};

QIcon Make(Kind kind, const QColor& colour = QColor(0x2b, 0x6c, 0xb0));

// The open-folder picture beside a path box that picks a file or a folder.
QToolButton* FolderButton(QWidget* parent, const QString& tip);

} // namespace Icons
