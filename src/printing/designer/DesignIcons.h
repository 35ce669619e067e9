#pragma once

#include <QIcon>

// The designer's tool pictures, drawn like the program's other icons.
namespace DesignIcons {

enum class Kind
{
    Undo,
    Redo,
    Text,
    Picture,
    Line,
    Rectangle,
    Copy,
    Paste,
    AlignLeft,
    AlignRight,
    AlignTop,
    AlignBottom,
    SameWidth,
    SameHeight,
    Grid,
    Snap,
    ZoomIn,
    ZoomOut,
    FitWidth,
};

QIcon Make(Kind kind);

} // namespace DesignIcons
