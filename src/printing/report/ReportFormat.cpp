/*
 * Turns report values into text under a DisplayFormat. That format is read from a template's
 * DisplayFormat attributes or from an inline tag. FormatValue chooses by kind. Numbers go through
 * FormatNumber, which either handles '%' conversions in formatPercent and convertOne or a picture
 * such as "#,##0.00" in FormatPicture. Moments go through ToDateTime and then FormatDateTime's
 * letter runs. Booleans pick one of two words. Separators are passed down explicitly and never
 * taken from the locale. Whenever a value cannot be converted, or the format string is empty,
 * PlainText is used instead.
 */
#include "printing/report/ReportFormat.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace report {

namespace {

QString groupDigits(const QString& digits, const QString& separator)
{
    // A separator is inserted wherever the count of remaining digits is a multiple of 3, so
    // "1234567" becomes "1,234,567". Only bare digits come in; callers add any sign.
    if (separator.isEmpty() || digits.size() <= 3)
        return digits;
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separator;
        out += digits.at(i);
    }
    return out;
}

// Fixed notation of |value| with `decimals` decimals, split into its parts.
void fixedParts(double value, int decimals, QString* integer, QString* fraction)
{
    // The absolute value is used, so callers place the sign themselves. Decimals are bounded to 0
    // to 18, and 1234.5 with 2 decimals gives "1234" and "50".
    const QString t = QString::number(std::fabs(value), 'f', qBound(0, decimals, 18));
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    *integer = dot >= 0 ? t.left(dot) : t;
    *fraction = dot >= 0 ? t.mid(dot + 1) : QString();
}

bool isNegativeAfterRounding(double value, int decimals)
{
    // A value that rounds to all zeros is not negative, so -0.001 with 2 decimals prints "0.00",
    // not "-0.00". NaN also yields false here.
    if (!(value < 0))
        return false;
    QString integer, fraction;
    fixedParts(value, decimals, &integer, &fraction);
    for (const QChar c : integer + fraction) {
        if (c != QLatin1Char('0'))
            return true;
    }
    return false;
}

QString fixed(double value, int decimals, bool grouped, const QString& dec, const QString& thou)
{
    QString integer, fraction;
    fixedParts(value, decimals, &integer, &fraction);
    QString out = isNegativeAfterRounding(value, decimals) ? QStringLiteral("-") : QString();
    out += grouped ? groupDigits(integer, thou) : integer;
    if (!fraction.isEmpty())
        out += dec + fraction;
    return out;
}

QString scientific(double value, int precision, const QString& dec)
{
    // Precision counts significant digits, so one fewer appears after the point. The exponent is
    // then widened to three digits: with precision 2, the value 150 gives "1.5E+02" and then
    // "1.5E+002".
    QString t = QString::number(value, 'E', qBound(0, precision - 1, 17));
    // Three exponent digits, as the format's own writer gives them.
    const qsizetype e = t.indexOf(QLatin1Char('E'));
    if (e >= 0 && e + 2 <= t.size()) {
        const QString sign = t.mid(e + 1, 1);
        QString digits = t.mid(e + 2);
        while (digits.size() < 3)
            digits.prepend(QLatin1Char('0'));
        t = t.left(e + 1) + sign + digits;
    }
    t.replace(QLatin1Char('.'), dec);
    return t;
}

QString convertOne(QChar type, double value, int precision, const QString& dec, const QString& thou)
{
    switch (type.toLower().unicode()) {
    case 'd':
    case 'u': {
        // Rounds half away from zero. Zeros pad the magnitude before the sign is added, so -5 with
        // precision 3 gives "-005".
        const qint64 n = std::llround(value);
        QString digits = QString::number(n < 0 ? -n : n);
        while (precision > 0 && digits.size() < precision)
            digits.prepend(QLatin1Char('0'));
        return (n < 0 ? QStringLiteral("-") : QString()) + digits;
    }
    case 'f':
        return fixed(value, precision < 0 ? 2 : precision, false, dec, thou);
    case 'n':
        return fixed(value, precision < 0 ? 2 : precision, true, dec, thou);
    case 'm': {
        // The minus goes after the yuan sign: -1234.5 gives "¥-1,234.50".
        const QString amount = fixed(std::fabs(value), precision < 0 ? 2 : precision, true, dec, thou);
        return (isNegativeAfterRounding(value, precision < 0 ? 2 : precision) ? QStringLiteral("¥-")
                                                                              : QStringLiteral("¥")) +
               amount;
    }
    case 'e':
        return scientific(value, precision < 0 ? 15 : precision, dec);
    case 'g': {
        QString t = QString::number(value, 'G', precision <= 0 ? 15 : precision);
        t.replace(QLatin1Char('.'), dec);
        return t;
    }
    case 'x':
        return QString::number(std::llround(value), 16).toUpper();
    // The value is a double here, so it goes through FloatToStr.
    default: // 's' and anything else: the number as it is
        return PlainText(value);
    }
}

