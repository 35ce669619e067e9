#include "app/AppSession.h"

#include "app/ufrmMain.h"
#include "core/ADOHelper.h"
#include "core/CommandLine.h"
#include "core/FileStore.h"
#include "core/GlobalHelper.h"
#include "core/StoreLock.h"
#include "core/ufrmLogin.h"
#include "desk/ufrmReceiptNO.h"
#include "maintenance/MaintenanceWindows.h"
#include "maintenance/ProgramStart.h"
#include "maintenance/SkinManager.h"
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
#include <QTimer>

#include <memory>

namespace AppSession {

void CreateWindows(TfrmMain* main)
{
    MaintenanceWindows::AdoptBy(main);
    new TfrmProduct(main);
    new TfrmProductUnit(main);
    new TfrmPayType(main);
    new TfrmAccountant(main);
    new TfrmPayee(main);
    new TfrmRemark(main);
    new TfrmPayUnit(main);
    new TfrmStatReceipt(main);
    new TfrmStatSale(main);
    new TfrmUser(main);
    new TfrmReceiptNO(main);
    new TfrmPrintSetting(main);
    new TfrmTemplate(main);
}

int Run(QApplication& app)
{
    // The claim of this copy on the store, held to the end: no restore may
    // put another store in its place meanwhile.
    // Without a claim (the lock file cannot be made) a restore elsewhere
    // could not see this copy: it does not run unclaimed.
    QString reason;
    if (StoreLock::Process().lock(StoreLock::Mode::Shared, &reason) != StoreLock::Result::Locked) {
        ADOHelper::ShowErrorBox(reason + QStringLiteral("\r\r程序将退出。"));
        return CommandLine::StatusNoData;
    }
    // A missing or broken store is reported once; nothing is created in its place.
    if (!ADOHelper::CheckStore(&reason)) {
        ADOHelper::ShowErrorBox(ADOHelper::UnusableStoreMessage(reason) + QStringLiteral("\r\r程序将退出。"));
        return CommandLine::StatusNoData;
    }
    // A store that can be read but not written: told now, not at the first save.
    if (ADOHelper::StoreKind() == StoreBackend::Kind::File) {
        if (const QString readOnly = FileStore::WriteProblem(); !readOnly.isEmpty())
            ADOHelper::ShowHintBox(readOnly);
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
        CreateWindows(frmMain.get());
        frmMain->show();
        QTimer::singleShot(0, frmMain.get(), &ProgramStart::AfterLogin);
        status = app.exec();
    }

    MaintenanceWindows::DestroyRemaining();
    GlobalHelper::ClearSession();
    ADOHelper::CloseConnections();
    return status;
}

} // namespace AppSession
