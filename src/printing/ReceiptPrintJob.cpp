#include "printing/ReceiptPrintJob.h"

#include "core/ADOHelper.h"
#include "core/ConfigKeys.h"
#include "core/DataLocation.h"
#include "core/IniHelper.h"
#include "core/StoreSql.h"
#include "core/UiSeam.h"
#include "printing/PrintCalibration.h"
#include "printing/report/ReportPreparer.h"
#include "printing/report/ReportXml.h"
#include "printing/ufrmPreview.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSqlQuery>

namespace {

const QString SettingsSql = QStringLiteral(" select * \n from tb_PrintSetting \n where id = 1 \n");

QString headSql()
{
    return QStringLiteral(" select * \n from tb_ReceiptMain \n where ") +
           StoreSql::NoCaseEquals(QStringLiteral("ReceiptNO")) + QStringLiteral(" \n");
}

QString linesSql()
{
    return QStringLiteral(" select * \n from tb_ReceiptDetail \n where ") +
           StoreSql::NoCaseEquals(QStringLiteral("ReceiptNO")) + QStringLiteral(" \n order by ID \n");
}

bool readDataset(const QString& name, const QString& sql, const QVariantList& args, report::DatasetList& into)
{
    QSqlQuery query;
    if (!ADOHelper::GetQuery(query, sql, args))
        return false;
    into << report::ReportDataset::fromQuery(name, query);
    return true;
}

// The picture of a stored path: none when the path names no file; a file
// that is no picture is said in the warnings.
QImage pictureOf(const QString& path, const QString& what, report::PreparedDocument& document)
{
    if (path.trimmed().isEmpty() || !QFileInfo(path).isFile())
        return QImage();
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        document.addWarning(
            QStringLiteral("%1图片“%2”无法读取，未打印").arg(what, QDir::toNativeSeparators(path)));
    return image;
}

} // namespace

ReceiptPrintSettings ReceiptPrintSettings::Read()
{
    ReceiptPrintSettings s;
    s.portrait = IniHelper::Read(ConfigKeys::isPortrait);
    s.copies = IniHelper::Read(ConfigKeys::PrintCopies);
    s.lian2 = IniHelper::Read(ConfigKeys::isLian2);
    s.lian3 = IniHelper::Read(ConfigKeys::isLian3);
    s.lian1Caption = IniHelper::Read(ConfigKeys::Lian1);
    s.lian2Caption = IniHelper::Read(ConfigKeys::Lian2);
    s.lian3Caption = IniHelper::Read(ConfigKeys::Lian3);
    // The same reading as the calibration tab: a value it would refuse counts as 0.
    const PrintCalibration::Offsets offsets = PrintCalibration::Stored();
    s.offsetXMm = offsets.xMm;
    s.offsetYMm = offsets.yMm;
    return s;
}

QStringList ReceiptPrintSettings::partCaptions() const
{
    QStringList captions{lian1Caption};
    if (lian2)
        captions << lian2Caption;
    if (lian3)
        captions << lian3Caption;
    return captions;
}

DocumentOutput::PrintOptions ReceiptPrintSettings::printOptions() const
{
    return DocumentOutput::PrintOptions{copies, offsetXMm, offsetYMm};
}

