#include "core/AppStartup.h"

#include "core/GridLook.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTranslator>

#include <ctime>

namespace AppStartup {

namespace {

FatalReport fatalReport = nullptr;

void muted(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg && fatalReport)
        fatalReport(message);
}

} // namespace

void PinLocalTimeZone()
{
    // An empty TZ means UTC to the C library: only an absent one is named.
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    qputenv("TZ", ":/etc/localtime");
    ::tzset();
}

void InitApplication(QApplication& app)
{
    PinLocalTimeZone();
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

bool QtDiagnosticsMuted()
{
    return qEnvironmentVariableIsEmpty("QT_LOGGING_RULES");
}

void MuteQtDiagnostics(FatalReport fatal)
{
    if (!QtDiagnosticsMuted())
        return;
    fatalReport = fatal;
    qInstallMessageHandler(muted);
}

} // namespace AppStartup
