// 青川开票宝: issue, store and print cash receipts.
#include "core/ADOHelper.h"
#include "core/AppStartup.h"
#include "core/DataLocation.h"
#include "core/GlobalHelper.h"
#include "core/ufrmLogin.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    AppStartup::InitApplication(app);

    // A missing or broken store is reported once; nothing is created in its place.
    QString reason;
    if (!ADOHelper::CheckStore(&reason)) {
        ADOHelper::ShowErrorBox(QStringLiteral("无法打开数据库文件：\r%1\r\r%2\r\r程序将退出。")
                                    .arg(QDir::toNativeSeparators(DataLocation::DatabaseFile()), reason));
        return 2;
    }

    frmLogin = new TfrmLogin();
    AppStartup::CreateStartWindows();

    int status = 0;
    if (RunLogin())
        status = AppStartup::RunSession(app);

    AppStartup::DestroyWindows();
    GlobalHelper::ClearSession();
    ADOHelper::CloseConnections();
    return status;
}
