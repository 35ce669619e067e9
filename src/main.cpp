// 青川开票宝: issue, store and print cash receipts.
#include "app/AppSession.h"
#include "core/AppStartup.h"
#include "maintenance/DatabaseCommand.h"
#include "maintenance/MaintenanceCommand.h"
#include "printing/PrintCommand.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    // "kaipiaobao print …" prints a stored receipt to PDF without a window.
    if (PrintCommand::Requested(argc, argv))
        return PrintCommand::Run(argc, argv);
    // "kaipiaobao backup …" and "kaipiaobao restore …" for the terminal.
    if (MaintenanceCommand::Requested(argc, argv))
        return MaintenanceCommand::Run(argc, argv);
    // "kaipiaobao db …" sets up the server store of several desks.
    if (DatabaseCommand::Requested(argc, argv))
        return DatabaseCommand::Run(argc, argv);

    QApplication app(argc, argv);
    AppStartup::InitApplication(app);
    AppStartup::MuteQtDiagnostics([](const QString& message) {
        std::fprintf(stderr, "青川开票宝：内部错误，程序中止（%s）\n", message.toUtf8().constData());
    });
    return AppSession::Run(app);
}
