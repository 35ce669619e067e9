#include "printing/PrintCommand.h"

#include "core/ADOHelper.h"
#include "core/AppStartup.h"
#include "core/CommandLine.h"
#include "core/ConfigKeys.h"
#include "core/ConsoleUiSeam.h"
#include "core/DataLocation.h"
#include "core/IniHelper.h"
#include "core/SearchFileHelper.h"
#include "core/StoreLock.h"
#include "core/UiSeam.h"
#include "printing/ReceiptPrintJob.h"

#include <QDir>
#include <QGuiApplication>
#include <QHash>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Where the command's own lines go: the standard error it was started with.
FILE* out = stderr;

void say(const QString& line)
{
    std::fprintf(out, "kaipiaobao print: %s\n", ConsoleUiSeam::OneLine(line).toUtf8().constData());
    std::fflush(out);
}

void sayFatal(const QString& message)
{
    say(QStringLiteral("内部错误，打印中止（%1）").arg(message));
}

// Libraries that write straight to the standard error (libpng's "libpng
// error: …") would add English lines to the one line the command promises:
// while it runs, their output goes nowhere and the command's own lines go
// to the real standard error. Kept as it is when Qt's diagnostics are wanted.
class QuietStandardError
{
public:
    QuietStandardError()
    {
        if (!AppStartup::QtDiagnosticsMuted())
            return;
        std::fflush(stderr);
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        m_saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        FILE* real = m_saved >= 0 ? ::fdopen(::dup(m_saved), "w") : nullptr;
        if (nowhere < 0 || !real || ::dup2(nowhere, STDERR_FILENO) < 0) {
            if (real)
                std::fclose(real);
            if (m_saved >= 0)
                ::close(m_saved);
            m_saved = -1;
        } else {
            out = real;
        }
        if (nowhere >= 0)
            ::close(nowhere);
    }
    ~QuietStandardError()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        std::fclose(out);
        out = stderr;
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int m_saved = -1;
};

int usage(const QString& problem)
{
    if (!problem.isEmpty())
        say(problem);
    std::fputs(CommandLine::CommandUsage(QStringLiteral("print")).toUtf8().constData(), out);
    return 2;
}

const QString ReceiptOption = QStringLiteral("--receipt");
const QString TemplateOption = QStringLiteral("--template");
const QString TemplateFileOption = QStringLiteral("--template-file");
const QString PdfOption = QStringLiteral("--pdf");

// What an empty value of each option lacks.
QString emptyValueProblem(const QString& option)
{
    if (option == ReceiptOption)
        return QStringLiteral("%1 后的收据编号是空的").arg(option);
    if (option == TemplateOption)
        return QStringLiteral("%1 后的模板名称是空的").arg(option);
    return QStringLiteral("%1 后的文件路径是空的").arg(option);
}

// The template file the command prints with, as the main window would
// find it: a name among the listed templates, or the entry its box
// remembers. Empty with `problem` set when there is none.
QString listedTemplate(const QString& name, QString* problem)
{
    const QString folder = QDir::toNativeSeparators(DataLocation::TemplateFolder());
    const QList<SearchFileHelper::ListedFile> listed =
        SearchFileHelper::SearchFiles(DataLocation::TemplateFolder(), true, QStringLiteral(".fr3"));
    if (name.isEmpty()) {
        if (listed.isEmpty()) {
            *problem = QStringLiteral("模板目录“%1”中没有模板").arg(folder);
            return QString();
        }
        const int index = IniHelper::Read(ConfigKeys::ReceiptTemplateIndex);
        return listed.at(index >= 0 && index < listed.size() ? index : 0).path;
    }
    QStringList files;
    for (const SearchFileHelper::ListedFile& entry : listed) {
        if (entry.name == name)
            files << entry.path;
    }
    if (files.isEmpty()) {
        *problem = QStringLiteral("没有名为“%1”的模板：模板目录“%2”中没有“%1.fr3”").arg(name, folder);
        return QString();
    }
    if (files.size() > 1) {
        *problem = QStringLiteral("模板目录“%1”中有 %2 个文件都列为模板“%3”，请用 %4 指定其中一个")
                       .arg(folder)
                       .arg(files.size())
                       .arg(name, TemplateFileOption);
        return QString();
    }
    return files.first();
}

} // namespace

namespace PrintCommand {

int Run(int argc, char** argv)
{
    QuietStandardError quiet;
    AppStartup::MuteQtDiagnostics(sayFatal);
    // Pages are drawn without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("青川开票宝"));
    // No window opens: whatever would be a box goes to stderr.
    CommandLineUi console(say);
    SetUi(&console);
    struct Restore
    {
        ~Restore() { SetUi(nullptr); }
    } restore;

    QHash<QString, QString> given;
    const QStringList args = QGuiApplication::arguments().mid(2);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a != ReceiptOption && a != TemplateOption && a != TemplateFileOption && a != PdfOption)
            return usage(QStringLiteral("不认识的参数“%1”").arg(a));
        if (i + 1 >= args.size())
            return usage(QStringLiteral("%1 后缺少值").arg(a));
        const QString value = args.at(++i);
        if (value.isEmpty())
            return usage(emptyValueProblem(a));
        given.insert(a, value);
    }
    if (!given.contains(ReceiptOption))
        return usage(QStringLiteral("缺少 %1").arg(ReceiptOption));
    if (!given.contains(PdfOption))
        return usage(QStringLiteral("缺少 %1").arg(PdfOption));
    if (given.contains(TemplateOption) && given.contains(TemplateFileOption))
        return usage(QStringLiteral("%1 与 %2 只能给一个").arg(TemplateOption, TemplateFileOption));
    const QString templateName = given.value(TemplateOption);
    // A name chooses among the listed templates; a path is a file of its own.
    if (templateName.contains(QLatin1Char('/')) || templateName.contains(QLatin1Char('\\')))
        return usage(QStringLiteral("%1 只接受模板名称（如“三等分（固定行数）”）；模板文件的路径请用 %2")
                         .arg(TemplateOption, TemplateFileOption));
    const QString receipt = given.value(ReceiptOption);
    const QString pdf = given.value(PdfOption);

    QString reason;
    // Printing reads the store: no restore may put another in its place meanwhile.
    if (StoreLock::Process().lock(StoreLock::Mode::Shared, &reason) != StoreLock::Result::Locked) {
        say(reason);
        return 3;
    }
    if (!ADOHelper::CheckStore(&reason)) {
        say(ADOHelper::UnusableStoreMessage(reason));
        return 3;
    }
    QString templateFile = given.value(TemplateFileOption);
    if (templateFile.isEmpty()) {
        QString problem;
        templateFile = listedTemplate(templateName, &problem);
        if (templateFile.isEmpty()) {
            say(problem);
            ADOHelper::CloseConnections();
            return 4;
        }
    }

    const ReceiptDocument built = ReceiptPrintJob::Build(receipt, templateFile, ReceiptPrintSettings::Read());
    ADOHelper::CloseConnections();
    if (built.storeFailed)
        return 3;
    if (built.templateState != ReceiptDocument::TemplateState::Loaded) {
        say(built.templateMessage);
        return 4;
    }
    for (const QString& warning : built.document->warnings())
        say(QStringLiteral("提示：") + warning);
    QString error;
    if (!DocumentOutput::WritePdf(*built.document, pdf, &error)) {
        say(error);
        return 5;
    }
    if (!built.receiptFound) {
        say(QStringLiteral("收据“%1”不存在；PDF 中只有与收据无关的内容").arg(receipt));
        return 6;
    }
    return 0;
}

} // namespace PrintCommand
