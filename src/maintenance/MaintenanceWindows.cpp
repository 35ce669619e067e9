#include "maintenance/MaintenanceWindows.h"

#include "core/Clock.h"
#include "maintenance/ufrmDatabaseBackup.h"
#include "maintenance/ufrmDatabaseRestore.h"
#include "maintenance/ufrmHelp.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>

namespace MaintenanceWindows {

namespace {
QList<QPointer<QWidget>>& created()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}
} // namespace

void CreateBeforeLogin()
{
    created() << new TfrmHelp() << new TfrmDatabaseBackup() << new TfrmDatabaseRestore();
}

void AdoptBy(QWidget* mainWindow)
{
    for (const QPointer<QWidget>& window : std::as_const(created())) {
        if (window && !window->parentWidget())
            window->setParent(mainWindow, window->windowFlags());
    }
}

void DestroyRemaining()
{
    for (const QPointer<QWidget>& window : std::as_const(created()))
        delete window.data();
    created().clear();
}

void CentreOnMainWindow(QWidget* window)
{
    if (window->parentWidget())
        return;
    QRect area;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(top) && top->isVisible()) {
            area = top->frameGeometry();
            break;
        }
    }
    if (area.isNull()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
    }
    if (!area.isNull())
        window->move(area.center() - window->rect().center());
}

QString TimeText()
{
    return Clock::Now().time().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace MaintenanceWindows
