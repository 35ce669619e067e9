#pragma once

// Memo texts with expressions in brackets: "NO.[frxDsMain."ReceiptNO"]",
// "第[Page#]页". Known: [dataset."field"] (also <dataset."field"> inside the
// brackets), [Page#], [TotalPages#], [Line#], [Date], [Time], each with an
// optional inline format ("[<x> #n%2.2n]"). Anything else prints empty and
// is reported once.

#include "printing/report/ReportData.h"
#include "printing/report/ReportFormat.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace report {

struct TextPart
{
    enum class Kind
    {
        Literal,
        Field,
        Page,
        TotalPages,
        Line,
        Date,
        Time,
        Unknown,
    };
    Kind kind = Kind::Literal;
    QString text; // the literal, or the expression as written
    int dataset = -1;
    int field = -1;
    std::optional<DisplayFormat> inlineFormat;
};

struct CompiledText
{
    QList<TextPart> parts;
    bool usesTotalPages = false;
    bool isLiteral() const
    {
        return parts.isEmpty() || (parts.size() == 1 && parts[0].kind == TextPart::Kind::Literal);
    }
};

// Splits a memo's text. `warnings` receives one line per expression the
// engine cannot compute, naming the object.
CompiledText CompileText(const QString& text, const DatasetList& datasets, const QString& objectName,
                         const QString& openDelimiter, const QString& closeDelimiter, QStringList* warnings);

struct EvalContext
{
    const DatasetList* datasets = nullptr;
    const QList<int>* rows = nullptr; // current row of each dataset
    int page = 1;                     // within the part
    int line = 0;                     // running number of the data row
    QDateTime now;
};

// Stands in for the part's page count until the part is complete.
inline constexpr QChar TotalPagesMark = QChar(0xE000);

QString Evaluate(const CompiledText& text, const DisplayFormat& format, bool hideZeros,
                 const EvalContext& context);

} // namespace report
