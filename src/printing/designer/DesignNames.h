#pragma once

// The names of a report's elements. A name is an identifier that no other
// element of the report carries (letter case ignored, as the format's own
// reader does); new objects and bands get a prefix of their kind and the
// next free number.

#include "printing/report/ReportModel.h"

#include <QString>
#include <QStringList>

namespace designer {

// Every Name the report holds: pages, bands and objects, the data page,
// dialog pages and their controls, and whatever else carries one.
QStringList componentNames(const report::ReportTemplate& r);
// What new names of the object's kind start with: "Memo", "Picture" …
QString prefixOf(const report::TemplateObject& object);
// Whether an element other than the object `except` carries the name.
bool nameTaken(const report::ReportTemplate& r, const QString& name, const report::ObjectRef& except);
// The prefix with a number higher than any such name of the report has.
QString uniqueName(const report::ReportTemplate& r, const QString& prefix);

} // namespace designer