QString formatPercent(double value, const QString& f, const QString& dec, const QString& thou)
{
    QString out;
    bool used = false;
    const qsizetype n = f.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = f.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        // "%%" is a literal percent sign.
        if (i + 1 < n && f.at(i + 1) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            i += 2;
            continue;
        }
        qsizetype j = i + 1;
        qsizetype k = j;
        while (k < n && f.at(k).isDigit())
            ++k;
        // An argument index such as "0:" is skipped and ignored.
        if (k < n && k > j && f.at(k) == QLatin1Char(':'))
            j = k + 1;
        bool left = false;
        if (j < n && f.at(j) == QLatin1Char('-')) {
            left = true;
            ++j;
        }
        int width = 0;
        // Width is capped at 200 and precision at 30, so huge numbers in a template cannot make
        // huge padding.
        while (j < n && f.at(j).isDigit())
            width = qMin(width * 10 + f.at(j++).digitValue(), 200);
        int precision = -1;
        if (j < n && f.at(j) == QLatin1Char('.')) {
            ++j;
            precision = 0;
            while (j < n && f.at(j).isDigit())
                precision = qMin(precision * 10 + f.at(j++).digitValue(), 30);
        }
        // Text that starts with '%' but has no conversion letter is copied as written, and
        // scanning resumes at the character where the parse stopped.
        if (j >= n || !f.at(j).isLetter()) { // not a conversion: keep the text
            out += f.mid(i, j - i);
            i = j;
            continue;
        }
        // Only the first conversion receives the value; later ones print empty, padded to their
        // width. Thus "%2.2n" on 1234.5 gives "1,234.50", which is already wider than 2 and gets
        // no padding.
        QString piece = used ? QString() : convertOne(f.at(j), value, precision, dec, thou);
        used = true;
        if (piece.size() < width) {
            const QString pad(width - piece.size(), QLatin1Char(' '));
            piece = left ? piece + pad : pad + piece;
        }
        out += piece;
        i = j + 1;
    }
    return out;
}

QDateTime fromDelphiSerial(double days)
{
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    // Serial days are counted from the epoch, with the fraction giving the time of day rounded to
    // a millisecond; 1.5 is noon of the day after the epoch.
    return epoch.addMSecs(qint64(std::llround(days * 86400000.0)));
}

bool hasTwelveHourMarker(const QString& f)
{
    // The marker may appear anywhere in the format, and its presence switches every hour in it to
    // 12-hour form.
    return f.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
           f.contains(QLatin1String("a/p"), Qt::CaseInsensitive) ||
           f.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
}

} // namespace

DisplayFormat DisplayFormat::fromAttributes(const Attributes& a)
{
    DisplayFormat f;
    const QString kind = a.value(u"DisplayFormat.Kind").trimmed();
    // Any other Kind value leaves the kind as the struct's default.
    if (kind.compare(QLatin1String("fkNumeric"), Qt::CaseInsensitive) == 0)
        f.kind = Kind::Numeric;
    else if (kind.compare(QLatin1String("fkDateTime"), Qt::CaseInsensitive) == 0)
        f.kind = Kind::DateTime;
    else if (kind.compare(QLatin1String("fkBoolean"), Qt::CaseInsensitive) == 0)
        f.kind = Kind::Boolean;
    f.formatStr = a.value(u"DisplayFormat.FormatStr");
    const QString decimal = a.value(u"DisplayFormat.DecimalSeparator");
    // An empty decimal separator keeps the default. A ThousandSeparator attribute replaces the
    // default even when empty, and an empty one turns grouping off in groupDigits.
    if (!decimal.isEmpty())
        f.decimalSeparator = decimal;
    if (a.contains(u"DisplayFormat.ThousandSeparator"))
        f.thousandSeparator = a.value(u"DisplayFormat.ThousandSeparator");
    return f;
}

