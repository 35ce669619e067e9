#include "printing/PrintCommand.h"

#include "core/ADOHelper.h"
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

#include <cstdio>
#include <cstring>

namespace {

void say(const QString& line)
{
    std::fprintf(stderr, "kaipiaobao print: %s\n", ConsoleUiSeam::OneLine(line).toUtf8().constData());
}

// No window opens: whatever would be a box goes to stderr.
class ConsoleUi : public ConsoleUiSeam
{
public:
    void showMessage(BoxKind, const QString& caption, const QString& text) override
    {
        say(caption.isEmpty() ? text : caption + QStringLiteral("：") + text);
    }
};

const char* const Usage =
    "usage: kaipiaobao print --receipt NO [--template NAME | --template-file FILE] --pdf OUT.pdf\n";

int usage(const QString& problem)
{
    if (!problem.isEmpty())
        say(problem);
    std::fputs(Usage, stderr);
    return 2;
}

// The template the main window would use: the one its box remembers.
QString rememberedTemplate()
{
    const QStringList names =
        SearchFileHelper::SearchFileNames(DataLocation::TemplateFolder(), true, QStringLiteral(".fr3"));
    if (names.isEmpty())
        return QString();
    const int index = IniHelper::Read(ConfigKeys::ReceiptTemplateIndex);
    return names.at(index >= 0 && index < names.size() ? index : 0);
}

} // namespace

namespace PrintCommand {

bool Requested(int argc, char** argv)
{
    return argc > 1 && std::strcmp(argv[1], "print") == 0;
}

int Run(int argc, char** argv)
{
    // Pages are drawn without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("青川开票宝"));
    ConsoleUi console;
    SetUi(&console);
    struct Restore
    {
        ~Restore() { SetUi(nullptr); }
    } restore;

    QString receipt, templateName, templateFile, pdf;
    bool haveReceipt = false;
    const QStringList args = QGuiApplication::arguments().mid(2);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (i + 1 >= args.size())
            return usage(QStringLiteral("%1 后缺少值").arg(a));
        const QString value = args.at(++i);
        if (a == QLatin1String("--receipt")) {
            receipt = value;
            haveReceipt = true;
        } else if (a == QLatin1String("--template")) {
            templateName = value;
        } else if (a == QLatin1String("--template-file")) {
            templateFile = value;
        } else if (a == QLatin1String("--pdf")) {
            pdf = value;
        } else {
            return usage(QStringLiteral("不认识的参数 %1").arg(a));
        }
    }
    if (!haveReceipt)
        return usage(QStringLiteral("缺少 --receipt"));
    if (pdf.isEmpty())
        return usage(QStringLiteral("缺少 --pdf"));
    if (!templateName.isEmpty() && !templateFile.isEmpty())
        return usage(QStringLiteral("--template 与 --template-file 只能给一个"));

    QString reason;
    // Printing reads the store: no restore may put another in its place meanwhile.
    if (StoreLock::Process().lock(StoreLock::Mode::Shared, &reason) == StoreLock::Result::InUse) {
        say(reason);
        return 3;
    }
    if (!ADOHelper::CheckStore(&reason)) {
        say(QStringLiteral("无法打开数据库文件 %1：%2")
                .arg(QDir::toNativeSeparators(DataLocation::DatabaseFile()), reason));
        return 3;
    }
    if (templateFile.isEmpty()) {
        if (templateName.isEmpty())
            templateName = rememberedTemplate();
        if (templateName.isEmpty()) {
            say(QStringLiteral("模板目录 %1 中没有模板")
                    .arg(QDir::toNativeSeparators(DataLocation::TemplateFolder())));
            ADOHelper::CloseConnections();
            return 4;
        }
        templateFile = ReceiptPrintJob::TemplatePath(templateName);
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
        say(QStringLiteral("收据 %1 不存在；PDF 中只有与收据无关的内容").arg(receipt));
        return 6;
    }
    return 0;
}

} // namespace PrintCommand
