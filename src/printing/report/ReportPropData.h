#pragma once

// The dataset list of a report. Files of format version 4 may keep it not
// as a <Datasets> element but in the root's PropData attribute: the hex text
// of a binary property stream as Delphi's TWriter writes it, holding a
// "Datasets" collection whose items name the dataset component (DataSet)
// and the name bands and expressions use (DataSetName).
//
// The stream comes from a file and is read as hostile: every length is
// checked against what is left, nesting and counts are capped, and a stream
// that breaks off or holds an unknown value type gives what was read before
// it, never more.

#include "printing/report/ReportModel.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace report {

struct TemplateDataset
{
    QString component; // DataSet: the dataset object the report refers to
    QString name;      // DataSetName: the name templates use
    bool operator==(const TemplateDataset&) const = default;
};

// Caps on a PropData stream, far beyond any real dataset list.
inline constexpr qsizetype MaxPropDataBytes = 1 << 20;
inline constexpr int MaxPropDataDepth = 16;
inline constexpr int MaxTemplateDatasets = 256;

// The "Datasets" collection of a property stream given as hex text; empty
// when it has none. `error` says why the stream could not be read to its end.
QList<TemplateDataset> DatasetsFromPropData(QStringView hex, QString* error = nullptr);

// The report's dataset list: the items of its <Datasets> element, else those
// of the root's PropData.
QList<TemplateDataset> TemplateDatasets(const ReportTemplate& report, QString* error = nullptr);

} // namespace report
