#pragma once

// Reads and writes .fr3 templates (XML, root TfrxReport).

#include "printing/report/ReportModel.h"

#include <QByteArray>
#include <QString>

namespace report {

struct TemplateLoad
{
    enum class Status
    {
        Ok,
        NotFound, // no such file: an empty report, no message of its own
        Broken,   // not a template: error names the file and the line
    };
    Status status = Status::Ok;
    ReportTemplate report;
    QString error; // one line, for a message box or stderr
    int line = 0;  // where the reader stopped; 0 when it does not apply
    // Some attribute values were not UTF-8 and were read as GB18030 or Windows-1252.
    bool usedFallbackDecoding = false;
    // SHA-256 of the bytes read; empty when no file was read.
    QByteArray digest;

    bool ok() const { return status == Status::Ok; }
};

// A receipt template is a few hundred kilobytes, a few megabytes with
// large pictures; a larger file is refused before it is read. At this size
// a file of nothing but objects still prints in a few seconds and a few
// hundred megabytes.
inline constexpr qint64 MaxTemplateFileBytes = 16 * 1024 * 1024;

TemplateLoad LoadTemplateFile(const QString& path);
// The same from bytes; `path` only names the file in messages.
TemplateLoad ParseTemplate(const QByteArray& bytes, const QString& path);

// UTF-8 XML. Numbers written with a comma are written with a dot.
QByteArray WriteTemplate(const ReportTemplate& report);
// Replaces `path` only when the whole file was written.
bool SaveTemplateFile(const ReportTemplate& report, const QString& path, QString* error = nullptr);

// Text of a file that should be UTF-8: as it is when it is; otherwise each
// quoted run that is not UTF-8 is read as GB18030, or as Windows-1252 when
// it is not that either (or first, when the declaration names a Western
// code page).
QString DecodeTemplateText(const QByteArray& bytes, bool* usedFallback = nullptr);

} // namespace report
