// 青川开票宝: issue, store and print cash receipts.
#include "core/ADOHelper.h"
#include "core/AppStartup.h"
#include "core/DataLocation.h"
#include "core/GlobalHelper.h"
#include "core/StoreLock.h"
#include "core/ufrmLogin.h"
#include "desk/ufrmMain.h"
#include "desk/ufrmReceiptNO.h"
#include "maintenance/DatabaseCommand.h"
#include "maintenance/MaintenanceCommand.h"
#include "maintenance/MaintenanceWindows.h"
#include "maintenance/ProgramStart.h"
#include "maintenance/SkinManager.h"
#include "printing/PrintCommand.h"
#include "printing/ufrmPrintSetting.h"
#include "printing/ufrmTemplate.h"
#include "reference/ufrmAccountant.h"
#include "reference/ufrmPayType.h"
#include "reference/ufrmPayUnit.h"
#include "reference/ufrmPayee.h"
#include "reference/ufrmProduct.h"
#include "reference/ufrmProductUnit.h"
#include "reference/ufrmRemark.h"
#include "reference/ufrmUser.h"
#include "statistics/ufrmStatReceipt.h"
#include "statistics/ufrmStatSale.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>
#include <memory>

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

    // The claim of this copy on the store, held to the end: no restore may
    // put another store in its place meanwhile.
    QString reason;
    if (StoreLock::Process().lock(StoreLock::Mode::Shared, &reason) == StoreLock::Result::InUse) {
        ADOHelper::ShowErrorBox(reason + QStringLiteral("\r\r程序将退出。"));
        return 2;
    }
    // A missing or broken store is reported once; nothing is created in its place.
    if (!ADOHelper::CheckStore(&reason)) {
        ADOHelper::ShowErrorBox(ADOHelper::UnusableStoreMessage(reason) + QStringLiteral("\r\r程序将退出。"));
        return 2;
    }
    ProgramStart::BeforeLogin();
    // The login window already shows the chosen skin.
    SkinManager::Instance().ApplyStoredSettings();

    frmLogin = new TfrmLogin();
    MaintenanceWindows::CreateBeforeLogin();

    int status = 0;
    if (RunLogin()) {
        // The main window owns every other window of the session; closing it ends the loop.
        auto frmMain = std::make_unique<TfrmMain>();
        MaintenanceWindows::AdoptBy(frmMain.get());
        new TfrmProduct(frmMain.get());
        new TfrmProductUnit(frmMain.get());
        new TfrmPayType(frmMain.get());
        new TfrmAccountant(frmMain.get());
        new TfrmPayee(frmMain.get());
        new TfrmRemark(frmMain.get());
        new TfrmPayUnit(frmMain.get());
        new TfrmStatReceipt(frmMain.get());
        new TfrmStatSale(frmMain.get());
        new TfrmUser(frmMain.get());
        new TfrmReceiptNO(frmMain.get());
        new TfrmPrintSetting(frmMain.get());
        new TfrmTemplate(frmMain.get());
        frmMain->show();
        QTimer::singleShot(0, frmMain.get(), &ProgramStart::AfterLogin);
        status = app.exec();
    }

    MaintenanceWindows::DestroyRemaining();
    GlobalHelper::ClearSession();
    ADOHelper::CloseConnections();
    return status;
}
