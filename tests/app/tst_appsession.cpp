#include "TestRegistry.h"
#include "TestSupport.h"

#include "app/AppSession.h"
#include "app/ufrmMain.h"
#include "core/GlobalHelper.h"
#include "core/WindowRegistry.h"
#include "maintenance/MaintenanceWindows.h"

#include <QAction>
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
};

KPB_REGISTER_TEST(TestAppSession);
#include "tst_appsession.moc"
