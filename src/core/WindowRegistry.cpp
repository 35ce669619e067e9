#include "core/WindowRegistry.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace WindowRegistry {

namespace {
QHash<QString, QPointer<QWidget>>& windows()
{
    static QHash<QString, QPointer<QWidget>> all;
    return all;
}
} // namespace

void Register(const QString& menuCaption, QWidget* window)
{
    windows().insert(menuCaption, window);
}

void Clear()
{
    windows().clear();
}

QWidget* Find(const QString& menuCaption)
{
    return windows().value(menuCaption).data();
}

bool Show(const QString& menuCaption)
{
    QWidget* window = Find(menuCaption);
    if (!window)
        return false;
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

} // namespace WindowRegistry
