#pragma once

class QApplication;

namespace AppStartup {

// Name, font and style of the application (the program and the tests share them).
void InitApplication(QApplication& app);

} // namespace AppStartup
