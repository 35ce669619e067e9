#pragma once

#include <QString>

class QComboBox;

// Combo boxes that list stored or file names.
namespace NameBoxes {

// The box keeps the size its window gives it whatever the names: a combo box
// otherwise asks for the width of its longest name, and one name of 10,000
// characters makes its window 32,767 pixels wide. The whole current text is
// the box's tool tip, shown as it stands, followed by `hint` when one is given.
void KeepWidth(QComboBox* box, const QString& hint = QString());

} // namespace NameBoxes
