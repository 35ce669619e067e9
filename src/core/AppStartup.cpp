#include "core/AppStartup.h"

#include "core/GridLook.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTranslator>

namespace AppStartup {

void InitApplication(QApplication& app)
{
    // No display name: the platform would append it to every window and box caption.
    QApplication::setApplicationName(QStringLiteral("青川开票宝"));
    QApplication::setOrganizationName(QStringLiteral("青川"));
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    app.setFont(GridLook::UiFont(13));
    // Qt's own dialogs (printer, file and folder choosers, standard buttons)
    // speak Chinese like the rest of the program.
    static QTranslator qtTranslator;
    if (qtTranslator.isEmpty() &&
        qtTranslator.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator);
}

} // namespace AppStartup
