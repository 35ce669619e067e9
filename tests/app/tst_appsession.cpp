#include "TestRegistry.h"
#include "TestSupport.h"

#include "app/AppSession.h"
#include "app/ufrmMain.h"
#include "core/ConfigKeys.h"
#include "core/DataLocation.h"
#include "core/GlobalHelper.h"
#include "core/IniHelper.h"
#include "core/StoreLock.h"
#include "core/WindowRegistry.h"
#include "maintenance/MaintenanceWindows.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <memory>

using TestSupport::Fake;
using TestSupport::TempStore;

// The session's windows around the main window.
class TestAppSession : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Fake().reset();
        WindowRegistry::Clear();
    }
    void cleanup()
    {
        MaintenanceWindows::DestroyRemaining();
        WindowRegistry::Clear();
        GlobalHelper::ClearSession();
    }

    // Every entry of the menus finds its window, and the main window owns
    // them all: closing it takes them along, those made before the login too.
    void everyMenuEntryFindsItsWindow()
    {
        TempStore store;
        QVERIFY(store.isValid());
        GlobalHelper::CurrentUserName = QStringLiteral("admin");
        GlobalHelper::CurrentPower = GlobalHelper::PowerAdmin;
        MaintenanceWindows::CreateBeforeLogin();
        auto w = std::make_unique<TfrmMain>();
        AppSession::CreateWindows(w.get());
        w->show();

        QList<QPointer<QWidget>> windows;
        int entries = 0;
        for (QAction* top : w->menuBar()->actions()) {
            QVERIFY2(top->isVisible(), qPrintable(top->text()));
            QMenu* menu = top->menu();
            if (menu == w->mnSkin)
                continue; // skins, not windows
            const QList<QAction*> items = menu ? menu->actions() : QList<QAction*>{top};
            for (QAction* item : items) {
                if (item->isSeparator())
                    continue;
                ++entries;
                QVERIFY2(item->isVisible(), qPrintable(item->text()));
                if (QWidget* window = WindowRegistry::Find(item->text())) {
                    QCOMPARE(window->parentWidget(), w.get());
                    windows << window;
                }
            }
        }
        QVERIFY(entries > 0);
        QVERIFY(!windows.isEmpty());

        w.reset();
        for (const QPointer<QWidget>& window : std::as_const(windows))
            QVERIFY(window.isNull());
    }

    // A server store that cannot be reached at start: one message names the
    // server, the database and the reason, and the program ends before the
    // login window.
    void unreachableServerAtStartIsNamedAndEnds()
    {
        QTemporaryDir app;
        QTemporaryDir nobodyListens; // a socket folder without a server in it
        QVERIFY(app.isValid() && nobodyListens.isValid());
        QVERIFY(QDir().mkpath(app.path() + QStringLiteral("/Data")));
        const QString config = app.path() + QStringLiteral("/Data/Config.ini");
        const QString section = ConfigKeys::SectionPostgreSQL;
        IniHelper::WriteIniString(ConfigKeys::SectionMain, QString::fromLatin1(ConfigKeys::DatabaseKind.name),
                                  QStringLiteral("postgresql"), config);
        IniHelper::WriteIniString(section, QString::fromLatin1(ConfigKeys::PgDataSource.name), nobodyListens.path(),
                                  config);
        IniHelper::WriteIniString(section, QString::fromLatin1(ConfigKeys::PgDatabase.name), QStringLiteral("shop"),
                                  config);
        IniHelper::WriteIniString(section, QString::fromLatin1(ConfigKeys::PgUserID.name), QStringLiteral("kpb"),
                                  config);
        DataLocation::SetAppFolder(app.path());
        const int status = AppSession::Run(*qApp);
        StoreLock::Process().unlock();
        DataLocation::SetAppFolder(QString());

        QCOMPARE(status, 3);
        const QStringList shown = Fake().texts(UiSeam::BoxKind::Error);
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith(QStringLiteral("无法使用数据库服务器“%1”上的数据库“shop”：无法连接数据库服务器：")
                                              .arg(nobodyListens.path())),
                 qPrintable(shown.first()));
        QVERIFY2(shown.first().endsWith(QStringLiteral("程序将退出。")), qPrintable(shown.first()));
        QVERIFY(Fake().dialogsRun.isEmpty());
    }
};

KPB_REGISTER_TEST(TestAppSession);
#include "tst_appsession.moc"
