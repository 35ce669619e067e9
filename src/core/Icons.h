#pragma once

#include <QColor>
#include <QIcon>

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

} // namespace Icons
