#include "core/Money.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace GlobalHelper {

namespace {

const QString Digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
// Units from place -2 (分) to place 11; the thousands are 千 and ten 亿 is 十.
const QString Units = QStringLiteral("分角元拾佰千万拾佰千亿十佰千");

// Absolute value rounded half away from zero on its shortest decimal text,
// as integer digits and two decimals ("1234.50"), written into `out` (room
// for 320 characters); returns their count. Built in place, without the heap:
// opening a receipt formats a hundred amounts.
int roundedAbsolute(double value, char* out)
{
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::fixed);
    const char* end = result.ptr;
    if (result.ec != std::errc()) {
        text[0] = '0';
        end = text + 1;
    }
    const char* point = std::find(static_cast<const char*>(text), end, '.');
    const char* fraction = point == end ? end : point + 1;
    // out[0] stays free for a carry out of the first digit.
    char* digits = out + 1;
    int count = static_cast<int>(point - text);
    std::memcpy(digits, text, size_t(count));
    for (int i = 0; i < 2; ++i)
        digits[count++] = fraction + i < end ? fraction[i] : '0';
    if (fraction + 2 < end && fraction[2] >= '5') {
        int i = count - 1;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            *--digits = '1';
            ++count;
        }
    }
    // Two decimals after a point.
    if (digits != out)
        std::memmove(out, digits, size_t(count));
    out[count] = out[count - 1];
    out[count - 1] = out[count - 2];
    out[count - 2] = '.';
    return count + 1;
}

} // namespace

QString FormatMoney(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0.00");
    char text[332];
    const int length = roundedAbsolute(value, text + 1);
    const bool zero = std::all_of(text + 1, text + 1 + length, [](char c) { return c == '0' || c == '.'; });
    if (value < 0 && !zero) {
        text[0] = '-';
        return QString::fromLatin1(text, length + 1);
    }
    return QString::fromLatin1(text + 1, length);
}

double RoundMoney(double value)
{
    return FormatMoney(value).toDouble();
}

bool ParseNumber(const QString& text, double* value)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    const QString t = text.trimmed();
    if (!pattern.match(t).hasMatch())
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok); // the C locale: '.' and no group separators
    if (!ok || !std::isfinite(v) || std::fabs(v) >= MaxNumber)
        return false;
    if (value)
        *value = v;
    return true;
}

QString PriceInCents(const QString& typed)
{
    const QString t = typed.trimmed();
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    double value = 0;
    if (point < 0 || t.size() - point - 1 <= 2 || !ParseNumber(t, &value))
        return typed;
    return FormatMoney(value);
}

QString NotANumberMessage(const QString& text)
{
    return QStringLiteral("'%1' 不是有效的数字").arg(text);
}

QString MoneyToCapitals(double amount)
{
    if (!std::isfinite(amount) || std::fabs(amount) >= MaxAmount)
        return QString();
    const QString t = FormatMoney(std::fabs(amount));
    QString result;
    int place = -2;
    for (qsizetype i = t.size() - 1; i >= 0; --i) {
        const QChar c = t.at(i);
        if (c == QLatin1Char('.'))
            continue;
        if (place > 11) // rounding reached 10^12
            return QString();
        result.prepend(Digits.at(c.digitValue()) + QString(Units.at(place + 2)));
        ++place;
    }
    if (FormatMoney(amount).startsWith(QLatin1Char('-')))
        result.prepend(QStringLiteral("负"));
    return result;
}

QString GetMoneyDigit(const QString& amountText, int place)
{
    const qsizetype length = amountText.size();
    if (place < 1)
        return QString();
    if (place <= length)
        return QString(amountText.at(length - place));
    if (place == length + 1)
        return QStringLiteral("￥");
    return QString();
}

} // namespace GlobalHelper
