#include "core/AppStartup.h"

#include "core/GridLook.h"

#include <QApplication>
#include <QStyleFactory>

namespace AppStartup {

void InitApplication(QApplication& app)
{
    // No display name: the platform would append it to every window and box caption.
    QApplication::setApplicationName(QStringLiteral("青川开票宝"));
    QApplication::setOrganizationName(QStringLiteral("青川"));
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    app.setFont(GridLook::UiFont(13));
}

} // namespace AppStartup
