#pragma once

#include <functional>

// Ends the run after a restore: the program stops at once, with no further
// use of the store and without the backup that closing the main window
// takes. Tests put their own ending in place of the real one.
namespace ProgramEnd {

// Marks the run as ending and ends it.
void EndNow();
// True once EndNow ran: the closing main window then takes no backup.
bool IsEnding();

// Replaces the real ending (leaving the event loop); an empty function
// returns to it. Also forgets that the run was ending.
void SetHandler(std::function<void()> handler);

} // namespace ProgramEnd
