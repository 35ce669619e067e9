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

    // An empty separator in the file means the usual one, as a blank one
    // in the format's own designer does.
    static DisplayFormat fromAttributes(const Attributes& attributes);
    // The tag after an expression, "[<x> #n%2.2n]": n numeric, d date and
    // time, b boolean ("#bNo,Yes"); separators from `base`, the memo's format.
    // A comma for the point of a percent format ("#n%2,2f") makes the comma
    // the decimal separator (and the point, where the memo grouped with a
    // comma, the thousands separator).
    static std::optional<DisplayFormat> fromInline(const QString& text, const DisplayFormat& base);
};

// The value under the format; a value the format does not fit (a text under
// a numeric format) is written as it is.
QString FormatValue(const QVariant& value, const DisplayFormat& format);
// A value without a format: numbers as FloatToStr writes them (3, 12.5),
// dates as yyyy-MM-dd hh:mm:ss, texts as they are.
QString PlainText(const QVariant& value);
// Delphi's FloatToStr: up to 15 significant digits, fixed notation unless the
// number has more than 15 digits before the point or is below 0.00001
// ("1E20", "1.5E-7").
QString FloatToStr(double value);

// "%2.2n", "%.2f", "%d", "%m", "%g", "%e", or a picture like "#,##0.00".
QString FormatNumber(double value, const QString& formatStr,
                     const QString& decimalSeparator = QStringLiteral("."),
                     const QString& thousandSeparator = QStringLiteral(","));
// Delphi's FormatFloat pictures: 0 and # digits, "." the point, "," anywhere
// before it groups thousands, 'quoted' or "quoted" literals and any other
// character as it is, up to three sections positive;negative;zero (an empty
// one takes the first). "#" alone writes nothing for 0.
QString FormatPicture(double value, const QString& picture,
                      const QString& decimalSeparator = QStringLiteral("."),
                      const QString& thousandSeparator = QStringLiteral(","));
// Delphi's FormatDateTime: yyyy yy, m mm (minutes right after h or hh) mmm
// mmmm, d dd ddd dddd ddddd (yyyy/M/d) dddddd, h hh, n nn, s ss, z zzz, t
// tt, c, am/pm and a/p (as written: AM, pm, A), ampm (上午/下午), letters in
// any case, "quoted" or 'quoted' literals, anything else as it is.
QString FormatDateTime(const QDateTime& moment, const QString& formatStr);

// A value of one of the number types (a stored REAL, an int …), not text.
bool HoldsNumber(const QVariant& value);
std::optional<double> ToNumber(const QVariant& value);
std::optional<QDateTime> ToDateTime(const QVariant& value);

} // namespace report
