#include "core/AppStartup.h"

#include "core/CommandLine.h"
#include "core/GridLook.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <ctime>

// The icon lives in the library's resources, which the linker keeps only when asked for.
static void initIconResource()
{
    Q_INIT_RESOURCE(AppIcon);
}

namespace AppStartup {

namespace {

FatalReport fatalReport = nullptr;

void muted(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg && fatalReport)
        fatalReport(message);
}

// While the application object is made: its platform failing is the
// display missing, told in Chinese; the program ends there.
void startingPlatform(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        const QString display = qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty() ? qEnvironmentVariable("DISPLAY")
                                                                                  : qEnvironmentVariable("WAYLAND_DISPLAY");
        std::fprintf(stderr, "kaipiaobao: %s\n",
                     NoDisplayMessage(QStringLiteral("无法连接显示“%1”").arg(display)).toUtf8().constData());
        std::fflush(stderr);
        std::_Exit(CommandLine::StatusNoDisplay);
    }
    if (!QtDiagnosticsMuted())
        std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toLocal8Bit().constData());
}

} // namespace

QString GraphicalSessionProblem()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QString();
    return NoDisplayMessage(QStringLiteral("没有设置 DISPLAY 或 WAYLAND_DISPLAY"));
}

QString NoDisplayMessage(const QString& why)
{
    return QStringLiteral("青川开票宝的窗口需要图形界面（桌面），这里没有可用的显示（%1）。请在桌面上启动它；"
                          "在终端中可以使用它的命令，例如 kaipiaobao print、kaipiaobao backup"
                          "（kaipiaobao --help 列出全部命令）。")
        .arg(why);
}

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv)
{
    const QtMessageHandler before = qInstallMessageHandler(startingPlatform);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(before);
    return app;
}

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
    // The desktop's entry and icon: the task bar and the window list show them.
    QGuiApplication::setDesktopFileName(QStringLiteral("cn.qingchuan.kaipiaobao"));
    initIconResource();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kaipiaobao.svg")));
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