std::optional<DisplayFormat> DisplayFormat::fromInline(const QString& text, const DisplayFormat& base)
{
    if (text.isEmpty())
        return std::nullopt;
    DisplayFormat f;
    f.decimalSeparator = base.decimalSeparator;
    f.thousandSeparator = base.thousandSeparator;
    // The first letter picks the kind, and any other letter gives no format, so the memo's own
    // format applies.
    switch (text.at(0).toLower().unicode()) {
    case 'n':
        f.kind = Kind::Numeric;
        break;
    case 'd':
        f.kind = Kind::DateTime;
        break;
    case 'b':
        f.kind = Kind::Boolean;
        break;
    default:
        return std::nullopt;
    }
    f.formatStr = text.mid(1);
    if (f.kind == Kind::Numeric) {
        // A comma used as the point of a precision, as in "%2,2n", is rewritten to "%2.2n" with
        // "," as the decimal separator. Only the first match changes, and the thousand separator
        // becomes "." if it clashed.
        static const QRegularExpression commaPoint(QStringLiteral("%(\\d*),(\\d+[A-Za-z])"));
        const QRegularExpressionMatch m = commaPoint.match(f.formatStr);
        if (m.hasMatch()) {
            f.formatStr.replace(m.capturedStart(), m.capturedLength(),
                                QStringLiteral("%%1.%2").arg(m.captured(1), m.captured(2)));
            f.decimalSeparator = QStringLiteral(",");
            if (f.thousandSeparator == f.decimalSeparator)
                f.thousandSeparator = QStringLiteral(".");
        }
    }
    return f;
}

bool HoldsNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

std::optional<double> ToNumber(const QVariant& value)
{
    if (HoldsNumber(value))
        return value.toDouble();
    // A bool counts as 1 or 0 here, although HoldsNumber rejects it.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1.0 : 0.0;
    const QString t = value.toString().trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (ok && std::isfinite(d))
        return d;
    return std::nullopt;
}

std::optional<QDateTime> ToDateTime(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return value.toDate().startOfDay();
    case QMetaType::QTime:
        // A bare time sits on the epoch day, the same day serial 0 falls on.
        return QDateTime(QDate(1899, 12, 30), value.toTime());
    default:
        break;
    }
    if (HoldsNumber(value)) {
        const double days = value.toDouble();
        if (!std::isfinite(days) || std::fabs(days) > 3e6) // beyond the years 1 to 9999
            return std::nullopt;
        return fromDelphiSerial(days);
    }
    const QString t = value.toString().trimmed();
    if (t.isEmpty())
        return std::nullopt;
    static const char* const forms[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm",       "yyyy-MM-dd",
                                        "yyyy/M/d H:mm:ss",    "yyyy/M/d H:mm",          "yyyy/M/d",
                                        "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz"};
    // The first form that parses wins, and text that matches no form gives no moment.
    for (const char* form : forms) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(form));
        if (dt.isValid())
            return dt;
    }
    return std::nullopt;
}

QString FloatToStr(double value)
{
    if (!std::isfinite(value))
        return QString();
    if (value == 0)
        return QStringLiteral("0");
    // 15 significant digits: d.dddddddddddddde±x
    const QString e = QString::number(std::fabs(value), 'e', 14);
    const qsizetype at = e.indexOf(QLatin1Char('e'));
    QString digits = e.left(at).remove(QLatin1Char('.'));
    int exponent = e.mid(at + 1).toInt();
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    // Scientific form applies from exponent 15 or below -5: 1e20 gives "1E20", while 0.0001
    // (exponent -4) gives "0.0001".
    if (exponent >= 15 || exponent < -5) {
        QString mantissa = digits.left(1);
        if (digits.size() > 1)
            mantissa += QLatin1Char('.') + digits.mid(1);
        return sign + mantissa + QLatin1Char('E') + QString::number(exponent);
    }
    if (exponent < 0)
        return sign + QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
    if (digits.size() <= exponent + 1)
        return sign + digits + QString(exponent + 1 - digits.size(), QLatin1Char('0'));
    return sign + digits.left(exponent + 1) + QLatin1Char('.') + digits.mid(exponent + 1);
}

QString PlainText(const QVariant& value)
{
    // Invalid and null values print empty; dates and times get fixed patterns, not the locale's.
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToStr(value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return value.toString();
    }
}

