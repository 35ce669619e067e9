#pragma once

#include <memory>

class QApplication;
class QString;

namespace AppStartup {

// Name, font and style of the application (the program and the tests share
// them); the local time zone as PinLocalTimeZone.
void InitApplication(QApplication& app);

// Names the system's time zone for the C library once, when nothing else
// names one. Otherwise it looks at /etc/localtime anew for every local date
// and time the program makes (two file look-ups each; opening a receipt
// makes one, a list of dates many). A zone changed while the program runs
// is then seen at its next start.
void PinLocalTimeZone();

// Qt's own diagnostics ("qt.gui.imageio: …", "QStandardPaths: …") are
// English notes for developers, while the program says what went wrong
// itself, in Chinese. They are dropped unless QT_LOGGING_RULES is set (for
// whoever looks into a fault). A fatal one still ends the program, after
// `fatal` has been given its text.
using FatalReport = void (*)(const QString& message);
void MuteQtDiagnostics(FatalReport fatal);
// Whether MuteQtDiagnostics would drop them.
bool QtDiagnosticsMuted();

// Why the windows cannot open: no display is named (DISPLAY, WAYLAND_DISPLAY)
// and no platform chosen (QT_QPA_PLATFORM). Empty when one is.
QString GraphicalSessionProblem();
// The text told when the windows cannot open, `why` being the detail.
QString NoDisplayMessage(const QString& why);

// The application object of the windows. When its platform cannot start (a
// display named but not there), the program ends with NoDisplayMessage and
// the status for it, instead of Qt's English advice and an abort.
std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv);

} // namespace AppStartup
