#pragma once

// The data a report runs over: named datasets of rows, as the print job
// reads them from the store. Names of datasets and fields match without
// regard to letter case, as templates write them freely.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlQuery;

namespace report {

struct ReportDataset
{
    QString name;
    QStringList fields;
    QList<QVariantList> rows;

    // The dataset whose current row selects the rows of this one under a
    // detail band, and the fields that must agree: (field here, field there).
    QString masterName = {};
    QList<std::pair<QString, QString>> linkFields = {};

    int fieldIndex(QStringView field) const;
    // Every row of an executed query, with its column names (known also when
    // there is no row).
    static ReportDataset fromQuery(const QString& name, QSqlQuery& query);
};

using DatasetList = QList<ReportDataset>;

int datasetIndex(const DatasetList& datasets, QStringView name);

} // namespace report
