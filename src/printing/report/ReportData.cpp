/*
 * Builds in-memory datasets from executed SQL queries and finds datasets and fields by name
 * ignoring case, returning indexes that compiled expressions keep and later use to read rows
 * directly.
 */
#include "printing/report/ReportData.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace report {

int ReportDataset::fieldIndex(QStringView field) const
{
    // Linear search for the first match, so of two names differing only in case the earlier wins;
    // -1 when none matches.
    for (int i = 0; i < fields.size(); ++i) {
        if (QStringView(fields.at(i)).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

ReportDataset ReportDataset::fromQuery(const QString& name, QSqlQuery& query)
{
    ReportDataset dataset;
    dataset.name = name;
    const QSqlRecord record = query.record();
    const int columns = record.count();
    for (int c = 0; c < columns; ++c)
        dataset.fields << record.fieldName(c);
    // Reads every remaining row in query order, each holding exactly one value per field.
    while (query.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << query.value(c);
        dataset.rows << row;
    }
    return dataset;
}

int datasetIndex(const DatasetList& datasets, QStringView name)
{
    for (int i = 0; i < datasets.size(); ++i) {
        if (QStringView(datasets.at(i).name).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace report
