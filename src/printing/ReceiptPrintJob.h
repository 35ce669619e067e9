#pragma once

// The print job: one stored receipt through a template into prepared pages,
// one preparation per enabled part (联), then a preview or the printer.

#include "printing/PagedDocument.h"
#include "printing/report/PreparedDocument.h"
#include "printing/report/ReportData.h"
#include "printing/report/ReportModel.h"

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

struct ReceiptPrintSettings
{
    bool portrait = true;
    int copies = 1; // as stored; printing makes 0 or less one copy
    bool lian2 = false;
    bool lian3 = false;
    QString lian1Caption, lian2Caption, lian3Caption;
    double offsetXMm = 0; // printer calibration, printing only
    double offsetYMm = 0;

    // What Config.ini holds now, with the job's defaults.
    static ReceiptPrintSettings Read();
    // Captions of the parts to prepare, in order: the first always.
    QStringList partCaptions() const;
    DocumentOutput::PrintOptions printOptions() const;
};

struct ReceiptDocument
{
    enum class TemplateState
    {
        Loaded,
        Missing, // no file of that name: no pages, no message of the job's own
        Broken,  // not a template, or one that cannot be printed: templateMessage says why
    };
    std::shared_ptr<report::PreparedDocument> document = std::make_shared<report::PreparedDocument>();
    TemplateState templateState = TemplateState::Loaded;
    QString templateMessage;
    bool storeFailed = false;  // a query failed and was reported; nothing was prepared
    bool receiptFound = false; // the number names a stored receipt
    DocumentOutput::PrintOptions printOptions;
};

namespace ReceiptPrintJob {

// Data/Template/<name>.fr3
QString TemplatePath(const QString& templateName);

// Reads the settings row, the receipt and its lines (by ascending ID) with
// bound parameters, loads the template file, puts the logo, the QR code and
// each part's caption into PicLogo, picQRCode and mmLian, and prepares one
// part after the other.
ReceiptDocument Build(const QString& receiptNO, const QString& templateFile,
                      const ReceiptPrintSettings& settings);

// The two halves of Build. ReadDatasets reads frxDsSetting, frxDsMain and
// frxDsDetail of one receipt (empty rows for an unknown number); false when
// a query failed, which the data layer has reported. Prepare runs a template
// held in memory over them into `result`.
bool ReadDatasets(const QString& receiptNO, report::DatasetList& datasets);
void Prepare(const report::ReportTemplate& report, const report::DatasetList& datasets,
             const ReceiptPrintSettings& settings, ReceiptDocument& result);

// The whole job of the main window: a modal preview, or the printer dialog
// and the printer. A broken template is reported in a box and nothing is shown.
void Run(QWidget* parent, const QString& receiptNO, const QString& templateFile, bool preview);

} // namespace ReceiptPrintJob
