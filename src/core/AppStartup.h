#pragma once

class QApplication;

// The program's life outside main(): the application's looks, the windows
// created before and after the login, and the session's message loop.
namespace AppStartup {

// Name, font and style of the application.
void InitApplication(QApplication& app);

// The windows that exist before the login (help, backup, restore).
void CreateStartWindows();

// Creates the main window and every other window, in order, and runs the
// message loop until the main window closes. Returns the exit status.
int RunSession(QApplication& app);

void DestroyWindows();

} // namespace AppStartup