QString FormatPicture(double value, const QString& picture, const QString& dec, const QString& thou)
{
    // Sections: positive;negative;zero.
    QStringList sections;
    QString current;
    QChar quote;
    // The first pass splits sections on ';' outside quotes and keeps the quote characters; the
    // second pass strips them.
    for (const QChar c : picture) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            current += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            current += c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    QString section = sections.at(0);
    bool sign = value < 0;
    // A non-empty negative section prints the magnitude without a minus, so "0.00;(0.00)" on -3
    // gives "(3.00)". The zero section is chosen by the unrounded value.
    if (value < 0 && sections.size() > 1 && !sections.at(1).isEmpty()) {
        section = sections.at(1);
        sign = false;
    } else if (value == 0 && sections.size() > 2 && !sections.at(2).isEmpty()) {
        section = sections.at(2);
    }

    // Split the section into literal prefix, placeholders and literal suffix.
    QString prefix, suffix;
    int intZeros = 0, decZeros = 0, decHashes = 0;
    bool grouped = false, afterPoint = false, seenPlaceholder = false;
    quote = QChar();
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (seenPlaceholder ? suffix : prefix) += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        // A '.' or ',' counts as a placeholder only before any suffix text. A ',' before the point
        // turns grouping on, and a ',' after it does nothing.
        const bool placeholder = c == QLatin1Char('0') || c == QLatin1Char('#') ||
                                 (c == QLatin1Char('.') && suffix.isEmpty()) ||
                                 (c == QLatin1Char(',') && suffix.isEmpty());
        if (!placeholder) {
            (seenPlaceholder ? suffix : prefix) += c;
            continue;
        }
        seenPlaceholder = true;
        if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            grouped = grouped || !afterPoint;
        } else if (afterPoint) {
            (c == QLatin1Char('0') ? decZeros : decHashes)++;
        } else if (c == QLatin1Char('0')) {
            ++intZeros;
        }
    }
    // A section without placeholders is returned as it stands.
    if (!seenPlaceholder)
        return section;
    QString integer, fraction;
    // Rounding uses all decimal places, and then trailing zeros are dropped down to the count of
    // '0's. With "0.0#", 2.5 gives "2.5" and 2.57 gives "2.57".
    fixedParts(value, decZeros + decHashes, &integer, &fraction);
    while (fraction.size() > decZeros && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    // A lone "0" integer disappears without integer zeros, so "#.##" on 0.5 gives ".5", while
    // "#,##0.00" on 1234.5 gives "1,234.50".
    if (integer == QLatin1String("0") && intZeros == 0)
        integer.clear();
    while (integer.size() < intZeros)
        integer.prepend(QLatin1Char('0'));
    QString out = prefix;
    if (sign && isNegativeAfterRounding(value, decZeros + decHashes))
        out += QLatin1Char('-');
    out += grouped ? groupDigits(integer, thou) : integer;
    if (!fraction.isEmpty())
        out += dec + fraction;
    return out + suffix;
}

QString FormatNumber(double value, const QString& formatStr, const QString& dec, const QString& thou)
{
    if (formatStr.trimmed().isEmpty())
        return PlainText(value);
    // Any '%' selects the printf-like path, even inside a picture.
    if (formatStr.contains(QLatin1Char('%')))
        return formatPercent(value, formatStr, dec, thou);
    return FormatPicture(value, formatStr, dec, thou);
}