namespace ReceiptPrintJob {

QString TemplatePath(const QString& templateName)
{
    return DataLocation::TemplateFolder() + QLatin1Char('/') + templateName + QStringLiteral(".fr3");
}

bool ReadDatasets(const QString& receiptNO, report::DatasetList& datasets)
{
    // Settings, head, lines: the order in which templates meet them.
    datasets.clear();
    if (!readDataset(QStringLiteral("frxDsSetting"), SettingsSql, {}, datasets) ||
        !readDataset(QStringLiteral("frxDsMain"), headSql(), {receiptNO}, datasets) ||
        !readDataset(QStringLiteral("frxDsDetail"), linesSql(), {receiptNO}, datasets))
        return false;
    // A detail band of lines under a band of the head takes the lines of its receipt.
    datasets.last().masterName = QStringLiteral("frxDsMain");
    datasets.last().linkFields = {{QStringLiteral("ReceiptNO"), QStringLiteral("ReceiptNO")}};
    return true;
}

void Prepare(const report::ReportTemplate& report, const report::DatasetList& datasets,
             const ReceiptPrintSettings& settings, ReceiptDocument& result)
{
    result.printOptions = settings.printOptions();
    const int main = report::datasetIndex(datasets, u"frxDsMain");
    result.receiptFound = main >= 0 && !datasets.at(main).rows.isEmpty();

    report::PrepareOptions options;
    options.portrait = settings.portrait;
    report::PreparedDocument& document = *result.document;
    const int settingIndex = report::datasetIndex(datasets, u"frxDsSetting");
    if (settingIndex >= 0 && !datasets.at(settingIndex).rows.isEmpty()) {
        const report::ReportDataset& setting = datasets.at(settingIndex);
        const QVariantList& row = setting.rows.first();
        const auto column = [&](const QString& name) {
            return row.value(setting.fieldIndex(name)).toString();
        };
        if (report.findObject(u"PicLogo").isValid()) {
            const QImage logo = pictureOf(column(QStringLiteral("Logo")), QStringLiteral("LOGO "), document);
            if (!logo.isNull())
                options.setPicture(QStringLiteral("PicLogo"), logo);
        }
        if (report.findObject(u"picQRCode").isValid()) {
            const QImage code =
                pictureOf(column(QStringLiteral("QRCode")), QStringLiteral("二维码"), document);
            if (!code.isNull())
                options.setPicture(QStringLiteral("picQRCode"), code);
        }
    }
    const bool hasCaption = report.findObject(u"mmLian").isValid();
    for (const QString& caption : settings.partCaptions()) {
        if (hasCaption)
            options.setMemoText(QStringLiteral("mmLian"), caption);
        report::PrepareReport(report, datasets, options, document);
    }
    if (!document.failure().isEmpty()) {
        result.templateState = ReceiptDocument::TemplateState::Broken;
        result.templateMessage = QStringLiteral("模板无法打印：%1").arg(document.failure());
    }
}

ReceiptDocument Build(const QString& receiptNO, const QString& templateFile,
                      const ReceiptPrintSettings& settings)
{
    ReceiptDocument result;
    result.printOptions = settings.printOptions();

    report::TemplateLoad load = report::LoadTemplateFile(templateFile);
    if (load.status == report::TemplateLoad::Status::Broken) {
        result.templateState = ReceiptDocument::TemplateState::Broken;
        result.templateMessage = load.error;
        return result;
    }
    if (load.status == report::TemplateLoad::Status::NotFound) {
        result.templateState = ReceiptDocument::TemplateState::Missing;
        result.templateMessage = load.error;
    }

    report::DatasetList datasets;
    if (!ReadDatasets(receiptNO, datasets)) {
        result.storeFailed = true;
        return result;
    }
    Prepare(load.report, datasets, settings, result);
    if (result.templateState == ReceiptDocument::TemplateState::Broken)
        result.templateMessage =
            QStringLiteral("模板文件“%1”无法打印：%2")
                .arg(QDir::toNativeSeparators(QFileInfo(templateFile).absoluteFilePath()),
                     result.document->failure());
    return result;
}

void Run(QWidget* parent, const QString& receiptNO, const QString& templateFile, bool preview)
{
    const ReceiptPrintSettings settings = ReceiptPrintSettings::Read();
    const ReceiptDocument built = Build(receiptNO, templateFile, settings);
    if (built.storeFailed)
        return;
    if (built.templateState == ReceiptDocument::TemplateState::Broken) {
        ADOHelper::ShowErrorBox(built.templateMessage);
        return;
    }
    const QString name = receiptNO.isEmpty() ? QStringLiteral("收据") : QStringLiteral("收据 ") + receiptNO;
    if (preview) {
        TfrmPreview window(built.document, built.printOptions, name, parent);
        if (built.templateState == ReceiptDocument::TemplateState::Missing)
            window.setNote(built.templateMessage);
        Ui().execDialog(&window);
        return;
    }
    if (built.document->pageCount() == 0)
        return;
    TfrmPreview::PrintDocument(parent, *built.document, built.printOptions, name);
}

} // namespace ReceiptPrintJob
