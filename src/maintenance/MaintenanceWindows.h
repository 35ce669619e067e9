#pragma once

class QString;
class QWidget;

// The help, backup and restore windows exist from before the login to the
// end of the run. Once the main window exists it adopts them, so that they
// stay in front of it and end with it.
namespace MaintenanceWindows {

void CreateBeforeLogin();
void AdoptBy(QWidget* mainWindow);
// Deletes those that no main window adopted (after a cancelled login).
void DestroyRemaining();

// A window without an owner opens over the main window, or mid-screen.
void CentreOnMainWindow(QWidget* window);

// The time that ends an outcome on a window's message line: "HH:mm:ss".
QString TimeText();

} // namespace MaintenanceWindows