QString FormatDateTime(const QDateTime& moment, const QString& f)
{
    static const QLocale chinese(QLocale::Chinese, QLocale::China);
    const QDate date = moment.date();
    const QTime time = moment.time();
    const bool twelveHour = hasTwelveHourMarker(f);
    auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    auto hour = [&](bool padded) {
        int h = time.hour();
        if (twelveHour) {
            h %= 12;
            if (h == 0)
                h = 12;
        }
        return padded ? two(h) : QString::number(h);
    };

    QString out;
    bool afterHour = false;
    const qsizetype n = f.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = f.at(i);
        // Quoted text is copied without its quotes, and an unclosed quote runs to the end.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype end = f.indexOf(c, i + 1);
            if (end < 0)
                end = n;
            out += f.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        const QChar lc = c.toLower();
        qsizetype run = 1;
        // Runs merge letters regardless of case, so "Mm" is one run of two.
        while (i + run < n && f.at(i + run).toLower() == lc)
            ++run;
        switch (lc.unicode()) {
        case 'y':
            out += run <= 2 ? two(date.year() % 100) : QString::number(date.year());
            afterHour = false;
            break;
        case 'm':
            // m right after an h run means minutes. Literal characters such as ':' do not clear
            // afterHour, so "hh:mm" prints minutes; any other letter run clears it.
            if (afterHour && run <= 2) {
                out += run == 2 ? two(time.minute()) : QString::number(time.minute());
            } else if (run >= 4) {
                out += chinese.monthName(date.month(), QLocale::LongFormat);
            } else if (run == 3) {
                out += chinese.monthName(date.month(), QLocale::ShortFormat);
            } else {
                out += run == 2 ? two(date.month()) : QString::number(date.month());
            }
            afterHour = false;
            break;
        case 'd':
            // Runs of three or four d's give weekday names, five give yyyy/M/d, and six or more
            // give the Chinese long date.
            if (run >= 6)
                out += date.toString(QStringLiteral("yyyy年M月d日"));
            else if (run == 5)
                out += date.toString(QStringLiteral("yyyy/M/d"));
            else if (run == 4)
                out += chinese.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (run == 3)
                out += chinese.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else
                out += run == 2 ? two(date.day()) : QString::number(date.day());
            afterHour = false;
            break;
        case 'h':
            out += hour(run >= 2);
            afterHour = true;
            break;
        case 'n':
            out += run >= 2 ? two(time.minute()) : QString::number(time.minute());
            afterHour = false;
            break;
        case 's':
            out += run >= 2 ? two(time.second()) : QString::number(time.second());
            afterHour = false;
            break;
        case 'z':
            out += run >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'))
                            : QString::number(time.msec());
            afterHour = false;
            break;
        case 't':
            out +=
                run >= 2
                    ? QStringLiteral("%1:%2:%3").arg(time.hour()).arg(two(time.minute()), two(time.second()))
                    : QStringLiteral("%1:%2").arg(time.hour()).arg(two(time.minute()));
            afterHour = false;
            break;
        // The date is followed by the time unless the time is midnight. The run is reset to 1, so
        // "cc" prints it twice.
        case 'c':
            out += date.toString(QStringLiteral("yyyy/M/d"));
            if (time != QTime(0, 0))
                out +=
                    QStringLiteral(" %1:%2:%3").arg(time.hour()).arg(two(time.minute()), two(time.second()));
            afterHour = false;
            run = 1;
            break;
        case 'a': {
            // am/pm and a/p print in the letter case they are written in.
            const QStringView rest = QStringView(f).mid(i);
            const bool pm = time.hour() >= 12;
            if (rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive)) {
                // For "am/pm", characters 3 and 4 are the written "pm", so the case in the output
                // follows the format.
                out += pm ? rest.mid(3, 2) : rest.left(2);
                run = 5;
            } else if (rest.startsWith(QLatin1String("a/p"), Qt::CaseInsensitive)) {
                out += pm ? rest.at(2) : rest.at(0);
                run = 3;
            } else if (rest.startsWith(QLatin1String("ampm"), Qt::CaseInsensitive)) {
                out += pm ? QStringLiteral("下午") : QStringLiteral("上午");
                run = 4;
            } else {
                out += f.mid(i, run);
            }
            break;
        }
        // Any other character, including separators and Chinese text, is copied as written.
        default:
            out += f.mid(i, run);
            break;
        }
        i += run;
    }
    return out;
}

QString FormatValue(const QVariant& value, const DisplayFormat& format)
{
    switch (format.kind) {
    case DisplayFormat::Kind::Numeric: {
        const std::optional<double> number = ToNumber(value);
        if (!number)
            return PlainText(value);
        return FormatNumber(*number, format.formatStr, format.decimalSeparator, format.thousandSeparator);
    }
    case DisplayFormat::Kind::DateTime: {
        const std::optional<QDateTime> moment = ToDateTime(value);
        if (!moment || format.formatStr.trimmed().isEmpty())
            return PlainText(value);
        return FormatDateTime(*moment, format.formatStr);
    }
    case DisplayFormat::Kind::Boolean: {
        // The format holds the word for false, then a comma, then the word for true, so "否,是"
        // prints "是" for 1. Any other count of words prints the plain value.
        const QStringList words = format.formatStr.split(QLatin1Char(','));
        if (words.size() != 2)
            return PlainText(value);
        const std::optional<double> number = ToNumber(value);
        // Numbers count as true when nonzero, and texts only when they are "True" in any case.
        const bool truth =
            number ? *number != 0
                   : value.toString().trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
        return words.at(truth ? 1 : 0);
    }
    case DisplayFormat::Kind::Text:
        break;
    }
    return PlainText(value);
}

} // namespace report
