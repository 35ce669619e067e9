#pragma once

#include <QString>

class QWidget;

// The session's windows by the caption of the menu entry that opens them.
// Each window registers itself when it is created; the main window's menus
// dispatch by caption and leave out entries whose window does not exist.
namespace WindowRegistry {

void Register(const QString& menuCaption, QWidget* window);
void Clear();
QWidget* Find(const QString& menuCaption);
// Shows the window modeless and brings it to the front; false when there is none.
bool Show(const QString& menuCaption);

} // namespace WindowRegistry
