#pragma once

// Display formats of memos (DisplayFormat.Kind / DisplayFormat.FormatStr),
// interpreted here: a format from a file is never handed to printf.

#include "printing/report/ReportModel.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

namespace report {

struct DisplayFormat
{
    enum class Kind
    {
        Text, // the value as it is
        Numeric,
        DateTime,
        Boolean,
    };
    Kind kind = Kind::Text;
    QString formatStr;
    QString decimalSeparator = QStringLiteral(".");
    QString thousandSeparator = QStringLiteral(",");

    static DisplayFormat fromAttributes(const Attributes& attributes);
    // The inline form of an expression, "[<x> #n%2.2n]": n numeric, d date, b boolean.
    static std::optional<DisplayFormat> fromInline(const QString& text);
};

// The value under the format; a value the format does not fit (a text under
// a numeric format) is written as it is.
QString FormatValue(const QVariant& value, const DisplayFormat& format);
// A value without a format: numbers without trailing zeros (3, 12.5), dates
// as yyyy-MM-dd hh:mm:ss, texts as they are.
QString PlainText(const QVariant& value);

// "%2.2n", "%.2f", "%d", "%m", "%g", "%e", or a picture like "#,##0.00".
QString FormatNumber(double value, const QString& formatStr,
                     const QString& decimalSeparator = QStringLiteral("."),
                     const QString& thousandSeparator = QStringLiteral(","));
// "yyyy 年 MM 月 dd 日", "yyyy-mm-dd hh:nn:ss", "c" … (letters in any case; m after h is minutes).
QString FormatDateTime(const QDateTime& moment, const QString& formatStr);

std::optional<double> ToNumber(const QVariant& value);
std::optional<QDateTime> ToDateTime(const QVariant& value);

} // namespace report
