#pragma once

class QApplication;
class TfrmMain;

// One run of the program with its windows: the claim on the store, the
// login, the main window with every window its menus open, to the end of the
// session.
namespace AppSession {

// Every window the menus open, owned by the main window: made here, or made
// before the login and taken over now.
void CreateWindows(TfrmMain* main);

// From the claim on the store to the end of the session; the exit status.
int Run(QApplication& app);

} // namespace AppSession
