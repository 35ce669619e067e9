#pragma once

// What a receipt template can print: the three datasets the print job binds
// with their columns, and the values the engine computes itself. The
// designer's text editor offers them to insert; its preview fills them with
// the newest stored receipt, or with a made-up one when the store has none.

#include "printing/report/ReportData.h"

#include <QList>
#include <QString>

namespace designer {

struct ContractField
{
    QString name;    // column, as templates write it
    QString caption; // what it holds
};

struct ContractDataset
{
    QString name; // frxDsMain …
    QString caption;
    QList<ContractField> fields;
};

// frxDsMain, frxDsDetail, frxDsSetting: every column of their tables.
const QList<ContractDataset>& DataContract();

struct SpecialValue
{
    QString expression; // [Page#] …
    QString caption;
};
const QList<SpecialValue>& SpecialValues();

// [frxDsMain."PayUnit"]
QString FieldExpression(const QString& dataset, const QString& field);

struct PreviewData
{
    report::DatasetList datasets;
    QString receiptNO; // the stored receipt shown; empty with sample data
    bool sample = false;
    bool failed = false; // a query failed and was reported
};

// The newest stored receipt (highest ID) with the settings row; a made-up
// receipt of three lines when the store holds none.
PreviewData ReadPreviewData();

// The made-up receipt over the columns of `head` and `lines` (as read from
// the store, so that every column a template names exists).
void FillSampleReceipt(report::ReportDataset& head, report::ReportDataset& lines);

} // namespace designer
