#pragma once

class QApplication;
class QString;

namespace AppStartup {

// Name, font and style of the application (the program and the tests share them).
void InitApplication(QApplication& app);

// Qt's own diagnostics ("qt.gui.imageio: …", "QStandardPaths: …") are
// English notes for developers, while the program says what went wrong
// itself, in Chinese. They are dropped unless QT_LOGGING_RULES is set (for
// whoever looks into a fault). A fatal one still ends the program, after
// `fatal` has been given its text.
using FatalReport = void (*)(const QString& message);
void MuteQtDiagnostics(FatalReport fatal);
// Whether MuteQtDiagnostics would drop them.
bool QtDiagnosticsMuted();

} // namespace AppStartup
