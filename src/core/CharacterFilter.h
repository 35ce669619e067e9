#pragma once

#include <QChar>

#include <functional>

class QEvent;
class QKeyEvent;
class QLineEdit;
class QObject;

// A line box that takes only some characters, each typed key tested on its
// own: paste (by key or by the middle button), drops, the context menu and
// the input method are kept away from it, so that nothing reaches the box
// around the test.
namespace CharacterFilter {

// Whether a typed character may go into the box.
using Test = std::function<bool(QChar)>;

// Closes the roads around the key test and installs `filter` (whose
// eventFilter asks Refused) on the box.
void Guard(QLineEdit* box, QObject* filter);

// Whether a key press may reach the box: Backspace, Delete, the keys that
// move the caret or belong to the window, and a modifier on its own pass;
// paste, cut and the other shortcuts do not; a character passes when the
// test takes it.
bool KeyAccepted(const QKeyEvent* event, const Test& accepts);

// For the box's event filter: true when the event must not reach the box (a
// refused key, text of the input method, the middle button's paste).
bool Refused(QEvent* event, const Test& accepts);

// The test of a box of digits: 0-9 only.
bool AsciiDigit(QChar c);

} // namespace CharacterFilter
